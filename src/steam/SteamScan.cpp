#include "steam/SteamScan.h"

#include "steam/LibraryScan.h"
#include "steam/LosslessScaling.h"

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
    scan.losslessDll = findLosslessDll(scan.libraries);
    return scan;
}
