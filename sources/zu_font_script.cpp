// Velkoran Zu fonts: script bindings.
#include "zu_font.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// Operations that take a font first report a null one and give 0 without
// running; the target's setter treats its picture the same way. The result
// kind follows the return type: records and texts as void, floats as
// float, all others as int.

namespace {

// Reports name the fonts' own source file.
constexpr zu_twexsourcefile fontfile(__FILE__, "zu_font.cpp");

} // namespace

// The script name is the operation's own name turned into text by #op, so renaming a function here
// also renames it for scripts. The last argument gives reports the name held in fontfile instead
// of this file's name.
#define ZU_FONT_BINDCHECKED(c, op) ZU_WEX_BINDCHECKEDAS(c, #op, op, zu_twexsourcetext<fontfile>::text)

int zu_font_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_WEX_BIND(c, zu_font_install);
    ZU_WEX_BIND(c, zu_font_uninstall);
    // The first argument here is the script class, not a font, and it gets the same null check.
    ZU_FONT_BINDCHECKED(c, zu_font_ginstall);
    ZU_WEX_BIND(c, zu_font_new);
    ZU_FONT_BINDCHECKED(c, zu_font_free);
    ZU_FONT_BINDCHECKED(c, zu_font_getparentclass);
    ZU_FONT_BINDCHECKED(c, zu_font_setparentclass);
    ZU_FONT_BINDCHECKED(c, zu_font_linkfont);
    ZU_FONT_BINDCHECKED(c, zu_font_unlinkfont);
    ZU_FONT_BINDCHECKED(c, zu_font_getnblinkedfont);
    ZU_FONT_BINDCHECKED(c, zu_font_getlinkedfont);
    ZU_WEX_BIND(c, zu_font_getnbfont);
    ZU_WEX_BIND(c, zu_font_getindexedfont);
    ZU_WEX_BIND(c, zu_font_getnamedfont);
    ZU_FONT_BINDCHECKED(c, zu_font_getnextfont);
    ZU_FONT_BINDCHECKED(c, zu_font_getfontname);
    ZU_FONT_BINDCHECKED(c, zu_font_setfontname);
    ZU_FONT_BINDCHECKED(c, zu_font_gettype);
    ZU_FONT_BINDCHECKED(c, zu_font_getbitmap);
    ZU_FONT_BINDCHECKED(c, zu_font_setbitmap);
    ZU_FONT_BINDCHECKED(c, zu_font_getmaterial);
    ZU_FONT_BINDCHECKED(c, zu_font_getmaterialindex);
    ZU_FONT_BINDCHECKED(c, zu_font_setmaterial);
    ZU_FONT_BINDCHECKED(c, zu_font_getstartchar);
    ZU_FONT_BINDCHECKED(c, zu_font_getnbchar);
    ZU_FONT_BINDCHECKED(c, zu_font_getnbcharx);
    ZU_FONT_BINDCHECKED(c, zu_font_getcharsizex);
    ZU_FONT_BINDCHECKED(c, zu_font_getcharsizey);
    ZU_FONT_BINDCHECKED(c, zu_font_getscreensizex);
    ZU_FONT_BINDCHECKED(c, zu_font_getscreensizey);
    ZU_FONT_BINDCHECKED(c, zu_font_setscreensize);
    // zu_font_strprintwrap and its 16-bit twin change this value while they print justified text
    // and put it back before they return.
    ZU_FONT_BINDCHECKED(c, zu_font_getspacesizex);
    ZU_FONT_BINDCHECKED(c, zu_font_setspacesizex);
    ZU_FONT_BINDCHECKED(c, zu_font_getspacesizey);
    ZU_FONT_BINDCHECKED(c, zu_font_setspacesizey);
    // Wrapping ends a line at this code and does not print it; with 0 only width breaks lines.
    ZU_FONT_BINDCHECKED(c, zu_font_getseparator);
    ZU_FONT_BINDCHECKED(c, zu_font_setseparator);
    ZU_FONT_BINDCHECKED(c, zu_font_getsymbolspacing);
    ZU_FONT_BINDCHECKED(c, zu_font_setsymbolspacing);
    ZU_WEX_BIND(c, zu_font_gettarget);
    ZU_FONT_BINDCHECKED(c, zu_font_settarget);
    // Printing reads depth and italic offset from ptr_tglobalfont, not from the font, so they hold
    // for all fonts alike.
    ZU_WEX_BIND(c, zu_font_getdepth);
    ZU_WEX_BIND(c, zu_font_setdepth);
    ZU_WEX_BIND(c, zu_font_getitalicoffset);
    ZU_WEX_BIND(c, zu_font_setitalicoffset);
    ZU_FONT_BINDCHECKED(c, zu_font_getproportionnalstartx);
    ZU_FONT_BINDCHECKED(c, zu_font_setproportionnalstartx);
    ZU_FONT_BINDCHECKED(c, zu_font_getproportionnalsizex);
    ZU_FONT_BINDCHECKED(c, zu_font_setproportionnalsizex);
    // The text sizes measured below are in glyph pixels, while the print position is in screen
    // units; these four convert between the two for a given font.
    ZU_FONT_BINDCHECKED(c, zu_font_pixeltoscreenx);
    ZU_FONT_BINDCHECKED(c, zu_font_pixeltoscreeny);
    ZU_FONT_BINDCHECKED(c, zu_font_screentopixelx);
    ZU_FONT_BINDCHECKED(c, zu_font_screentopixely);
    // The effect table is shared by all fonts as well. While it is enabled, its cells override the
    // colour and alpha passed to a print call.
    ZU_WEX_BIND(c, zu_font_seteffecttablesize);
    ZU_WEX_BIND(c, zu_font_geteffecttablesize);
    ZU_WEX_BIND(c, zu_font_enableeffecttable);
    ZU_WEX_BIND(c, zu_font_disableeffecttable);
    ZU_WEX_BIND(c, zu_font_seteffecttablecell);
    // The text operations test for a null text themselves: printing then does nothing, and sizes
    // and line counts are 0.
    ZU_FONT_BINDCHECKED(c, zu_font_strprint);
    ZU_FONT_BINDCHECKED(c, zu_font_strgettextsize);
    ZU_FONT_BINDCHECKED(c, zu_font_strprintwrap);
    ZU_FONT_BINDCHECKED(c, zu_font_strgetwrapnbline);
    ZU_FONT_BINDCHECKED(c, zu_font_unicodeprint);
    ZU_FONT_BINDCHECKED(c, zu_font_unicodegettextsize);
    ZU_FONT_BINDCHECKED(c, zu_font_unicodeprintwrap);
    ZU_FONT_BINDCHECKED(c, zu_font_unicodegetwrapnbline);
    return 0;
}
