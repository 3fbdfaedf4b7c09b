#include "app/Startup.h"
#include "cli/CommandLine.h"

int main(int argc, char **argv)
{
    // Without arguments the window; with a command, the command line, which opens no display.
    if (argc > 1)
        return runCommandLine(argc, argv);
    return runTarvikSurge(argc, argv);
}
