// Velkoran Zu help document writer: script bindings. Every operation
// answers 0. Titles, text lines and raw HTML take their text argument as
// written in the script, not as the value of an expression; every other
// text is read as a value.
#include "zu_help.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// (text as written, alpha, red, green, blue).
template <void (*F)(const char *, int, int, int, int)> int32_t written(void)
{
    tstr text = "";
    // The operation is a template argument because the registered callback takes no parameters:
    // each one gets its own instance, which fetches its arguments by position.
    zu_wex_getargumentstringonly(0, text);
    // A component that the getter leaves unwritten reaches F as 0.
    int32_t c[4] = {0, 0, 0, 0};
    // Argument 0 is the text, so component i sits at i + 1: alpha at 1, blue at 4.
    for (int i = 0; i < 4; i++)
        zu_wex_getargumentint(i + 1, &c[i]);
    F(text, c[0], c[1], c[2], c[3]);
    return 0;
}

// Raw HTML has no colour, so its signature does not fit the template above.
int32_t writtenhtml(void)
{
    tstr text = "";
    zu_wex_getargumentstringonly(0, text);
    zu_help_phtml(text);
    return 0;
}

} // namespace

#define ZU_HELP_BIND(c, op) ZU_WEX_BIND(c, op)
// The signature is spelled out because written<op> takes no parameters and cannot show it. It says
// int although op returns void: the wrapper supplies the 0. #op makes the script name equal to the
// function name.
#define ZU_HELP_BINDWRITTEN(c, op)                                                                                     \
    ZU_WEX_REGISTERDECLARED(c, #op, int(const char *, int, int, int, int), written<op>, ZU_WEX_INT)

// The setters that take a kind number and zu_help_reset are not bound here; scripts reach the
// styles through the setters named after a kind.
int zu_help_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_HELP_BIND(c, zu_help_setflagcreateindex);
    ZU_HELP_BIND(c, zu_help_resetflagcreateindex);
    ZU_HELP_BIND(c, zu_help_setbackgroundcolor);
    ZU_HELP_BIND(c, zu_help_setprintcolor);
    ZU_HELP_BIND(c, zu_help_setprinthtmltag);
    ZU_HELP_BIND(c, zu_help_settitl0color);
    ZU_HELP_BIND(c, zu_help_settitl0htmltag);
    ZU_HELP_BIND(c, zu_help_settitl1color);
    ZU_HELP_BIND(c, zu_help_settitl1htmltag);
    ZU_HELP_BIND(c, zu_help_settitl2color);
    ZU_HELP_BIND(c, zu_help_settitl2htmltag);
    ZU_HELP_BIND(c, zu_help_settitl3color);
    ZU_HELP_BIND(c, zu_help_settitl3htmltag);
    ZU_HELP_BIND(c, zu_help_setindexcolor);
    ZU_HELP_BIND(c, zu_help_setindexhtmltag);
    ZU_HELP_BIND(c, zu_help_setcomntcolor);
    ZU_HELP_BIND(c, zu_help_setcomnthtmltag);
    ZU_HELP_BIND(c, zu_help_setcodescolor);
    ZU_HELP_BIND(c, zu_help_setcodeshtmltag);
    ZU_HELP_BIND(c, zu_help_setwarngcolor);
    ZU_HELP_BIND(c, zu_help_setwarnghtmltag);
    ZU_HELP_BIND(c, zu_help_sethlinecolor);
    ZU_HELP_BIND(c, zu_help_textopen);
    ZU_HELP_BIND(c, zu_help_textclose);
    ZU_HELP_BIND(c, zu_help_htmlsetcontent);
    ZU_HELP_BIND(c, zu_help_htmlopen);
    ZU_HELP_BIND(c, zu_help_htmlclose);
    ZU_HELP_BINDWRITTEN(c, zu_help_titl0);
    ZU_HELP_BINDWRITTEN(c, zu_help_titl1);
    ZU_HELP_BINDWRITTEN(c, zu_help_titl2);
    ZU_HELP_BINDWRITTEN(c, zu_help_titl3);
    ZU_HELP_BIND(c, zu_help_pictr);
    ZU_HELP_BINDWRITTEN(c, zu_help_print);
    ZU_HELP_BINDWRITTEN(c, zu_help_comnt);
    ZU_HELP_BINDWRITTEN(c, zu_help_codes);
    ZU_HELP_BINDWRITTEN(c, zu_help_warng);
    ZU_HELP_BIND(c, zu_help_hline);
    // Same C++ signature as zu_help_print, yet bound plainly: its first argument is a file name,
    // read as a value.
    ZU_HELP_BIND(c, zu_help_ifile);
    ZU_WEX_REGISTERDECLARED(c, "zu_help_phtml", int(const char *), writtenhtml, ZU_WEX_INT);
    return 0;
}
