#pragma once

#include <QString>

// Writes one app's launch options into localconfig.vdf. Either exactly that value changes and the
// file is replaced atomically, or the result is false, *error says why and the file is untouched.
bool writeLaunchOptions(const QString &path, const QString &appId, const QString &launchOptions,
                        bool makeBackup, QString *error = nullptr);

// Copies the file to path + ".bak-tarvik-<epoch seconds>[-n]"; returns the copy's path or a null string.
QString backupLocalConfig(const QString &path);
