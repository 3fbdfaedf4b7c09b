#include "steam/SteamScan.h"

#include "steam/LibraryScan.h"
#include "steam/LosslessScaling.h"

SteamScan scanSteam(const QString &preferredAccountId, const QString &home)
{
    SteamScan scan;
    scan.root = steamRoot(home);
    if (scan.root.isEmpty()) {
        scan.sandboxed = sandboxedSteam(home);
        return scan;
    }
    scan.accounts = steamAccounts(scan.root);
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < scan.accounts.size() && !preferredAccountId.isEmpty(); ++i) {
        if (scan.accounts[i].id == preferredAccountId)
            chosen = i;
    }
    if (chosen < 0)
        chosen = defaultSteamAccount(scan.accounts);
    if (chosen >= 0) {
        scan.accountId = scan.accounts[chosen].id;
        scan.localConfigPath = scan.accounts[chosen].localConfigPath;
    }
    scan.libraries = steamLibraryFolders(scan.root);
    scan.games = scanInstalledGames(scan.root, scan.libraries, scan.localConfigPath);
    scan.losslessDll = findLosslessDll(scan.libraries);
    return scan;
}
