// The game list: its pane with the search field and "Managed only", which row is current, and how
// the current row follows the filter, the check marks and a new listing.

#include "app/GameFilterModel.h"
#include "app/GameListModel.h"
#include "app/MainWindow.h"
#include "library/GameLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Every row keeps room for a game's image, whether or not the game has one: all rows are then
// alike, as a view with uniform item sizes assumes, and the names line up. A game whose line Apply
// would change has its name in bold and a dot on its image's corner, drawn here so that they look
// the same in every style.
class GameRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(GameListModel::PendingRole).toBool())
            return;
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget *widget = item.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        const QRect image = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, widget);
        const int size = std::max(7, image.width() / 3);
        const QRectF dot(image.right() + 1 - size, image.top(), size, size);
        const bool selected = item.state & QStyle::State_Selected;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(item.palette.color(selected ? QPalette::Highlight : QPalette::Base), 1.5));
        painter->setBrush(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight));
        painter->drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasDecoration;
        if (index.data(GameListModel::PendingRole).toBool())
            option->font.setBold(true);
    }
};

// Letters typed while the list has the focus go to the search field, as in a file manager: a
// list that searched by itself would take the space in "the w" as a click on the check mark.
// Space itself stays the list's: it checks or unchecks the current game.
class TypeToSearch : public QObject
{
public:
    TypeToSearch(QLineEdit *search, QObject *parent) : QObject(parent), search(search) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.isEmpty() || key->key() == Qt::Key_Space ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
            !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); }))
            return false;
        search->setFocus(Qt::OtherFocusReason);
        search->end(false);
        search->insert(text);
        return true;
    }

private:
    QLineEdit *search;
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
    gameList->installEventFilter(new TypeToSearch(searchEdit, gameList));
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
    showEmptyResult();
}

// When games are listed but the search and "Managed only" let none through, the list says why in
// the place of the rows. (An empty library has its own explanation, from showSteamScan().)
void MainWindow::showEmptyResult()
{
    if (library->games().isEmpty())
        return;
    QString text;
    if (gameFilter->rowCount() == 0) {
        const QList<GameEntry> &games = library->games();
        const bool noneManaged = std::none_of(games.cbegin(), games.cend(), [this](const GameEntry &game) {
            return library->isManaged(game.appId);
        });
        text = managedOnlyCheck->isChecked() && noneManaged
                   ? tr("No game is managed yet. Check a game to manage it.")
                   //: %1: the text typed into the search field.
                   : tr("No game matches \u201C%1\u201D.").arg(searchEdit->text().trimmed());
    }
    emptyStateLabel->setText(text);
    emptyStateLabel->setVisible(!text.isEmpty());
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
    showEmptyResult();
    showCurrentOrFirst(currentBeforeReset);
    updateGameSettings();
    updatePendingSummary();
    showCompositorState();
}
