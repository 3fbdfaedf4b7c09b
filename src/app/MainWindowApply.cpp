#include "app/MainWindow.h"
#include "config/GameConfigStore.h"
#include "steam/LocalConfigWriter.h"
#include "steam/SteamProcess.h"

#include <QMessageBox>

#include <utility>

namespace {

const QString boxTitle = QStringLiteral("TarvikSurge");

} // namespace

void MainWindow::apply()
{
    const QString path = localConfigPath();
    if (path.isEmpty()) {
        QMessageBox::warning(this, boxTitle, QStringLiteral("Could not find Steam's localconfig.vdf."),
                             QMessageBox::Ok);
        return;
    }

    const QList<std::pair<QString, QString>> changes = pendingChanges();
    if (changes.isEmpty())
        return;

    // Steam rewrites localconfig.vdf when it exits, so it must be gone before the file is touched.
    const SteamStop stop = closeSteamForWriting();
    if (stop != SteamStop::NotRunning && stop != SteamStop::Closed)
        return;

    if (backupLocalConfig(path).isEmpty()) {
        QMessageBox::warning(
            this, boxTitle,
            QStringLiteral("Could not write a backup of Steam's config; nothing was changed."),
            QMessageBox::Ok);
        return;
    }

    GameConfigStore store(settings);
    QStringList failures;
    for (const auto &[appId, line] : changes) {
        for (const GameEntry &game : std::as_const(games)) {
            if (game.appId == appId)
                store.rememberPreviousLaunchOptions(appId, game.launchOptions);
        }
        QString error;
        if (writeLaunchOptions(path, appId, line, false, &error)) {
            for (GameEntry &game : games) {
                if (game.appId == appId)
                    game.launchOptions = line;
            }
        } else {
            failures << appId + QStringLiteral(": ") + error;
        }
    }

    for (auto it = configs.cbegin(); it != configs.cend(); ++it)
        store.save(it.key(), it.value());
    rememberRenderGpu();
    store.sync();

    if (!failures.isEmpty()) {
        QMessageBox::warning(this, boxTitle,
                             QStringLiteral("Some changes failed:\n") + failures.join(QLatin1Char('\n')),
                             QMessageBox::Ok);
    }
    if (QMessageBox::question(this, boxTitle, QStringLiteral("Changes applied. Restart Steam now?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        startSteam();

    updatePendingSummary();
}
