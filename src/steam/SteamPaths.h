#pragma once

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

// Finding the Steam client under the home directory and the accounts that have used it. The home
// directory is a parameter, QDir::homePath() by default, so that code running beside the
// application's start-up passes a copy rather than reading the environment. Every function looks
// at the file system afresh and keeps nothing, so it can run on any thread.

// The places a Steam installed from the distribution's packages keeps its files, in the order
// they are tried: ~/.steam/steam, then ~/.local/share/Steam.
QStringList steamRootCandidates(const QString &home = QDir::homePath());

// Canonical path of the first candidate that holds "steamapps", or empty when there is none.
QString steamRoot(const QString &home = QDir::homePath());

// A Steam found in a Flatpak or Snap sandbox. Games it starts run inside the sandbox, which cannot
// start the compositor installed on the host.
struct SandboxedSteam
{
    QString kind; // "Flatpak" or "Snap"; empty when none was found
    QString root; // canonical path of its Steam directory

    bool operator==(const SandboxedSteam &) const = default;
};

// The places Flatpak and Snap Steam keep their files, in the order they are tried, each with its
// kind.
QList<SandboxedSteam> sandboxedSteamCandidates(const QString &home = QDir::homePath());

// The first sandboxed candidate that holds "steamapps" (its root canonical), or an empty record.
SandboxedSteam sandboxedSteam(const QString &home = QDir::homePath());

// A Steam account that has a localconfig.vdf under the root's userdata directory.
struct SteamAccount
{
    QString id;              // the userdata directory's name: the SteamID64 minus 76561197960265728
    QString personaName;     // its name in config/loginusers.vdf; empty when that file has none
    bool mostRecent = false; // config/loginusers.vdf marks it "MostRecent" "1": the last to log in
    QString localConfigPath; // userdata/<id>/config/localconfig.vdf below the root
    QDateTime modified;      // that file's modification time, in UTC

    bool operator==(const SteamAccount &) const = default;
};

// The accounts of a Steam root that have a localconfig.vdf, in the order the file system lists
// userdata (hidden directories and the placeholder account "0" left out), with their names and
// the last login from config/loginusers.vdf, whose keys count in any case. Empty for an empty root.
QList<SteamAccount> steamAccounts(const QString &root = steamRoot());

// Index of the account whose settings the tool edits unless told otherwise: the one that logged
// in last, else the one whose localconfig.vdf changed last (of equal times, the first listed);
// -1 for no accounts.
qsizetype defaultSteamAccount(const QList<SteamAccount> &accounts);

// localconfig.vdf of the root's default account, or empty.
QString steamLocalConfigPath(const QString &root = steamRoot());
