// The list's context menu: one game's settings for every managed game.

#include "app/GameListModel.h"
#include "app/MainWindow.h"
#include "dialogs/Question.h"
#include "library/GameLibrary.h"

#include <QAction>
#include <QListView>
#include <QMenu>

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
    if (!confirmAction(
            this, boxTitle,
            tr("Copy the settings of %1 to %n other managed game(s)?", nullptr, int(targets.size()))
                .arg(name),
            tr("Copy settings")))
        return;
    library->copySettings(appId);
    showGameConfig();
}
