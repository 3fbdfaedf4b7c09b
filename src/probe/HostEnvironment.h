#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

#include <system_error>
#include <thread>
#include <utility>

// The process's environment and threads.

// The process environment as a value: NAME=value entries, in the form a child process is given.
// Code that runs beside the application's start-up takes such a copy rather than calling getenv,
// which is undefined while another thread changes the environment.

// A copy of the current environment, in its own order.
QByteArrayList environmentEntries();

// The value of the first entry named `name`; a null QByteArray when there is none.
QByteArray environmentValue(const QByteArrayList &environment, QByteArrayView name);

// The CPUs this process may run on.
int availableCpus();

// Starts `work` on `thread`; false when no thread can be started (the caller then does the work
// itself).
template <typename F>
bool startThread(std::thread &thread, F &&work)
{
    try {
        thread = std::thread(std::forward<F>(work));
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}
