#pragma once

#include "app/MainWindow.h"
#include "app/StartupWork.h"

// The whole program: the application object, the window on the given host, the event loop.
// Returns the loop's exit code.
int runTarvikSurge(int &argc, char **argv, const HostPaths &host = HostPaths());

// The steps of runTarvikSurge, for code that starts the window the same way.
// What the start-up work reads, copied now, while the calling thread is the only one.
StartupInputs startupInputs(const HostPaths &host);
// The application object's name, desktop entry and translations; right after it is built.
void prepareApplication();
// Shows the window laid out once: showing it makes widgets ask for their layouts again, and
// settled before the event loop handles the first expose, the window is laid out and painted once.
void showLaidOut(QWidget &window);
