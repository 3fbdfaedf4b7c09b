#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The folder where TarvikSurge keeps its own data (the accounts' memories, the instance lock):
// $XDG_DATA_HOME/TarvikSurge, or ~/.local/share/TarvikSurge when XDG_DATA_HOME is not set.
QString toolDataDirectory();

// The lock that keeps a second TarvikSurge from working on the same data and Steam files, held for
// the life of this object: the file TarvikSurge.lock in the data directory, made with the directory
// when needed. Every session on one home shares the directory, whatever its runtime folder. A lock
// left by a process that has ended (a crash, a kill) is taken over; one held by a running
// TarvikSurge is not, however old it is.
// What the window and the changing commands say when another TarvikSurge holds the lock.
inline constexpr char alreadyRunningMessage[] = "TarvikSurge is already running.";

class InstanceLock
{
public:
    explicit InstanceLock(const QString &dataDirectory = toolDataDirectory());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    enum class State {
        Held,          // this process holds the lock
        HeldElsewhere, // another running TarvikSurge holds it
        NotAvailable,  // the lock file could not be made (no such directory, no permission)
    };
    State state() const { return held; }
    QString path() const { return file; }
    // Gives the lock up early, for an exit that skips the destructors.
    void release();

private:
    QString file;
    std::unique_ptr<QLockFile> lock;
    State held = State::NotAvailable;
};
