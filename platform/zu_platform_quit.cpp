// Quitting: the window closed by the user, or SIGTERM or SIGINT, asks the
// application to end. The signal handler only records the signal; the
// request is answered on the engine's main thread, where the engine can be
// taken down in order, and the process ends with the status that tells a
// supervisor what happened.
#include "zu_platform.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> caught{0};   // the first signal caught, 0 for none
std::atomic<int> closed{0};   // the window was closed
std::atomic<int> quitting{0}; // the handler is running
std::atomic<int> fatal{0};    // a fatal error is being reported
void (*quithandler)(void) = nullptr;
std::atomic<std::atomic<int> *> quitflag{nullptr};

void raiseflag()
{
    std::atomic<int> *flag = quitflag.load();
    if (flag != nullptr) flag->store(1);
}

void onsignal(int n)
{
    int none = 0;
    if (caught.compare_exchange_strong(none, n)) {
        raiseflag();
        return;
    }
    // A second signal while the first is being answered ends the process
    // at once, the way the signal itself would have.
    signal(n, SIG_DFL);
    raise(n);
}

} // namespace

void zu_platform_catchsignals(void)
{
    struct sigaction a = {};
    a.sa_handler = onsignal;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &a, nullptr);
    sigaction(SIGINT, &a, nullptr);
    // A write past the file-size limit fails with its own error, which the
    // saver reports, instead of killing the program without a word.
    signal(SIGXFSZ, SIG_IGN);
}

void zu_platform_setquithandler(void (*handler)(void)) { quithandler = handler; }

void zu_platform_setquitflag(std::atomic<int> *flag)
{
    quitflag.store(flag);
    if (flag != nullptr && zu_platform_getquitstatus() >= 0) flag->store(1);
}

void zu_platform_requestquit(void)
{
    closed.store(1);
    raiseflag();
}

void zu_platform_setfatal(void) { fatal.store(1); }

int zu_platform_isfatal(void) { return fatal.load(); }

int zu_platform_getquitstatus(void)
{
    int n = caught.load();
    if (n != 0) return 128 + n;
    if (closed.load() == 0) return -1;
    return fatal.load() != 0 ? 1 : 0;
}

void zu_platform_quit(void)
{
    int status = zu_platform_getquitstatus();
    if (status < 0 || quitting.exchange(1) != 0) return;
    void (*handler)(void) = quithandler;
    quithandler = nullptr;
    // After a fatal error the engine's state cannot be trusted to come down.
    if (handler != nullptr && fatal.load() == 0) handler();
    fflush(stdout);
    fflush(stderr);
    exit(status);
}
