#pragma once

#include "records/GameEntry.h"
#include "steam/LibraryScan.h"
#include "steam/SteamPaths.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

// What one look at the Steam installation found: which Steam, whose settings, which games.
struct SteamScan
{
    QString root;                 // the Steam installed from packages; empty when none was found
    SandboxedSteam sandboxed;     // looked for only when there is no root
    QList<SteamAccount> accounts; // the root's accounts with a localconfig.vdf
    QString accountId;            // the account whose localconfig.vdf was read; empty for none
    QString localConfigPath;      // that file
    QStringList libraries;        // the root's steamapps directories
    QList<GameEntry> games;       // installed games with that account's launch options, and the
                                  // account's non-Steam shortcuts, together sorted by name
    QString shortcutsPath;        // that account's shortcuts.vdf (it may not exist); empty for none
    QString shortcutsProblem;     // why it could not be read or walked; empty when it could
    QString losslessDll;          // Lossless Scaling's Lossless.dll in those libraries, or empty
};

// The Steam account the user chose, and Steam's most recent login (the account config/loginusers.vdf
// marks "MostRecent") when they chose it.
struct SteamAccountChoice
{
    QString accountId;       // empty when none was chosen
    QString mostRecentLogin; // empty when no account was marked

    bool operator==(const SteamAccountChoice &) const = default;
};

// The account of `accounts` that Steam marks as its most recent login; empty when none is marked.
QString mostRecentLogin(const QList<SteamAccount> &accounts);

// Looks at the installation below `home` afresh. The account read is the chosen one while it has a
// localconfig.vdf and Steam's most recent login is still the one of the time it was chosen (a new
// login is followed); otherwise the default account. The account's shortcuts (listShortcuts) are
// listed among the games. The games' icons are looked up as `icons`
// says (see scanInstalledGames). Keeps nothing; runs on any thread.
SteamScan scanSteam(const SteamAccountChoice &choice = {}, const QString &home = QDir::homePath(),
                    IconLookup icons = IconLookup::Now);
