#include "probe/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits at most until `deadline` for the killed child to be gone.
void reapKilled(pid_t pid, Clock::time_point deadline)
{
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < deadline) {
        const timespec pause{0, 200 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

QByteArray findProgram(const QByteArray &name, QByteArray searchPath)
{
    if (searchPath.isNull()) {
        searchPath = QByteArray(qsizetype(::confstr(_CS_PATH, nullptr, 0)), '\0');
        ::confstr(_CS_PATH, searchPath.data(), size_t(searchPath.size()));
        searchPath = QByteArray(searchPath.constData()); // up to its terminating zero
    }
    for (const QByteArray &dir : searchPath.split(':')) {
        if (dir.isEmpty())
            continue;
        const QByteArray candidate = dir + '/' + name;
        struct stat info;
        if (::stat(candidate.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.constData(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// The child is started with posix_spawn, which does not copy this process: forking a process whose
// other threads are busy makes every page they write next fault for its copy.
ChildRun runProgram(const QByteArray &program, const QByteArrayList &arguments,
                    const QByteArrayList &environment, int timeoutMs, ChildOutput collected,
                    qsizetype outputLimit)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (collected == ChildOutput::Merged)
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A process group of its own, led by the child: whatever it starts and leaves behind can be
    // ended with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const QByteArray &entry : environment)
        envp.push_back(const_cast<char *>(entry.constData()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        return {};
    }

    // Until the child ends: what it writes is collected as it comes. The end of its output does not
    // end the wait, nor does an output kept open by a process it left behind. What is left of its
    // output is then read until the deadline at most (a process left behind may write on and on),
    // and the processes left in its group are killed, so that none outlives the run.
    ChildRun run;
    bool outputOpen = true;
    char buffer[16 * 1024];
    const auto readOutput = [&](int timeout) {
        pollfd ready{output[0], POLLIN, 0};
        if (::poll(&ready, 1, timeout) <= 0)
            return false;
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got > 0)
            run.output.append(buffer, std::min<qsizetype>(got, outputLimit - run.output.size()));
        else if (got == 0 || errno != EINTR)
            outputOpen = false;
        return got > 0;
    };
    int status = 0;
    for (;;) {
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            while (outputOpen && millisecondsUntil(deadline) > 0 && readOutput(0)) {
            }
            ::close(output[0]);
            ::kill(-pid, SIGKILL);
            run.finished = true;
            run.exitedNormally = WIFEXITED(status);
            run.exitCode = run.exitedNormally ? WEXITSTATUS(status) : -1;
            return run;
        }
        if (reaped < 0 && errno != EINTR) {
            ::close(output[0]); // it cannot be waited for: not ours to kill either
            return {};
        }
        const int left = millisecondsUntil(deadline);
        if (left == 0)
            break;
        if (outputOpen) {
            readOutput(std::min(left, 10)); // woken by output, else looks at the child again
        } else {
            const timespec pause{0, 200 * 1000}; // the output is closed: the child is ending
            ::nanosleep(&pause, nullptr);
        }
    }
    ::close(output[0]);
    // A hung program (xrandr on a stuck X server) is ended rather than left behind, with what it
    // started.
    ::kill(-pid, SIGKILL);
    reapKilled(pid, Clock::now() + std::chrono::seconds(1));
    return {};
}
