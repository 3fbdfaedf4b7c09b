#include "dialogs/BackupsDialog.h"

#include "dialogs/Question.h"
#include "steam/NameCollation.h"
#include "steam/ShortcutsBackups.h"
#include "steam/VdfText.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QString boxTitle = QStringLiteral("TarvikSurge");

// Names shown in a tooltip before the rest is summed up.
constexpr int tooltipNames = 20;

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Draws a column's texts wrapped at its width, and makes each row as tall as its text then is: a
// launch line is read whole, whatever the dialog's width.
class WrappingDelegate : public QStyledItemDelegate
{
public:
    explicit WrappingDelegate(QTreeView *view) : QStyledItemDelegate(view), view(view)
    {
        view->setWordWrap(true);
        view->setUniformRowHeights(false);
        // Rows are measured when they are laid out: a column of another width lays them out anew.
        connect(view->header(), &QHeaderView::sectionResized, view, &QTreeView::doItemsLayout,
                Qt::QueuedConnection);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view asks without a width; the text wraps at its column's.
        QStyleOptionViewItem atColumn(option);
        atColumn.rect = QRect(0, 0, std::max(1, view->header()->sectionSize(index.column())), 1);
        return QStyledItemDelegate::sizeHint(atColumn, index);
    }

private:
    QTreeView *view;
};

// Expects the value as the file holds it, escapes included. Only an empty value becomes "(none)",
// so a game without launch options does not look like a row that failed to load.
QString shownValue(const QString &launchOptions)
{
    // As Steam's launch options box shows it, without the escapes of the file.
    return launchOptions.isEmpty() ? QCoreApplication::translate("BackupsDialog", "(none)")
                                   : unescapedVdfValue(launchOptions);
}

} // namespace

QString backupTimeText(qint64 madeAt)
{
    const QLocale locale;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(madeAt);
    // The weekday, with the blanks and commas that part it from the rest, whether it comes first
    // ("dddd, d MMMM yyyy") or last ("yyyy. MMMM d., dddd").
    static const QRegularExpression weekday(QStringLiteral("^dddd[\\s,]*|[\\s,]*dddd"));
    QString dateFormat = locale.dateFormat(QLocale::LongFormat).remove(weekday);
    if (!dateFormat.contains(QStringLiteral("yyyy")))
        dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    // Two backups a few seconds apart must not look alike.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (!timeFormat.contains(QLatin1Char('s')))
        timeFormat.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    //: A backup's date and time: %1 as "4 January 2027", %2 as "06:42:10".
    return QCoreApplication::translate("BackupsDialog", "%1, %2")
        .arg(locale.toString(time.date(), dateFormat), locale.toString(time.time(), timeFormat));
}

BackupsDialog::BackupsDialog(const QString &configPath, const QHash<QString, QString> &gameNames,
                             RestoreHandler restore, QWidget *parent, const QString &shortcutsPath)
    : QDialog(parent), configPath(configPath), localConfigPath(configPath), shortcutsPath(shortcutsPath),
      gameNames(gameNames), restore(std::move(restore))
{
    setWindowTitle(tr("Backups of Steam's launch options"));
    resize(760, 600);
    auto *root = new QVBoxLayout(this);

    auto *intro =
        new QLabel(tr("Each time TarvikSurge applies changes, it first copies Steam's launch options "
                      "file. It keeps the oldest copy and the %n newest, and removes the others:",
                      nullptr, keptNewestBackups));
    intro->setWordWrap(true);
    root->addWidget(intro);
    if (!shortcutsPath.isEmpty()) {
        auto *choiceRow = new QHBoxLayout;
        fileChoice = named(new QComboBox, "fileChoice");
        fileChoice->addItem(tr("Steam games (localconfig.vdf)"));
        fileChoice->addItem(tr("Non-Steam games (shortcuts.vdf)"));
        auto *choiceLabel = new QLabel(tr("&File:"));
        choiceLabel->setBuddy(fileChoice);
        choiceRow->addWidget(choiceLabel);
        choiceRow->addWidget(fileChoice);
        choiceRow->addStretch(1);
        root->addLayout(choiceRow);
    }
    pathLabel = new QLabel(configPath);
    pathLabel->setTextFormat(Qt::PlainText);
    pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pathLabel->setWordWrap(true);
    pathLabel->setStyleSheet(QStringLiteral("color: gray;"));
    root->addWidget(pathLabel);

    auto *splitter = new QSplitter(Qt::Vertical);
    backupList = named(new QTreeWidget, "backupList");
    backupList->setColumnCount(3);
    backupList->setHeaderLabels({tr("Made"), tr("Size"), tr("Compared with the current file")});
    backupList->setRootIsDecorated(false);
    backupList->setUniformRowHeights(true);
    backupList->setAllColumnsShowFocus(true);
    backupList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    backupList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    backupList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    backupList->header()->setStretchLastSection(true);
    splitter->addWidget(backupList);
    // Below the backups: what the selected one holds, and the games whose launch options differ.
    auto *selectedPane = new QWidget;
    auto *selectedLayout = new QVBoxLayout(selectedPane);
    selectedLayout->setContentsMargins(0, 0, 0, 0);
    // As tall as its text: what it says of the oldest backup is never below a scroll bar.
    detailsLabel = named(new QLabel, "detailsLabel");
    detailsLabel->setTextFormat(Qt::PlainText);
    detailsLabel->setWordWrap(true);
    detailsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    selectedLayout->addWidget(detailsLabel);
    restoreGamesList = named(new QTreeWidget, "restoreGamesList");
    restoreGamesList->setColumnCount(3);
    restoreGamesList->setHeaderLabels({tr("Game"), tr("In the backup"), tr("Now")});
    restoreGamesList->setRootIsDecorated(false);
    restoreGamesList->setAllColumnsShowFocus(true);
    // The names as wide as they are; the lines share the rest of the width, and wrap in it.
    auto *wrapping = new WrappingDelegate(restoreGamesList);
    restoreGamesList->setItemDelegateForColumn(1, wrapping);
    restoreGamesList->setItemDelegateForColumn(2, wrapping);
    restoreGamesList->header()->setSectionResizeMode(QHeaderView::Stretch);
    restoreGamesList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    restoreGamesList->setToolTip(tr("The games whose launch options differ between the selected "
                                    "backup and Steam's file now. Restore puts back those checked."));
    selectedLayout->addWidget(restoreGamesList, 1);
    splitter->addWidget(selectedPane);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    root->addWidget(splitter, 1);

    buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    restoreButton = named(new QPushButton(tr("&Restore")), "restoreButton");
    restoreButton->setIcon(QIcon::fromTheme(QStringLiteral("document-revert")));
    restoreButton->setToolTip(tr("Put back the launch options that the selected backup holds for the "
                                 "checked games. Nothing else in Steam's file changes. The current file is "
                                 "backed up first, so this can be undone."));
    restoreFileButton = named(new QPushButton(tr("Restore &whole file\u2026")), "restoreFileButton");
    restoreFileButton->setToolTip(tr("Put the whole backup in place of Steam's file: every other setting "
                                     "Steam saved since it was made goes back too, play time included. The "
                                     "current file is backed up first."));
    removeButton = named(new QPushButton(tr("Re&move")), "removeButton");
    removeButton->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
    removeButton->setToolTip(tr("Delete the selected backups."));
    for (QPushButton *button : {restoreButton, restoreFileButton, removeButton})
        buttons->addButton(button, QDialogButtonBox::ActionRole);
    root->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(backupList, &QTreeWidget::itemSelectionChanged, this, [this] { updateSelection(); });
    connect(restoreGamesList, &QTreeWidget::itemChanged, this, [this] { updateButtons(); });
    connect(restoreButton, &QPushButton::clicked, this, [this] {
        if (const LocalConfigBackup *backup = selectedBackup())
            runRestore({*backup, checkedGames(), false});
    });
    connect(restoreFileButton, &QPushButton::clicked, this, [this] {
        if (const LocalConfigBackup *backup = selectedBackup())
            runRestore({*backup, {}, true});
    });
    connect(removeButton, &QPushButton::clicked, this, [this] { removeSelected(); });
    if (fileChoice) {
        connect(fileChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
            this->configPath = index == 1 ? this->shortcutsPath : localConfigPath;
            pathLabel->setText(this->configPath);
            backupList->clear();
            reload();
        });
    }

    reload();
}

BackupsDialog::~BackupsDialog() = default;

// Close, Escape and the window's own close button all end here. During a restore they are ignored,
// because runRestore still uses the dialog's widgets once the handler returns.
void BackupsDialog::reject()
{
    if (!restoring)
        QDialog::reject();
}

void BackupsDialog::reload()
{
    QSet<QString> selected;
    for (const LocalConfigBackup &backup : selectedBackups())
        selected.insert(backup.path);

    backups =
        configPath == shortcutsPath ? listShortcutsBackups(configPath) : listLocalConfigBackups(configPath);
    backupList->clear();
    const QLocale locale;
    const QColor unusable = palette().color(QPalette::Disabled, QPalette::Text);
    QList<QTreeWidgetItem *> items;
    for (qsizetype i = 0; i < backups.size(); ++i) {
        const LocalConfigBackup &backup = backups[i];
        auto *item = new QTreeWidgetItem;
        item->setData(0, Qt::UserRole, qlonglong(i));
        if (isOldest(i)) {
            item->setText(0, tr("%1 (Oldest backup)").arg(backupTimeText(backup.madeAt)));
            item->setToolTip(0, tr("%1\n\nThe oldest backup, normally Steam's file as it was before "
                                   "TarvikSurge first changed it. It is kept when older backups are "
                                   "removed; only Remove deletes it.")
                                    .arg(backup.path));
        } else {
            item->setText(0, backupTimeText(backup.madeAt));
            item->setToolTip(0, backup.path);
        }
        item->setText(1, locale.formattedDataSize(backup.size));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (!backup.usable()) {
            item->setText(2, tr("Unusable: %1").arg(backup.problem));
            item->setToolTip(2, tr("This file is not a readable localconfig.vdf, so it cannot be "
                                   "restored."));
            for (int column = 0; column < 3; ++column)
                item->setForeground(column, unusable);
        } else if (backup.differences.isEmpty()) {
            item->setText(2, tr("Same launch options"));
        } else {
            item->setText(2, tr("%n game(s) differ", nullptr, int(backup.differences.size())));
            QStringList names;
            for (const LaunchOptionsDifference &difference : byName(backup.differences)) {
                if (names.size() == tooltipNames) {
                    names << tr("\u2026 and %n more", nullptr, int(backup.differences.size() - tooltipNames));
                    break;
                }
                names << gameName(difference.appId);
            }
            item->setToolTip(2, names.join(QLatin1Char('\n')));
        }
        items.append(item);
    }
    backupList->addTopLevelItems(items);

    for (QTreeWidgetItem *item : std::as_const(items)) {
        if (selected.contains(backups[item->data(0, Qt::UserRole).toLongLong()].path))
            item->setSelected(true);
    }
    if (backupList->selectedItems().isEmpty() && !items.isEmpty())
        items.first()->setSelected(true);
    if (!backupList->selectedItems().isEmpty())
        backupList->setCurrentItem(backupList->selectedItems().first(), 0, QItemSelectionModel::NoUpdate);
    updateSelection();
}

// Walks the rows from top to bottom, so the result is in the list's order whatever order the user
// clicked in. It returns copies, which stay usable when the list is replaced.
QList<LocalConfigBackup> BackupsDialog::selectedBackups() const
{
    QList<LocalConfigBackup> selected;
    for (int i = 0; i < backupList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = backupList->topLevelItem(i);
        if (item->isSelected())
            selected.append(backups.value(item->data(0, Qt::UserRole).toLongLong()));
    }
    return selected;
}

// Sorts the copy it gets as its argument and leaves the backup's own list as it was. Games whose
// names compare equal keep their order, and a game without a known name is sorted by its "App"
// text, the same text its row shows.
QList<LaunchOptionsDifference> BackupsDialog::byName(QList<LaunchOptionsDifference> differences) const
{
    const QCollator collator = nameCollator();
    std::stable_sort(differences.begin(), differences.end(),
                     [&](const LaunchOptionsDifference &a, const LaunchOptionsDifference &b) {
                         return collator.compare(gameName(a.appId), gameName(b.appId)) < 0;
                     });
    return differences;
}

// The list is newest first, so the oldest backup is its last.
bool BackupsDialog::isOldest(qsizetype index) const
{
    // The lower bound matters for an empty list: its last index works out to -1, the very value
    // indexOf gives for a backup it does not find. A single backup, at index 0, is the oldest as
    // well as the newest.
    return index >= 0 && index == backups.size() - 1;
}

QString BackupsDialog::gameName(const QString &appId) const
{
    const QString name = gameNames.value(appId);
    return name.isEmpty() ? tr("App %1").arg(appId) : name;
}

// Null unless exactly one row is selected. The pointer leads into the dialog's own list, so it
// must not be kept across reload.
const LocalConfigBackup *BackupsDialog::selectedBackup() const
{
    const QList<QTreeWidgetItem *> selected = backupList->selectedItems();
    if (selected.size() != 1)
        return nullptr;
    const qsizetype index = selected.first()->data(0, Qt::UserRole).toLongLong();
    return index >= 0 && index < backups.size() ? &backups[index] : nullptr;
}

void BackupsDialog::updateSelection()
{
    const QList<LocalConfigBackup> selected = selectedBackups();
    const LocalConfigBackup *backup = selectedBackup();
    QString details;
    if (backups.isEmpty()) {
        details = tr("There are no backups yet. TarvikSurge makes one each time it applies changes.");
    } else if (selected.isEmpty()) {
        details = tr("Select a backup to see what restoring it would change.");
    } else if (!backup) {
        details = tr("%n backup(s) selected.", nullptr, int(selected.size()));
    } else {
        // The backup's file name, an empty line, and what restoring it would do.
        QStringList lines{QFileInfo(backup->path).fileName(), QString()};
        if (isOldest(backups.indexOf(*backup))) {
            lines << tr("Oldest backup: normally Steam's file as it was before TarvikSurge first changed "
                        "it. It is kept when older backups are removed.")
                  << QString();
        }
        if (!backup->usable()) {
            lines << tr("This backup cannot be restored: %1. It is not a readable copy of Steam's file.")
                         .arg(backup->problem);
        } else if (backup->differences.isEmpty()) {
            lines << tr("Its launch options are the same as in the current file.");
        } else {
            lines << tr(
                "The launch options of %n game(s) differ from the current file. Restore puts back "
                "those of the games checked below and leaves everything else in Steam's file as it is.",
                nullptr, int(backup->differences.size()));
        }
        details = lines.join(QLatin1Char('\n'));
    }
    detailsLabel->setText(details);
    showGames(backup);
    updateButtons();
}

// The games whose launch options differ, by name, all checked.
void BackupsDialog::showGames(const LocalConfigBackup *backup)
{
    // Keeps itemChanged from running updateButtons on a list that is being rebuilt;
    // updateSelection calls it once when the rows are in place.
    const QSignalBlocker blocker(restoreGamesList);
    restoreGamesList->clear();
    if (backup && backup->usable()) {
        QList<QTreeWidgetItem *> items;
        for (const LaunchOptionsDifference &difference : byName(backup->differences)) {
            auto *item = new QTreeWidgetItem;
            // The app id is stored with the row because the visible text may be a name, and two
            // games can share one; checkedGames reads the id back.
            item->setData(0, Qt::UserRole, difference.appId);
            item->setText(0, gameName(difference.appId));
            item->setToolTip(0, tr("App %1").arg(difference.appId));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
            item->setText(1, shownValue(difference.inBackup));
            item->setToolTip(1, shownValue(difference.inBackup));
            item->setText(2, shownValue(difference.now));
            item->setToolTip(2, shownValue(difference.now));
            items.append(item);
        }
        restoreGamesList->addTopLevelItems(items);
    }
    // With no rows, as for an unusable backup or one with the same launch options, there is
    // nothing to check.
    restoreGamesList->setEnabled(restoreGamesList->topLevelItemCount() > 0);
}

QStringList BackupsDialog::checkedGames() const
{
    QStringList appIds;
    for (int i = 0; i < restoreGamesList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = restoreGamesList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            appIds.append(item->data(0, Qt::UserRole).toString());
    }
    return appIds;
}

// Restoring the checked games needs one usable backup and at least one check. The whole file can
// be restored without any difference in launch options, since its other settings may differ.
// Removing works for any selection, unusable backups included.
void BackupsDialog::updateButtons()
{
    const LocalConfigBackup *backup = selectedBackup();
    const bool usable = backup && backup->usable();
    restoreButton->setEnabled(usable && !checkedGames().isEmpty());
    restoreFileButton->setEnabled(usable);
    removeButton->setEnabled(!backupList->selectedItems().isEmpty());
}

// Hands the request to the handler and waits for it to return. The dialog must still exist then,
// which is why it locks itself for the duration. Without a handler, or with an unusable backup,
// nothing happens and nothing is reloaded.
void BackupsDialog::runRestore(const RestoreRequest &request)
{
    if (!restore || !request.backup.usable())
        return;
    // The restore asks questions and waits for Steam; nothing here may be used meanwhile.
    restoring = true;
    // Disabling the button box takes Close and the three action buttons with it in one step.
    for (QWidget *widget : std::initializer_list<QWidget *>{backupList, restoreGamesList, buttons})
        widget->setEnabled(false);
    restore(request);
    // This also enables a games list that was disabled for having no rows; the reload below sets
    // that again to fit the selection.
    for (QWidget *widget : std::initializer_list<QWidget *>{backupList, restoreGamesList, buttons})
        widget->setEnabled(true);
    restoring = false;
    reload();
}

void BackupsDialog::removeSelected()
{
    const QList<LocalConfigBackup> selected = selectedBackups();
    if (selected.isEmpty())
        return;
    QString question = selected.size() == 1
                           ? tr("Remove the backup from %1? It cannot be brought back.")
                                 .arg(backupTimeText(selected.first().madeAt))
                           : tr("Remove the %n selected backup(s)? They cannot be brought back.", nullptr,
                                int(selected.size()));
    if (std::any_of(selected.cbegin(), selected.cend(),
                    [this](const LocalConfigBackup &backup) { return isOldest(backups.indexOf(backup)); })) {
        question += QStringLiteral("\n\n") +
                    (selected.size() == 1 ? tr("It is the oldest backup: normally Steam's file as it was "
                                               "before TarvikSurge first changed it.")
                                          : tr("The oldest backup is among them: normally Steam's file as it "
                                               "was before TarvikSurge first changed it."));
    }
    if (!confirmAction(this, boxTitle, question, tr("&Remove")))
        return;
    QStringList failures;
    for (const LocalConfigBackup &backup : selected) {
        QString error;
        if (!removeLocalConfigBackup(configPath, backup.path, &error))
            failures << error;
    }
    reload();
    if (!failures.isEmpty()) {
        QMessageBox::warning(
            this, boxTitle,
            tr("Some backups could not be removed:\n%1").arg(failures.join(QLatin1Char('\n'))),
            QMessageBox::Ok);
    }
}
