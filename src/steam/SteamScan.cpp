#include "steam/SteamScan.h"

#include "steam/LibraryScan.h"
#include "steam/LosslessScaling.h"
#include "steam/NameCollation.h"
#include "steam/ShortcutGames.h"

#include <algorithm>
#include <iterator>

namespace {

// The shortcuts sorted by name and merged into the games, which are sorted by name already.
void mergeByName(QList<GameEntry> &games, QList<GameEntry> shortcuts)
{
    if (shortcuts.isEmpty())
        return;
    const QCollator collator = nameCollator();
    const auto byName = [&collator](const GameEntry &a, const GameEntry &b) {
        return collator.compare(a.name, b.name) < 0;
    };
    std::stable_sort(shortcuts.begin(), shortcuts.end(), byName);
    QList<GameEntry> merged;
    merged.reserve(games.size() + shortcuts.size());
    std::merge(std::make_move_iterator(games.begin()), std::make_move_iterator(games.end()),
               std::make_move_iterator(shortcuts.begin()), std::make_move_iterator(shortcuts.end()),
               std::back_inserter(merged), byName);
    games = std::move(merged);
}

} // namespace

QString mostRecentLogin(const QList<SteamAccount> &accounts)
{
    for (const SteamAccount &account : accounts) {
        if (account.mostRecent)
            return account.id;
    }
    return {};
}

SteamScan scanSteam(const SteamAccountChoice &choice, const QString &home, IconLookup icons)
{
    SteamScan scan;
    scan.root = steamRoot(home);
    if (scan.root.isEmpty()) {
        scan.sandboxed = sandboxedSteam(home);
        return scan;
    }
    scan.accounts = steamAccounts(scan.root);
    qsizetype chosen = -1;
    const bool choiceHolds =
        !choice.accountId.isEmpty() && choice.mostRecentLogin == mostRecentLogin(scan.accounts);
    for (qsizetype i = 0; i < scan.accounts.size() && choiceHolds; ++i) {
        if (scan.accounts[i].id == choice.accountId)
            chosen = i;
    }
    if (chosen < 0)
        chosen = defaultSteamAccount(scan.accounts);
    if (chosen >= 0) {
        scan.accountId = scan.accounts[chosen].id;
        scan.localConfigPath = scan.accounts[chosen].localConfigPath;
    }
    scan.libraries = steamLibraryFolders(scan.root);
    scan.games = scanInstalledGames(scan.root, scan.libraries, scan.localConfigPath, icons);
    scan.shortcutsPath = shortcutsPathFor(scan.localConfigPath);
    ShortcutListing shortcuts = listShortcuts(scan.shortcutsPath);
    scan.shortcutsProblem = std::move(shortcuts.problem);
    mergeByName(scan.games, std::move(shortcuts.games));
    scan.losslessDll = findLosslessDll(scan.libraries);
    return scan;
}
