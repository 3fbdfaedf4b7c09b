#pragma once

#include "config/DataDirectory.h"
#include "library/GameLibrary.h"
#include "steam/LocalConfigBackups.h"
#include "steam/LocalConfigWriter.h"
#include "steam/SteamProcess.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class SteamControl;

// A change that the edit of Steam's file refused.
struct ApplyFailure
{
    QString appId;
    QString name;   // the game's name; its app id when it is not listed
    QString reason; // the writer's error, without the app id ("cannot determine indentation")

    bool operator==(const ApplyFailure &) const = default;
};

// How one Apply ended, and where it stopped when it wrote nothing.
struct ApplyOutcome
{
    enum class Result {
        ReadFailed,        // Steam's file could not be read for editing (error says why)
        OwnOptionsLeftOut, // lines would leave out own options the user has not agreed to leave out
                           // (leftOut); nothing written
        AlreadyThere,      // the file as Steam left it holds every desired line; nothing written
        SettingsNotSaved,  // the account's memory or the settings store could not be written (error:
                           // the file, and why when that is known); nothing written
        SteamStartedAgain, // Steam runs again, and would write over the file; nothing written
        AllRefused,        // the edit refused every change (failures); nothing written
        BackupFailed,      // no backup could be made; nothing written
        SaveFailed,        // the file could not be replaced (error says why); nothing written
        Applied,           // the file holds the accepted changes; failures lists the refused ones
    };
    Result result = Result::ReadFailed;
    QString error;
    QList<ApplyFailure> failures;
    QList<LeftOutOwnOptions> leftOut;
    qsizetype planned = 0;              // the changes planned from the file as Steam left it
    qsizetype applied = 0;              // of those, the ones written
    QList<LaunchOptionsChange> written; // the lines written, in list order
    QString backup;                     // the backup made before writing; empty when none was

    bool wrote() const { return result == Result::Applied; }
};

// How one restore of a backup ended.
struct RestoreOutcome
{
    enum class Result {
        SteamStartedAgain, // Steam runs again; nothing was changed
        Failed,            // a file could not be read, backed up or written (error says why);
                           // nothing was changed
        SettingsNotSaved,  // the account's memory could not be written (error says which file and
                           // why); nothing was changed
        AlreadyThere,      // the file holds the backup's launch options already; nothing written
        AllRefused,        // the edit refused every change (failures); nothing was changed
        Restored,          // the file holds what was restored (failures lists the games refused),
                           // and the library shows it
    };
    Result result = Result::Failed;
    QString error;
    QList<ApplyFailure> failures;
    qsizetype restored = 0; // the games whose launch options were put back
    QString backup;         // the backup of the file as it was; empty when none was made
};

// Apply and restore as steps. The window asks the user's questions between them (close Steam?
// restart it?) and shows what each step returns; the job does the rest. Steam is reached through
// `steam` only. Every step keeps Steam's file as it was unless it says it wrote.
//
//   if (job.localConfigPath().isEmpty() || !job.hasPendingChanges()) ...
//   if (job.steamRunning()) { ask; job.closeSteam(timeout, tick); }
//   ask about library.leftOutOwnOptions(library.pendingChanges())
//   const ApplyOutcome outcome = job.apply(agreed); // or job.restore(backup, appIds)
//   while it is OwnOptionsLeftOut: ask about outcome.leftOut, apply again with those agreed too
//   if (closed by the job) { ask; job.startSteam(); }
class ApplyJob
{
public:
    // The record of each file's original backup is kept in dataDirectory (OriginalBackups).
    ApplyJob(GameLibrary &library, SteamControl &steam, const QString &dataDirectory = toolDataDirectory());

    // The file Apply and a restore write: the shown account's localconfig.vdf; empty when none.
    QString localConfigPath() const;
    // Whether, by what the library knows now, any game would change.
    bool hasPendingChanges() const;

    bool steamRunning() const;
    // Asks Steam to shut down and waits for it (see closeSteam in SteamControl.h).
    SteamShutdown closeSteam(int timeoutSeconds, const std::function<bool()> &tick);
    void startSteam();

    // With Steam not running: reads the file as Steam left it, plans every change from that text,
    // stops when a line would leave out own options that are not in `agreed` (the games as
    // leftOutOwnOptions names them, which the user agreed to write without), edits every game in
    // one pass, saves the tool's own settings (the account's memory of the
    // user's previous launch options and every record but those still at the defaults for new games,
    // the rendering GPU), checks that Steam has
    // not come back, and, when at least one edit was accepted, makes the one backup and replaces
    // the file atomically. The account's non-Steam shortcuts go into shortcuts.vdf in the same run
    // (ShortcutEdits): each file that will be written is backed up before either is written,
    // localconfig.vdf is saved first, and when shortcuts.vdf cannot be saved after it the run is
    // Applied with each shortcut among the failures, with why. A run that stops before writes no
    // backup. The library then holds what the files hold, and the backups are pruned to the original
    // and the newest (pruneLocalConfigBackups).
    ApplyOutcome apply(const QList<LeftOutOwnOptions> &agreed = {});

    // With Steam not running: writes into the file as it is now the launch options that the backup
    // holds for those of `appIds` whose options differ, in one batch edit, and changes nothing
    // else. As Apply: when at least one edit was accepted, the account's memory first (the user's
    // own options that a restored line replaces, and records that agree with the restored lines),
    // then the one backup and the atomic save, and the backups pruned as Apply does; a run that
    // stops after the memory was written (Steam back, no backup, no save) puts it back as it was.
    // The library then lists the games as at start-up, dropping the edits not applied.
    RestoreOutcome restore(const LocalConfigBackup &backup, const QStringList &appIds);
    // The same for the whole file: the backup's bytes replace it (the current file backed up
    // first), every other setting Steam saved since included. The memory follows every game whose
    // launch options change, and is put back when nothing is written; a current file that cannot
    // be read or has no apps block has no lines to follow, and the memory is left as it is.
    RestoreOutcome restoreWholeFile(const LocalConfigBackup &backup);
    // Both restores take a backup of the account's shortcuts.vdf as well (isShortcutsBackupOf): the
    // same steps on that file, the launch options keyed by the shortcuts' keys.

private:
    // A backup of the file, noted as its original when it is the first; empty when none was made.
    QString backUp(const QString &path);
    // The backups beyond the original and the newest go.
    void pruneBackups(const QString &path);
    // A backup of the file, then the file saved as `bytes`; false, with outcome's error, when either failed.
    bool backUpAndSave(const QString &path, const QByteArray &bytes, RestoreOutcome &outcome);
    // The last steps of every restore: the memory follows `remembered`, then `write` writes the file
    // (setting outcome's backup and error); a run that then writes nothing (Steam started again, the
    // write failed) puts the memory back. Once written, the backups are pruned and the files read again.
    RestoreOutcome writeRestored(RestoreOutcome outcome, const QString &path,
                                 const QList<LaunchOptionsDifference> &remembered, qsizetype restored,
                                 const std::function<bool(RestoreOutcome &)> &write);
    // addedKeys: the shortcuts whose LaunchOptions key the edits added (true) or took out (false).
    bool saveSettings(const QList<LaunchOptionsChange> &written, QString *error,
                      const QHash<QString, bool> &addedKeys = {});
    RestoreOutcome restoreShortcuts(const LocalConfigBackup &backup, const QStringList &keys);
    RestoreOutcome restoreShortcutsFile(const LocalConfigBackup &backup);
    // The memory of the account shown, following the restored lines (against the file's lines now).
    bool rememberRestored(const QList<LaunchOptionsDifference> &restored, QString *error);

    GameLibrary &library;
    SteamControl &steam;
    OriginalBackups originals;
};
