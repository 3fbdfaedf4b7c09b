// The Backups dialog, and a restore: the question, closing Steam, and what the window says.

#include "app/MainWindow.h"
#include "dialogs/BackupsDialog.h"
#include "dialogs/Question.h"
#include "library/ApplyJob.h"
#include "library/GameLibrary.h"
#include "steam/LocalConfigBackups.h"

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
    const QString path = library->localConfigPath();
    if (path.isEmpty()) {
        QMessageBox::warning(this, boxTitle, tr("Could not find Steam's localconfig.vdf."), QMessageBox::Ok);
        return;
    }
    QHash<QString, QString> names;
    for (const GameEntry &game : library->games())
        names.insert(game.appId, game.name);
    BackupsDialog dialog(
        path, names, [this, &dialog](const LocalConfigBackup &backup) { restoreBackup(backup, &dialog); },
        this);
    dialog.exec();
}

// Puts a backup in place of localconfig.vdf: after a question, with Steam closed as for Apply, the
// current file copied into a new backup first. The window then shows what the file now holds:
// records and check marks are read again as at start-up, so edits not applied are dropped.
void MainWindow::restoreBackup(const LocalConfigBackup &backup, QWidget *dialog)
{
    // Like Apply, a restore waits for Steam with the event loop running; neither may start inside
    // the other.
    if (applying)
        return;
    applying = true;
    const auto done = qScopeGuard([this] {
        applying = false;
        checkSteamRunning();
    });

    // A question and, under it, one sentence after the other.
    QStringList sentences{backup.differences.isEmpty()
                              ? tr("Its launch options are the same as in the current file.")
                              : tr("The launch options of %n game(s) change to those in the backup.", nullptr,
                                   int(backup.differences.size())),
                          tr("The current file is backed up first.")};
    if (library->pendingCount() > 0)
        sentences << tr("Changes you have not applied are discarded.");
    const QString question = tr("Restore the backup from %1?").arg(backupTimeText(backup.madeAt)) +
                             QStringLiteral("\n\n") + sentences.join(QLatin1Char(' '));
    if (!confirmAction(dialog, boxTitle, question, tr("Restore")))
        return;

    // Steam would write its own copy of the file over the restored one when it exits.
    ApplyJob job(*library, *steam);
    const SteamStop stop = closeSteamForWriting(job, tr("Close Steam and restore"));
    switch (stop) {
    case SteamStop::NotRunning:
    case SteamStop::Closed:
        break;
    case SteamStop::Declined:
    case SteamStop::Cancelled:
        showStatus(tr("Restore cancelled; nothing was changed."));
        return;
    case SteamStop::Failed:
        showStatus(tr("The backup was not restored; nothing was changed."));
        return;
    }

    const RestoreOutcome outcome = job.restore(backup);
    switch (outcome.result) {
    case RestoreOutcome::Result::SteamStartedAgain:
        QMessageBox::warning(dialog, boxTitle, tr("Steam was started again; nothing was changed."),
                             QMessageBox::Ok);
        showStatus(tr("The backup was not restored; nothing was changed."));
        return;
    case RestoreOutcome::Result::Failed:
        QMessageBox::warning(
            dialog, boxTitle,
            tr("Could not restore the backup; Steam's file was not changed.\n\n%1").arg(outcome.error),
            QMessageBox::Ok);
        showStatus(tr("The backup was not restored; nothing was changed."));
        break;
    case RestoreOutcome::Result::Restored:
        showStatus(tr("Backup restored."));
        break;
    }
    const bool restored = outcome.result == RestoreOutcome::Result::Restored;
    if (stop == SteamStop::Closed &&
        confirmAction(dialog, boxTitle,
                      restored ? tr("Backup restored. Restart Steam now?") : tr("Restart Steam now?"),
                      tr("Restart Steam")))
        job.startSteam();
}
