#include "library/ApplyJob.h"

#include "config/GameConfigStore.h"
#include "library/GameLibrary.h"
#include "library/SteamControl.h"
#include "steam/LocalConfigReader.h"

#include <QSet>
#include <QSettings>

#include <optional>

ApplyJob::ApplyJob(GameLibrary &library, SteamControl &steam) : library(library), steam(steam) {}

QString ApplyJob::localConfigPath() const
{
    return library.localConfigPath();
}

bool ApplyJob::hasPendingChanges() const
{
    return library.pendingCount() > 0;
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

ApplyOutcome ApplyJob::apply()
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
    // wrote them out as it exited: those, not the scan's, are what each game has now.
    library.setCurrentLaunchOptions(indexLaunchOptions(*text));
    const QList<LaunchOptionsChange> changes = library.pendingChanges();
    outcome.planned = changes.size();
    if (changes.isEmpty()) {
        outcome.result = Result::AlreadyThere;
        return outcome;
    }

    if (backupLocalConfig(path).isEmpty()) {
        outcome.result = Result::BackupFailed;
        return outcome;
    }

    const LaunchOptionsBatch batch = editLaunchOptionsBatch(*text, changes);
    QSet<QString> refused;
    for (const auto &[appId, reason] : batch.failures) {
        refused.insert(appId);
        const GameEntry *entry = library.game(appId);
        outcome.failures.append({appId, entry ? entry->name : appId, reason});
    }
    QList<LaunchOptionsChange> accepted;
    for (const LaunchOptionsChange &change : changes) {
        if (!refused.contains(change.appId))
            accepted.append(change);
    }

    // The tool's own settings go first: once Steam's file holds the tool's line, the user's own
    // options for that game live only in the store.
    if (!saveSettings(accepted, &outcome.error)) {
        outcome.result = Result::SettingsNotSaved;
        return outcome;
    }

    if (accepted.isEmpty()) {
        outcome.result = Result::AllRefused;
        return outcome;
    }

    // A Steam started since it was closed would write its own copy over the edits when it exits.
    if (steam.isRunning()) {
        outcome.result = Result::SteamStartedAgain;
        return outcome;
    }
    if (!saveLocalConfig(path, batch.text, &outcome.error)) {
        outcome.result = Result::SaveFailed;
        return outcome;
    }
    library.setWrittenLaunchOptions(accepted);
    outcome.applied = accepted.size();
    outcome.result = Result::Applied;
    return outcome;
}

// A store object of this run's own, because a QSettings keeps reporting the first error it met for
// as long as it lives, and the user may have mended the cause since. It shares the library's
// cached contents, so the library reads what was saved here.
bool ApplyJob::saveSettings(const QList<LaunchOptionsChange> &written, QString *storeFile)
{
    const QSettings &shared = library.settings();
    QSettings runSettings(shared.format(), shared.scope(), shared.organizationName(),
                          shared.applicationName());
    GameConfigStore store(runSettings);
    for (const LaunchOptionsChange &change : written) {
        if (const GameEntry *entry = library.game(change.appId))
            store.rememberPreviousLaunchOptions(entry->appId, entry->launchOptions);
    }
    // A record that is still the defaults for new games holds no choice of the user's: stored, it
    // would stand in the way of the defaults set later.
    const QMap<QString, GameConfig> &records = library.records();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (!library.startsFromDefaults(it.key()))
            store.save(it.key(), it.value());
    }
    // So that the next start proposes the same GPU; the compositing GPU is remembered like any other.
    if (library.renderGpu() >= 0)
        store.saveRenderGpu(library.gpus()[library.renderGpu()]);
    if (!store.sync()) {
        *storeFile = store.fileName();
        return false;
    }
    return true;
}

RestoreOutcome ApplyJob::restore(const LocalConfigBackup &backup)
{
    using Result = RestoreOutcome::Result;
    RestoreOutcome outcome;
    // A Steam started again since would write its own copy over the restored file when it exits.
    if (steam.isRunning()) {
        outcome.result = Result::SteamStartedAgain;
        return outcome;
    }
    if (!restoreLocalConfigBackup(localConfigPath(), backup.path, nullptr, &outcome.error)) {
        outcome.result = Result::Failed;
        return outcome;
    }
    library.reloadFromSteam();
    outcome.result = Result::Restored;
    return outcome;
}
