#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// An app whose launch options in a backup differ from those in the current file. An absent value
// counts as an empty one.
struct LaunchOptionsDifference
{
    QString appId;
    QString inBackup; // verbatim, escapes included
    QString now;

    bool operator==(const LaunchOptionsDifference &) const = default;
};

// One backup of localconfig.vdf, as backupLocalConfig names it: the file's path, ".bak-tarvik-",
// the epoch seconds and, for a second backup within one second, "-" and a number.
struct LocalConfigBackup
{
    QString path;
    qint64 madeAt = 0; // seconds since the epoch, from the name
    int sequence = 0;  // the number after the seconds; 0 when there is none
    qint64 size = 0;   // bytes
    // Why it cannot be restored ("unreadable", "not valid UTF-8", "no launch options block");
    // empty when it can.
    QString problem;
    // What restoring it would change, by ascending app id. Empty when unusable.
    QList<LaunchOptionsDifference> differences;

    bool usable() const { return problem.isEmpty(); }
    bool operator==(const LocalConfigBackup &) const = default;
};

// Whether `fileName` names a backup of the file called `configFileName` (both without folder);
// when it does and the pointers are not null, its seconds and sequence number.
bool isLocalConfigBackupName(const QString &configFileName, const QString &fileName, qint64 *madeAt = nullptr,
                             int *sequence = nullptr);

// The backups of a file by their names alone (path, time and number), newest first.
QList<LocalConfigBackup> backupsByName(const QString &path);

// The backups in the folder of configPath, newest first (so the oldest is the last), each compared
// with the current file.
// A current file that is missing or unusable compares as one without launch options.
QList<LocalConfigBackup> listLocalConfigBackups(const QString &configPath);

// The apps whose launch options differ between two sets (app id to launch options, as the reader
// indexes them), by ascending app id. An absent value counts as an empty one.
QList<LaunchOptionsDifference> compareLaunchOptions(const QHash<QString, QString> &backup,
                                                    const QHash<QString, QString> &now);

// The launch options a backup of configPath holds, by app id; std::nullopt, with *error saying
// why, when it is not one of configPath's backups or cannot be restored.
std::optional<QHash<QString, QString>>
readBackupLaunchOptions(const QString &configPath, const QString &backupPath, QString *error = nullptr);

// Replaces configPath with the backup's bytes atomically, after copying the current file into a
// new backup (whose path goes to *replacedBackup; null when there was no current file). The
// backup must be one of configPath's and restorable. False with *error, and configPath as it was,
// on any failure.
bool restoreLocalConfigBackup(const QString &configPath, const QString &backupPath,
                              QString *replacedBackup = nullptr, QString *error = nullptr);

// Deletes one backup of configPath; refuses any other file. False with *error on failure.
bool removeLocalConfigBackup(const QString &configPath, const QString &backupPath, QString *error = nullptr);

// How many of the newest backups pruning keeps, besides the original one.
inline constexpr int keptNewestBackups = 20;

// Keeps the backups of configPath within bounds: the original one and the `keepNewest` newest stay,
// every other one is deleted. The original is `original` (a path, as OriginalBackups records it)
// when that is one of the backups, else the oldest by name. Only the names are read. Returns the
// paths deleted; one that cannot be deleted stays for next time.
QStringList pruneLocalConfigBackups(const QString &configPath, int keepNewest = keptNewestBackups,
                                    const QString &original = QString());

// Which backup of each localconfig.vdf is its original, the copy of the file as it was before
// TarvikSurge first changed it: recorded in a file of the tool's data folder
// (original-backups.json), since the time in a backup's name is the clock's, and a clock that was
// behind (a dead RTC battery before NTP) makes a later backup look older than the original.
class OriginalBackups
{
public:
    explicit OriginalBackups(const QString &dataDirectory);

    // The recorded original backup of configPath (its path); empty when none is recorded.
    QString of(const QString &configPath) const;
    // To be called once a backup of configPath was made. When no original is recorded for it yet,
    // records the oldest of its backups by name: the one just made, unless there are backups from
    // before the record was kept. False when the record could not be written.
    bool noteBackup(const QString &configPath) const;

private:
    QString file;
};
