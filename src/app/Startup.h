#pragma once

#include "app/MainWindow.h"

// The whole program: the application object, the window on the given host, the event loop.
// Returns the loop's exit code.
int runTarvikSurge(int &argc, char **argv, const HostPaths &host = HostPaths());
