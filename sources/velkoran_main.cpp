// Velkoran: the engine started without a game, which opens the editor
// desktop. The device shell calls game_main on the application's main
// thread once launching has finished; the kernel's install then runs the
// start-up script found in the resource folder (the build ships one in the
// desktop pack "velkoranzu.dsk"): its startup label, the splash screen, its
// main label, which opens the desktop until the user confirms Exit, and the
// plug-in script.
//
// VELKORAN_INPUT names a file of input injected as if a user gave it, for
// runs nobody watches (tests, screenshots); see the usage.
#include "program_options.h"
#include "zu_driver.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include "../platform/zu_platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A desktop's screen unless --screen says otherwise: set before the
// platform reads its options, which may replace it.
const bool desktopscreen = (zu_platform_setscreenbounds(1024, 768), true);

const char *const usage =
    "usage: velkoran [file] [--resources DIR] [--documents DIR] [--screen WxH]\n"
    "  Opens the editor desktop: the start-up script in the resource folder (default: the program's\n"
    "  own folder, whose velkoranzu.dsk the build makes) shows the splash and opens the desktop;\n"
    "  File > Exit, confirmed, ends it. A file named on the command line opens in its editor instead.\n"
    "  --resources DIR  the resource folder; the file selector starts there\n"
    "  --documents DIR  the documents folder\n"
    "  --screen WxH     the screen in points (default 1024x768)\n"
    "  --help           this text\n"
    "  With SDL_VIDEODRIVER=offscreen it runs unseen. VELKORAN_INPUT=FILE injects input, one step\n"
    "  per line, each given once the program has been waiting for input for two turns:\n"
    "    desktop          wait until the desktop is up\n"
    "    waitfor TEXT     wait until a console line holds TEXT\n"
    "    idle N           let N steps' time pass\n"
    "    click X Y        left press at window point X, Y, then its release\n"
    "    press X Y        left press alone; release X Y: its release\n"
    "    right X Y        right press, then its release\n"
    "    text TEXT        type TEXT, a character a step\n"
    "    key CODE         press and release the key of USB usage CODE (40 return, 41 escape)\n"
    "    shot FILE        write the shown picture as a PPM file\n";

// Names the kernel's install tries for the start-up script, and the pack
// that may hold it.
const char *const startupnames[] = {"velkoranzu.dsk", "init.wxz", "init.wxc", "init.wxx", "init.wex"};

// Injected input --------------------------------------------------------------

struct tstep {
    std::string verb;
    std::string text;
    int x = 0, y = 0;
};

struct tinput {
    std::vector<tstep> steps;
    size_t next = 0;
    int quiet = 0;
    int idle = 0;
};

tinput input;

bool consolehas(const std::string &text)
{
    char line[ZU_WINBOX_CONSOLWIDTH + 1];
    for (int i = 0; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        line[0] = 0;
        zu_winbox_getconsolline(i, line, nullptr);
        if (strstr(line, text.c_str()) != nullptr) return true;
    }
    return false;
}

void shot(const std::string &name)
{
    int w = 0, h = 0;
    std::vector<uint8_t> rgba((size_t)4096 * 4096 * 4);
    if (zu_platform_testreadwindow(rgba.data(), (int)rgba.size(), &w, &h) != 0) {
        fprintf(stderr, "velkoran: %s: nothing shown to write\n", name.c_str());
        return;
    }
    std::ofstream out(name, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (size_t i = 0; i < (size_t)w * (size_t)h; i++)
        out.write(reinterpret_cast<const char *>(&rgba[i * 4]), 3);
    if (!out) fprintf(stderr, "velkoran: %s could not be written\n", name.c_str());
}

// After every turn of the event loop: the next step goes once the program
// has waited two turns with nothing to handle, as a user acts on what the
// screen shows once it has settled.
void turn(int handled)
{
    tinput &in = input;
    if (handled == 1) {
        in.quiet = 0;
        return;
    }
    in.quiet = handled == 0 ? in.quiet + 1 : 0;
    if (in.next >= in.steps.size() || in.quiet < 2) return;
    const tstep &s = in.steps[in.next];
    in.quiet = 0;
    if (s.verb == "desktop") {
        if (ptr_tvelkoran.menubar == nullptr) return;
    } else if (s.verb == "waitfor") {
        if (!consolehas(s.text)) return;
    } else if (s.verb == "idle") {
        if (++in.idle < s.x) return;
        in.idle = 0;
    } else if (s.verb == "press") {
        zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, s.x, s.y);
    } else if (s.verb == "release") {
        zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, s.x, s.y);
    } else if (s.verb == "rightpress" || s.verb == "rightrelease") {
        zu_platform_testbutton(3, s.verb == "rightpress", s.x, s.y);
    } else if (s.verb == "text") {
        zu_platform_testtext(s.text.c_str());
    } else if (s.verb == "key") {
        zu_platform_testkey(s.x, 1);
        zu_platform_testkey(s.x, 0);
    } else if (s.verb == "shot") {
        shot(s.text);
    }
    in.next++;
}

// Reads the input file; false with one line that says what is wrong.
bool readinput(const char *name)
{
    std::ifstream file(name);
    if (!file) {
        fprintf(stderr, "velkoran: VELKORAN_INPUT: cannot read %.400s\n", name);
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); number++) {
        std::istringstream words(line);
        tstep s;
        words >> s.verb;
        if (s.verb.empty() || s.verb[0] == '#') continue;
        std::string rest;
        std::getline(words >> std::ws, rest);
        bool point = s.verb == "click" || s.verb == "right";
        bool fine = true;
        if (point || s.verb == "press" || s.verb == "release") {
            std::istringstream xy(rest);
            fine = static_cast<bool>(xy >> s.x >> s.y);
        } else if (s.verb == "idle" || s.verb == "key") {
            std::istringstream n(rest);
            fine = static_cast<bool>(n >> s.x) && s.x >= 0;
        } else if (s.verb == "waitfor" || s.verb == "text" || s.verb == "shot") {
            s.text = rest;
            fine = !rest.empty();
        } else {
            fine = s.verb == "desktop";
        }
        if (!fine) {
            fprintf(stderr, "velkoran: VELKORAN_INPUT line %d is not a step: %.200s\n", number, line.c_str());
            return false;
        }
        // A press and its release are two steps: the program sees the
        // button held before it sees it go up.
        if (s.verb == "text") {
            // One character per step, as typed by hand.
            for (char c : rest) {
                s.text = std::string(1, c);
                input.steps.push_back(s);
            }
        } else if (point) {
            tstep up = s;
            s.verb = s.verb == "click" ? "press" : "rightpress";
            up.verb = up.verb == "click" ? "release" : "rightrelease";
            input.steps.push_back(s);
            input.steps.push_back(up);
        } else {
            input.steps.push_back(s);
        }
    }
    return true;
}

// Start and stop ----------------------------------------------------------------

bool driverstarted = false;
bool engineinstalled = false;

// The application was asked to quit while the desktop runs: everything goes
// down from inside the input pump.
void quitdesktop(void)
{
    if (engineinstalled) {
        // The desktop is abandoned where it stands: its windows are not
        // blocks left behind by a fault, so they are not listed.
        zu_sys_setdebugmode(0);
        zu_velkoran_uninstall();
        engineinstalled = false;
    }
    if (driverstarted) {
        zu_driver_stop(zu_driver_getexternplugin());
        driverstarted = false;
    }
    fputs("Velkoran: stopped, the engine is down\n", stderr);
}

// Looked for before the engine is up: a run without one would show the
// splash and end at once without a word.
bool hasstartupscript()
{
    struct stat st;
    for (const char *name : startupnames)
        if (stat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) return true;
    return false;
}

} // namespace

int game_main(int argc, char **argv)
{
    int asked = zu_program_options(argc, argv, "velkoran", usage);
    if (asked >= 0) return asked;
    const char *inputname = getenv("VELKORAN_INPUT");
    if (inputname != nullptr && *inputname != 0 && !readinput(inputname)) return 1;

    if (!hasstartupscript()) {
        char folder[4096] = "";
        if (getcwd(folder, sizeof folder) == nullptr) folder[0] = 0;
        fprintf(stderr, "Velkoran: no start-up script (velkoranzu.dsk or init.wex) in the resource folder %.400s\n",
                folder);
        return 1;
    }

    // The words left are the command line: a file to open in its editor.
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (!line.empty()) line += ' ';
        line += argv[i];
    }
    if (line.size() > 511) {
        fputs("velkoran: the command line is longer than 511 characters\n", stderr);
        return 2;
    }
    zu_texternplugin *table =
        zu_driver_start(line.empty() ? nullptr : line.c_str(), 1048576, argc > 0 ? argv[0] : nullptr);
    zu_driver_setexternplugin(table);
    driverstarted = true;
    zu_driver_setquithandler(quitdesktop);
    const char *video = getenv("SDL_VIDEODRIVER");
    if (video != nullptr && (strcmp(video, "offscreen") == 0 || strcmp(video, "dummy") == 0))
        fprintf(stderr, "Velkoran: running headless (SDL_VIDEODRIVER=%s): nobody sees the desktop\n", video);
    if (!input.steps.empty()) zu_platform_testturnhook(turn);

    engineinstalled = true;
    // Any mode but the embedded game's: the splash, the start-up script and
    // the plug-in script.
    zu_velkoran_install(0);
    zu_platform_testturnhook(nullptr);
    zu_driver_setquithandler(nullptr);
    zu_velkoran_uninstall();
    engineinstalled = false;
    driverstarted = false;
    zu_driver_stop(zu_driver_getexternplugin());
    return 0;
}
