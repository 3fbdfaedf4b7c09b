#pragma once

#include <QByteArrayList>
#include <QString>

#include <memory>

class QLockFile;

// What is checked before the program builds anything: that there is a display to show a window on,
// and that no other TarvikSurge runs for this user. Both read a copy of the environment, so they
// run before any thread starts and before Qt looks at the environment itself.

// What the program writes to stderr when it stops at one of these checks.
inline constexpr char noDisplayMessage[] =
    "TarvikSurge needs a graphical desktop session; no display was found.";
inline constexpr char alreadyRunningMessage[] = "TarvikSurge is already running.";

// Whether Qt has a display to connect to (DISPLAY or WAYLAND_DISPLAY), or was told which platform to
// use (QT_QPA_PLATFORM). Empty values count as unset.
bool hasDisplay(const QByteArrayList &environment);

// Whether a window opened with this environment is seen by anyone: not on Qt's offscreen or minimal
// platforms, which draw into memory only.
bool showsWindows(const QByteArrayList &environment);

// The directory for the instance lock: XDG_RUNTIME_DIR, which the session gives each user, private
// and emptied at logout; without it, Qt's per-user fallback under the temporary directory.
QString runtimeDirectory(const QByteArrayList &environment);

// The lock that keeps a second TarvikSurge from running on the same settings and Steam files, held
// for the life of this object. A lock left by a process that has ended (a crash, a kill) is taken
// over; one held by a running TarvikSurge is not, however old it is.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &directory);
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
