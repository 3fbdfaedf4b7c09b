#include "app/MainWindow.h"
#include "dialogs/BackupsDialog.h"
#include "steam/LocalConfigBackups.h"
#include "steam/SteamProcess.h"

#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>

void MainWindow::setupBackups()
{
    backupsButton->setToolTip(tr(
        "See the backups of Steam's launch options that TarvikSurge has made, and restore or remove them."));
    connect(backupsButton, &QPushButton::clicked, this, [this] { openBackups(); });
}

void MainWindow::openBackups()
{
    const QString path = localConfigPath();
    if (path.isEmpty()) {
        QMessageBox::warning(this, boxTitle, tr("Could not find Steam's localconfig.vdf."), QMessageBox::Ok);
        return;
    }
    QHash<QString, QString> names;
    for (const GameEntry &game : std::as_const(games))
        names.insert(game.appId, game.name);
    BackupsDialog dialog(
        path, names,
        [this, path, &dialog](const LocalConfigBackup &backup) { restoreBackup(path, backup, &dialog); },
        this);
    dialog.exec();
}

// Puts a backup in place of localconfig.vdf: after a question, with Steam closed as for Apply, the
// current file copied into a new backup first. The window then shows what the file now holds:
// records and check marks are read again as at start-up, so edits not applied are dropped.
void MainWindow::restoreBackup(const QString &path, const LocalConfigBackup &backup, QWidget *dialog)
{
    // Like Apply, a restore waits for Steam with the event loop running; neither may start inside
    // the other.
    if (applying)
        return;
    applying = true;
    const auto done = qScopeGuard([this] { applying = false; });

    // A question and, under it, one sentence after the other.
    QStringList sentences{backup.differences.isEmpty()
                              ? tr("Its launch options are the same as in the current file.")
                              : tr("The launch options of %n game(s) change to those in the backup.", nullptr,
                                   int(backup.differences.size())),
                          tr("The current file is backed up first.")};
    if (!pendingChanges().isEmpty())
        sentences << tr("Changes you have not applied are discarded.");
    const QString question = tr("Restore the backup from %1?").arg(backupTimeText(backup.madeAt)) +
                             QStringLiteral("\n\n") + sentences.join(QLatin1Char(' '));
    if (QMessageBox::question(dialog, boxTitle, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;

    // Steam would write its own copy of the file over the restored one when it exits.
    const SteamStop stop = closeSteamForWriting();
    if (stop != SteamStop::NotRunning && stop != SteamStop::Closed)
        return;

    // A Steam started again since would write its own copy over the restored file when it exits.
    if (isSteamRunning()) {
        QMessageBox::warning(dialog, boxTitle, tr("Steam was started again; nothing was changed."),
                             QMessageBox::Ok);
        return;
    }

    QString error;
    const bool restored = restoreLocalConfigBackup(path, backup.path, nullptr, &error);
    if (restored) {
        configs.clear();
        enabledGames.clear();
        loadGames();
    } else {
        QMessageBox::warning(
            dialog, boxTitle,
            tr("Could not restore the backup; Steam's file was not changed.\n\n%1").arg(error),
            QMessageBox::Ok);
    }
    if (stop == SteamStop::Closed &&
        QMessageBox::question(dialog, boxTitle,
                              restored ? tr("Backup restored. Restart Steam now?") : tr("Restart Steam now?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        startSteam();
}
