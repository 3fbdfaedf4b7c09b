// Apply: the questions around the job, and what the window says about how it ended.

#include "app/MainWindow.h"
#include "dialogs/Question.h"
#include "library/ApplyJob.h"
#include "library/GameLibrary.h"

#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>

void MainWindow::apply()
{
    // Closing Steam runs the event loop while it waits; whatever gets through then must not start
    // a second Apply inside this one.
    if (applying)
        return;
    applying = true;
    // Whatever happened, the status line then says whether applying needs Steam closed.
    const auto done = qScopeGuard([this] {
        applying = false;
        checkSteamRunning();
    });

    ApplyJob job(*library, *steam);
    if (job.localConfigPath().isEmpty()) {
        QMessageBox::warning(this, boxTitle, tr("Could not find Steam's localconfig.vdf."), QMessageBox::Ok);
        return;
    }
    if (!job.hasPendingChanges())
        return;
    if (!confirmLinesThatWillNotStart()) {
        statusLabel->setText(tr("Apply cancelled; nothing was changed."));
        return;
    }

    // Steam rewrites localconfig.vdf when it exits, so it must be gone before the file is read.
    switch (closeSteamForWriting(job, tr("Close Steam and apply"))) {
    case SteamStop::NotRunning:
        showApplyOutcome(job, job.apply(), false);
        return;
    case SteamStop::Closed:
        showApplyOutcome(job, job.apply(), true);
        return;
    case SteamStop::Cancelled:
        showStatus(tr("Apply cancelled; nothing was changed."));
        return;
    case SteamStop::Declined:
    case SteamStop::Failed:
        return;
    }
}

// Tells the user how the run ended. The list already shows what the file holds; a run that did
// something also says so on the status line, and offers to start the Steam it closed.
void MainWindow::showApplyOutcome(ApplyJob &job, const ApplyOutcome &outcome, bool closedSteam)
{
    using Result = ApplyOutcome::Result;
    const auto finish = [&](const QString &said) {
        updatePendingSummary();
        if (said.isEmpty())
            return;
        showStatus(said);
        //: %1 is what the run did, such as "Changes applied."
        if (closedSteam &&
            confirmAction(this, boxTitle, tr("%1 Restart Steam now?").arg(said), tr("Restart Steam")))
            job.startSteam();
    };
    const auto warn = [&](const QString &message) {
        QMessageBox::warning(this, boxTitle, message, QMessageBox::Ok);
        finish({});
    };
    const auto showFailures = [&] {
        QStringList lines;
        for (const ApplyFailure &failure : outcome.failures) {
            //: One refused change: the game's name, its app id and why.
            lines << tr("%1 (%2): %3").arg(failure.name, failure.appId, failure.reason);
        }
        if (!lines.isEmpty())
            QMessageBox::warning(this, boxTitle,
                                 tr("Some changes failed:\n%1").arg(lines.join(QLatin1Char('\n'))),
                                 QMessageBox::Ok);
    };

    switch (outcome.result) {
    case Result::ReadFailed:
        QMessageBox::warning(
            this, boxTitle,
            tr("Could not read Steam's localconfig.vdf; nothing was changed.\n%1").arg(outcome.error),
            QMessageBox::Ok);
        return;
    case Result::AlreadyThere:
        finish(tr("Steam's file already holds these launch options; nothing was changed."));
        return;
    case Result::BackupFailed:
        warn(tr("Could not write a backup of Steam's config; nothing was changed."));
        return;
    case Result::SettingsNotSaved:
        warn(tr("Could not save TarvikSurge's settings; nothing was changed.\n%1").arg(outcome.error));
        return;
    case Result::AllRefused:
        showFailures();
        finish({});
        return;
    case Result::SteamStartedAgain:
        warn(tr("Steam was started again; nothing was changed."));
        return;
    case Result::SaveFailed:
        warn(tr("Could not write Steam's localconfig.vdf; nothing was changed.\n%1").arg(outcome.error));
        return;
    case Result::Applied:
        showFailures();
        finish(outcome.failures.isEmpty()
                   ? tr("Changes applied.")
                   : tr("Changes applied to %1 of %n game(s).", nullptr, int(outcome.planned))
                         .arg(outcome.applied));
        return;
    }
}
