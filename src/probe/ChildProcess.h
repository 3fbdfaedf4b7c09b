#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Running a short-lived helper program (xrandr, the compositor's --help) beside the application's
// start-up: started with posix_spawn, touching no QObject, with a time limit. Any thread.

// The file that running `name` would execute: the first regular, executable file of that name in
// the directories of `searchPath` (empty entries skipped; the system's default path when
// `searchPath` is null); empty when there is none.
QByteArray findProgram(const QByteArray &name, QByteArray searchPath);

// What one run of a program gave: whether it ended by itself within the time, and how.
struct ChildRun
{
    bool finished = false; // it ended within the time (false also when it never started)
    bool exitedNormally = false;
    int exitCode = -1; // when it exited normally
    QByteArray output;
};

enum class ChildOutput {
    StandardOutput, // standard output is collected, standard error goes to /dev/null
    Merged,         // standard output and standard error are collected together, as they come
};

// Runs `program` with the arguments (the first one its name) and the environment, standard input on
// /dev/null, in a process group of its own, and collects its output until it ends, for at most
// `timeoutMs` and at most `outputLimit` bytes (what comes beyond is read and dropped); output that
// processes it left behind write after it ended is read until then too. A child still running
// then is killed, and so is every process left in its group when the run ends.
ChildRun runProgram(const QByteArray &program, const QByteArrayList &arguments,
                    const QByteArrayList &environment, int timeoutMs,
                    ChildOutput collected = ChildOutput::StandardOutput, qsizetype outputLimit = 16 << 20);
