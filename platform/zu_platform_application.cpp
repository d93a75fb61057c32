// The device stand-in's application: the main loop that runs the
// application's delegate on a thread with a low stack, the host's own
// command-line options, and calls scheduled on that thread.
#include "zu_platform.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The engine's thread: as large a stack as the game's scripts may need.
const size_t MAINSTACK = 8 * 1024 * 1024;

struct scheduledcall {
    void (*function)(void *);
    void *argument;
};

std::mutex calllock;
std::deque<scheduledcall> calls;
const zu_tplatformapplication *appdelegate = nullptr;
std::string resourceoption;
std::string documentsoption;

bool nextcall(scheduledcall *call)
{
    std::lock_guard<std::mutex> guard(calllock);
    if (calls.empty()) return false;
    *call = calls.front();
    calls.pop_front();
    return true;
}

int applicationthread(void *)
{
    if (appdelegate != nullptr && appdelegate->didfinishlaunching != nullptr) appdelegate->didfinishlaunching();
    scheduledcall call;
    while (nextcall(&call))
        call.function(call.argument);
    if (appdelegate != nullptr && appdelegate->willterminate != nullptr) appdelegate->willterminate();
    return 0;
}

// "WxH" with both sides positive; false otherwise.
bool parsesize(const char *text, int *width, int *height)
{
    char *end = nullptr;
    long w = strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char *second = end + 1;
    long h = strtol(second, &end, 10);
    if (end == second || *end != 0 || w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    *width = (int)w;
    *height = (int)h;
    return true;
}

// Takes the host's options and their values out of the vector; the game
// sees the rest in their order. An option without its value, or a size
// that is not WxH, is refused: false, with one line that says why and the
// usage on standard error.
bool takeoptions(int *argc, char **argv)
{
    int n = *argc, out = n > 0 ? 1 : 0;
    const char *program = n > 0 && argv[0] != nullptr ? argv[0] : "brimfold";
    const char *slash = strrchr(program, '/');
    if (slash != nullptr) program = slash + 1;
    for (int i = 1; i < n; i++) {
        const char *a = argv[i];
        bool known = strcmp(a, "--resources") == 0 || strcmp(a, "--screen") == 0 || strcmp(a, "--documents") == 0;
        if (!known) {
            argv[out++] = argv[i];
            continue;
        }
        int w = 0, h = 0;
        const char *value = i + 1 < n ? argv[i + 1] : nullptr;
        if (value == nullptr || value[0] == 0) {
            fprintf(stderr, "%s: %s needs a value\n", program, a);
        } else if (strcmp(a, "--screen") == 0 && !parsesize(value, &w, &h)) {
            fprintf(stderr, "%s: --screen needs a size WxH of 1 to 16384 points a side, such as 320x480\n", program);
        } else {
            i++;
            if (strcmp(a, "--resources") == 0)
                resourceoption = value;
            else if (strcmp(a, "--documents") == 0)
                documentsoption = value;
            else
                zu_platform_setscreenbounds(w, h);
            continue;
        }
        fprintf(stderr, "usage: %s [command line] [--resources DIR] [--documents DIR] [--screen WxH]\n", program);
        return false;
    }
    *argc = out;
    if (argv != nullptr) argv[out] = nullptr;
    return true;
}

void copyout(const std::string &text, char *path, size_t size)
{
    if (path == nullptr || size == 0) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(path, text.data(), n);
    path[n] = 0;
}

} // namespace

int zu_platform_applicationmain(int *argc, char **argv, const zu_tplatformapplication *delegate)
{
    resourceoption.clear();
    documentsoption.clear();
    if (argc != nullptr && !takeoptions(argc, argv)) return 2;
    appdelegate = delegate;
    return zu_platform_runthread(applicationthread, nullptr, MAINSTACK);
}

void zu_platform_performonmainthread(void (*function)(void *), void *argument)
{
    if (function == nullptr) return;
    std::lock_guard<std::mutex> guard(calllock);
    calls.push_back({function, argument});
}

void zu_platform_getresourcedirectory(char *path, size_t size)
{
    if (!resourceoption.empty()) {
        copyout(resourceoption, path, size);
        return;
    }
    // The executable and its bundled data lie side by side, as in the
    // device's application folder.
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string folder = ".";
    if (n > 0) {
        exe[n] = 0;
        const char *slash = strrchr(exe, '/');
        if (slash != nullptr) folder.assign(exe, slash == exe ? 1 : (size_t)(slash - exe));
    }
    copyout(folder, path, size);
}

void zu_platform_getdocumentsoption(char *path, size_t size) { copyout(documentsoption, path, size); }
