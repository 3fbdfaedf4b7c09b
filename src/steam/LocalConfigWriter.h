#pragma once

#include <QString>

#include <optional>

// Writes one app's launch options into localconfig.vdf. Either exactly that value changes and the
// file is replaced atomically, or the result is false, *error says why and the file is untouched.
bool writeLaunchOptions(const QString &path, const QString &appId, const QString &launchOptions,
                        bool makeBackup, QString *error = nullptr);

// Copies the file to path + ".bak-tarvik-<epoch seconds>[-n]"; returns the copy's path or a null string.
QString backupLocalConfig(const QString &path);

// The edit behind writeLaunchOptions, on the decoded text of the file and without any file access:
// the text with the app's launch options set, or std::nullopt with *error saying why. Outside the
// replaced value (or the inserted entry or block) every character stays as it was.
std::optional<QString> editLaunchOptions(const QString &text, const QString &appId,
                                         const QString &launchOptions, QString *error = nullptr);

// Whether a line, stored as it stands between two double quotes, reads back as itself: it holds no
// double quote that a backslash does not escape and does not end in an unpaired backslash.
bool isStorableLaunchOptions(const QString &launchOptions);
