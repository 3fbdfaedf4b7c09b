// The command line on a fixture machine, for the tests: the first two arguments name the sysfs DRM
// tree and the pci.ids to probe, the rest is the command as the program takes it.

#include "cli/CommandLine.h"

#include <QFile>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 99;
    const CommandLineHost host{QFile::decodeName(argv[1]), {QFile::decodeName(argv[2])}};
    argv[2] = argv[0];
    int commandArgc = argc - 2;
    return runCommandLine(commandArgc, argv + 2, host);
}
