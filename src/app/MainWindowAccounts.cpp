// Which Steam installation and account the list shows, the account choice, what an empty list
// means, and whether LSFG can be chosen.

#include "app/MainWindow.h"
#include "library/GameLibrary.h"
#include "steam/NameCollation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QString accountName(const SteamAccount &account)
{
    return account.personaName.isEmpty() ? account.id : account.personaName;
}

QString accountDescription(const SteamAccount &account)
{
    return account.personaName.isEmpty() ? account.id
                                         : QStringLiteral("%1 (%2)").arg(account.personaName, account.id);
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
        return QCoreApplication::translate("MainWindow",
                                           "Steam was not found.\n\nTarvikSurge looked for it in:\n%1\n\n"
                                           "Install Steam from your distribution's packages, start it and "
                                           "log in once, then press Refresh.")
            .arg(places.join(QLatin1Char('\n')));
    }
    if (scan.root.isEmpty()) {
        return QCoreApplication::translate(
                   "MainWindow",
                   "Only a %1 version of Steam was found, in %2.\n\n"
                   "Games that it starts run inside the %1 sandbox, which cannot start "
                   "tarviksurge-gamescope from your system, so TarvikSurge cannot manage them. "
                   "TarvikSurge needs Steam installed from your distribution's packages: install "
                   "it, start it and log in once, then press Refresh.")
            .arg(scan.sandboxed.kind, shownPath(scan.sandboxed.root));
    }
    if (scan.accountId.isEmpty()) {
        // Steam writes an account's localconfig.vdf when it exits after that account logged in.
        return QCoreApplication::translate(
                   "MainWindow",
                   "Steam was found in %1, but it has not saved the settings of any Steam account there "
                   "yet, so TarvikSurge has nowhere to write launch options.\n\n"
                   "Start Steam, log in, and quit Steam once, then press Refresh.")
            .arg(shownPath(scan.root));
    }
    return QCoreApplication::translate("MainWindow",
                                       "No installed games were found in %n Steam libraries.\n\n"
                                       "Install a game in Steam, then press Refresh.",
                                       nullptr, int(scan.libraries.size()));
}

} // namespace

// "Steam account: [choice]", shown only while more than one account can be chosen.
QWidget *MainWindow::buildAccountRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("Steam acc&ount:"));
    layout->addWidget(label, 0);
    accountCombo = new QComboBox;
    accountCombo->setObjectName(QStringLiteral("accountCombo"));
    accountCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    accountCombo->setToolTip(tr("The Steam account whose games and launch options are shown. "
                                "Apply changes this account's settings."));
    label->setBuddy(accountCombo);
    layout->addWidget(accountCombo, 0);
    layout->addStretch(1);
    row->hide();
    connect(accountCombo, &QComboBox::currentIndexChanged, this, [this](int index) { chooseAccount(index); });
    return row;
}

// The explanation shown in place of the games when there are none, laid over the list's viewport
// so that the list itself stays where it is.
void MainWindow::buildEmptyState()
{
    emptyStateLabel = new QLabel;
    emptyStateLabel->setObjectName(QStringLiteral("emptyStateLabel"));
    emptyStateLabel->setTextFormat(Qt::PlainText); // it holds paths from the disk
    emptyStateLabel->setWordWrap(true);
    emptyStateLabel->setAlignment(Qt::AlignCenter);
    emptyStateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(gameList->viewport());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(emptyStateLabel);
    emptyStateLabel->hide();
}

// The LSFG method can be chosen only while Lossless Scaling is installed.
void MainWindow::showLsfgAvailability()
{
    auto *model = qobject_cast<QStandardItemModel *>(fgMethodCombo->model());
    QStandardItem *lsfg = model ? model->item(1) : nullptr;
    if (!lsfg)
        return;
    if (library->lsfgAvailable()) {
        lsfg->setFlags(lsfg->flags() | Qt::ItemIsEnabled);
        lsfg->setData(QVariant(), Qt::ToolTipRole);
    } else {
        lsfg->setFlags(lsfg->flags() & ~Qt::ItemIsEnabled);
        lsfg->setToolTip(
            tr("Lossless Scaling not found. Install it on Steam to enable LSFG frame generation."));
    }
}

// Shows what the library's last look at Steam found around its games: whether Lossless Scaling is
// there, the accounts to choose from, and why the list is empty when it is.
void MainWindow::showSteamScan()
{
    const SteamScan &scan = library->steam();
    showLsfgAvailability();

    const SteamAccount *current = nullptr;
    QList<const SteamAccount *> shown;
    for (const SteamAccount &account : scan.accounts) {
        shown.append(&account);
        if (account.id == scan.accountId)
            current = &account;
    }
    // Named accounts by name, then those known only by their id.
    const QCollator collator = nameCollator();
    std::sort(shown.begin(), shown.end(), [&](const SteamAccount *a, const SteamAccount *b) {
        if (a->personaName.isEmpty() != b->personaName.isEmpty())
            return b->personaName.isEmpty();
        const int byName = collator.compare(accountName(*a), accountName(*b));
        return byName != 0 ? byName < 0 : a->id.toULongLong() < b->id.toULongLong();
    });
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
    accountCombo->parentWidget()->setVisible(scan.accounts.size() > 1);
    statusLabel->setToolTip(
        current ? tr("Steam account: %1\n%2").arg(accountDescription(*current), current->localConfigPath)
                : QString());

    const bool empty = library->games().isEmpty();
    emptyStateLabel->setText(empty ? emptyStateText(scan) : QString());
    emptyStateLabel->setVisible(empty);
    // Backups lie beside the account's localconfig.vdf.
    backupsButton->setEnabled(!library->localConfigPath().isEmpty());
}

// The user picked another account: the library remembers it and shows its games.
void MainWindow::chooseAccount(int index)
{
    if (index >= 0)
        library->chooseAccount(accountCombo->itemData(index).toString());
}
