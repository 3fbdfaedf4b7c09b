#include "app/MainWindow.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>

namespace {

// The listed managed games other than appId, each once, in list order.
QStringList otherManagedGames(const QList<GameEntry> &games, const QSet<QString> &enabledGames,
                              const QString &appId)
{
    QStringList others;
    for (const GameEntry &game : games) {
        if (game.appId != appId && enabledGames.contains(game.appId) && !others.contains(game.appId))
            others.append(game.appId);
    }
    return others;
}

} // namespace

void MainWindow::setupSettingsCopy()
{
    gameList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gameList, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        const QListWidgetItem *item = gameList->itemAt(position);
        if (!item)
            return;
        const QString appId = item->data(Qt::UserRole).toString();
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *copy = menu->addAction(tr("Use these settings for all managed games"));
        copy->setEnabled(enabledGames.contains(appId) &&
                         !otherManagedGames(games, enabledGames, appId).isEmpty());
        connect(copy, &QAction::triggered, this, [this, appId] { copySettingsToManagedGames(appId); });
        menu->popup(gameList->viewport()->mapToGlobal(position));
    });
}

// Gives every other managed game a copy of this game's record, after one question. Only the
// records change; Apply writes them like any other edit.
void MainWindow::copySettingsToManagedGames(const QString &appId)
{
    const QStringList targets = otherManagedGames(games, enabledGames, appId);
    if (targets.isEmpty())
        return;
    const GameEntry *game = gameById(appId);
    const QString name = game ? game->name : appId;
    const auto answer = QMessageBox::question(
        this, boxTitle,
        tr("Copy the settings of %1 to %n other managed game(s)?", nullptr, int(targets.size())).arg(name),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    const GameConfig source = configs.value(appId);
    for (const QString &target : targets)
        configs[target] = source;
    showGameConfig();
    updatePendingSummary();
}
