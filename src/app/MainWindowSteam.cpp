#include "app/MainWindow.h"
#include "steam/SteamProcess.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressDialog>

#include <memory>

MainWindow::SteamStop MainWindow::closeSteamForWriting()
{
    if (!isSteamRunning())
        return SteamStop::NotRunning;
    const QString title = QStringLiteral("TarvikSurge");
    const auto answer = QMessageBox::question(
        this, title,
        QStringLiteral("Steam stores launch options in a file it rewrites on exit, so it must be closed to "
                       "apply changes.\n\nClose Steam now? (It will be restarted afterwards.)"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return SteamStop::Declined;
    auto progress = std::make_unique<QProgressDialog>(QStringLiteral("Waiting for Steam to close\u2026"),
                                                      QString(), 0, 0, this);
    progress->setWindowModality(Qt::WindowModal);
    progress->show();
    const bool exited = shutdownSteam(90, [] { QCoreApplication::processEvents(); });
    progress->close();
    progress.reset();
    if (!exited) {
        QMessageBox::warning(this, title, QStringLiteral("Steam did not exit; nothing was changed."),
                             QMessageBox::Ok);
        return SteamStop::Failed;
    }
    return SteamStop::Closed;
}
