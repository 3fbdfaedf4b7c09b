// The window as a module of its own, which the program loads only when it opens the window (see
// main.cpp): a command of the command line then loads no widget library.

#include "app/Startup.h"

extern "C" __attribute__((visibility("default"))) int tarviksurgeWindowMain(int &argc, char **argv)
{
    return runTarvikSurge(argc, argv);
}
