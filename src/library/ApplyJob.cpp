#include "library/ApplyJob.h"

#include "config/GameConfigStore.h"
#include "library/GameLibrary.h"
#include "library/ShortcutEdits.h"
#include "library/SteamControl.h"
#include "steam/LocalConfigReader.h"
#include "steam/ShortcutsBackups.h"
#include "steam/ShortcutsFile.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <optional>

namespace {

// The changes edited into the text in one pass, as the bytes of the file to save; each refused one
// is named in *failures (with the game's name when it is listed) and its app id is in *refused.
LaunchOptionsBatch editInOnePass(const GameLibrary &library, const QString &text,
                                 const QList<LaunchOptionsChange> &changes, QList<ApplyFailure> *failures,
                                 QSet<QString> *refused)
{
    LaunchOptionsBatch batch = editLaunchOptionsBatch(text, changes, BatchText::Utf8);
    for (const auto &[appId, reason] : batch.failures) {
        refused->insert(appId);
        const GameEntry *entry = library.game(appId);
        failures->append({appId, entry ? entry->name : appId, reason});
    }
    return batch;
}

ApplyFailure failureOf(const GameLibrary &library, const QString &appId, const QString &reason)
{
    const GameEntry *entry = library.game(appId);
    return {appId, entry ? entry->name : appId, reason};
}

} // namespace

ApplyJob::ApplyJob(GameLibrary &library, SteamControl &steam, const QString &dataDirectory)
    : library(library), steam(steam), originals(dataDirectory)
{}

QString ApplyJob::backUp(const QString &path)
{
    const QString backup = backupLocalConfig(path);
    if (!backup.isEmpty())
        originals.noteBackup(path);
    return backup;
}

void ApplyJob::pruneBackups(const QString &path)
{
    pruneLocalConfigBackups(path, keptNewestBackups, originals.of(path));
}

bool ApplyJob::backUpAndSave(const QString &path, const QByteArray &bytes, RestoreOutcome &outcome)
{
    outcome.backup = backUp(path);
    if (outcome.backup.isEmpty()) {
        outcome.error =
            QCoreApplication::translate("LocalConfigBackups", "could not write backup for %1").arg(path);
        return false;
    }
    return saveLocalConfigUtf8(path, bytes, &outcome.error);
}

RestoreOutcome ApplyJob::writeRestored(RestoreOutcome outcome, const QString &path,
                                       const QList<LaunchOptionsDifference> &remembered, qsizetype restored,
                                       const std::function<bool(RestoreOutcome &)> &write)
{
    using Result = RestoreOutcome::Result;
    // The memory goes first, as in Apply; a run that then writes nothing puts it back.
    const AccountMemory before = library.memory();
    if (!rememberRestored(remembered, &outcome.error)) {
        outcome.result = Result::SettingsNotSaved;
        return outcome;
    }
    const auto giveUp = [&](Result result) {
        library.saveMemory(before);
        outcome.result = result;
        return outcome;
    };
    if (steam.isRunning())
        return giveUp(Result::SteamStartedAgain);
    if (!write(outcome))
        return giveUp(Result::Failed);
    // Once the file holds the restored lines, the backups beyond the original and the newest go.
    pruneBackups(path);
    library.reloadFromSteam();
    outcome.restored = restored;
    outcome.result = Result::Restored;
    return outcome;
}

QString ApplyJob::localConfigPath() const
{
    return library.localConfigPath();
}

bool ApplyJob::hasPendingChanges() const
{
    const QList<GameEntry> &games = library.games();
    return std::any_of(games.cbegin(), games.cend(),
                       [this](const GameEntry &game) { return library.isPending(game); });
}

bool ApplyJob::steamRunning() const
{
    return steam.isRunning();
}

SteamShutdown ApplyJob::closeSteam(int timeoutSeconds, const std::function<bool()> &tick)
{
    return ::closeSteam(steam, timeoutSeconds, tick);
}

void ApplyJob::startSteam()
{
    steam.start();
}

ApplyOutcome ApplyJob::apply(const QList<LeftOutOwnOptions> &agreed)
{
    using Result = ApplyOutcome::Result;
    ApplyOutcome outcome;
    const QString path = localConfigPath();
    const std::optional<QString> text = readLocalConfigForEdit(path, &outcome.error);
    if (!text) {
        outcome.result = Result::ReadFailed;
        return outcome;
    }

    // The user may have changed launch options in Steam while the window was open, and Steam
    // wrote them out as it exited: those, not the scan's, are what each game has now. The same
    // goes for the non-Steam shortcuts in shortcuts.vdf.
    ShortcutEdits shortcuts(library.steam().shortcutsPath, library.games());
    QHash<QString, QString> current = indexLaunchOptions(*text);
    shortcuts.addCurrentLaunchOptions(&current);
    library.setCurrentLaunchOptions(current);
    const QList<LaunchOptionsChange> changes = library.pendingChanges();
    outcome.planned = changes.size();
    if (changes.isEmpty()) {
        outcome.result = Result::AlreadyThere;
        return outcome;
    }
    // Own options that Steam's file brought since the user was asked are asked about too.
    for (const LeftOutOwnOptions &game : library.leftOutOwnOptions(changes)) {
        if (!agreed.contains(game))
            outcome.leftOut.append(game);
    }
    if (!outcome.leftOut.isEmpty()) {
        outcome.result = Result::OwnOptionsLeftOut;
        return outcome;
    }
    QList<LaunchOptionsChange> steamChanges;
    for (const LaunchOptionsChange &change : changes) {
        if (!isShortcutKey(change.appId))
            steamChanges.append(change);
    }

    QSet<QString> refused;
    const LaunchOptionsBatch batch = editInOnePass(library, *text, steamChanges, &outcome.failures, &refused);
    QList<LaunchOptionsChange> accepted;
    for (const LaunchOptionsChange &change : steamChanges) {
        if (!refused.contains(change.appId))
            accepted.append(change);
    }
    const qsizetype steamAccepted = accepted.size();
    shortcuts.edit(changes, library.memory());
    for (const auto &[key, reason] : shortcuts.failures())
        outcome.failures.append(failureOf(library, key, reason));
    accepted.append(shortcuts.accepted());

    if (!saveSettings(accepted, &outcome.error, shortcuts.addedKeys())) {
        outcome.result = Result::SettingsNotSaved;
        return outcome;
    }
    // The store holds the records now. A check or record that the file does not show yet stays an
    // edit until the file is written. What the file gives the games written is read once they are
    // (setWrittenLaunchOptions); the rest are read as the job ends, however it ends.
    const auto reread = qScopeGuard([this] { library.recordsSaved(); });

    // A Steam started since it was closed would write its own copy over the edits when it exits.
    if (steam.isRunning()) {
        outcome.result = Result::SteamStartedAgain;
        return outcome;
    }
    if (accepted.isEmpty()) {
        outcome.result = Result::AllRefused;
        return outcome;
    }

    // Only now is a file certain to be written: the backup of each file to be written, both before
    // either is saved, then the saves.
    const bool writeSteamFile = steamAccepted > 0;
    const bool writeShortcuts = !shortcuts.accepted().isEmpty();
    if (writeSteamFile)
        outcome.backup = backUp(path);
    if ((writeSteamFile && outcome.backup.isEmpty()) ||
        (writeShortcuts && backUp(shortcuts.path()).isEmpty())) {
        outcome.result = Result::BackupFailed;
        return outcome;
    }
    if (writeSteamFile && !saveLocalConfigUtf8(path, batch.utf8, &outcome.error)) {
        outcome.result = Result::SaveFailed;
        return outcome;
    }
    if (writeShortcuts && !saveLocalConfigUtf8(shortcuts.path(), shortcuts.bytes(), &outcome.error)) {
        if (!writeSteamFile) {
            outcome.result = Result::SaveFailed;
            return outcome;
        }
        // localconfig.vdf holds its changes; each shortcut's change is named as not written.
        for (const LaunchOptionsChange &change : shortcuts.accepted())
            outcome.failures.append(failureOf(library, change.appId, outcome.error));
        outcome.error.clear();
        accepted.resize(steamAccepted);
    }
    // The files hold the new lines. Steps that follow a write belong here.
    library.setWrittenLaunchOptions(accepted);
    if (writeShortcuts && accepted.size() > steamAccepted)
        pruneBackups(shortcuts.path());
    if (!writeSteamFile) {
        outcome.applied = accepted.size();
        outcome.written = accepted;
        outcome.result = Result::Applied;
        return outcome;
    }
    // Once the file holds the changes, the backups beyond the original and the newest go.
    pruneBackups(path);
    outcome.applied = accepted.size();
    outcome.written = accepted;
    outcome.result = Result::Applied;
    return outcome;
}

// What the tool remembers goes first: once Steam's file holds the tool's line, the user's own
// options for that game live only in the account's memory. The settings store gets a store object
// of this run's own, because a QSettings keeps reporting the first error it met for as long as it
// lives, and the user may have mended the cause since. It shares the library's cached contents, so
// the library reads what was saved here.
bool ApplyJob::saveSettings(const QList<LaunchOptionsChange> &written, QString *error,
                            const QHash<QString, bool> &addedKeys)
{
    AccountMemory memory = library.memory();
    library.forgetKeptEdits(memory);
    for (const LaunchOptionsChange &change : written) {
        if (const GameEntry *entry = library.game(change.appId))
            memory.rememberPreviousLaunchOptions(entry->appId, entry->launchOptions);
    }
    for (auto it = addedKeys.cbegin(); it != addedKeys.cend(); ++it)
        memory.setAddedLaunchOptionsKey(it.key(), it.value());
    // A record that is still the defaults for new games holds no choice of the user's: stored, it
    // would stand in the way of the defaults set later.
    const QMap<QString, GameConfig> &records = library.records();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (!library.startsFromDefaults(it.key()))
            memory.setRecord(it.key(), it.value());
        // While the profiles cannot be read no game follows one here, which says nothing of what
        // the games followed.
        if (library.profilesError().isEmpty())
            memory.setProfile(it.key(), library.followedProfile(it.key()));
    }
    if (!library.saveMemory(memory, error))
        return false;

    const QSettings &shared = library.settings();
    QSettings runSettings(shared.format(), shared.scope(), shared.organizationName(),
                          shared.applicationName());
    GameConfigStore store(runSettings);
    // So that the next start proposes the same GPU; the compositing GPU is remembered like any other.
    // Set only when it changed: a setting set again is written again, and the write is flushed to
    // disk.
    const MachineFacts &machine = library.machine();
    if (machine.renderGpu >= 0) {
        const GpuInfo &gpu = machine.gpus[machine.renderGpu];
        if (store.findRenderGpu({gpu}) < 0)
            store.saveRenderGpu(gpu);
    }
    // So that a front end without a display builds the lines for the display they were built for.
    const GameConfigStore::DisplaySize display{machine.refreshHz, machine.displayWidth,
                                               machine.displayHeight};
    if (display.refreshHz > 0 && store.displayMode() != display)
        store.saveDisplayMode(display);
    if (!store.sync()) {
        *error = store.fileName();
        return false;
    }
    return true;
}

bool ApplyJob::rememberRestored(const QList<LaunchOptionsDifference> &restored, QString *error)
{
    // The library lists the games as the restored file gives them: the edits not applied go.
    AccountMemory memory = library.memory();
    library.forgetKeptEdits(memory);
    for (const LaunchOptionsDifference &difference : restored)
        memory.followRestoredLine(difference.appId, difference.now, difference.inBackup);
    return library.saveMemory(memory, error);
}

RestoreOutcome ApplyJob::restore(const LocalConfigBackup &backup, const QStringList &appIds)
{
    if (isShortcutsBackupOf(library.steam().shortcutsPath, backup.path))
        return restoreShortcuts(backup, appIds);
    using Result = RestoreOutcome::Result;
    RestoreOutcome outcome;
    // A Steam started again since would write its own copy over the restored file when it exits.
    if (steam.isRunning()) {
        outcome.result = Result::SteamStartedAgain;
        return outcome;
    }
    // Both as they are now: Steam may have written its file as it was closed for this.
    const QString path = localConfigPath();
    const std::optional<QString> text = readLocalConfigForEdit(path, &outcome.error);
    const std::optional<QHash<QString, QString>> inBackup =
        text ? readBackupLaunchOptions(path, backup.path, &outcome.error) : std::nullopt;
    if (!inBackup) {
        outcome.result = Result::Failed;
        return outcome;
    }
    const QSet<QString> chosen(appIds.cbegin(), appIds.cend());
    QList<LaunchOptionsDifference> differences;
    QList<LaunchOptionsChange> changes;
    for (const LaunchOptionsDifference &difference :
         compareLaunchOptions(*inBackup, indexLaunchOptions(*text))) {
        if (chosen.contains(difference.appId)) {
            differences.append(difference);
            changes.append({difference.appId, difference.inBackup});
        }
    }
    if (changes.isEmpty()) {
        outcome.result = Result::AlreadyThere;
        return outcome;
    }

    QSet<QString> refused;
    const LaunchOptionsBatch batch = editInOnePass(library, *text, changes, &outcome.failures, &refused);
    differences.removeIf(
        [&](const LaunchOptionsDifference &difference) { return refused.contains(difference.appId); });
    if (differences.isEmpty()) {
        outcome.result = Result::AllRefused;
        return outcome;
    }

    return writeRestored(std::move(outcome), path, differences, differences.size(),
                         [&](RestoreOutcome &written) { return backUpAndSave(path, batch.utf8, written); });
}

RestoreOutcome ApplyJob::restoreWholeFile(const LocalConfigBackup &backup)
{
    if (isShortcutsBackupOf(library.steam().shortcutsPath, backup.path))
        return restoreShortcutsFile(backup);
    using Result = RestoreOutcome::Result;
    RestoreOutcome outcome;
    if (steam.isRunning()) {
        outcome.result = Result::SteamStartedAgain;
        return outcome;
    }
    const QString path = localConfigPath();
    const std::optional<QHash<QString, QString>> inBackup =
        readBackupLaunchOptions(path, backup.path, &outcome.error);
    if (!inBackup) {
        outcome.result = Result::Failed;
        return outcome;
    }
    // A current file that cannot be read (not UTF-8) or indexed (no apps block) is replaced all the
    // same. It has no lines to follow: what the memory holds of each game's options stays as it is,
    // rather than every line counting as cleared.
    const std::optional<QString> current = readLocalConfigForEdit(path);
    const bool followed = current && findAppsBlock(*current).open >= 0;
    const QList<LaunchOptionsDifference> differences =
        compareLaunchOptions(*inBackup, followed ? indexLaunchOptions(*current) : QHash<QString, QString>());
    return writeRestored(std::move(outcome), path, followed ? differences : QList<LaunchOptionsDifference>(),
                         differences.size(), [&](RestoreOutcome &written) {
                             const bool restored =
                                 restoreLocalConfigBackup(path, backup.path, &written.backup, &written.error);
                             if (!written.backup.isEmpty())
                                 originals.noteBackup(path);
                             return restored;
                         });
}

RestoreOutcome ApplyJob::restoreShortcuts(const LocalConfigBackup &backup, const QStringList &keys)
{
    using Result = RestoreOutcome::Result;
    RestoreOutcome outcome;
    if (steam.isRunning()) {
        outcome.result = Result::SteamStartedAgain;
        return outcome;
    }
    const QString path = library.steam().shortcutsPath;
    const std::optional<ShortcutsRestore> edit =
        restoreShortcutsLaunchOptions(path, backup.path, keys, &outcome.error);
    if (!edit) {
        outcome.result = Result::Failed;
        return outcome;
    }
    for (const auto &[key, reason] : edit->failures)
        outcome.failures.append(failureOf(library, key, reason));
    if (edit->restored.isEmpty()) {
        outcome.result = edit->failures.isEmpty() ? Result::AlreadyThere : Result::AllRefused;
        return outcome;
    }
    return writeRestored(std::move(outcome), path, edit->restored, edit->restored.size(),
                         [&](RestoreOutcome &written) { return backUpAndSave(path, edit->bytes, written); });
}

RestoreOutcome ApplyJob::restoreShortcutsFile(const LocalConfigBackup &backup)
{
    using Result = RestoreOutcome::Result;
    RestoreOutcome outcome;
    if (steam.isRunning()) {
        outcome.result = Result::SteamStartedAgain;
        return outcome;
    }
    const QString path = library.steam().shortcutsPath;
    // What changes for each shortcut, for the memory: every difference the listing finds.
    QList<LaunchOptionsDifference> differences;
    for (const LocalConfigBackup &listed : listShortcutsBackups(path)) {
        if (listed.path == backup.path)
            differences = listed.differences;
    }
    return writeRestored(
        std::move(outcome), path, differences, differences.size(), [&](RestoreOutcome &written) {
            const bool restored = restoreShortcutsBackup(path, backup.path, &written.backup, &written.error);
            if (!written.backup.isEmpty())
                originals.noteBackup(path);
            return restored;
        });
}
