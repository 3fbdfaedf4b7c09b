#pragma once

#include "records/GameEntry.h"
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
    QList<GameEntry> games;       // installed games with that account's launch options
    QString losslessDll;          // Lossless Scaling's Lossless.dll in those libraries, or empty
};

// Looks at the installation below `home` afresh. The account read is the preferred one when it has
// a localconfig.vdf, otherwise the default account. Keeps nothing; runs on any thread.
SteamScan scanSteam(const QString &preferredAccountId = QString(), const QString &home = QDir::homePath());
