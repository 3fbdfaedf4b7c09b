#pragma once

#include "records/GameEntry.h"
#include "steam/SteamPaths.h"

#include <QList>
#include <QString>
#include <QStringList>

// The steamapps directories of all Steam libraries of a root, the root's own first, then those
// that steamapps/libraryfolders.vdf names, in today's form ("path" entries) or the form before
// mid-2021 (numbered paths directly under the root block). Each library is listed once however it
// is written: directories are compared by canonical path.
QStringList steamLibraryFolders(const QString &root = steamRoot());

// How a scan gives each game its icon: looked up in the library cache as the game is listed, or
// left empty, for libraryCacheIcon to find when the game is shown.
enum class IconLookup { Now, WhenShown };

// Every installed game of the libraries except Steam's own tools (an app installed with a
// toolmanifest.vdf in its folder, or the Steamworks Common Redistributables) and Lossless Scaling,
// sorted by name, with its launch options from the given localconfig.vdf (none when the path is
// empty) and, with IconLookup::Now, its icon as libraryCacheIcon gives it. An app found in more
// than one library is listed from the first. Keeps nothing; with three CPUs or more, it indexes
// localconfig.vdf on a helper thread while it lists the libraries.
QList<GameEntry> scanInstalledGames(const QString &root, const QStringList &libraries,
                                    const QString &localConfigPath, IconLookup icons = IconLookup::Now);

// The same for steamRoot(), its libraries and its default account's localconfig.vdf.
QList<GameEntry> scanInstalledGames(IconLookup icons = IconLookup::Now);

// The icon of one game in the library cache of the Steam root (appcache/librarycache/): the flat
// "<appid>_icon.jpg", else the first image named by forty lower-case hexadecimal digits that the
// game's directory there lists, else that directory's header.jpg; symbolic links followed, a
// dangling one not counted. Exactly the icon a scan gives the game; empty when there is none, and
// for an app id that is no decimal number. Looks at that game's entries only; runs on any thread.
QString libraryCacheIcon(const QString &root, const QString &appId);
