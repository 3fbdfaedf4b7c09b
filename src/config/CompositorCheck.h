#pragma once

#include <QString>
#include <QStringList>

// The program that every managed launch line starts.
inline constexpr char compositorProgram[] = "tarviksurge-gamescope";

// Where the compositor program is found on PATH, or empty. It is only looked up, never run.
QString findCompositor();

// The folders named by a gamescope library prefix (a library path: folders separated by colons)
// that do not exist, in the order given. Empty for an empty prefix.
QStringList missingPrefixFolders(const QString &gamescopePrefix);
