#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

// The program that every managed launch line starts.
inline constexpr char compositorProgram[] = "tarviksurge-gamescope";

// The folders named by a gamescope library prefix (a library path: folders separated by colons)
// that do not exist, in the order given, as the prefix names them. A folder's leading "~/" is the
// home directory, as the launch line gives it to the shell. Empty for an empty prefix.
QStringList missingPrefixFolders(const QString &gamescopePrefix, const QString &home = QDir::homePath());

// Whether the compositor on PATH accepts an option, by the list its --help printed.
enum class OptionSupport {
    Accepted,
    Lacking,      // its list does not have the option
    Unknown,      // its list could not be read
    NoCompositor, // it is not on PATH
};

// The gamescope version that brought an option the managed lines use ("3.14.18" for --backend);
// empty for the options that Debian 12's 3.11.49 has already.
QString compositorOptionSince(const QString &option);
