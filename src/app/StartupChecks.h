#pragma once

#include <QByteArrayList>

// What is checked before the program builds anything: that there is a display to show a window on.
// It reads a copy of the environment, so it runs before any thread starts and before Qt looks at the
// environment itself. That no other TarvikSurge runs on the same data is InstanceLock's
// (config/DataDirectory.h).

// What the program writes to stderr when it stops at this check.
inline constexpr char noDisplayMessage[] =
    "TarvikSurge needs a graphical desktop session; no display was found.";

// Whether Qt has a display to connect to (DISPLAY or WAYLAND_DISPLAY), or was told which platform to
// use (QT_QPA_PLATFORM). Empty values count as unset.
bool hasDisplay(const QByteArrayList &environment);

// Whether a window opened with this environment is seen by anyone: not on Qt's offscreen or minimal
// platforms, which draw into memory only.
bool showsWindows(const QByteArrayList &environment);
