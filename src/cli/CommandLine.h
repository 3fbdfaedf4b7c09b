#pragma once

#include "probe/GpuProbe.h"

#include <QString>
#include <QStringList>

// The command line: `tarviksurge <command> [options]`, for scripts and sessions without a display
// (a terminal over SSH, a handheld's desktop mode). It works on the same library, memory, rules and
// Apply as the window, through a QCoreApplication: no display is needed and none is opened.
//
//   list [--managed] [--json]        show GAME [--json]          set GAME NAME=VALUE...
//   manage GAME...    unmanage GAME...    apply [--yes] [--no-restart]
//   backups [--json]  restore BACKUP [GAME...] [--yes] [--no-restart]
//   --account ID on every command; --help, --version
//
// The commands that change something (set, manage, unmanage, apply, restore) take the window's
// instance lock and refuse while the window runs; the others only read.

// Where the command line meets the host: the GPUs' sysfs tree and the PCI ID database.
struct CommandLineHost
{
    QString drmDir = QStringLiteral("/sys/class/drm");
    QStringList pciIdsFiles = pciIdsLocations();
};

// What a command ends with.
enum CommandExit {
    ExitDone = 0,           // done
    ExitFailed = 1,         // failed; the reason is on stderr
    ExitUsage = 2,          // the command line is wrong (an unknown command, option, game or setting)
    ExitSteamMustClose = 3, // Steam runs, and may neither be asked nor closed without --yes
};

// Runs the command of argv (argv[1] on) and returns its exit status. Builds the QCoreApplication,
// which keeps a reference to argc.
int runCommandLine(int &argc, char **argv, const CommandLineHost &host = CommandLineHost());
