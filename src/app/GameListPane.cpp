#include "app/GameListPane.h"

#include "app/GameFilterModel.h"
#include "app/GameListModel.h"
#include "app/PaneSupport.h"
#include "app/SelectionBar.h"
#include "dialogs/Question.h"
#include "library/GameLibrary.h"
#include "steam/NameCollation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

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
        if (index.data(GameListModel::NonSteamRole).toBool()) {
            // The row's background across its whole width, its name elided before the tag.
            QStyleOptionViewItem row = option;
            initStyleOption(&row, index);
            const QWidget *widget = row.widget;
            const QStyle *style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &row, painter, widget);
            const QRect tag = nonSteamTagRect(option);
            row.rect.setRight(tag.left() - 1);
            style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
            paintNonSteamTag(painter, option, tag);
        } else {
            QStyledItemDelegate::paint(painter, option, index);
        }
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
    // A small framed "Non-Steam" at the row's right end.
    static QFont nonSteamTagFont(const QStyleOptionViewItem &option)
    {
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.8);
        return font;
    }

    static QRect nonSteamTagRect(const QStyleOptionViewItem &option)
    {
        const QFontMetrics metrics(nonSteamTagFont(option));
        const int margin = metrics.height() / 4;
        const QSize size(metrics.horizontalAdvance(GameListPane::tr("Non-Steam")) + 2 * margin,
                         metrics.height());
        return QRect(option.rect.right() - size.width() - margin,
                     option.rect.top() + (option.rect.height() - size.height()) / 2, size.width(),
                     size.height());
    }

    static void paintNonSteamTag(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect)
    {
        const QFont font = nonSteamTagFont(option);
        const int radius = QFontMetrics(font).height() / 4;
        const bool selected = option.state & QStyle::State_Selected;
        const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(ink, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignCenter, GameListPane::tr("Non-Steam"));
        painter->restore();
    }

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

// The search field's clear button, shown while it holds a text, takes its icon from the desktop's
// theme, and the theme's first look-up reads its whole index: longer than building the rest of the
// window. The button is added when the field is first used, before it can be shown: when the field
// gets the focus or a text. (A hidden side button takes no room, so the field's size is the same.)
class ClearButtonWhenUsed : public QObject
{
public:
    explicit ClearButtonWhenUsed(QLineEdit *field) : QObject(field), field(field)
    {
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (!text.isEmpty())
                addButton();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            addButton();
        return QObject::eventFilter(watched, event);
    }

private:
    void addButton()
    {
        field->setClearButtonEnabled(true);
        field->removeEventFilter(this);
        disconnect(field, nullptr, this, nullptr);
    }

    QLineEdit *field;
};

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

// Space in the list: with several games selected it is theirs (the callable says whether it took
// it); otherwise the list's, which checks the current game.
class SpaceChecksSelection : public QObject
{
public:
    SpaceChecksSelection(QObject *parent, std::function<bool()> check)
        : QObject(parent), check(std::move(check))
    {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        return key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && check();
    }

private:
    std::function<bool()> check;
};

QString accountName(const SteamAccount &account)
{
    return account.personaName.isEmpty() ? account.id : account.personaName;
}

// A path as the user would type it: the home directory as "~".
QString shownPath(const QString &path)
{
    const QString home = QDir::homePath();
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

// What the list area says when it lists no game.
QString emptyStateText(const SteamScan &scan)
{
    if (scan.root.isEmpty() && scan.sandboxed.root.isEmpty()) {
        QStringList places;
        for (const QString &place : steamRootCandidates())
            places << shownPath(place);
        for (const SandboxedSteam &place : sandboxedSteamCandidates())
            places << shownPath(place.root);
        return GameListPane::tr("Steam was not found.\n\nTarvikSurge looked for it in:\n%1\n\n"
                                "Install Steam from your distribution's packages, start it and "
                                "log in once, then press Refresh.")
            .arg(places.join(QLatin1Char('\n')));
    }
    if (scan.root.isEmpty()) {
        return GameListPane::tr(
                   "Only a %1 version of Steam was found, in %2.\n\n"
                   "Games that it starts run inside the %1 sandbox, which cannot start "
                   "tarviksurge-gamescope from your system, so TarvikSurge cannot manage them. "
                   "TarvikSurge needs Steam installed from your distribution's packages: install "
                   "it, start it and log in once, then press Refresh.")
            .arg(scan.sandboxed.kind, shownPath(scan.sandboxed.root));
    }
    if (scan.accountId.isEmpty()) {
        // Steam writes an account's localconfig.vdf when it exits after that account logged in.
        return GameListPane::tr(
                   "Steam was found in %1, but it has not saved the settings of any Steam account there "
                   "yet, so TarvikSurge has nowhere to write launch options.\n\n"
                   "Start Steam, log in, and quit Steam once, then press Refresh.")
            .arg(shownPath(scan.root));
    }
    return GameListPane::tr("No installed games were found in %n Steam libraries.\n\n"
                            "Install a game in Steam, then press Refresh.",
                            nullptr, int(scan.libraries.size()));
}

} // namespace

GameListPane::GameListPane(GameLibrary &library, GameListModel &model, GameFilterModel &filter,
                           QWidget *parent)
    : QWidget(parent), library(library), model(model), filter(filter)
{
    buildAccountRow();

    gameList = named(new QListView, "gameList");
    // When the library's changes take the current game out of the rows shown (an unchecked game
    // under "Managed only"), the first row shown takes its place. Connected before the view has
    // the model, so that this runs before the view moves the current row to a neighbour.
    connect(&filter, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                const int current = gameList->currentIndex().row();
                if (followingFilter || current < first || current > last)
                    return;
                followingFilter = true;
                connect(
                    &this->filter, &QAbstractItemModel::rowsRemoved, this,
                    [this] {
                        followingFilter = false;
                        showCurrentOrFirst(announced);
                        announceCurrent();
                    },
                    Qt::SingleShotConnection);
            });
    gameList->setModel(&filter);
    gameList->setIconSize(QSize(32, 32));
    buildEmptyState();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    searchEdit = named(new QLineEdit, "searchEdit");
    searchEdit->setPlaceholderText(tr("Search games"));
    searchEdit->installEventFilter(new ClearButtonWhenUsed(searchEdit));
    searchEdit->setToolTip(tr("Show only the games whose name contains this text; digits also match app ids. "
                              "Ctrl+F comes here, Escape clears it."));
    row->addWidget(searchEdit, 1);
    managedOnlyCheck = named(new QCheckBox(tr("&Managed only")), "managedOnlyCheck");
    managedOnlyCheck->setToolTip(tr("Show only the checked games, the ones TarvikSurge manages."));
    row->addWidget(managedOnlyCheck, 0);
    layout->addLayout(row);
    // Every row is an image and one line of text. With equal rows the view lays out thousands of
    // them after each keystroke without measuring each one.
    gameList->setItemDelegate(new GameRowDelegate(gameList));
    gameList->setUniformItemSizes(true);
    gameList->installEventFilter(new TypeToSearch(searchEdit, gameList));
    // Shift and Ctrl with a click or the arrows, and Ctrl+A, select several games; Space checks or
    // unchecks them all, as the current one goes.
    gameList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gameList->installEventFilter(new SpaceChecksSelection(gameList, [this] { return checkSelection(); }));
    layout->addWidget(gameList, 1);
    selectionBar = new SelectionBar(library, this);
    layout->addWidget(selectionBar, 0);

    connect(gameList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!followingFilter)
            announceCurrent();
        selectionBar->showSelection(selectedAppIds(), currentAppId());
    });
    connect(gameList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QStringList selected = selectedAppIds();
        selectionBar->showSelection(selected, currentAppId());
        emit selectionChanged(selected);
    });
    connect(&library, &GameLibrary::gamesReset, this, [this] { onGamesReset(); });
    connect(&library, &GameLibrary::gamesChanged, this, [this] { showEmptyResult(); });
    // The user checked or unchecked a row, which selects it.
    connect(&model, &GameListModel::checkEdited, this, [this](const QString &appId) {
        showCurrentOrFirst(appId);
        announceCurrent();
    });
    setupSearch();
    setupGameMenu();
}

GameListPane::~GameListPane() = default;

// "Steam account: [choice]", shown only while more than one account can be chosen.
void GameListPane::buildAccountRow()
{
    accountRow = new QWidget(this);
    auto *layout = new QHBoxLayout(accountRow);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("Steam acc&ount:"));
    layout->addWidget(label, 0);
    // As wide as its longest entry once it is shown (showSteamScan): a combo box that follows its
    // entries builds its pop-up list at once, and the row stays hidden for a single account.
    accountCombo = named(new QComboBox, "accountCombo");
    accountCombo->setToolTip(tr("The Steam account whose games and launch options are shown. "
                                "Apply changes this account's settings."));
    label->setBuddy(accountCombo);
    layout->addWidget(accountCombo, 0);
    layout->addStretch(1);
    accountRow->hide();
    connect(accountCombo, &QComboBox::currentIndexChanged, this, [this](int index) { chooseAccount(index); });
}

// The explanation shown in place of the games when there are none, laid over the list's viewport
// so that the list itself stays where it is.
void GameListPane::buildEmptyState()
{
    emptyStateLabel = named(new QLabel, "emptyStateLabel");
    emptyStateLabel->setTextFormat(Qt::PlainText); // it holds paths from the disk
    emptyStateLabel->setWordWrap(true);
    emptyStateLabel->setAlignment(Qt::AlignCenter);
    emptyStateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(gameList->viewport());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(emptyStateLabel);
    emptyStateLabel->hide();
}

void GameListPane::setupSearch()
{
    connect(searchEdit, &QLineEdit::textChanged, this, [this] { applyGameFilter(); });
    connect(managedOnlyCheck, &QCheckBox::toggled, this, [this] { applyGameFilter(); });
    new QShortcut(QKeySequence::Find, this, [this] {
        searchEdit->setFocus(Qt::ShortcutFocusReason);
        searchEdit->selectAll();
    });
    // Escape clears the search while the focus is in the field or in the list.
    new QShortcut(
        QKeySequence(Qt::Key_Escape), this, [this] { searchEdit->clear(); }, Qt::WidgetWithChildrenShortcut);
}

QList<QWidget *> GameListPane::tabOrder() const
{
    return {accountCombo,
            searchEdit,
            managedOnlyCheck,
            gameList,
            selectionBar->tabOrder()[0],
            selectionBar->tabOrder()[1]};
}

QString GameListPane::currentAppId() const
{
    return gameList->currentIndex().data(GameListModel::AppIdRole).toString();
}

QStringList GameListPane::selectedAppIds() const
{
    QModelIndexList rows = gameList->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList ids;
    ids.reserve(rows.size());
    for (const QModelIndex &row : rows)
        ids.append(row.data(GameListModel::AppIdRole).toString());
    return ids;
}

// Several games selected: Space gives them all the check the current one does not have.
bool GameListPane::checkSelection()
{
    const QStringList selected = selectedAppIds();
    const QString current = currentAppId();
    if (selected.size() < 2 || current.isEmpty())
        return false;
    const bool on = !library.isManaged(current);
    for (const QString &appId : selected)
        library.setManaged(appId, on);
    return true;
}

void GameListPane::showCurrentOrFirst(const QString &appId)
{
    QModelIndex row = filter.mapFromSource(model.indexOf(appId));
    if (!row.isValid())
        row = filter.index(0, 0);
    followingFilter = true;
    gameList->setCurrentIndex(row);
    followingFilter = false;
}

void GameListPane::announceCurrent()
{
    announced = currentAppId();
    emit currentGameChanged(announced);
}

// Lets through the rows that the search text and "Managed only" leave; nothing else changes, so
// checks, edits and the pending count still cover every game. A hidden current game gives way to
// the first row shown, and without any the settings box is disabled.
void GameListPane::applyGameFilter()
{
    const QString current = currentAppId();
    followingFilter = true;
    filter.setSearchText(searchEdit->text());
    filter.setManagedOnly(managedOnlyCheck->isChecked());
    followingFilter = false;
    showCurrentOrFirst(current);
    if (currentAppId() != current)
        announceCurrent();
    showEmptyResult();
}

// When games are listed but the search and "Managed only" let none through, the list says why in
// the place of the rows. (An empty library has its own explanation, from showSteamScan().)
void GameListPane::showEmptyResult()
{
    if (library.games().isEmpty())
        return;
    QString text;
    if (filter.rowCount() == 0) {
        const QList<GameEntry> &games = library.games();
        const bool noneManaged = std::none_of(games.cbegin(), games.cend(), [this](const GameEntry &game) {
            return library.isManaged(game.appId);
        });
        text = managedOnlyCheck->isChecked() && noneManaged
                   ? tr("No game is managed yet. Check a game to manage it.")
                   //: %1: the text typed into the search field.
                   : tr("No game matches \u201C%1\u201D.").arg(searchEdit->text().trimmed());
    }
    emptyStateLabel->setText(text);
    emptyStateLabel->setVisible(!text.isEmpty());
}

// The library listed its games anew (start-up, Refresh, another account, a restore): the game that
// was current stays so when it is still shown, otherwise the first row shown is.
void GameListPane::onGamesReset()
{
    showSteamScan();
    showEmptyResult();
    showCurrentOrFirst(announced);
    announceCurrent();
}

void GameListPane::showSteamScan()
{
    const SteamScan &scan = library.steam();
    QList<const SteamAccount *> shown;
    for (const SteamAccount &account : scan.accounts)
        shown.append(&account);
    // Named accounts by name, then those known only by their id.
    const QCollator collator = nameCollator();
    std::sort(shown.begin(), shown.end(), [&](const SteamAccount *a, const SteamAccount *b) {
        if (a->personaName.isEmpty() != b->personaName.isEmpty())
            return b->personaName.isEmpty();
        const int byName = collator.compare(accountName(*a), accountName(*b));
        return byName != 0 ? byName < 0 : a->id.toULongLong() < b->id.toULongLong();
    });
    const bool choice = scan.accounts.size() > 1;
    if (choice)
        accountCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    {
        const QSignalBlocker blocker(accountCombo);
        accountCombo->clear();
        // The persona name and the account id: two accounts can share a name, and the id is the
        // folder under userdata that holds the account's files.
        for (const SteamAccount *account : std::as_const(shown)) {
            accountCombo->addItem(accountDescription(*account), account->id);
            accountCombo->setItemData(accountCombo->count() - 1,
                                      tr("Account %1\n%2").arg(account->id, account->localConfigPath),
                                      Qt::ToolTipRole);
        }
        accountCombo->setCurrentIndex(accountCombo->findData(scan.accountId));
    }
    accountRow->setVisible(choice);

    const bool empty = library.games().isEmpty();
    emptyStateLabel->setText(empty ? emptyStateText(scan) : QString());
    emptyStateLabel->setVisible(empty);
}

// The user picked another account: the library remembers it and shows its games.
void GameListPane::chooseAccount(int index)
{
    if (index >= 0)
        library.chooseAccount(accountCombo->itemData(index).toString());
}

void GameListPane::setupGameMenu()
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

void GameListPane::openGameMenu(const QModelIndex &row, const QPoint &at)
{
    if (!row.isValid())
        return;
    const QString appId = row.data(GameListModel::AppIdRole).toString();
    QString copyUnavailable;
    if (!library.isManaged(appId))
        copyUnavailable = tr("check the game first");
    else if (library.copyTargets(appId).isEmpty())
        copyUnavailable = tr("no other game is checked");
    const QString managedOnly = library.isManaged(appId) ? QString() : tr("check the game first");
    const QList<MenuEntry> entries{
        {tr("Use these settings for &all managed games"), copyUnavailable,
         [this, appId] {
             copySettingsToManagedGames(appId);
         }},
        {},
        {tr("Use these settings for games I &check from now on"), managedOnly,
         [this, appId] {
             useAsDefaults(appId);
         }},
        {tr("&Reset defaults"), library.hasDefaults() ? QString() : tr("none are set"),
         [this] {
             library.resetDefaults();
             emit statusMessage(
                 tr("Games you check from now on start from TarvikSurge's own defaults again."));
         }},
    };
    auto *menu = new QMenu(window());
    menu->setObjectName(QStringLiteral("gameMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addEntries(menu, entries);
    menu->popup(at);
}

// Gives every other managed game a copy of this game's record, after one question. Only the
// records change; Apply writes them like any other edit.
void GameListPane::copySettingsToManagedGames(const QString &appId)
{
    const QStringList targets = library.copyTargets(appId);
    if (targets.isEmpty())
        return;
    const GameEntry *game = library.game(appId);
    const QString name = game ? game->name : appId;
    if (!confirmAction(
            window(), boxTitle,
            tr("Copy the settings of %1 to %n other managed game(s)?", nullptr, int(targets.size()))
                .arg(name),
            tr("Cop&y settings")))
        return;
    library.copySettings(appId);
}

// Only the records of games not yet set up follow; nothing is written into Steam's file. The
// defaults are stored at once.
void GameListPane::useAsDefaults(const QString &appId)
{
    library.setDefaultsFrom(appId);
    const GameEntry *game = library.game(appId);
    //: %1 is a game's name.
    emit statusMessage(
        tr("Games you check from now on start with the settings of %1.").arg(game ? game->name : appId));
}
