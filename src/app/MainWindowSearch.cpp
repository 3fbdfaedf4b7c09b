#include "app/MainWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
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

// The form in which names and the typed text are compared: compatibility-decomposed, without
// combining marks, case-folded. "Pokémon", "POKEMON" and "Ｐｏｋｅｍｏｎ" all become "pokemon".
QString searchKey(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            key.append(c);
    }
    return key.toCaseFolded();
}

bool isDecimal(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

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
    // Connected after the list's own handler, so a game unchecked under "Managed only" leaves the
    // list once its check has been taken into account.
    connect(gameList, &QListWidget::itemChanged, this, [this] {
        if (!updatingControls && managedOnlyCheck->isChecked())
            applyGameFilter();
    });
    new QShortcut(QKeySequence::Find, this, [this] {
        searchEdit->setFocus(Qt::ShortcutFocusReason);
        searchEdit->selectAll();
    });
    // Escape clears the search while the focus is in the field or in the list.
    new QShortcut(
        QKeySequence(Qt::Key_Escape), searchEdit->parentWidget(), [this] { searchEdit->clear(); },
        Qt::WidgetWithChildrenShortcut);
}

// Hides the rows that the search text and "Managed only" leave out; nothing else changes, so
// checks, edits and the pending count still cover every game. A hidden current game gives way to
// the first visible one, and without any the settings box is disabled.
void MainWindow::applyGameFilter()
{
    const QString needle = searchKey(searchEdit->text().trimmed());
    const bool matchIds = isDecimal(needle);
    const bool managedOnly = managedOnlyCheck->isChecked();
    int firstVisible = -1;
    for (int row = 0, rows = gameList->count(); row < rows; ++row) {
        QListWidgetItem *item = gameList->item(row);
        const QString appId = managedOnly || matchIds ? item->data(Qt::UserRole).toString() : QString();
        bool shown = !managedOnly || enabledGames.contains(appId);
        if (shown && !needle.isEmpty()) {
            const QString name = item->text();
            auto key = searchKeys.constFind(name);
            if (key == searchKeys.cend())
                key = searchKeys.insert(name, searchKey(name));
            shown = key->contains(needle) || (matchIds && appId.contains(needle));
        }
        if (item->isHidden() == shown)
            item->setHidden(!shown);
        if (shown && firstVisible < 0)
            firstVisible = row;
    }
    const QListWidgetItem *current = gameList->currentItem();
    if (!current || current->isHidden())
        gameList->setCurrentRow(firstVisible);
}
