#include "app/MainWindow.h"
#include "config/GameConfigStore.h"
#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"
#include "steam/SteamProcess.h"

#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSet>

#include <optional>

void MainWindow::apply()
{
    // Closing Steam runs the event loop while it waits; whatever gets through then must not start
    // a second Apply inside this one.
    if (applying)
        return;
    applying = true;
    const auto done = qScopeGuard([this] { applying = false; });

    const QString path = localConfigPath();
    if (path.isEmpty()) {
        QMessageBox::warning(this, boxTitle, tr("Could not find Steam's localconfig.vdf."), QMessageBox::Ok);
        return;
    }
    if (pendingChanges().isEmpty())
        return;

    // Steam rewrites localconfig.vdf when it exits, so it must be gone before the file is read.
    switch (closeSteamForWriting()) {
    case SteamStop::NotRunning:
        applyToFreshFile(path, false);
        return;
    case SteamStop::Closed:
        applyToFreshFile(path, true);
        return;
    case SteamStop::Cancelled:
        statusLabel->setText(tr("Apply cancelled; nothing was changed."));
        return;
    case SteamStop::Declined:
    case SteamStop::Failed:
        return;
    }
}

// The rest of an Apply, once Steam is not running: read the file as Steam left it, plan from it,
// make the one backup, edit every game in memory, save the tool's own settings, and replace the
// file in one step. closedSteam says whether this Apply closed Steam, so it may offer a restart.
void MainWindow::applyToFreshFile(const QString &path, bool closedSteam)
{
    QString error;
    const std::optional<QString> text = readLocalConfigForEdit(path, &error);
    if (!text) {
        QMessageBox::warning(
            this, boxTitle, tr("Could not read Steam's localconfig.vdf; nothing was changed.\n%1").arg(error),
            QMessageBox::Ok);
        return;
    }

    // The user may have changed launch options in Steam while the window was open, and Steam
    // wrote them out as it exited: those, not the scan's, are what each game has now.
    const QHash<QString, QString> current = indexLaunchOptions(*text);
    for (GameEntry &game : games)
        game.launchOptions = current.value(game.appId);

    // Every way out from here brings the list's counts up to date with the fresh launch options;
    // a run that did something also says so, and offers to start the Steam it closed.
    const auto finish = [&](const QString &outcome) {
        updatePendingSummary();
        if (outcome.isEmpty())
            return;
        statusLabel->setText(outcome);
        //: %1 is what the run did, such as "Changes applied."
        if (closedSteam && QMessageBox::question(this, boxTitle, tr("%1 Restart Steam now?").arg(outcome),
                                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            startSteam();
    };
    const auto warn = [&](const QString &message) {
        QMessageBox::warning(this, boxTitle, message, QMessageBox::Ok);
        finish({});
    };

    QList<LaunchOptionsChange> changes;
    for (auto &[appId, line] : pendingChanges())
        changes.append({std::move(appId), std::move(line)});
    if (changes.isEmpty()) {
        finish(tr("Steam's file already holds these launch options; nothing was changed."));
        return;
    }

    if (backupLocalConfig(path).isEmpty()) {
        warn(tr("Could not write a backup of Steam's config; nothing was changed."));
        return;
    }

    const LaunchOptionsBatch batch = editLaunchOptionsBatch(*text, changes);
    QSet<QString> refused;
    QStringList failureLines;
    for (const auto &[appId, reason] : batch.failures) {
        refused.insert(appId);
        const GameEntry *game = gameById(appId);
        const QString name = game ? game->name : appId;
        //: One refused change: the game's name, its app id and why.
        failureLines << tr("%1 (%2): %3").arg(name, appId, reason);
    }
    const auto showFailures = [&] {
        if (!failureLines.isEmpty())
            QMessageBox::warning(this, boxTitle,
                                 tr("Some changes failed:\n%1").arg(failureLines.join(QLatin1Char('\n'))),
                                 QMessageBox::Ok);
    };

    // The tool's own settings go first: once Steam's file holds the tool's line, the user's own
    // options for that game live only in the store. A store object of this run's own, because a
    // QSettings keeps reporting the first error it met for as long as it lives, and the user may
    // have mended the cause since. It shares the window's cached contents.
    {
        QSettings runSettings(settings.format(), settings.scope(), settings.organizationName(),
                              settings.applicationName());
        GameConfigStore store(runSettings);
        for (const LaunchOptionsChange &change : std::as_const(changes)) {
            if (refused.contains(change.appId))
                continue;
            if (const GameEntry *game = gameById(change.appId))
                store.rememberPreviousLaunchOptions(game->appId, game->launchOptions);
        }
        for (auto it = configs.cbegin(); it != configs.cend(); ++it)
            store.save(it.key(), it.value());
        rememberRenderGpu(store);
        if (!store.sync()) {
            warn(tr("Could not save TarvikSurge's settings; nothing was changed.\n%1").arg(store.fileName()));
            return;
        }
    }

    const qsizetype applied = changes.size() - batch.failures.size();
    if (applied == 0) {
        showFailures();
        finish({});
        return;
    }

    // A Steam started since it was closed would write its own copy over the edits when it exits.
    if (isSteamRunning()) {
        warn(tr("Steam was started again; nothing was changed."));
        return;
    }
    if (!saveLocalConfig(path, batch.text, &error)) {
        warn(tr("Could not write Steam's localconfig.vdf; nothing was changed.\n%1").arg(error));
        return;
    }
    for (const LaunchOptionsChange &change : std::as_const(changes)) {
        if (refused.contains(change.appId))
            continue;
        for (GameEntry &game : games) {
            if (game.appId == change.appId)
                game.launchOptions = change.launchOptions;
        }
    }

    showFailures();
    finish(refused.isEmpty()
               ? tr("Changes applied.")
               : tr("Changes applied to %1 of %n game(s).", nullptr, int(changes.size())).arg(applied));
}
