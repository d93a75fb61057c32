// Programs run as child processes with a deadline: their exit status, what
// they print on standard output and standard error, input written to them
// and a signal sent once a text shows on their output. A program that hangs
// is killed at the deadline instead of holding up the run.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace zu_testchild {

// A folder of its own under /tmp for a child's files, removed with it
// (also when an assertion leaves the test early). Empty when none could be
// made.
struct tscratch {
    std::filesystem::path path;
    explicit tscratch(const std::string &prefix)
    {
        std::string name = "/tmp/" + prefix + "XXXXXX";
        if (mkdtemp(name.data()) != nullptr) path = name;
    }
    ~tscratch()
    {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
    tscratch(const tscratch &) = delete;
    tscratch &operator=(const tscratch &) = delete;
};

inline void writefile(const std::filesystem::path &name, const std::string &text)
{
    std::ofstream(name, std::ios::binary) << text;
}

inline std::string readfile(const std::filesystem::path &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

struct trun {
    int status = -1; // exit status, 128 + n when killed by signal n
    bool timedout = false;
    double signalled = -1; // seconds from the signal to the end
    std::string out, err;
};

struct tchild {
    std::vector<std::string> argv;
    std::string folder;
    std::string input;                         // written to standard input
    bool closeinput = true;                    // then standard input ends
    std::map<std::string, std::string> setenv; // an empty value removes
    const char *signalafter = nullptr;         // this text on stdout, then:
    int sig = 0;                               // this signal is sent
    double seconds = 60;                       // deadline of the whole run
};

inline std::vector<std::string> environment(const std::map<std::string, std::string> &changes)
{
    std::map<std::string, std::string> env;
    for (char **e = environ; *e != nullptr; e++) {
        const char *eq = strchr(*e, '=');
        if (eq != nullptr) env[std::string(*e, (size_t)(eq - *e))] = eq + 1;
    }
    env["SDL_VIDEODRIVER"] = "offscreen";
    env["SDL_AUDIODRIVER"] = "dummy";
    env["ASAN_OPTIONS"] = "detect_stack_use_after_return=0:detect_leaks=0";
    for (const auto &c : changes) {
        if (c.second.empty())
            env.erase(c.first);
        else
            env[c.first] = c.second;
    }
    std::vector<std::string> list;
    for (const auto &e : env)
        list.push_back(e.first + "=" + e.second);
    return list;
}

inline trun run(const tchild &c)
{
    trun r;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    if (!c.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, c.folder.c_str());
    std::vector<std::string> args = c.argv, env = environment(c.setenv);
    std::vector<char *> argp, envp;
    for (std::string &a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        r.err = "could not start " + c.argv[0];
        return r;
    }
    // A child that ends before reading its input must not end the runner.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    if (!c.input.empty() && write(in[1], c.input.data(), c.input.size()) < 0) r.err = "input not written";
    sigaction(SIGPIPE, &previous, nullptr);
    if (c.closeinput) {
        close(in[1]);
        in[1] = -1;
    }
    double start = now(), sent = -1;
    bool outopen = true, erropen = true;
    while (outopen || erropen) {
        if (c.signalafter != nullptr && sent < 0 && r.out.find(c.signalafter) != std::string::npos) {
            kill(pid, c.sig);
            sent = now();
        }
        if (now() - start > c.seconds) {
            r.timedout = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd f[2] = {{outopen ? out[0] : -1, POLLIN, 0}, {erropen ? err[0] : -1, POLLIN, 0}};
        if (poll(f, 2, 100) <= 0) continue;
        char b[4096];
        for (int i = 0; i < 2; i++) {
            if (f[i].revents == 0) continue;
            ssize_t n = read(f[i].fd, b, sizeof b);
            if (n > 0)
                (i == 0 ? r.out : r.err).append(b, (size_t)n);
            else
                (i == 0 ? outopen : erropen) = false;
        }
    }
    if (in[1] >= 0) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (sent >= 0) r.signalled = now() - sent;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

} // namespace zu_testchild
