// The account's non-Steam shortcuts among the listed games: found beside localconfig.vdf, keyed
// by their stored id, sorted with the games, with their icons, and read-only where an edit could
// not be made safely.

#include "app/GameFilterModel.h"
#include "app/GameListModel.h"
#include "library/GameLibrary.h"
#include "probe/GpuProbe.h"
#include "steam/ShortcutGames.h"
#include "steam/SteamScan.h"
#include "support/ShortcutsFixtures.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vdfbin;

class TestShortcutList : public QObject
{
    Q_OBJECT

    QString configDir;

    // A Steam fixture whose account has these shortcuts.
    void writeShortcuts(const QByteArray &bytes, const TreeEntries &extra = {})
    {
        const QString config = writeSteamFixture(testHome(), {{"10", "Bravo", {}}, {"20", "Delta", {}}});
        QVERIFY(!config.isEmpty());
        configDir = QFileInfo(config).path();
        TreeEntries entries{{"shortcuts.vdf", bytes}};
        entries.append(extra);
        QVERIFY(writeTree(configDir, entries));
    }

private slots:
    void init() { resetHome(); }

    void listedAmongTheGames()
    {
        writeShortcuts(
            file({steamShortcut(-2, "Charlie", "/opt/My Games/charlie", "-x \"quoted\""),
                  {string("appname", "Alpha"), int32("appid", 77), string("exe", "/usr/bin/alpha")},
                  {string("AppName", "no id")}}));
        const SteamScan scan = scanSteam({}, testHome(), IconLookup::WhenShown);
        QCOMPARE(scan.shortcutsPath, configDir + "/shortcuts.vdf");
        QCOMPARE(scan.shortcutsProblem, QString());
        QStringList names;
        QStringList keys;
        for (const GameEntry &game : scan.games) {
            names << game.name;
            keys << game.appId;
        }
        QCOMPARE(names, (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));
        QCOMPARE(keys, (QStringList{"shortcut-77", "10", "shortcut-4294967294", "20"}));
        const GameEntry &charlie = scan.games[2];
        QCOMPARE(charlie.exe, QStringLiteral("\"/opt/My Games/charlie\""));
        // In the library's form of every line: Steam's text escapes.
        QCOMPARE(charlie.launchOptions, QStringLiteral("-x \\\"quoted\\\""));
        QCOMPARE(shortcutLaunchOptionsBytes(charlie.launchOptions), QByteArray("-x \"quoted\""));
        QCOMPARE(charlie.readOnly, QString());
    }

    void icons_data()
    {
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<QStringList>("files"); // below the account's config folder
        QTest::addColumn<QString>("expected");  // relative to it; empty for the placeholder

        QTest::newRow("icon value") << QByteArray("@/icons/a.png")
                                    << QStringList{"icons/a.png", "grid/5_icon.png"}
                                    << QStringLiteral("icons/a.png");
        QTest::newRow("icon value quoted")
            << QByteArray("\"@/icons/my icon.ico\"") << QStringList{"icons/my icon.ico"}
            << QStringLiteral("icons/my icon.ico");
        QTest::newRow("icon value no image, grid icon")
            << QByteArray("@/run.exe") << QStringList{"run.exe", "grid/5_icon.png", "grid/5p.png"}
            << QStringLiteral("grid/5_icon.png");
        QTest::newRow("missing icon file, grid portrait")
            << QByteArray("@/gone.png") << QStringList{"grid/5p.png"} << QStringLiteral("grid/5p.png");
        QTest::newRow("nothing") << QByteArray() << QStringList{"grid/6_icon.png"} << QString();
    }
    void icons()
    {
        QFETCH(QByteArray, icon);
        QFETCH(QStringList, files);
        resetHome();
        const QString config = writeSteamFixture(testHome(), {});
        const QString dir = QFileInfo(config).path();
        TreeEntries entries;
        for (const QString &name : files)
            entries.append({name, "image"});
        icon.replace("@", dir.toUtf8());
        entries.append({"shortcuts.vdf", file({{int32("appid", 5), string("icon", icon)}})});
        QVERIFY(writeTree(dir, entries));
        const ShortcutListing listing = listShortcuts(dir + "/shortcuts.vdf");
        QCOMPARE(listing.games.size(), 1);
        QFETCH(QString, expected);
        QCOMPARE(listing.games[0].iconPath, expected.isEmpty() ? QString() : dir + "/" + expected);
    }

    void readOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // of the shortcut with id 1; empty when editable

        QTest::newRow("editable") << file({{int32("appid", 1)}, {int32("appid", 2)}}) << QString();
        QTest::newRow("same id twice") << file({{int32("appid", 1)}, {int32("appid", 1)}})
                                       << QStringLiteral("another shortcut has the same id");
        QTest::newRow("options twice")
            << file({{int32("appid", 1), string("LaunchOptions", "a"), string("launchoptions", "b")}})
            << QStringLiteral("it holds LaunchOptions more than once");
        QTest::newRow("options not a string") << file({{int32("appid", 1), int32("LaunchOptions", 0)}})
                                              << QStringLiteral("its LaunchOptions is not a string");
        QTest::newRow("options not UTF-8") << file({{int32("appid", 1), string("LaunchOptions", "-a \xff")}})
                                           << QStringLiteral("its launch options are not UTF-8 text");
        QTest::newRow("damaged file") << file({{int32("appid", 1)}}).chopped(1)
                                      << QStringLiteral("the file ends inside a map, at offset 27");
    }
    void readOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        writeShortcuts(bytes);
        GameLibrary library;
        const HostPaths host = writeFakeGpus(testHome() + "/machine");
        library.setGpus(probeGpus(host.drmDir, host.pciIdsFiles));
        library.load(scanSteam({}, testHome()));
        const GameEntry *shortcut = library.game("shortcut-1");
        QVERIFY(shortcut);
        QCOMPARE(shortcut->readOnly, reason);
        if (bytes.endsWith("\x08\x08\x08"))
            QCOMPARE(library.steam().shortcutsProblem, QString());
        // A read-only shortcut cannot be checked in the list, and nothing would change for it.
        GameListModel model(library);
        const QModelIndex row = model.indexOf("shortcut-1");
        QCOMPARE(bool(model.flags(row) & Qt::ItemIsUserCheckable), reason.isEmpty());
        library.setManaged("shortcut-1", true);
        QCOMPARE(library.isPending(*shortcut), reason.isEmpty());
        if (!reason.isEmpty()) {
            const QString toolTip = shownText(row.data(Qt::ToolTipRole).toString()).replace('\n', ' ');
            QVERIFY2(toolTip.contains("cannot be changed: " + reason), qPrintable(toolTip));
        }
    }

    // The row says it is a non-Steam game, and the tooltip which program it starts; the search finds
    // it by name as any game.
    void shownAndSearched()
    {
        writeShortcuts(file(
            {{int32("appid", 3), string("AppName", "Emulated Quest"), string("Exe", "/opt/emu/run me")}}));
        GameLibrary library;
        library.load(scanSteam({}, testHome()));
        GameListModel model(library);
        const QModelIndex row = model.indexOf("shortcut-3");
        QVERIFY(row.data(GameListModel::NonSteamRole).toBool());
        QVERIFY(!model.indexOf("10").data(GameListModel::NonSteamRole).toBool());
        QCOMPARE(shownText(row.data(Qt::ToolTipRole).toString()),
                 QStringLiteral("Emulated Quest\nNon-Steam game: /opt/emu/run me"));
        GameFilterModel filter;
        filter.setSourceModel(&model);
        filter.setSearchText("quest");
        QCOMPARE(filter.rowCount(), 1);
        QCOMPARE(filter.index(0, 0).data(GameListModel::AppIdRole).toString(), QStringLiteral("shortcut-3"));
    }
};

TARVIK_TEST_MAIN(TestShortcutList)
#include "tst_shortcutlist.moc"
