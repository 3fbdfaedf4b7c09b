#pragma once

// A Steam installation of a heavy user, for benchmarks: three libraries (the root's own and two
// listed in libraryfolders.vdf), 600 installed games spread over them with their manifests and
// library-cache images, and one account whose localconfig.vdf is about 4 MB with 3,000 app
// blocks (the installed games among them, many with launch options, some of them escaped).

#include <QString>
#include <QStringList>

inline constexpr int largeFixtureLibraries = 3;
inline constexpr int largeFixtureGames = 600;
inline constexpr int largeFixtureAppBlocks = 3000;

// Writes the installation below home (as ~/.local/share/Steam plus two library directories) and
// returns the path of its localconfig.vdf, or an empty string when something could not be written.
// The same fixture is written every time.
QString writeLargeSteamFixture(const QString &home);

// Every file that a library scan of that fixture reads: localconfig.vdf, libraryfolders.vdf and
// the manifests.
QStringList largeSteamFixtureFiles(const QString &home);
