// Times the library scan on a large Steam installation (3 libraries, 600 installed games, a 4 MB
// localconfig.vdf with 3,000 app blocks) against the floor: merely reading and UTF-8-decoding the
// same files. Also the scan that leaves the icons to be looked up when shown, and those look-ups
// for the rows a window shows at once, and the listing of 500 non-Steam shortcuts (shortcuts.vdf as
// Steam writes it) that the start-up scan adds. Usage: bench_scan [runs]

#include "steam/LibraryScan.h"
#include "steam/ShortcutGames.h"
#include "support/LargeSteamFixture.h"
#include "support/ShortcutsFixtures.h"

#include "BenchStats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Reads and decodes every file; returns the number of characters so the work cannot be skipped.
qsizetype readAndDecode(const QStringList &files)
{
    qsizetype characters = 0;
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            characters += QString::fromUtf8(file.readAll()).size();
    }
    return characters;
}

} // namespace

int main(int argc, char **argv)
{
    // Steam is found through QDir::homePath(): point HOME at the fixture before anything asks.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarvik-bench-scan-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary HOME\n");
        return 1;
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 21;

    const QString config = writeLargeSteamFixture(home.path());
    if (config.isEmpty() || QDir::homePath() != home.path()) {
        std::fprintf(stderr, "cannot write the fixture\n");
        return 1;
    }
    const QStringList files = largeSteamFixtureFiles(home.path());
    qint64 bytes = 0;
    for (const QString &path : files)
        bytes += QFileInfo(path).size();

    // Warm the page cache and check the fixture before timing.
    const QList<GameEntry> games = scanInstalledGames();
    qsizetype withOptions = 0;
    for (const GameEntry &game : games)
        withOptions += game.launchOptions.isEmpty() ? 0 : 1;
    readAndDecode(files);

    // The rows a window of the usual size shows at once.
    const QString root = steamRoot();
    QStringList shownIds;
    for (qsizetype i = 0; i < std::min<qsizetype>(22, games.size()); ++i)
        shownIds.append(games[i].appId);

    std::vector<double> scan, deferred, icons, floor;
    qsizetype sink = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        sink += scanInstalledGames().size();
        scan.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        sink += readAndDecode(files);
        floor.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        sink += scanInstalledGames(IconLookup::WhenShown).size();
        deferred.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        for (const QString &appId : std::as_const(shownIds))
            sink += libraryCacheIcon(root, appId).size();
        icons.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::printf("fixture: %lld games listed (%lld with launch options), %lld files read, %.1f MB "
                "(localconfig.vdf %.1f MB)\n",
                static_cast<long long>(games.size()), static_cast<long long>(withOptions),
                static_cast<long long>(files.size()), bytes / 1e6, QFileInfo(config).size() / 1e6);
    const double scanMs = median(scan);
    const double deferredMs = median(deferred);
    const double floorMs = median(floor);
    std::printf("scanInstalledGames: median %.2f ms over %d runs\n", scanMs, runs);
    std::printf("  icons left for when shown: median %.2f ms\n", deferredMs);
    std::printf("  then the icons of %lld rows: median %.2f ms\n", static_cast<long long>(shownIds.size()),
                median(icons));
    std::printf("read + UTF-8 decode (floor): median %.2f ms\n", floorMs);
    std::printf("ratio scan / floor: %.2f (goal: at most 2); icons when shown: %.2f\n", scanMs / floorMs,
                deferredMs / floorMs);

    const QString shortcutsPath = QFileInfo(config).path() + QStringLiteral("/shortcuts.vdf");
    QFile shortcutsFile(shortcutsPath);
    const QByteArray shortcuts = manyShortcutsFile(500);
    if (!shortcutsFile.open(QIODevice::WriteOnly) || shortcutsFile.write(shortcuts) != shortcuts.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(shortcutsPath));
        return 1;
    }
    shortcutsFile.close();
    const double listMs = medianMs(runs, [&] { sink += listShortcuts(shortcutsPath).games.size(); });
    std::printf("listShortcuts, 500 shortcuts (%.0f kB): median %.2f ms, %.1f %% of the scan\n",
                shortcuts.size() / 1e3, listMs, 100 * listMs / deferredMs);
    return sink > 0 ? 0 : 1;
}
