#include "probe/RefreshRate.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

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

// The file that running `name` would execute: the first regular, executable file of that name in
// the directories of `searchPath` (empty entries skipped; the system's default path when there is
// no PATH at all); empty when there is none.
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

// What one run of a program gave: whether it ended by itself within the time, and how.
struct ChildRun
{
    bool finished = false; // it ended within the time (false also when it never started)
    bool exitedNormally = false;
    QByteArray output;
};

// Runs the program with the arguments (the first one its name) and the environment, standard input
// and error on /dev/null, and collects its standard output until it ends, for at most `timeoutMs`.
// A child that is still running then is killed. It is started with posix_spawn, which does not copy
// this process: forking a process whose other threads are busy makes every page they write next
// fault for its copy.
ChildRun runProgram(const QByteArray &program, const QByteArrayList &arguments,
                    const QByteArrayList &environment, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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
    // end the wait, nor does an output kept open by a process it left behind.
    ChildRun run;
    bool outputOpen = true;
    char buffer[16 * 1024];
    const auto readOutput = [&](int timeout) {
        pollfd ready{output[0], POLLIN, 0};
        if (::poll(&ready, 1, timeout) <= 0)
            return false;
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got > 0)
            run.output.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            outputOpen = false;
        return got > 0;
    };
    int status = 0;
    for (;;) {
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            while (outputOpen && readOutput(0)) {
            }
            ::close(output[0]);
            run.finished = true;
            run.exitedNormally = WIFEXITED(status);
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
    // A hung xrandr (a stuck X server) is ended rather than left behind.
    ::kill(pid, SIGKILL);
    reapKilled(pid, Clock::now() + std::chrono::seconds(1));
    return {};
}

} // namespace

int probeRefreshRate(const QByteArrayList &environment)
{
    const QByteArray xrandr = findProgram("xrandr", environmentValue(environment, "PATH"));
    if (xrandr.isEmpty())
        return 0;
    const ChildRun run = runProgram(xrandr, {"xrandr", "--current"}, environment, 3000);
    if (!run.finished || !run.exitedNormally)
        return 0;
    return refreshRateFromXrandr(QString::fromUtf8(run.output));
}

int refreshRateFromXrandr(const QString &output)
{
    // xrandr prints each output at the first column ("DP-1 connected primary 2560x1440+0+0 ..."),
    // followed by its modes on indented lines, where '*' marks the rate of the current mode (and '+'
    // the preferred one). Outputs come in connector order, which says nothing about the screen the
    // user plays on: the output the user made primary decides, else the first connected output that
    // shows a picture. A disconnected output may keep a stale current mode; it never counts.
    static const QRegularExpression outputLine(
        QStringLiteral("^\\S+ (connected|disconnected|unknown connection)( primary)?(?=\\s|$)"));
    static const QRegularExpression currentRate(QStringLiteral("([0-9]+\\.[0-9]+)\\*"));
    QString primaryRate;
    QString firstRate;
    bool inConnected = false;
    bool inPrimary = false;
    bool rateSeen = false; // the current output's current mode has been found
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        if (!line.front().isSpace()) {
            // An output, or a "Screen 0:" line that ends the previous screen's outputs.
            const QRegularExpressionMatch match = outputLine.match(line);
            inConnected = match.hasMatch() && match.captured(1) == QLatin1String("connected");
            inPrimary = inConnected && match.capturedLength(2) > 0;
            rateSeen = false;
            continue;
        }
        if (!inConnected || rateSeen)
            continue;
        const QRegularExpressionMatch match = currentRate.match(line);
        if (!match.hasMatch())
            continue;
        rateSeen = true;
        if (inPrimary) {
            primaryRate = match.captured(1);
            break;
        }
        if (firstRate.isNull())
            firstRate = match.captured(1);
    }
    const QString rate = primaryRate.isNull() ? firstRate : primaryRate;
    if (rate.isNull())
        return 0;
    const double hz = rate.toDouble();
    // Exactly the rates that round (halves away from zero) to 24..480 Hz; tested before rounding so
    // that an absurdly long number never reaches the conversion to int.
    if (!(hz >= 23.5 && hz < 480.5))
        return 0;
    return qRound(hz);
}
