#pragma once

#include "steam/LocalConfigBackups.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Backups of shortcuts.vdf, named as those of localconfig.vdf (shortcuts.vdf.bak-tarvik-<epoch>),
// compared by the shortcuts' launch options, keyed by shortcutKey(). Launch options are given in
// the library's form of lines (Steam's text escapes); an absent key counts as empty.

// Whether backupPath names one of the file's backups, beside it.
bool isShortcutsBackupOf(const QString &shortcutsPath, const QString &backupPath);

// The file's backups, newest first, each compared with the current file. One that cannot be walked
// to its end is unusable, with why. A current file that is missing or cannot be walked compares as
// one without shortcuts.
QList<LocalConfigBackup> listShortcutsBackups(const QString &shortcutsPath);

// The current file with the launch options that the backup holds for the shortcuts of `keys`
// whose options differ, each one checked splice (a key the backup lacks is taken out); nothing
// written.
struct ShortcutsRestore
{
    QByteArray bytes;                            // the file to save
    QList<LaunchOptionsDifference> restored;     // what goes back, by key
    QList<std::pair<QString, QString>> failures; // (key, why) of each refused one
};
// std::nullopt, with *error, when the backup is not one of the file's, or either file cannot be
// read or walked.
std::optional<ShortcutsRestore> restoreShortcutsLaunchOptions(const QString &shortcutsPath,
                                                              const QString &backupPath,
                                                              const QStringList &keys,
                                                              QString *error = nullptr);

// The backup's bytes in place of the file, atomically, after a backup of the current file (whose
// path goes to *replacedBackup; empty when there was no current file). False with *error, and the
// file as it was, on any failure.
bool restoreShortcutsBackup(const QString &shortcutsPath, const QString &backupPath,
                            QString *replacedBackup = nullptr, QString *error = nullptr);
