// The list's context menu, by mouse or keyboard, and its entries: one game's settings for every
// managed game.

#include "app/GameListModel.h"
#include "app/MainWindow.h"
#include "dialogs/Question.h"
#include "library/GameLibrary.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>

#include <functional>
#include <utility>

namespace {

// One entry of a game's context menu. An entry that cannot be used now is shown disabled, with why
// after its text: "… (check the game first)".
struct MenuEntry
{
    QString text;        // empty for a separator
    QString unavailable; // empty when the entry can be used
    std::function<void()> run;
};

void addEntries(QMenu *menu, const QList<MenuEntry> &entries)
{
    for (const MenuEntry &entry : entries) {
        if (entry.text.isEmpty()) {
            menu->addSeparator(); // an entry without a text parts groups of entries
        } else if (entry.unavailable.isEmpty()) {
            QObject::connect(menu->addAction(entry.text), &QAction::triggered, menu, entry.run);
        } else {
            menu->addAction(QStringLiteral("%1 (%2)").arg(entry.text, entry.unavailable))->setEnabled(false);
        }
    }
}

// Sends the keyboard's context-menu requests (the Menu key) to the view's current row: Qt would place
// them by the view's input cursor, which a list does not have.
class KeyboardContextMenu : public QObject
{
public:
    KeyboardContextMenu(QObject *parent, std::function<void()> open) : QObject(parent), open(std::move(open))
    {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu ||
            static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            return false;
        open();
        return true;
    }

private:
    std::function<void()> open;
};

} // namespace

void MainWindow::setupSettingsCopy()
{
    gameList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gameList, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        openGameMenu(gameList->indexAt(position), gameList->viewport()->mapToGlobal(position));
    });
    // The Menu key and Shift+F10, the two keys desktops use for it, open the menu of the current row.
    const auto atCurrentRow = [this] {
        const QModelIndex row = gameList->currentIndex();
        if (!row.isValid())
            return;
        gameList->scrollTo(row);
        const QRect area = gameList->visualRect(row);
        openGameMenu(row,
                     gameList->viewport()->mapToGlobal(QPoint(area.left() + area.height(), area.bottom())));
    };
    auto *keys = new KeyboardContextMenu(gameList, atCurrentRow);
    gameList->installEventFilter(keys);
    gameList->viewport()->installEventFilter(keys);
    new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), gameList, atCurrentRow,
                  Qt::WidgetWithChildrenShortcut);
}

void MainWindow::openGameMenu(const QModelIndex &row, const QPoint &at)
{
    if (!row.isValid())
        return;
    const QString appId = row.data(GameListModel::AppIdRole).toString();
    QString copyUnavailable;
    if (!library->isManaged(appId))
        copyUnavailable = tr("check the game first");
    else if (library->copyTargets(appId).isEmpty())
        copyUnavailable = tr("no other game is checked");
    const QString managedOnly = library->isManaged(appId) ? QString() : tr("check the game first");
    const QList<MenuEntry> entries{
        {tr("Use these settings for all managed games"), copyUnavailable,
         [this, appId] {
             copySettingsToManagedGames(appId);
         }},
        {},
        {tr("Use these settings for games I check from now on"), managedOnly,
         [this, appId] {
             useAsDefaults(appId);
         }},
        {tr("Reset defaults"), library->hasDefaults() ? QString() : tr("none are set"),
         [this] {
             library->resetDefaults();
             showGameConfig();
             showStatus(tr("Games you check from now on start from TarvikSurge's own defaults again."));
         }},
    };
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("gameMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addEntries(menu, entries);
    menu->popup(at);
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

// Only the records of games not yet set up follow; nothing is written into Steam's file. The
// defaults are stored at once.
void MainWindow::useAsDefaults(const QString &appId)
{
    library->setDefaultsFrom(appId);
    showGameConfig();
    const GameEntry *game = library->game(appId);
    //: %1 is a game's name.
    showStatus(
        tr("Games you check from now on start with the settings of %1.").arg(game ? game->name : appId));
}
