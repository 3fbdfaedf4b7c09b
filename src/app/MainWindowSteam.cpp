// Closing Steam before Apply or a restore writes its file: the question, and the wait.

#include "app/MainWindow.h"
#include "dialogs/Question.h"
#include "library/ApplyJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>

#include <algorithm>
#include <memory>

void MainWindow::setSteamExitTimeout(int seconds)
{
    steamExitTimeoutSeconds = seconds;
}

MainWindow::SteamStop MainWindow::closeSteamForWriting(ApplyJob &job, const QString &action)
{
    if (!job.steamRunning())
        return SteamStop::NotRunning;
    if (!confirmAction(
            this, boxTitle,
            tr("Steam stores launch options in a file it rewrites on exit, so it must be closed to "
               "apply changes.\n\nClose Steam now? You can start it again when the changes are "
               "written."),
            action))
        return SteamStop::Declined;

    // The wait has a limit; the label counts down to it.
    const auto waitText = [](int secondsLeft) {
        return tr("Waiting for Steam to close\u2026\nGiving up in %n second(s).", nullptr, secondsLeft);
    };
    auto progress =
        std::make_unique<QProgressDialog>(waitText(steamExitTimeoutSeconds), tr("Cancel"), 0, 0, this);
    progress->setWindowModality(Qt::WindowModal);
    // The Cancel button, Escape and the window's close button all end the wait; a dialog hidden
    // any other way would give the window back while the wait goes on.
    bool cancelled = false;
    connect(progress.get(), &QProgressDialog::canceled, this, [&cancelled] { cancelled = true; });
    connect(progress.get(), &QDialog::rejected, this, [&cancelled] { cancelled = true; });
    progress->show();
    QElapsedTimer waited;
    waited.start();
    const SteamShutdown result = job.closeSteam(steamExitTimeoutSeconds, [&] {
        const qint64 leftMs = qint64(steamExitTimeoutSeconds) * 1000 - waited.elapsed();
        progress->setLabelText(waitText(int(std::max<qint64>((leftMs + 999) / 1000, 0))));
        QCoreApplication::processEvents();
        return !cancelled;
    });
    progress.reset();

    switch (result) {
    case SteamShutdown::Exited:
        return SteamStop::Closed;
    case SteamShutdown::Cancelled:
        return SteamStop::Cancelled;
    case SteamShutdown::NotStarted:
        QMessageBox::warning(
            this, boxTitle,
            tr("Could not run \u201Csteam -shutdown\u201D. Close Steam yourself, then apply again."),
            QMessageBox::Ok);
        return SteamStop::Failed;
    case SteamShutdown::TimedOut:
        break;
    }
    QMessageBox::warning(this, boxTitle, tr("Steam did not exit; nothing was changed."), QMessageBox::Ok);
    return SteamStop::Failed;
}
