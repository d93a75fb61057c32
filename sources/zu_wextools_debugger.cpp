// Velkoran Zu script tools: the debugger the interpreter asks whenever a
// run in debug mode stops before an instruction. With a text console it
// prints the state and a disassembly and lets the run go on; otherwise it
// opens the "Wex debugger" window and answers what the user chose.
#include "zu_wextools.h"

#include "zu_driver.h"
#include "zu_mouse.h"
#include "zu_str.h"
#include "zu_wex.h"
#include "zu_winbox.h"

#include <string>

namespace {

zu_twexdebugger debuggerhook = nullptr;

const int STOPPEDCOLOR = 0xC400;
const int REDCOLOR = 0xF800;
const int CONSOLEROWS = 40;
const int WINDOWROWS = 31;
const int WINDOWCOLUMNS = 75;

// Blanks up to a length; a longer line stays as it is.
void pad(std::string &line, size_t length)
{
    if (line.size() < length) line.append(length - line.size(), ' ');
}

// One disassembly line; sourcepad is where " ;" and the source start at
// the earliest (0: right after the parameters). The result of the
// disassembler: 0 when the address holds an instruction.
int disassembly(zu_twex *wexclass, int address, size_t sourcepad, tstr line)
{
    tstr label, instruction, parameters, source;
    int result = zu_wex_disassemble(wexclass, address, label, instruction, parameters, source);
    std::string text = label;
    pad(text, 11);
    text += " ";
    text += instruction;
    pad(text, 21);
    text += " ";
    text += parameters;
    if (source[0] != 0) {
        pad(text, sourcepad);
        text += " ;";
        text += source;
    }
    zu_str_copy(line, text.substr(0, ZU_STRSIZE - 1).c_str());
    return result;
}

int consoledebugger(zu_twex *wexclass, int address)
{
    zu_winbox_printcolorconsol("Breakpoint detected, disassembling:", REDCOLOR);
    zu_wex_displaystatus();
    for (int a = address - CONSOLEROWS / 2; a < address + CONSOLEROWS / 2; a++) {
        tstr line;
        disassembly(wexclass, a, 57, line);
        if (a == address)
            zu_winbox_printcolorconsol(line, STOPPEDCOLOR);
        else
            zu_winbox_printconsol(line);
    }
    return zu_wex_tracedisable;
}

// The state of one window run; the scroller variables are bound to the
// window's controls and live as long as it does.
struct debugwindow {
    zu_twbwindow *window;
    zu_twex *stopped;
    zu_twex *shown;
    int address;
    int32_t vmin, vmax, vposition, vtarget;
    int32_t hmin, hmax, hposition, htarget;
};

void drawrows(debugwindow &d)
{
    zu_twbwindow *w = d.window;
    int bx = zu_winbox_windowgetposxressource(w, "Disassembly") + 3;
    int by = zu_winbox_windowgetposyressource(w, "Disassembly") + 3;
    int rowheight = zu_winbox_getfontsizey(1);
    for (int i = 0; i < WINDOWROWS; i++) {
        int a = d.vposition + i;
        tstr line, cut;
        if (disassembly(d.shown, a, 0, line) == 0 && d.vmax < a + 8) d.vmax = a + 8;
        zu_str_middle(cut, line, d.hposition, WINDOWCOLUMNS);
        int color = d.shown == d.stopped && a == d.address ? STOPPEDCOLOR : 0;
        zu_winbox_windowprint(w, cut, bx, by + i * rowheight, 1, color);
    }
}

void changeclass(debugwindow &d)
{
    int n = zu_wex_getnbclass();
    for (int i = 0; i < n; i++) {
        const char *name = zu_wex_getclassname(zu_wex_getindexedclass(i));
        zu_winbox_addselect(i, name != nullptr ? name : "", 0);
    }
    int32_t id = -1;
    tstr chosen = "";
    int position = zu_winbox_select("Select class", &id, chosen, -1, -1, 0);
    if (position < 0) return;
    // Entries were added in class order, unsorted: the position is the
    // class index when the dialog did not write the id.
    zu_twex *c = zu_wex_getindexedclass(id >= 0 ? id : position);
    if (c != nullptr && c != d.shown) d.shown = c;
}

void registers()
{
    int n = zu_wex_getnbvariable();
    for (int i = 0; i < n; i++) {
        const char *name = zu_wex_getvariablename(i);
        tstr line;
        zu_str_copy(line, name != nullptr ? name : "");
        switch (zu_wex_getindexedvariabletype(i)) {
        case 0:
            zu_str_append(line, "=(int)");
            zu_str_appenddec(line, zu_wex_getvariableint(i));
            break;
        case 1:
            zu_str_append(line, "=(float)");
            zu_str_appendfloat(line, zu_wex_getvariablefloat(i));
            break;
        default:
            zu_str_append(line, "=(longvoid)");
            zu_str_appendlonghex(line, zu_wex_getvariablelong(i));
            break;
        }
        zu_winbox_addselect(i, line, 0);
    }
    int32_t id = 0;
    tstr chosen = "";
    zu_winbox_select("View registers", &id, chosen, -1, -1, 0);
}

int windowdebugger(zu_twex *wexclass, int address)
{
    zu_winbox_printcolorconsol("Breakpoint detected, calling debugger.", REDCOLOR);
    zu_twinboxmenu *menu = zu_winbox_createmenu();
    zu_winbox_addmenu(menu, "Debug", "Change class");
    zu_winbox_addmenu(menu, "Debug", ZU_WINBOX_MENUSEPARATOR);
    zu_winbox_addmenu(menu, "Debug", "Quit");
    int changecode = zu_winbox_getmenu(menu, "Debug", "Change class");
    int quitcode = zu_winbox_getmenu(menu, "Debug", "Quit");
    zu_tbitmap *picture = zu_winbox_windowcreatebitmap("Wex debugger", 318, 217, menu, zu_winbox_getcolor1(),
                                                       zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate("Wex debugger", picture, menu, 0, -1, -1);
    if (w == nullptr) {
        // Not installed: nothing to ask, the run goes on.
        zu_winbox_freemenu(menu);
        return zu_wex_tracedisable;
    }
    debugwindow d = {w, wexclass, wexclass, address, 0, 31, address - 15, address - 15, 0, 204, 0, 0};
    zu_winbox_windowcreatewhiteboxressource(w, "Disassembly", "Disassembly", 2, 11, 300, 186, 0);
    zu_winbox_windowcreatevscrollerressource(w, "Vscroller_disassembly", "Vscroller_disassembly", 307, 11, &d.vmin,
                                             &d.vmax, 8, &d.vposition, &d.vtarget, 0);
    zu_winbox_windowcreatehscrollerressource(w, "Hscroller_disassembly", "Hscroller_disassembly", 2, 202, &d.hmin,
                                             &d.hmax, 8, &d.hposition, &d.htarget, 0);
    const char *buttons[] = {"Run", "Trace into", "Trace over", "Terminate", "Memory", "Consol", "Registers"};
    const int columns[] = {2, 21, 68, 115, 158, 189, 220};
    for (int i = 0; i < 7; i++)
        zu_winbox_windowcreatebuttonressource(w, buttons[i], buttons[i], nullptr, columns[i], 214, 0, 0, 0);
    int event = 0, answer = zu_wex_tracedisable;
    for (;;) {
        zu_winbox_windowdisplay(w);
        drawrows(d);
        if (event == quitcode) break;
        if (event == changecode) changeclass(d);
        struct {
            const char *name;
            int answer;
        } const ends[] = {{"Run", zu_wex_tracedisable},
                          {"Trace into", zu_wex_tracestepinto},
                          {"Trace over", zu_wex_tracestepover},
                          {"Terminate", zu_wex_traceterminate}};
        bool ended = false;
        for (const auto &e : ends)
            if (!ended && zu_winbox_windowtestressource(w, e.name)) {
                answer = e.answer;
                ended = true;
            }
        if (ended) break;
        if (zu_winbox_windowtestressource(w, "Memory")) zu_winbox_memoryedit(nullptr);
        if (zu_winbox_windowtestressource(w, "Consol")) zu_winbox_consol(-1, -1);
        if (zu_winbox_windowtestressource(w, "Registers")) registers();
        zu_mouse_displaydynamic();
        int x = -1, y = -1;
        event = zu_winbox_windowtestdynamic(w, &x, &y);
        if (event == -1) break;
    }
    zu_winbox_windowkill(w);
    return answer;
}

} // namespace

int zu_wextools_debugger(zu_twex *wexclass, int address)
{
    if (debuggerhook != nullptr) return debuggerhook(wexclass, address);
    if (zu_driver_isconsolemode() == 1) return consoledebugger(wexclass, address);
    return windowdebugger(wexclass, address);
}

void zu_wextools_setdebugger(zu_twexdebugger hook) { debuggerhook = hook; }
