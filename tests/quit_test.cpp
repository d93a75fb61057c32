// Quitting: SIGTERM and SIGINT take the host's engine down in order and end
// it with 128 + the signal number; closing the window takes the same path
// and ends it with 0; the tools' harness answers signals the same way.
#include "zu_test.h"

#include "../tools/zu_tool.h"
#include "zu_lowmem.h"
#include "zu_mouse.h"
#include "zu_screen.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const char *const STOPPED = "Brimfold: stopped, the engine is down";

std::string builddir() { return ZU_TEST_BUILD_DIR; }

// The host program, run with its output (both streams) in a pipe.
struct thost {
    pid_t pid = -1;
    int out = -1;
    std::string output;

    bool start()
    {
        int p[2];
        if (pipe(p) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, p[1], 1);
        posix_spawn_file_actions_adddup2(&actions, p[1], 2);
        posix_spawn_file_actions_addclose(&actions, p[0]);
        std::string host = builddir() + "/brimfold", folder = builddir();
        char *argv[] = {host.data(), (char *)"--resources", folder.data(), nullptr};
        int rc = posix_spawn(&pid, host.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(p[1]);
        out = p[0];
        return rc == 0;
    }
    // Reads until text appears or the output ends; false when it never came.
    bool waitfor(const char *text, int seconds)
    {
        for (int waited = 0; output.find(text) == std::string::npos;) {
            pollfd f = {out, POLLIN, 0};
            int n = poll(&f, 1, 100);
            if (n == 0 && (waited += 100) >= seconds * 1000) return false;
            if (n <= 0) continue;
            char b[512];
            ssize_t r = read(out, b, sizeof b);
            if (r <= 0) return false;
            output.append(b, (size_t)r);
        }
        return true;
    }
    // The rest of the output, then the exit status (-1: not a normal exit).
    int finish()
    {
        waitfor("\x01 never printed", 120);
        close(out);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(Quit, SignalsTakeTheHostDownInOrderWith128PlusTheirNumber)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        thost host;
        ASSERT_TRUE(host.start());
        // The demo greets, then moves its box for 180 frames: it is running.
        bool running = host.waitfor("Brimfold demo: hello from init.wxc", 60);
        kill(host.pid, sig);
        int status = host.finish();
        ASSERT_TRUE(running) << host.output;
        EXPECT_EQ(status, 128 + sig) << host.output;
        EXPECT_NE(host.output.find(STOPPED), std::string::npos) << host.output;
    }
}

// The demo pack's folder is current; the engine's test hook closes the
// window while the demo runs.
void closewhilerunning()
{
    if (chdir(builddir().c_str()) != 0) abort();
    char name[] = "brimfold";
    char *argv[] = {name, nullptr};
    zu_platform_testclose(40);
    game_main(1, argv);
    fputs("game_main returned\n", stderr);
    exit(7);
}

TEST(Quit, ClosingTheWindowTakesTheSamePathAndEndsWith0)
{
    EXPECT_EXIT(closewhilerunning(), testing::ExitedWithCode(0), STOPPED);
}

// A fatal report with a window a user can see: it waits for the click,
// and closing the window instead ends the program in failure without
// running the quit handler (it would exit 7), since the engine's state can
// no longer be trusted to come down.
void fatalwithwindow()
{
    dup2(2, 1);
    zu_driver_setexternplugin(zu_driver_start(nullptr, 0x100000, "zu_tests"));
    zu_sys_install();
    zu_mouse_install();
    zu_winbox_install();
    zu_screen_setmode(320, 480, 16, -1, "");
    zu_driver_setquithandler([] { exit(7); });
    zu_platform_testreachable(1);
    zu_platform_testclose(3);
    zu_lowmem_error("boom", nullptr);
}

TEST(Quit, ClosingTheWindowDuringAFatalReportEndsWith1)
{
    EXPECT_EXIT(fatalwithwindow(), testing::ExitedWithCode(1), "Fatal error: boom\n(.|\n)*Click to quit program");
}

int quitstatus;

int signalledbody(int, char **)
{
    raise(SIGTERM);
    quitstatus = zu_platform_getquitstatus();
    fprintf(stderr, "body finished, quit status %d\n", quitstatus);
    return 0;
}

int twicesignalledbody(int, char **)
{
    raise(SIGINT);
    raise(SIGTERM);
    return 0;
}

// The body runs to its end, then the driver stops and the tool ends with
// the signal's status; a second signal ends it at once.
TEST(Quit, ToolsAnswerSignalsWhenTheirBodyReturns)
{
    char name[] = "tool";
    char *argv[] = {name, nullptr};
    EXPECT_EXIT(exit(zu_tool_main(1, argv, signalledbody)), testing::ExitedWithCode(143),
                "body finished, quit status 143");
    EXPECT_EXIT(exit(zu_tool_main(1, argv, twicesignalledbody)), testing::KilledBySignal(SIGTERM), "");
}

} // namespace
