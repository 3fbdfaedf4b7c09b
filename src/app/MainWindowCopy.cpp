// The list's context menu: one game's settings for every managed game.

#include "app/GameListModel.h"
#include "app/MainWindow.h"
#include "library/GameLibrary.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>

void MainWindow::setupSettingsCopy()
{
    gameList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gameList, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        const QModelIndex row = gameList->indexAt(position);
        if (!row.isValid())
            return;
        const QString appId = row.data(GameListModel::AppIdRole).toString();
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *copy = menu->addAction(tr("Use these settings for all managed games"));
        copy->setEnabled(library->isManaged(appId) && !library->copyTargets(appId).isEmpty());
        connect(copy, &QAction::triggered, this, [this, appId] { copySettingsToManagedGames(appId); });
        menu->addSeparator();
        QAction *asDefaults = menu->addAction(tr("Use these settings for games I check from now on"));
        asDefaults->setEnabled(library->isManaged(appId));
        connect(asDefaults, &QAction::triggered, this, [this, appId] { useAsDefaults(appId); });
        QAction *reset = menu->addAction(tr("Reset defaults"));
        reset->setEnabled(library->hasDefaults());
        connect(reset, &QAction::triggered, this, [this] {
            library->resetDefaults();
            showGameConfig();
            statusLabel->setText(
                tr("Games you check from now on start from TarvikSurge's own defaults again."));
        });
        menu->popup(gameList->viewport()->mapToGlobal(position));
    });
}

// Gives every other managed game a copy of this game's record, after one question. Only the
// records change; Apply writes them like any other edit.
void MainWindow::copySettingsToManagedGames(const QString &appId)
{
    const QStringList targets = library->copyTargets(appId);
    if (targets.isEmpty())
        return;
    const GameEntry *game = library->game(appId);
    const QString name = game ? game->name : appId;
    const auto answer = QMessageBox::question(
        this, boxTitle,
        tr("Copy the settings of %1 to %n other managed game(s)?", nullptr, int(targets.size())).arg(name),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    library->copySettings(appId);
    showGameConfig();
}

// Only the records of games not yet set up follow; nothing is written into Steam's file. The
// defaults are stored at once.
void MainWindow::useAsDefaults(const QString &appId)
{
    library->setDefaultsFrom(appId);
    showGameConfig();
    const GameEntry *game = library->game(appId);
    //: %1 is a game's name.
    statusLabel->setText(
        tr("Games you check from now on start with the settings of %1.").arg(game ? game->name : appId));
}
