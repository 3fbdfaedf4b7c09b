#pragma once

#include <QString>
#include <QStringList>

// What the compositor program says about itself when it is run with --help: the options it
// accepts and, when its first lines name one, its version.
struct CompositorHelp
{
    bool known = false;  // the option list was read; false when --help failed, hung or listed nothing
    QStringList options; // every option name it lists, short and long ("-F", "--filter"), in its order
    QString version;     // e.g. "3.14.24"; empty when it printed none

    bool operator==(const CompositorHelp &) const = default;
};

// Which program file a help text came from: it stays valid while the file stays the same.
struct ProgramStamp
{
    QString path;         // the program's path with every symbolic link resolved; empty for none
    qint64 size = -1;     // bytes
    qint64 modified = -1; // modification time, nanoseconds since 1970

    bool isNull() const { return path.isEmpty(); }
    bool operator==(const ProgramStamp &) const = default;
};

// A help text kept from an earlier run, with the program file it came from.
struct CachedCompositorHelp
{
    ProgramStamp program;
    CompositorHelp help;

    bool operator==(const CachedCompositorHelp &) const = default;
};
