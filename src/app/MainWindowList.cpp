// The game list: its pane with the search field and "Managed only", which row is current, and how
// the current row follows the filter, the check marks and a new listing.

#include "app/GameFilterModel.h"
#include "app/GameListModel.h"
#include "app/MainWindow.h"
#include "library/GameLibrary.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Every row keeps room for a game's image, whether or not the game has one: all rows are then
// alike, as a view with uniform item sizes assumes, and the names line up.
class GameRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

} // namespace

QWidget *MainWindow::buildGameListPane()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    searchEdit = new QLineEdit;
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setPlaceholderText(tr("Search games"));
    searchEdit->setClearButtonEnabled(true);
    searchEdit->setToolTip(tr("Show only the games whose name contains this text; digits also match app ids. "
                              "Ctrl+F comes here, Escape clears it."));
    row->addWidget(searchEdit, 1);
    managedOnlyCheck = new QCheckBox(tr("&Managed only"));
    managedOnlyCheck->setObjectName(QStringLiteral("managedOnlyCheck"));
    managedOnlyCheck->setToolTip(tr("Show only the checked games, the ones TarvikSurge manages."));
    row->addWidget(managedOnlyCheck, 0);
    layout->addLayout(row);
    // Every row is an image and one line of text. With equal rows the view lays out thousands of
    // them after each keystroke without measuring each one.
    gameList->setItemDelegate(new GameRowDelegate(gameList));
    gameList->setUniformItemSizes(true);
    layout->addWidget(gameList, 1);
    return pane;
}

void MainWindow::setupSearch()
{
    connect(searchEdit, &QLineEdit::textChanged, this, [this] { applyGameFilter(); });
    connect(managedOnlyCheck, &QCheckBox::toggled, this, [this] { applyGameFilter(); });
    new QShortcut(QKeySequence::Find, this, [this] {
        searchEdit->setFocus(Qt::ShortcutFocusReason);
        searchEdit->selectAll();
    });
    // Escape clears the search while the focus is in the field or in the list.
    new QShortcut(
        QKeySequence(Qt::Key_Escape), searchEdit->parentWidget(), [this] { searchEdit->clear(); },
        Qt::WidgetWithChildrenShortcut);
}

QString MainWindow::currentAppId() const
{
    return gameList->currentIndex().data(GameListModel::AppIdRole).toString();
}

const GameEntry *MainWindow::currentGame() const
{
    return library->game(currentAppId());
}

// The current row is set here without its handler: the callers bring the settings up to date.
void MainWindow::showCurrentOrFirst(const QString &appId)
{
    QModelIndex row = gameFilter->mapFromSource(gameModel->indexOf(appId));
    if (!row.isValid())
        row = gameFilter->index(0, 0);
    followingFilter = true;
    gameList->setCurrentIndex(row);
    followingFilter = false;
}

// Lets through the rows that the search text and "Managed only" leave; nothing else changes, so
// checks, edits and the pending count still cover every game. A hidden current game gives way to
// the first row shown, and without any the settings box is disabled.
void MainWindow::applyGameFilter()
{
    const QString current = currentAppId();
    followingFilter = true;
    gameFilter->setSearchText(searchEdit->text());
    gameFilter->setManagedOnly(managedOnlyCheck->isChecked());
    followingFilter = false;
    showCurrentOrFirst(current);
    if (currentAppId() != current)
        updateGameSettings();
}

// The user checked or unchecked a row, which selects it. Under "Managed only" an unchecked game has
// left the list already, and the first row shown takes its place.
void MainWindow::onCheckEdited(const QString &appId)
{
    showCurrentOrFirst(appId);
    updateGameSettings();
}

// The library listed its games anew (start-up, Refresh, another account, a restore): the game that
// was current stays so when it is still shown, otherwise the first row shown is.
void MainWindow::onGamesReset()
{
    showSteamScan();
    showCurrentOrFirst(currentBeforeReset);
    updateGameSettings();
    updatePendingSummary();
    showCompositorState();
}
