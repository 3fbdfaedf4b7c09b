#pragma once

#include <QByteArray>
#include <QString>

// Files read whole with plain system calls: no QFile (a QObject, and a buffering layer with its
// own allocations), so that the scans and probes that read hundreds of small files stay cheap and
// touch no QObject, whichever thread runs them.

// The whole content of the file at `path`; a null QByteArray when it cannot be opened or read (a
// directory, for instance), an empty one that is not null for an empty file.
QByteArray readWholeFile(const QString &path);

// The whole content of the file `name` in the open directory `directoryFd` (openat semantics:
// symbolic links are followed), read into `content`, whose allocation is reused from one file to
// the next; false, with `content` unspecified, when it cannot be opened or read.
bool readWholeFileAt(int directoryFd, const char *name, QByteArray &content);
