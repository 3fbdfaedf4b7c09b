#pragma once

#include "app/MainWindow.h"
#include "app/StartupWork.h"
#include "probe/HostEnvironment.h"

// The whole program: the checks that it can start (a display, no other instance; see
// StartupChecks.h and InstanceLock), the application object, the window on the given host, the event loop,
// and the window's place and size saved once it has closed. `environment` is what the checks read. Returns
// the loop's exit code, or 1 when a check stopped the start, which then wrote nothing.
int runTarvikSurge(int &argc, char **argv, const HostPaths &host = HostPaths(),
                   const QByteArrayList &environment = environmentEntries());

// The steps of runTarvikSurge, for code that starts the window the same way.
// What the start-up work reads, copied now, while the calling thread is the only one.
StartupInputs startupInputs(const HostPaths &host);
// The application object's name, desktop entry and translations; right after it is built.
void prepareApplication();
// Shows the window laid out once: showing it makes widgets ask for their layouts again, and
// settled before the event loop handles the first expose, the window is laid out and painted once.
void showLaidOut(QWidget &window);
