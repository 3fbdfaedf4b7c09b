// Edits not applied yet: Discard, the question on closing the window, and whether the status line
// asks to close Steam.

#include "app/MainWindow.h"
#include "dialogs/Question.h"
#include "library/GameLibrary.h"
#include "library/SteamControl.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QWindow>

void MainWindow::setupPendingEdits()
{
    connect(discardButton, &QPushButton::clicked, this, [this] { discardEdits(); });
    // Ctrl+Q quits through the same question as the window's close button. (The platform's
    // standard Quit key is Ctrl+Q on Linux desktops, but not on every platform plugin.)
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] { close(); });
    // Steam may have been started or closed while the user was in another window.
    steamRunning = steam->isRunning();
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (focus && focus == windowHandle())
            checkSteamRunning();
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // While Apply or a restore waits for Steam, the window stays: the wait runs inside it.
    if (applying || !mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Whether the window may close now: at once without edits that Apply would write; otherwise as the
// user answers. Applying closes only once every change is in Steam's file.
bool MainWindow::mayClose()
{
    if (!library->hasPendingEdits())
        return true;
    const int count = int(library->pendingCount());
    const auto answer =
        askQuestion(this, boxTitle, tr("Apply the changes to %n game(s) before closing?", nullptr, count),
                    {{QMessageBox::Save, tr("Apply")},
                     {QMessageBox::Discard, tr("Discard")},
                     {QMessageBox::Cancel, tr("Cancel")}},
                    QMessageBox::Save);
    switch (answer) {
    case QMessageBox::Save:
        apply();
        return library->pendingCount() == 0;
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

// After one question, every check and record of the account shown goes back to what Steam's file
// and the store hold.
void MainWindow::discardEdits()
{
    const int count = int(library->pendingEdits().size());
    if (count == 0)
        return;
    const auto answer = askQuestion(
        this, boxTitle,
        tr("Discard the changes to %n game(s) that are not applied yet? Their check marks and settings go "
           "back to what Steam and TarvikSurge hold now.",
           nullptr, count),
        {{QMessageBox::Discard, tr("Discard")}, {QMessageBox::Cancel, tr("Cancel")}}, QMessageBox::Cancel);
    if (answer != QMessageBox::Discard)
        return;
    const QString current = currentAppId();
    library->discardEdits();
    // Under "Managed only" a game that is no longer checked has left the list.
    showCurrentOrFirst(current);
    updateGameSettings();
}

void MainWindow::checkSteamRunning()
{
    const bool running = steam->isRunning();
    if (running == steamRunning)
        return;
    steamRunning = running;
    if (statusShowsSummary)
        updatePendingSummary();
}

void MainWindow::showStatus(const QString &message)
{
    statusLabel->setText(message);
    statusShowsSummary = false;
}
