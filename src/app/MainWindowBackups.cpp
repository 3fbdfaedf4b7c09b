// The Backups dialog, and a restore: the question, closing Steam, and what the window says.

#include "app/MainWindow.h"
#include "dialogs/BackupsDialog.h"
#include "dialogs/Question.h"
#include "library/ApplyJob.h"
#include "library/GameLibrary.h"
#include "steam/LocalConfigBackups.h"

#include <QHash>
#include <QLabel>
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
        path, names, [this, &dialog](const RestoreRequest &request) { restoreBackup(request, &dialog); },
        this);
    dialog.exec();
}

// Puts back what the user chose from a backup: the launch options of some games, or the whole
// file. After a question, with Steam closed as for Apply, the current file copied into a new
// backup first. The window then shows what the file now holds: records and check marks are read
// again as at start-up, so edits not applied are dropped.
void MainWindow::restoreBackup(const RestoreRequest &request, QWidget *dialog)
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
    const LocalConfigBackup &backup = request.backup;
    const QString madeAt = backupTimeText(backup.madeAt);
    QString question;
    QStringList sentences;
    if (request.wholeFile) {
        question = tr("Restore the whole file from %1?").arg(madeAt);
        sentences << tr("Every other setting Steam saved since then goes back too, play time and "
                        "last-played dates included.");
        sentences << (backup.differences.isEmpty()
                          ? tr("Its launch options are the same as in the current file.")
                          : tr("The launch options of %n game(s) change to those in the backup.", nullptr,
                               int(backup.differences.size())));
    } else {
        question = tr("Restore the launch options of %n game(s) from the backup of %1?", nullptr,
                      int(request.appIds.size()))
                       .arg(madeAt);
        sentences << tr("Nothing else in Steam's file changes.");
    }
    sentences << tr("The current file is backed up first.");
    if (library->pendingCount() > 0)
        sentences << tr("Changes you have not applied are discarded.");
    if (!confirmAction(dialog, boxTitle, question + QStringLiteral("\n\n") + sentences.join(QLatin1Char(' ')),
                       tr("Restore")))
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

    const RestoreOutcome outcome =
        request.wholeFile ? job.restoreWholeFile(backup) : job.restore(backup, request.appIds);
    const auto warn = [dialog](const QString &message) {
        QMessageBox::warning(dialog, boxTitle, message, QMessageBox::Ok);
    };
    QStringList refused;
    for (const ApplyFailure &failure : outcome.failures)
        refused << tr("%1 (%2): %3").arg(failure.name, failure.appId, failure.reason);
    switch (outcome.result) {
    case RestoreOutcome::Result::SteamStartedAgain:
        warn(tr("Steam was started again; nothing was changed."));
        showStatus(tr("The backup was not restored; nothing was changed."));
        return;
    case RestoreOutcome::Result::Failed:
        warn(tr("Could not restore the backup; Steam's file was not changed.\n\n%1").arg(outcome.error));
        showStatus(tr("The backup was not restored; nothing was changed."));
        break;
    case RestoreOutcome::Result::SettingsNotSaved:
        warn(tr("Could not save TarvikSurge's settings; nothing was changed.\n%1").arg(outcome.error));
        showStatus(tr("The backup was not restored; nothing was changed."));
        break;
    case RestoreOutcome::Result::AlreadyThere:
        showStatus(tr("Steam's file already holds these launch options; nothing was changed."));
        break;
    case RestoreOutcome::Result::AllRefused:
    case RestoreOutcome::Result::Restored:
        if (!refused.isEmpty())
            warn(tr("Some changes failed:\n%1").arg(refused.join(QLatin1Char('\n'))));
        showStatus(outcome.result == RestoreOutcome::Result::Restored
                       ? tr("Backup restored.")
                       : tr("The backup was not restored; nothing was changed."));
        break;
    }
    const bool restored = outcome.result == RestoreOutcome::Result::Restored;
    if (stop == SteamStop::Closed &&
        confirmAction(dialog, boxTitle,
                      restored ? tr("Backup restored. Restart Steam now?") : tr("Restart Steam now?"),
                      tr("Restart Steam")))
        job.startSteam();
}
