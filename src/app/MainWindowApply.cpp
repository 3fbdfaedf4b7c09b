#include "app/MainWindow.h"
#include "config/GameConfigStore.h"
#include "steam/LocalConfigWriter.h"
#include "steam/SteamPaths.h"
#include "steam/SteamProcess.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressDialog>

#include <memory>
#include <utility>

namespace {

const QString boxTitle = QStringLiteral("TarvikSurge");

} // namespace

void MainWindow::apply()
{
    const QString path = steamLocalConfigPath();
    if (path.isEmpty()) {
        QMessageBox::warning(this, boxTitle, QStringLiteral("Could not find Steam's localconfig.vdf."),
                             QMessageBox::Ok);
        return;
    }

    const QList<std::pair<QString, QString>> changes = pendingChanges();
    if (changes.isEmpty())
        return;

    // Steam rewrites localconfig.vdf when it exits, so it must be gone before the file is touched.
    if (isSteamRunning()) {
        const auto answer = QMessageBox::question(
            this, boxTitle,
            QStringLiteral(
                "Steam stores launch options in a file it rewrites on exit, so it must be closed to "
                "apply changes.\n\nClose Steam now? (It will be restarted afterwards.)"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        auto progress = std::make_unique<QProgressDialog>(QStringLiteral("Waiting for Steam to close\u2026"),
                                                          QString(), 0, 0, this);
        progress->setWindowModality(Qt::WindowModal);
        progress->show();
        const bool exited = shutdownSteam(90, [] { QCoreApplication::processEvents(); });
        progress->close();
        progress.reset();
        if (!exited) {
            QMessageBox::warning(this, boxTitle, QStringLiteral("Steam did not exit; nothing was changed."),
                                 QMessageBox::Ok);
            return;
        }
    }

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
