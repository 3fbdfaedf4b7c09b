#include "app/StatusLine.h"

#include "app/ApplyFlow.h"
#include "app/PaneSupport.h"
#include "dialogs/BackupsDialog.h"
#include "dialogs/Question.h"
#include "library/GameLibrary.h"
#include "library/SteamControl.h"
#include "probe/CompositorProbe.h"
#include "probe/HostEnvironment.h"
#include "steam/SteamWatch.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

StatusLine::StatusLine(GameLibrary &library, SteamControl &steam, ApplyFlow &flow, QWidget *parent)
    : QWidget(parent), library(library), steam(steam), flow(flow)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    statusLabel = named(new QLabel, "statusLabel");
    layout->addWidget(statusLabel, 1);
    backupsButton = named(new QPushButton(tr("&Backups\u2026")), "backupsButton");
    layout->addWidget(backupsButton, 0);
    refreshButton = named(new QPushButton(tr("&Refresh")), "refreshButton");
    refreshButton->setToolTip(
        tr("Re-scan installed Steam games (e.g. after installing one). Keeps unsaved changes."));
    layout->addWidget(refreshButton, 0);
    discardButton = named(new QPushButton(tr("&Discard")), "discardButton");
    discardButton->setToolTip(tr("Drop the changes not applied yet: check marks and settings go back to "
                                 "what Steam and TarvikSurge hold now."));
    layout->addWidget(discardButton, 0);
    applyButton = named(new QPushButton(tr("&Apply")), "applyButton");
    layout->addWidget(applyButton, 0);
    backupsButton->setToolTip(tr(
        "See the backups of Steam's launch options that TarvikSurge has made, and restore or remove them."));

    connect(applyButton, &QPushButton::clicked, this, [this] { this->flow.apply(); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(discardButton, &QPushButton::clicked, this, [this] { discardEdits(); });
    connect(backupsButton, &QPushButton::clicked, this, [this] { openBackups(); });

    connect(&library, &GameLibrary::gamesChanged, this, [this] { updatePendingSummary(); });
    connect(&library, &GameLibrary::gamesReset, this, [this] {
        showSteamScan();
        updatePendingSummary();
    });
    connect(&flow, &ApplyFlow::statusMessage, this, [this](const QString &message) { showMessage(message); });
    connect(&flow, &ApplyFlow::finished, this, [this] { checkSteamRunning(); });
    // Steam may be started or closed at any time while the window is open.
    steamRunning = steam.isRunning();
    connect(new SteamRunningWatch(QDir::homePath(), this), &SteamRunningWatch::changed, this,
            [this] { checkSteamRunning(); });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (focus && focus == window()->windowHandle())
            checkSteamRunning();
    });
    updatePendingSummary();
}

StatusLine::~StatusLine() = default;

QList<QWidget *> StatusLine::tabOrder() const
{
    return {backupsButton, refreshButton, discardButton, applyButton};
}

void StatusLine::updatePendingSummary()
{
    const qsizetype pending = library.pendingCount();
    applyButton->setEnabled(pending > 0);
    discardButton->setEnabled(library.hasPendingEdits());
    // Apply closes Steam only when it runs.
    statusLabel->setText(
        pending == 0 ? tr("No pending changes.")
        : steamRunning
            ? tr("%n game(s) with pending changes. Steam must close briefly to apply.", nullptr, int(pending))
            : tr("%n game(s) with pending changes.", nullptr, int(pending)));
    statusShowsSummary = true;
}

void StatusLine::showMessage(const QString &message)
{
    if (message.isEmpty()) {
        updatePendingSummary();
        return;
    }
    statusLabel->setText(message);
    statusShowsSummary = false;
}

// MangoHud may have been installed since the start; the compositor itself is looked for by
// "Check again".
void StatusLine::refresh()
{
    library.rescan();
    const bool mangoapp = mangoappOnPath(environmentEntries());
    if (mangoapp == library.machine().compositor.mangoapp)
        return;
    CompositorFacts compositor = library.machine().compositor;
    compositor.mangoapp = mangoapp;
    compositor.helpRan = false; // the list is the one the library has
    library.setCompositor(std::move(compositor));
}

void StatusLine::checkSteamRunning()
{
    const bool running = steam.isRunning();
    if (running == steamRunning)
        return;
    steamRunning = running;
    if (statusShowsSummary)
        updatePendingSummary();
}

void StatusLine::showSteamScan()
{
    const SteamScan &scan = library.steam();
    const SteamAccount *current = nullptr;
    for (const SteamAccount &account : scan.accounts) {
        if (account.id == scan.accountId)
            current = &account;
    }
    statusLabel->setToolTip(
        current ? tr("Steam account: %1\n%2").arg(accountDescription(*current), current->localConfigPath)
                : QString());
    // Backups lie beside the account's localconfig.vdf.
    backupsButton->setEnabled(!library.localConfigPath().isEmpty());
}

// After one question, every check and record of the account shown goes back to what Steam's file
// and the store hold.
void StatusLine::discardEdits()
{
    const int count = int(library.pendingEdits().size());
    if (count == 0)
        return;
    const auto answer = askQuestion(
        window(), boxTitle,
        tr("Discard the changes to %n game(s) that are not applied yet? Their check marks and settings go "
           "back to what Steam and TarvikSurge hold now.",
           nullptr, count),
        {{QMessageBox::Discard, tr("&Discard")}, {QMessageBox::Cancel, tr("&Cancel")}}, QMessageBox::Cancel);
    if (answer == QMessageBox::Discard)
        library.discardEdits();
}

void StatusLine::openBackups()
{
    const QString path = library.localConfigPath();
    if (path.isEmpty()) {
        QMessageBox::warning(window(), boxTitle, tr("Could not find Steam's localconfig.vdf."),
                             QMessageBox::Ok);
        return;
    }
    QHash<QString, QString> names;
    for (const GameEntry &game : library.games())
        names.insert(game.appId, game.name);
    BackupsDialog dialog(
        path, names, [this, &dialog](const RestoreRequest &request) { flow.restore(request, &dialog); },
        window(), library.steam().shortcutsPath);
    dialog.exec();
}
