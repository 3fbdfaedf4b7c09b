/*
 * Passes the command line to runTarvikSurge() and exits with its result.
 */
#include "app/Startup.h"

int main(int argc, char **argv)
{
    return runTarvikSurge(argc, argv);
}
