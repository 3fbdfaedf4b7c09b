#include "steam/LibraryScan.h"
#include "steam/LocalConfigReader.h"
#include "steam/NameCollation.h"
#include "steam/SteamPaths.h"
#include "steam/SteamScan.h"
#include "support/LargeSteamFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>

namespace {

// Relative to testHome() and ending in a slash, so entry names can be appended directly.
// steamFixtureRoot() names the same directory as an absolute path without the slash, which is why
// paths built from it add "/steamapps".
const QString steam = QStringLiteral(".local/share/Steam/");

// An app manifest shaped like Steam's own.
QByteArray manifest(const QString &appId, const QString &name,
                    const QString &stateFlags = QStringLiteral("4"))
{
    // The three-argument arg() fills the places in one pass, so a name holding something like %1
    // is not expanded again. The name doubles as installdir, and filtered() relies on that when it
    // creates the app's directory under common/. Nothing is escaped here, so a name with a quote
    // in it would break the manifest's syntax.
    return QStringLiteral(
               "\"AppState\"\n{\n\t\"appid\"\t\t\"%1\"\n\t\"universe\"\t\t\"1\"\n"
               "\t\"LauncherPath\"\t\t\"/home/u/.local/share/Steam/ubuntu12_32/steam\"\n"
               "\t\"name\"\t\t\"%2\"\n\t\"StateFlags\"\t\t\"%3\"\n\t\"installdir\"\t\t\"%2\"\n"
               "\t\"SizeOnDisk\"\t\t\"38127523840\"\n\t\"InstalledDepots\"\n\t{\n\t\t\"%1\"\n\t\t{\n"
               "\t\t\t\"manifest\"\t\t\"7208273349323744823\"\n\t\t\t\"size\"\t\t\"38127523840\"\n"
               "\t\t}\n\t}\n\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n")
        .arg(appId, name, stateFlags)
        .toUtf8();
}

// libraryfolders.vdf in today's form, one numbered block per path.
QByteArray libraryFolders(const QStringList &paths)
{
    QString text = QStringLiteral("\"libraryfolders\"\n{\n");
    for (int i = 0; i < paths.size(); ++i) {
        // The number goes in first and the path in the last arg() call, so nothing inside a path
        // is taken for a place to fill. Block 0 gets an empty label, later ones "Games". Paths are
        // written as given, so the caller has to double a backslash. The 228980 key under "apps"
        // is a number below a library block, which must not be read as another library.
        text += QStringLiteral("\t\"%1\"\n\t{\n\t\t\"path\"\t\t\"%2\"\n\t\t\"label\"\t\t\"%3\"\n"
                               "\t\t\"contentid\"\t\t\"-2938475610293847561\"\n"
                               "\t\t\"totalsize\"\t\t\"1000203837440\"\n"
                               "\t\t\"update_clean_bytes_tally\"\t\t\"5812349\"\n"
                               "\t\t\"time_last_update_verified\"\t\t\"1733000000\"\n"
                               "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"229440952\"\n\t\t}\n\t}\n")
                    .arg(i)
                    .arg(paths[i], i ? QStringLiteral("Games") : QString());
    }
    return (text + QStringLiteral("}\n")).toUtf8();
}

// Writes the Steam root with its steamapps directory and the given extra entries.
bool writeSteam(const TreeEntries &entries)
{
    // An entry ending in a slash stands for a directory. Creating steamapps first means the root
    // has its own library even when a test passes no entries beneath it.
    TreeEntries all{{steam + QStringLiteral("steamapps/"), ""}};
    all += entries;
    return writeTree(testHome(), all);
}

// Keeps the order of the scan, so comparing the result with a literal list checks the sorting as
// well as the names.
QStringList namesOf(const QList<GameEntry> &games)
{
    QStringList names;
    for (const GameEntry &game : games)
        names.append(game.name);
    return names;
}

} // namespace

class TestLibraryScan : public QObject
{
    Q_OBJECT

private slots:
    // Game names are sorted by collation, which depends on the locale. A fixed default keeps the
    // expected orders independent of the environment the tests run in.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Qt Test calls this before every data row too, not just once per function, so rows that write
    // the same file names start from a reset home.
    void init() { resetHome(); }

    void noSteam()
    {
        // A well-formed manifest in a steamapps directory outside a Steam root. Without a root
        // neither function may pick it up, and both give an empty list.
        QVERIFY(writeTree(testHome(), {{"lib/steamapps/appmanifest_570.acf", manifest("570", "Dota 2")}}));
        QCOMPARE(steamLibraryFolders(), QStringList());
        QCOMPARE(scanInstalledGames(), QList<GameEntry>());
    }

    void libraries_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("folders"); // %HOME% and %ROOT% are filled in
        QTest::addColumn<QStringList>("expected");              // after the root's own library
        using F = std::optional<QByteArray>;
        // An optional without a value means that the file is not written at all, while the next
        // row writes a file of zero length. In both cases the root's own library is still
        // expected.
        QTest::newRow("no libraryfolders.vdf") << F() << QStringList();
        QTest::newRow("empty libraryfolders.vdf") << F("") << QStringList();
        // The length is passed explicitly because the data starts with a NUL byte, at which a
        // plain C string would end. The nine bytes are NUL, 0xff, a quote, the four letters of
        // "path", 1 and 2.
        QTest::newRow("binary garbage") << F(QByteArray("\x00\xff\"path\x01\x02", 9)) << QStringList();
        // The root is in the result before the file is read, so its own record adds nothing. The
        // other two keep the order they have in the file.
        QTest::newRow("root recorded exactly, then two libraries")
            << F(libraryFolders({"%ROOT%", "%HOME%/ssd/SteamLibrary", "%HOME%/hdd/Games"}))
            << QStringList{"%HOME%/ssd/SteamLibrary/steamapps", "%HOME%/hdd/Games/steamapps"};
        // The directory "empty" exists in the tree but has no steamapps inside, so existence of
        // the recorded path alone is not enough.
        QTest::newRow("library without steamapps left out")
            << F(libraryFolders({"%HOME%/empty", "%HOME%/hdd/Games"}))
            << QStringList{"%HOME%/hdd/Games/steamapps"};
        QTest::newRow("same library twice, written alike")
            << F(libraryFolders({"%HOME%/hdd/Games", "%HOME%/hdd/Games"}))
            << QStringList{"%HOME%/hdd/Games/steamapps"};
        // games-link points to hdd/Games, so duplicates have to be recognised by the directory
        // they lead to. The result still carries the path as it was written first, not the
        // resolved one.
        QTest::newRow("same library written two ways: the first spelling")
            << F(libraryFolders({"%HOME%/games-link", "%HOME%/hdd/Games"}))
            << QStringList{"%HOME%/games-link/steamapps"};
        QTest::newRow("root through a link is not listed again")
            << F(libraryFolders({"%HOME%/.steam/steam", "%HOME%/hdd/Games"}))
            << QStringList{"%HOME%/hdd/Games/steamapps"};
        // Neither spelling equals the root as a string, yet both lead to it, so a plain string
        // comparison would list the root's library again.
        QTest::newRow("root with a trailing slash and a dot")
            << F(libraryFolders({"%ROOT%/", "%ROOT%/./"})) << QStringList();
        // In this form the path is the direct value of a numbered key. The two named keys hold
        // numbers instead of paths and are ignored, and entry 2 leads nowhere, which must not stop
        // entry 3 from being read.
        QTest::newRow("form from before mid-2021")
            << F("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1620000000\"\n"
                 "\t\"ContentStatsID\"\t\t\"-4214398221839023\"\n\t\"1\"\t\t\"%HOME%/hdd/Games\"\n"
                 "\t\"2\"\t\t\"%HOME%/nowhere\"\n\t\"3\"\t\t\"%HOME%/ssd/SteamLibrary\"\n}\n")
            << QStringList{"%HOME%/hdd/Games/steamapps", "%HOME%/ssd/SteamLibrary/steamapps"};
        // The path under "apps" is that of a real library in the tree, so it would show up in the
        // result if the depth of a numbered key were ignored.
        QTest::newRow("numbered entries deeper down are not libraries")
            << F("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"%HOME%/hdd/Games\"\n"
                 "\t\t\"apps\"\n\t\t{\n\t\t\t\"1\"\t\t\"%HOME%/ssd/SteamLibrary\"\n\t\t}\n\t}\n}\n")
            << QStringList{"%HOME%/hdd/Games/steamapps"};
        QTest::newRow("keys in other case")
            << F("\"LibraryFolders\"\n{\n\t\"0\"\n\t{\n\t\t\"Path\"\t\t\"%HOME%/hdd/Games\"\n\t}\n}\n")
            << QStringList{"%HOME%/hdd/Games/steamapps"};
        // Four backslashes in the source are two in the file, which stand for one in the
        // directory's name. The expected path and the tree entry therefore have a single one.
        QTest::newRow("escaped backslash in a path")
            << F(libraryFolders({"%HOME%/back\\\\slash"})) << QStringList{"%HOME%/back\\slash/steamapps"};
        QTest::newRow("non-ASCII path") << F(libraryFolders({"%HOME%/Spiele/Bibliothek äöü"}))
                                        << QStringList{"%HOME%/Spiele/Bibliothek äöü/steamapps"};
        // Found by fuzzing: for a name longer than the file system allows, Qt makes up a canonical
        // path instead of giving none, so such a library was listed although it is not there.
        QTest::newRow("a directory name too long for the file system")
            << F(libraryFolders({QString(300, QLatin1Char('x')) + "/%HOME%/hdd/Games"})) << QStringList();
    }

    void libraries()
    {
        QFETCH(std::optional<QByteArray>, folders);
        QFETCH(QStringList, expected);
        // Every row gets the same tree and differs just in libraryfolders.vdf. A link's target is
        // relative to the directory the link is in, so the one in .steam has to climb one level to
        // reach .local.
        QVERIFY(writeSteam({{"ssd/SteamLibrary/steamapps/", ""},
                            {"hdd/Games/steamapps/", ""},
                            {"empty/", ""},
                            {"Spiele/Bibliothek äöü/steamapps/", ""},
                            {"back\\slash/steamapps/", ""},
                            {"games-link", Link{"hdd/Games"}},
                            {".steam/steam", Link{"../.local/share/Steam"}}}));
        const QByteArray home = QFile::encodeName(testHome());
        if (folders) {
            QByteArray text = *folders;
            // The places are filled in the bytes, not in decoded text, so the row of binary
            // garbage reaches the file unchanged.
            text.replace("%ROOT%", steamFixtureRoot().toUtf8()).replace("%HOME%", home);
            QVERIFY(writeTree(steamFixtureRoot(), {{"steamapps/libraryfolders.vdf", text}}));
        }
        // The root's own library is expected first in every row, including those where the file
        // names the root or is missing.
        QStringList want{steamFixtureRoot() + "/steamapps"};
        for (const QString &dir : expected)
            want.append(QString(dir).replace("%HOME%", testHome()));
        QCOMPARE(steamLibraryFolders(), want);
    }

    void scanAcrossLibraries()
    {
        // Holds backslash and quote pairs, the form a value has inside a VDF file. The scan is
        // expected to return the same string, with its escapes still in place.
        const QString gallium = QStringLiteral(
            "GALLIUM_HUD=\\\"fps,GPU-load,VRAM-usage\\\" GALLIUM_HUD_VISIBLE=false %command% -console");
        // App id 0 and an empty launch line are valid input, so "Zero" has to be listed like the
        // others.
        QVERIFY(writeSteamFixture(testHome(), {{"570", "Dota 2", QStringLiteral("-novid")},
                                               {"1091500", "Cyberpunk 2077", gallium},
                                               {"0", "Zero", QStringLiteral("")}})
                    .size());
        // Adds a second library to the fixture. App 228980 is there to be filtered out, and the
        // root is recorded in the file although it is scanned anyway.
        QVERIFY(writeTree(testHome(),
                          {{"hdd/Games/steamapps/appmanifest_730.acf", manifest("730", "Counter-Strike 2")},
                           {"hdd/Games/steamapps/appmanifest_228980.acf",
                            manifest("228980", "Steamworks Common Redistributables")},
                           {steam + "steamapps/libraryfolders.vdf",
                            libraryFolders({steamFixtureRoot(), testHome() + "/hdd/Games"})}}));
        const QList<GameEntry> games = scanInstalledGames();
        // The game from the second library sorts first, which shows that the libraries are merged
        // before sorting and not listed one after the other.
        QCOMPARE(namesOf(games), (QStringList{"Counter-Strike 2", "Cyberpunk 2077", "Dota 2", "Zero"}));
        QCOMPARE(games[0], (GameEntry{"730", "Counter-Strike 2", "", ""}));
        QCOMPARE(games[1].launchOptions, gallium);
        QCOMPARE(games[2].launchOptions, QStringLiteral("-novid"));
        QCOMPARE(games[3].appId, QStringLiteral("0"));
    }

    // Steam's tools are told by what they are, not by their names.
    void filtered_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("toolManifest"); // common/<installdir>/toolmanifest.vdf exists
        QTest::addColumn<bool>("listed");
        QTest::newRow("Lossless Scaling") << "993090"
                                          << "Lossless Scaling" << false << false;
        QTest::newRow("Proton") << "2348590"
                                << "Proton 8.0" << true << false;
        QTest::newRow("runtime") << "1628350"
                                 << "Steam Linux Runtime 3.0 (sniper)" << true << false;
        QTest::newRow("a tool by any name") << "100"
                                            << "Some Compatibility Layer" << true << false;
        QTest::newRow("Steamworks Common Redistributables")
            << "228980"
            << "Steamworks Common Redistributables" << false << false;
        QTest::newRow("a game whose name starts with Proton") << "370260"
                                                              << "Proton Pulse" << false << true;
        QTest::newRow("a game whose name holds Steamworks Common")
            << "101"
            << "Steamworks Common Room" << false << true;
        QTest::newRow("a game whose name starts like the runtime")
            << "103"
            << "Steam Linux Runtime Rally" << false << true;
        QTest::newRow("non-ASCII name") << "104"
                                        << "ペルソナ５ ザ・ロイヤル" << false << true;
        // Read from the manifest's bytes, the name keeps a mark that is no byte order mark there.
        QTest::newRow("name opening with U+FEFF")
            << "107" << QStringLiteral("\uFEFF\uFEFFMarked Game") << false << true;
        QTest::newRow("app 993090's name on another id") << "105"
                                                         << "Lossless Scaling" << false << true;
        QTest::newRow("not installed yet (download queued)") << "106"
                                                             << "Queued Game" << false << true;
    }

    void filtered()
    {
        QFETCH(QString, appId);
        QFETCH(QString, name);
        QFETCH(bool, toolManifest);
        QFETCH(bool, listed);
        // The install directory exists in every row, so the presence of toolmanifest.vdf in it is
        // the one difference between a tool and a game of that name.
        TreeEntries tree{{steam + "steamapps/appmanifest_" + appId + ".acf",
                          manifest(appId, name, appId == "106" ? "1026" : "4")},
                         {steam + "steamapps/common/" + name + "/", ""}};
        if (toolManifest)
            tree.append({steam + "steamapps/common/" + name + "/toolmanifest.vdf",
                         "\"manifest\"\n{\n\t\"commandline\"\t\t\"/proton %verb%\"\n}\n"});
        QVERIFY(writeSteam(tree));
        const QList<GameEntry> games = scanInstalledGames();
        // Comparing the size first keeps first() from being called on an empty list.
        QCOMPARE(games.size(), listed ? 1 : 0);
        if (listed)
            QCOMPARE(games.first().name, name);
    }

    void badInputDropsOnlyWhatIsBad()
    {
        const QString apps = steam + "steamapps/";
        // Of the thirteen appmanifest entries four survive: 10, 20, 22 and 23. App 11 has no name
        // key and is dropped, whereas 23 has one with an empty value and stays. The file name has
        // to match exactly, in lower case and with digits, and must lead to a readable file, so a
        // link to a real manifest counts and a dangling one does not. The ELF literal is split
        // because \x7fE would be read as one longer hex escape.
        QVERIFY(writeSteam(
            {{apps + "appmanifest_10.acf", manifest("10", "Good Game")},
             {apps + "appmanifest_11.acf", "\"AppState\"\n{\n\t\"appid\"\t\t\"11\"\n}\n"},
             {apps + "appmanifest_12.acf", QByteArray("\x7f"
                                                      "ELF\x02\x01\x01\x00\xff\xfe",
                                                      10)},
             {apps + "appmanifest_13.acf", ""},
             {apps + "appmanifest_abc.acf", manifest("14", "Letters In Name")},
             {apps + "appmanifest_15.acf.bak", manifest("15", "Backup Copy")},
             {apps + "appmanifest_.acf", manifest("16", "No Digits")},
             {apps + "APPMANIFEST_17.acf", manifest("17", "Upper Case")},
             {apps + "appmanifest_18.acf/", ""},
             {apps + "appmanifest_19.acf", Link{"nowhere"}},
             {apps + "appmanifest_20.acf", manifest("20", "Café XX Broken Bytes").replace("XX", "\xff")},
             {"elsewhere/manifest.acf", manifest("22", "Linked Manifest")},
             {apps + "appmanifest_22.acf", Link{testHome() + "/elsewhere/manifest.acf"}},
             {apps + "appmanifest_23.acf", QByteArray("\"AppState\" { \"name\" \"\" }")}}));
        const QList<GameEntry> games = scanInstalledGames();
        // The empty name sorts first. The stray 0xff byte becomes U+FFFD, so one bad byte spoils
        // one character and not the whole entry.
        QCOMPARE(namesOf(games),
                 (QStringList{"", "Café \uFFFD Broken Bytes", "Good Game", "Linked Manifest"}));
    }

    void unreadableManifest()
    {
        QVERIFY(writeSteam({{steam + "steamapps/appmanifest_10.acf", manifest("10", "Locked")},
                            {steam + "steamapps/appmanifest_11.acf", manifest("11", "Open")}}));
        QFile::setPermissions(steamFixtureRoot() + "/steamapps/appmanifest_10.acf", QFileDevice::WriteOwner);
        QFile probe(steamFixtureRoot() + "/steamapps/appmanifest_10.acf");
        // Root can open a file whatever its permission bits say. The manifest would then be read
        // normally and the expectation below would not hold, so the test is skipped.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission (root)");
        QCOMPARE(namesOf(scanInstalledGames()), QStringList{"Open"});
    }

    // Valve's installer links ~/.steam/steam to the root, and libraryfolders.vdf names the root by
    // that link; a library may also be listed twice, or reached through another link.
    void eachGameOnce()
    {
        // App 570 is in both libraries under different names. The root comes first, so its "Dota
        // 2" is kept and the copy is dropped.
        QVERIFY(writeSteam({{steam + "steamapps/appmanifest_570.acf", manifest("570", "Dota 2")},
                            {"hdd/Games/steamapps/appmanifest_730.acf", manifest("730", "Counter-Strike 2")},
                            {"hdd/Games/steamapps/appmanifest_570.acf", manifest("570", "Dota 2 (copy)")},
                            {"games-link", Link{"hdd/Games"}},
                            {".steam/steam", Link{"../.local/share/Steam"}},
                            {steam + "steamapps/libraryfolders.vdf",
                             libraryFolders({testHome() + "/.steam/steam", testHome() + "/hdd/Games",
                                             testHome() + "/games-link", testHome() + "/hdd/Games"})}}));
        QCOMPARE(steamRoot(), steamFixtureRoot());
        // Four recorded paths give two libraries: the first is the root through its link, the
        // second is new, and the last two lead to the second again.
        QCOMPARE(steamLibraryFolders(),
                 (QStringList{steamFixtureRoot() + "/steamapps", testHome() + "/hdd/Games/steamapps"}));
        QCOMPARE(namesOf(scanInstalledGames()), (QStringList{"Counter-Strike 2", "Dota 2"}));
    }

    // An app that a first library lists without a usable manifest is taken from the next one.
    void appListedFromTheFirstLibraryThatNamesIt()
    {
        // The root's manifest for 570 has no name, so it must not reserve the id. The second
        // library then supplies the entry, and the third comes too late.
        QVERIFY(writeSteam({{steam + "steamapps/appmanifest_570.acf", "\"AppState\" { }"},
                            {"hdd/Games/steamapps/appmanifest_570.acf", manifest("570", "Dota 2")},
                            {"ssd/steamapps/appmanifest_570.acf", manifest("570", "Dota 2 (third)")},
                            {steam + "steamapps/libraryfolders.vdf",
                             libraryFolders({testHome() + "/hdd/Games", testHome() + "/ssd"})}}));
        QCOMPARE(namesOf(scanInstalledGames()), QStringList{"Dota 2"});
    }

    void noLocalConfigStillListsGames()
    {
        // The user's config directory exists but holds no localconfig.vdf. The games come from the
        // manifests, so the missing file leaves just their launch options empty.
        QVERIFY(writeSteam({{steam + "steamapps/appmanifest_570.acf", manifest("570", "Dota 2")},
                            {steam + "userdata/1/config/", ""}}));
        const QList<GameEntry> games = scanInstalledGames();
        QCOMPARE(games.size(), 1);
        QVERIFY(games.first().launchOptions.isEmpty());
    }

    // People's order under any locale; the C locale's own collation (code units: "Ōkami HD" after
    // "zebra", capitals before every lower-case letter) is not used.
    void sortedByCollation_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    }

    void sortedByCollation()
    {
        QFETCH(QLocale, locale);
        // A default-constructed QLocale is a copy of the current default, taken here before it is
        // changed.
        const QLocale before;
        QLocale::setDefault(locale);
        // The guard also runs when a failing check returns early. Without it the rows and tests
        // that follow would sort under this row's locale.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        TreeEntries tree;
        const QStringList names{"zebra",  "Éclair", "apple", "Ōkami HD", "Banana",
                                "eclair", "Ärger",  "fig",   "Okami"};
        for (int i = 0; i < names.size(); ++i)
            tree.append({steam + QStringLiteral("steamapps/appmanifest_%1.acf").arg(i + 1),
                         manifest(QString::number(i + 1), names[i])});
        QVERIFY(writeSteam(tree));
        QStringList sorted = namesOf(scanInstalledGames());
        // Case and accents only matter between otherwise equal names.
        QCOMPARE(sorted.size(), names.size());
        // Position by position the list is apple, Ärger, Banana, the two spellings of eclair, fig,
        // Okami, Ōkami HD, zebra. In code units Banana would come first and Ärger near the end.
        QCOMPARE(sorted.mid(0, 3), (QStringList{"apple", "Ärger", "Banana"}));
        QCOMPARE(sorted.mid(5), (QStringList{"fig", "Okami", "Ōkami HD", "zebra"}));
        // These two differ in case and accent alone, so the check accepts them at positions 3 and
        // 4 in either order.
        QVERIFY(sorted.mid(3, 2).contains("eclair") && sorted.mid(3, 2).contains("Éclair"));
    }

    // A heavy user's installation: three libraries, 600 games, a 4 MB localconfig.vdf.
    void largeInstallation()
    {
        const QString config = writeLargeSteamFixture(testHome());
        QVERIFY(!config.isEmpty());
        QCOMPARE(steamLibraryFolders().size(), largeFixtureLibraries);
        const QList<GameEntry> games = scanInstalledGames();
        QCOMPARE(games.size(), largeFixtureGames);
        const QString text = QString::fromUtf8(readFileBytes(config));
        QSet<QString> ids;
        for (qsizetype i = 0; i < games.size(); ++i) {
            ids.insert(games[i].appId);
            QVERIFY(!games[i].iconPath.isEmpty());
            // Compares neighbours with the collator itself. Equal names are allowed, hence "at
            // most zero".
            if (i > 0)
                QVERIFY(nameCollator().compare(games[i - 1].name, games[i].name) <= 0);
            // Samples the games at positions 0, 25, 50 and so on. With 600 games that makes 24
            // separate reads of the multi-megabyte text, enough to compare the scan's values with
            // the reader's.
            if (i % 25 == 0)
                QCOMPARE(games[i].launchOptions, readLaunchOptions(text, games[i].appId));
        }
        // The set drops repeated ids, so equal sizes mean that no app is listed twice.
        QCOMPARE(ids.size(), games.size());
    }

    void icon_data()
    {
        QTest::addColumn<TreeEntries>("cache"); // below appcache/librarycache/
        QTest::addColumn<QString>("expected");  // relative to the cache, empty: none
        // Forty lower-case hex digits, the shape a hashed image name must have. The rows below cut
        // it short or change its case to step just outside that shape.
        const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        QTest::newRow("no cache") << TreeEntries{} << "";
        // The order of preference is the flat file named after the id, then a hashed image in the
        // app's directory, then header.jpg there. Without one of these the path stays empty.
        QTest::newRow("flat icon wins over the directory")
            << TreeEntries{{"570_icon.jpg", "i"}, {"570/" + hex + ".jpg", "h"}, {"570/header.jpg", "h"}}
            << "570_icon.jpg";
        QTest::newRow("hashed image wins over header") << TreeEntries{{"570/header.jpg", "h"},
                                                                      {"570/library_600x900.jpg", "l"},
                                                                      {"570/" + hex + ".jpg", "h"}}
                                                       << "570/" + hex + ".jpg";
        QTest::newRow("hashed png") << TreeEntries{{"570/logo.png", "l"}, {"570/" + hex + ".png", "h"}}
                                    << "570/" + hex + ".png";
        QTest::newRow("only header") << TreeEntries{{"570/header.jpg", "h"}, {"570/logo.png", "l"}}
                                     << "570/header.jpg";
        QTest::newRow("upper-case hex does not count")
            << TreeEntries{{"570/" + hex.toUpper() + ".jpg", "h"}, {"570/header.jpg", "h"}}
            << "570/header.jpg";
        QTest::newRow("39 hex digits do not count")
            << TreeEntries{{"570/" + hex.left(39) + ".jpg", "h"}} << "";
        QTest::newRow("hashed name as a directory does not count")
            << TreeEntries{{"570/" + hex + ".jpg/", ""}, {"570/header.jpg", "h"}} << "570/header.jpg";
        // The id has to match as a whole: 5700 begins with 570 but is another app.
        QTest::newRow("another app's icon")
            << TreeEntries{{"730_icon.jpg", "i"}, {"5700/header.jpg", "h"}} << "";
        QTest::newRow("empty per-app directory") << TreeEntries{{"570/", ""}} << "";
        // The expected path goes through 570 as written and not to the link's target.
        QTest::newRow("per-app directory through a link")
            << TreeEntries{{"elsewhere/header.jpg", "h"}, {"570", Link{"elsewhere"}}} << "570/header.jpg";
        QTest::newRow("dangling flat icon does not count")
            << TreeEntries{{"570_icon.jpg", Link{"gone.jpg"}}, {"570/header.jpg", "h"}} << "570/header.jpg";
        QTest::newRow("flat icon through a link")
            << TreeEntries{{"a.jpg", "i"}, {"570_icon.jpg", Link{"a.jpg"}}} << "570_icon.jpg";
        // The link is inside 570, so its target has to go up one level to reach x.jpg in the cache
        // directory.
        QTest::newRow("hashed image through a link")
            << TreeEntries{{"x.jpg", "x"}, {"570/" + hex + ".jpg", Link{"../x.jpg"}}}
            << "570/" + hex + ".jpg";
        QTest::newRow("dangling hashed image does not count")
            << TreeEntries{{"570/" + hex + ".jpg", Link{"gone"}}, {"570/header.jpg", "h"}}
            << "570/header.jpg";
        // The dot replaces the first digit, so the part before .jpg is still forty characters long
        // but is no longer made of hex digits alone.
        QTest::newRow("hidden hashed image does not count")
            << TreeEntries{{"570/." + hex.mid(1) + ".jpg", "h"}} << "";
        // A file where a directory is expected must read as "no icon" and must not cost the game
        // its place in the list.
        QTest::newRow("per-app name as a plain file") << TreeEntries{{"570", "not a directory"}} << "";
    }

    void icon()
    {
        QFETCH(TreeEntries, cache);
        QFETCH(QString, expected);
        QVERIFY(writeSteam({{steam + "steamapps/appmanifest_570.acf", manifest("570", "Dota 2")}}));
        QVERIFY(writeTree(steamFixtureRoot() + "/appcache/librarycache", cache));
        const QString icon =
            expected.isEmpty() ? QString() : steamFixtureRoot() + "/appcache/librarycache/" + expected;
        const QList<GameEntry> games = scanInstalledGames();
        QCOMPARE(games.size(), 1);
        QCOMPARE(games.first().iconPath, icon);
        QCOMPARE(scanSteam({}, testHome()).games, games);

        // The icon looked up for the one game, as when it is shown, after a scan that left it out.
        QCOMPARE(libraryCacheIcon(steamFixtureRoot(), "570"), icon);
        QCOMPARE(libraryCacheIcon(steamFixtureRoot(), "./570"), QString()); // no app id
        const QList<GameEntry> deferred = scanInstalledGames(IconLookup::WhenShown);
        QCOMPARE(deferred.size(), 1);
        QCOMPARE(deferred.first().iconPath, QString());
        GameEntry shown = deferred.first();
        shown.iconPath = icon;
        QCOMPARE(shown, games.first());
        QCOMPARE(scanSteam({}, testHome(), IconLookup::WhenShown).games, deferred);
    }
};

// The class is declared in a .cpp file, so moc's output for its Q_OBJECT macro has to be included
// below the class to be compiled.
TARVIK_TEST_MAIN(TestLibraryScan)
#include "tst_libraryscan.moc"
