// What the window finds at start-up must not depend on how it is found. The scan and the probes
// that were rewritten for speed are compared here with plain reference implementations (QFile,
// QDir, QProcess, a regular expression per rule, a sort with nameCollator()), record
// by record, on the large fixture and on the real-life layouts the other tests build; and the work
// done on a thread while Qt starts is compared with the window's own inline computation.

#include "app/MainWindow.h"
#include "app/StartupWork.h"
#include "library/GameLibrary.h"
#include "probe/CompositorProbe.h"
#include "probe/GpuProbe.h"
#include "probe/HostEnvironment.h"
#include "probe/HostFiles.h"
#include "probe/RefreshRate.h"
#include "steam/LibraryScan.h"
#include "steam/LocalConfigReader.h"
#include "steam/NameCollation.h"
#include "steam/SteamScan.h"
#include "support/LargeSteamFixture.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace reference {

// Returns a null string when the file cannot be opened. Bytes that are not valid UTF-8 become
// replacement characters, so a damaged manifest still gives text that the patterns can search.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The files of a directory in listing order, as QDir::Files takes them (not hidden; regular
// files, or links to one).
QStringList filesOf(const QString &dir)
{
    QStringList files;
    const QByteArray encoded = QFile::encodeName(dir) + '/';
    DIR *handle = ::opendir(encoded.constData());
    if (!handle)
        return files;
    // Entries come in the order the file system gives, unsorted. That order reaches the results:
    // iconFor() takes the first name that fits.
    while (const dirent *entry = ::readdir(handle)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat info;
        // stat() follows links, so a link to a regular file is kept, while a dangling link fails
        // and a directory with a fitting name is no regular file; both are left out.
        if (::stat((encoded + entry->d_name).constData(), &info) == 0 && S_ISREG(info.st_mode))
            files.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(handle);
    return files;
}

// Tries the places in a fixed order: for app id 10, 10_icon.jpg in the cache itself, then in the
// game's own folder a picture named by 40 hex digits, then header.jpg there. An empty string means
// no icon. QFile::exists() is also true for a directory, so a folder called header.jpg counts.
QString iconFor(const QString &root, const QString &appId)
{
    const QString cache = root + QStringLiteral("/appcache/librarycache/");
    if (QFile::exists(cache + appId + QStringLiteral("_icon.jpg")))
        return cache + appId + QStringLiteral("_icon.jpg");
    const QString dir = cache + appId + QLatin1Char('/');
    if (!QDir(dir).exists())
        return {};
    // Lower-case digits only. In these patterns $ also matches before one final line break, so a
    // name ending in ".jpg" plus a line break still fits.
    static const QRegularExpression hashed(QStringLiteral("^[0-9a-f]{40}\\.(jpg|png)$"));
    for (const QString &name : filesOf(dir)) {
        if (hashed.match(name).hasMatch())
            return dir + name;
    }
    if (QFile::exists(dir + QStringLiteral("header.jpg")))
        return dir + QStringLiteral("header.jpg");
    return {};
}

// Walks the libraries in the given order, and the first usable manifest of an app id wins; later
// copies are skipped through `listed`. Icons and launch options are looked up per game, and the
// list is sorted by name at the end.
QList<GameEntry> scanInstalledGames(const QString &root, const QStringList &libraries,
                                    const QString &localConfigPath)
{
    if (root.isEmpty())
        return {};
    const QString config = localConfigPath.isEmpty() ? QString() : readText(localConfigPath);
    // \d without Unicode properties stands for 0 to 9 only, so an Arabic digit in the file name
    // does not fit. Leading zeros stay part of the id: appmanifest_0027.acf gives "0027".
    static const QRegularExpression manifestFile(QStringLiteral("^appmanifest_(\\d+)\\.acf$"));
    static const QRegularExpression namePair(QStringLiteral("\"name\"\\s*\"([^\"]*)\""));
    QList<GameEntry> games;
    QSet<QString> listed;
    for (const QString &library : libraries) {
        for (const QString &file : filesOf(library)) {
            const QRegularExpressionMatch id = manifestFile.match(file);
            if (!id.hasMatch())
                continue;
            const QString appId = id.captured(1);
            // App id 993090 is left out of the game list; findLosslessDll() looks for it on its
            // own.
            if (appId == QLatin1String("993090") || listed.contains(appId))
                continue;
            const QString manifest = readText(library + QLatin1Char('/') + file);
            const QRegularExpressionMatch name = namePair.match(manifest);
            // Skipped before the id goes into `listed`, so a readable manifest of the same game in
            // a later library can still supply it.
            if (manifest.isNull() || !name.hasMatch())
                continue;
            const QString gameName = name.captured(1).isNull() ? QStringLiteral("") : name.captured(1);
            static const QRegularExpression installDir(QStringLiteral("\"installdir\"\\s*\"([^\"]*)\""));
            const QRegularExpressionMatch dir = installDir.match(manifest);
            // Tools are not games: either the id is 228980 or the install folder holds a
            // toolmanifest.vdf, whose mere existence is enough. An empty installdir is ruled out
            // first, as the path would then point into common itself.
            if (appId == QLatin1String("228980") ||
                (dir.hasMatch() && !dir.captured(1).isEmpty() &&
                 QFile::exists(library + "/common/" + dir.captured(1) + "/toolmanifest.vdf")))
                continue;
            games.append({appId, gameName, iconFor(root, appId), readLaunchOptions(config, appId)});
            listed.insert(appId);
        }
    }
    const QCollator collator = nameCollator();
    // std::sort() makes no promise about names that compare equal, such as the two called "same"
    // in trickyNames, so for those the order in which games were collected matters too.
    std::sort(games.begin(), games.end(),
              [&](const GameEntry &a, const GameEntry &b) { return collator.compare(a.name, b.name) < 0; });
    return games;
}

// A library counts only if its manifest names a folder and Lossless.dll is in it; otherwise the
// search goes on with the next one. With installdir "Lossless Scaling" the path tried is
// common/Lossless Scaling/Lossless.dll under that library.
QString findLosslessDll(const QStringList &libraries)
{
    static const QRegularExpression installDir(QStringLiteral("\"installdir\"\\s*\"([^\"]*)\""));
    for (const QString &library : libraries) {
        const QRegularExpressionMatch match = installDir.match(readText(library + "/appmanifest_993090.acf"));
        const QString dll = library + "/common/" + match.captured(1) + "/Lossless.dll";
        if (match.hasMatch() && QFile::exists(dll))
            return dll;
    }
    return {};
}

// Repeats the scan's choice of account and collects games and DLL with the plain functions above.
// The root, the accounts and the library folders come from the same helpers the program has, so a
// comparison with this result says nothing about those.
SteamScan scanSteam(const SteamAccountChoice &choice)
{
    SteamScan scan;
    scan.root = steamRoot();
    if (scan.root.isEmpty()) {
        scan.sandboxed = sandboxedSteam();
        return scan;
    }
    scan.accounts = steamAccounts(scan.root);
    qsizetype chosen = defaultSteamAccount(scan.accounts);
    QString loggedIn;
    for (const SteamAccount &account : std::as_const(scan.accounts)) {
        if (account.mostRecent)
            loggedIn = account.id;
    }
    // A stored choice holds only while the most recent login is the one it was made under. With
    // 222 logged in last, the choice 111 made under 222 picks 111, the same choice made under 444
    // keeps the default, and 999 matches no account and keeps it too.
    for (qsizetype i = 0; i < scan.accounts.size(); ++i) {
        if (!choice.accountId.isEmpty() && choice.mostRecentLogin == loggedIn &&
            scan.accounts[i].id == choice.accountId)
            chosen = i;
    }
    // A negative index means no account: id and config path stay empty, and the games are then
    // listed without a config to read launch options from.
    if (chosen >= 0) {
        scan.accountId = scan.accounts[chosen].id;
        scan.localConfigPath = scan.accounts[chosen].localConfigPath;
    }
    scan.libraries = steamLibraryFolders(scan.root);
    scan.games = reference::scanInstalledGames(scan.root, scan.libraries, scan.localConfigPath);
    scan.losslessDll = reference::findLosslessDll(scan.libraries);
    return scan;
}

// Each GPU's name searched in every pci.ids file in turn, each file read whole with QFile.
QString deviceName(const QString &vendorHex, const QString &deviceHex, const QStringList &files)
{
    // The order of the files decides: the first one that knows the device wins. A file that cannot
    // be opened, or that lacks the device, passes the search on, and a null string means none had
    // it.
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray database = file.readAll();
        const QString name = lookupPciDeviceNameIn(database, vendorHex, deviceHex);
        if (!name.isNull())
            return name;
    }
    return {};
}

int refreshRate()
{
    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--current")});
    // False for a program that did not start as well as for one still running after three seconds;
    // only the second leaves a process to kill. Both give 0, the value for an unknown rate.
    if (!xrandr.waitForFinished(3000)) {
        if (xrandr.state() != QProcess::NotRunning) {
            xrandr.kill();
            xrandr.waitForFinished(1000);
        }
        return 0;
    }
    // A crash discards the output, but a non-zero exit code does not: a rate printed before "exit
    // 3" still counts.
    if (xrandr.exitStatus() != QProcess::NormalExit)
        return 0;
    return refreshRateFromXrandr(QString::fromUtf8(xrandr.readAllStandardOutput()));
}

} // namespace reference

namespace {

// One line per fact of a scan, so that a difference shows where it is.
QStringList dump(const SteamScan &scan)
{
    // Joins the fields as plain text, so null and empty strings look alike here. Games and
    // accounts keep their order, which makes a difference in sorting show up as well.
    QStringList lines{"root " + scan.root, "sandboxed " + scan.sandboxed.kind + " " + scan.sandboxed.root,
                      "account " + scan.accountId + " " + scan.localConfigPath,
                      "libraries " + scan.libraries.join(" | "), "lossless " + scan.losslessDll};
    for (const SteamAccount &account : scan.accounts) {
        lines << QStringLiteral("user %1 %2 %3 %4 %5")
                     .arg(account.id, account.personaName, account.mostRecent ? "recent" : "-",
                          account.localConfigPath, QString::number(account.modified.toMSecsSinceEpoch()));
    }
    for (const GameEntry &game : scan.games)
        lines << "game " + game.appId + " [" + game.name + "] " + game.iconPath + " {" + game.launchOptions +
                     "}";
    return lines;
}

const QString steam = QStringLiteral(".local/share/Steam/");

// Names that collations order in different ways: case, accents, punctuation, digits, scripts, width,
// characters outside the basic plane, control characters, and names that are alike.
const QStringList trickyNames = {
    "zebra",      "Zebra",      "Éclair",       "eclair",
    "Eclair",     "apple",      "Ärger",        "arger",
    "Ångström",   "Öl",         "ol",           "Œuvre",
    "oeuvre",     "straße",     "strasse",      "İstanbul",
    "istanbul",   "ıi",         "ǅemal",        "Ｗｉｄｅ",
    "Wide",       "ペルソナ５", "ぺるそな",     "夜明け",
    "한국어",     "Ελληνικά",   "Кириллица",    "العربية",
    "😀 Smile",    "\U0001F600", "\uFB01nal",    "final",
    "10 Seconds", "9 Lives",    "-dash",        "_under",
    "(paren)",    "",           " leading",     QString::fromUtf8("a\0b", 3),
    "tab\tname",  "same",       "same",         "Same",
    "ﬀ",          "ff",         "e\u0301clair", "\u00e9clair",
    "z\u0308",    "\u017a",
};

// A Steam tree with every game of `names`, in several libraries, with icons of each kind.
void writeNamedGames(const QStringList &names)
{
    // Ids start at 1000 and the libraries alternate: names[0] becomes 1000 in Steam's own library,
    // names[1] becomes 1001 in lib2. Neighbours in the list, such as the two "same" entries, thus
    // come from different libraries.
    TreeEntries tree{{steam + "steamapps/", ""}, {"lib2/steamapps/", ""}};
    for (int i = 0; i < names.size(); ++i) {
        const QString id = QString::number(1000 + i);
        tree.append({(i % 2 ? "lib2/steamapps/" : steam + "steamapps/") + "appmanifest_" + id + ".acf",
                     appManifestText(id, names[i])});
    }
    tree.append({steam + "steamapps/libraryfolders.vdf", libraryFoldersText({testHome() + "/lib2"})});
    QVERIFY(writeTree(testHome(), tree));
}

} // namespace

class TestStartupResults : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;

    // Unqualified scanSteam() is the one under test. It is run twice, with the home left out and
    // with it passed in, and both have to give the reference's lines.
    void compareScans(const SteamAccountChoice &preferred = {})
    {
        const QStringList expected = dump(reference::scanSteam(preferred));
        QCOMPARE(dump(scanSteam(preferred)), expected);
        QCOMPARE(dump(scanSteam(preferred, QDir::homePath())), expected);
    }

private slots:
    // The 144 Hz and 2560x1440 written here are what workerFindsWhatTheWindowWould() expects back
    // as its display mode.
    void initTestCase()
    {
        writeFakeXrandr(fixtures.path() + "/bin", "144.00", "2560x1440");
        writeFakeCompositor(fixtures.path() + "/bin", "3.14.2");
        host = writeFakeGpus(fixtures.path());
    }
    void init() { resetHome(); }
    // collation() changes the default locale; putting it back here works even when that test fails
    // halfway.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void largeFixture()
    {
        QVERIFY(!writeLargeSteamFixture(testHome()).isEmpty());
        compareScans();
        // Two scans that both came back empty would be equal, so the number of games is checked as
        // well.
        QCOMPARE(scanSteam().games.size(), largeFixtureGames);
    }

    void accounts_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("loginThen"); // Steam's most recent login when it was chosen
        QTest::newRow("Steam's default") << ""
                                         << "";
        QTest::newRow("the one chosen") << "111"
                                        << "222";
        QTest::newRow("one chosen before another login") << "111"
                                                         << "444";
        QTest::newRow("one that is gone") << "999"
                                          << "222";
    }

    void accounts()
    {
        QFETCH(QString, preferred);
        QFETCH(QString, loginThen);
        QVERIFY(
            writeTree(testHome(), {{steam + "steamapps/appmanifest_10.acf", appManifestText("10", "Alpha")},
                                   {steam + "steamapps/appmanifest_20.acf", appManifestText("20", "Beta")},
                                   {steam + "userdata/333/", ""},
                                   {steam + "userdata/0/config/localconfig.vdf", "x"}}));
        QVERIFY(!writeSteamAccounts(steamFixtureRoot(),
                                    {{"111", "Bob \\\"the\\\" Builder", false, {{"10", "Alpha", "-a"}}},
                                     {"222", "ペルソナ", true, {{"20", "Beta", "-b"}}},
                                     {"444", "", false, {}}})
                     .isEmpty());
        compareScans({preferred, loginThen});
    }

    void libraryFolderForms_data()
    {
        QTest::addColumn<QByteArray>("folders"); // %HOME% and %ROOT% are filled in
        QTest::newRow("today's form, the root first")
            << libraryFoldersText({"%ROOT%", "%HOME%/ssd/SteamLibrary", "%HOME%/hdd/Games äö"});
        QTest::newRow("before mid-2021")
            << QByteArray("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1620000000\"\n"
                          "\t\"1\"\t\t\"%HOME%/hdd/Games äö\"\n\t\"2\"\t\t\"%HOME%/nowhere\"\n"
                          "\t\"3\"\t\t\"%HOME%/ssd/SteamLibrary\"\n}\n");
        // games-link leads to hdd/Games äö and .steam/steam to the Steam folder itself, so these
        // five paths name three places.
        QTest::newRow("one library written two ways, and twice")
            << libraryFoldersText({"%HOME%/games-link", "%HOME%/hdd/Games äö", "%HOME%/ssd/SteamLibrary",
                                   "%HOME%/ssd/SteamLibrary", "%HOME%/.steam/steam"});
        QTest::newRow("keys in other case") << QByteArray(
            "\"LibraryFolders\"\n{\n\t\"0\"\n\t{\n\t\t\"PATH\"\t\t\"%HOME%/ssd/SteamLibrary\"\n\t}\n}\n");
        // The length is given because the first byte is NUL, where a C string would end.
        QTest::newRow("garbage") << QByteArray("\x00\xff\"path\x01\x02", 9);
    }

    void libraryFolderForms()
    {
        QFETCH(QByteArray, folders);
        // App id 570 is in two libraries under different names, so the title in the result shows
        // which library was read first.
        QVERIFY(writeTree(
            testHome(),
            {{steam + "steamapps/appmanifest_570.acf", appManifestText("570", "Dota 2")},
             {"ssd/SteamLibrary/steamapps/appmanifest_730.acf", appManifestText("730", "Counter-Strike 2")},
             {"ssd/SteamLibrary/steamapps/appmanifest_570.acf", appManifestText("570", "Dota 2 (copy)")},
             {"hdd/Games äö/steamapps/appmanifest_1091500.acf", appManifestText("1091500", "Cyberpunk 2077")},
             {"hdd/Games äö/steamapps/appmanifest_993090.acf", appManifestText("993090", "Lossless Scaling")},
             {"hdd/Games äö/steamapps/common/Lossless Scaling/Lossless.dll", "MZ"},
             {"games-link", Link{"hdd/Games äö"}},
             {".steam/steam", Link{"../.local/share/Steam"}}}));
        QVERIFY(
            !writeSteamAccounts(steamFixtureRoot(), {{"111", "Alice", true, {{"570", "Dota 2", "-novid"}}}})
                 .isEmpty());
        // The paths are filled in here because init() sets up the home anew before each row, after
        // the data function has run.
        folders.replace("%ROOT%", steamFixtureRoot().toUtf8())
            .replace("%HOME%", QFile::encodeName(testHome()));
        QVERIFY(writeTree(steamFixtureRoot(), {{"steamapps/libraryfolders.vdf", folders}}));
        compareScans();
    }

    // Every kind of manifest and library-cache entry the scan meets, good and broken, in one tree.
    void manifestsAndIcons()
    {
        // Names decide first: letters, no digits, capitals, a .bak ending, a leading dot or two
        // final line breaks keep a file out, while one line break does not. Directories and
        // dangling links go next, then contents without a name. Id 30 tests overlapping quotes:
        // the first "name" is followed by a letter, so the match starts at its closing quote,
        // reads the second "name" and captures "x", not "Overlap". Id 23 has an empty name and
        // stays in the list.
        const QString apps = steam + "steamapps/";
        // For id 10 the file beside the folders beats the hashed one. Id 20 has a hash in capitals
        // and 22 a folder named like one, so both fall to header.jpg. Id 23 is reached through a
        // link, where the hashed file dangles and header.jpg is taken. Id 24 has just a dangling
        // link and a hidden file, and 30 a file in place of a folder, so neither gets an icon.
        const QString cache = steam + "appcache/librarycache/";
        const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        QVERIFY(
            writeTree(testHome(),
                      {{apps + "appmanifest_10.acf", appManifestText("10", "Good Game")},
                       {apps + "appmanifest_11.acf", "\"AppState\"\n{\n\t\"appid\"\t\t\"11\"\n}\n"},
                       {apps + "appmanifest_12.acf", QByteArray("\x7f"
                                                                "ELF\x02\x01\x01\x00\xff\xfe",
                                                                10)},
                       {apps + "appmanifest_13.acf", ""},
                       {apps + "appmanifest_abc.acf", appManifestText("14", "Letters In Name")},
                       {apps + "appmanifest_15.acf.bak", appManifestText("15", "Backup Copy")},
                       {apps + "appmanifest_.acf", appManifestText("16", "No Digits")},
                       {apps + "APPMANIFEST_17.acf", appManifestText("17", "Upper Case")},
                       {apps + "appmanifest_18.acf/", ""},
                       {apps + "appmanifest_19.acf", Link{"nowhere"}},
                       {apps + "appmanifest_20.acf",
                        appManifestText("20", "Café XX Broken").replace("XX", "\xff\xe2\x82")},
                       {"elsewhere/manifest.acf", appManifestText("22", "Linked Manifest")},
                       {apps + "appmanifest_22.acf", Link{testHome() + "/elsewhere/manifest.acf"}},
                       {apps + "appmanifest_23.acf", QByteArray("\"AppState\" { \"name\" \"\" }")},
                       {apps + "appmanifest_24.acf\n", appManifestText("24", "Line Break In The File Name")},
                       {apps + "appmanifest_25.acf\n\n", appManifestText("25", "Two Line Breaks")},
                       {apps + "appmanifest_٣.acf", appManifestText("26", "Arabic Digit")},
                       {apps + "appmanifest_0027.acf", appManifestText("0027", "Leading Zeros")},
                       {apps + ".appmanifest_28.acf", appManifestText("28", "Hidden")},
                       {apps + "appmanifest_29.acf", "\xef\xbb\xbf\"name\" \"\xef\xbb\xbf"
                                                     "BOM\""},
                       {apps + "appmanifest_30.acf", "\"name\"name\" \"x\" \"name\"\t\v\f\r\n \"Overlap\""},
                       {apps + "appmanifest_31.acf", appManifestText("31", "Proton 9.0")},
                       {apps + "common/Proton 9.0/toolmanifest.vdf", "\"manifest\" { }"},
                       {apps + "appmanifest_32.acf", appManifestText("32", "Steam Linux Runtime 3.0")},
                       {apps + "common/Steam Linux Runtime 3.0/toolmanifest.vdf/", ""},
                       {apps + "appmanifest_33.acf", appManifestText("33", "Proton Pulse")},
                       {apps + "appmanifest_228980.acf", appManifestText("228980", "Redistributables")},
                       {cache + "10_icon.jpg", "i"},
                       {cache + "10/" + hex + ".jpg", "h"},
                       {cache + "20/header.jpg", "h"},
                       {cache + "20/" + hex.toUpper() + ".jpg", "h"},
                       {cache + "22/" + hex + ".png/", ""},
                       {cache + "22/header.jpg/", ""},
                       {cache + "23", Link{"elsewhere"}},
                       {cache + "elsewhere/" + hex + ".jpg", Link{"gone"}},
                       {cache + "elsewhere/header.jpg", "h"},
                       {cache + "24_icon.jpg", Link{"gone.jpg"}},
                       {cache + "24/." + hex.mid(1) + ".jpg", "h"},
                       {cache + "29_icon.jpg/", ""},
                       {cache + "30", "not a directory"},
                       {cache + "0027/" + hex + ".jpg\n", "h"},
                       {cache + "0027/" + hex + ".jpg", "h"}}));
        QVERIFY(!writeSteamAccounts(steamFixtureRoot(),
                                    {{"5", "", false, {{"10", "Good Game", "-x"}, {"22", "", "%command%"}}}})
                     .isEmpty());
        compareScans();
    }

    void noSteamOrOnlySandboxed_data()
    {
        QTest::addColumn<TreeEntries>("tree");
        QTest::newRow("nothing") << TreeEntries{};
        QTest::newRow("Flatpak only") << TreeEntries{
            {".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/appmanifest_10.acf", "x"}};
        QTest::newRow("no account yet")
            << TreeEntries{{steam + "steamapps/appmanifest_10.acf", appManifestText("10", "A")}};
    }

    void noSteamOrOnlySandboxed()
    {
        QFETCH(TreeEntries, tree);
        QVERIFY(writeTree(testHome(), tree));
        compareScans();
    }

    void collation_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        // The same names change places between locales: Swedish sorts Ä and Ö after Z, German
        // beside A and O, and Turkish treats dotted and dotless i as separate letters.
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden);
        QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan);
        QTest::newRow("Lithuanian") << QLocale(QLocale::Lithuanian, QLocale::Lithuania);
    }

    void collation()
    {
        QFETCH(QLocale, locale);
        // Set before anything is scanned, because the reference makes its collator during the
        // scan.
        QLocale::setDefault(locale);
        writeNamedGames(trickyNames);
        compareScans();
    }

    void readWholeFileAsQFileReads()
    {
        QVERIFY(!writeLargeSteamFixture(testHome()).isEmpty());
        QVERIFY(writeTree(testHome(),
                          {{"empty", ""}, {"dir/", ""}, {"link", Link{"empty"}}, {"dangling", Link{"x"}}}));
        const QStringList paths{testHome() + "/empty",    testHome() + "/dir",     testHome() + "/link",
                                testHome() + "/dangling", testHome() + "/missing", "/proc/self/cmdline",
                                "/proc/self/status"};
        for (const QString &path : paths + largeSteamFixtureFiles(testHome())) {
            QFile file(path);
            const QByteArray expected = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            const QByteArray read = readWholeFile(path);
            // Null has to mean that the file could not be opened: an empty file gives an empty
            // result that is not null, while a directory, a dangling link and a missing file give
            // null.
            QCOMPARE(read.isNull(), !file.isOpen());
            // Files in /proc can change between the two reads and report a size of 0, so for these
            // only success is compared, not the bytes.
            if (!path.startsWith("/proc/self/"))
                QCOMPARE(read, expected);
        }
    }

    void gpuNames_data()
    {
        QTest::addColumn<QList<FakeSlotGpu>>("machine");
        QTest::addColumn<QStringList>("databases"); // "fixture", "real", "missing", "empty", "partial"
        const QList<FakeSlotGpu> all{
            rdnaCardInX8Gen4Slot("card0", true),     naviCardInX8Gen3Slot("card1", false),
            arcCardInX16Gen4Slot("card2", false),    nvidiaGen4CardInGen3Slot("card3", false),
            nvidiaCardInChipsetSlot("card4", false), intelIntegratedGpu("card5", false),
            amdApuGraphics("card6", false)};
        QTest::newRow("every machine, fixture database") << all << QStringList{"fixture"};
        QTest::newRow("every machine, the system's databases") << all << QStringList{"real"};
        // The partial file knows a single device, 8086:a780. Since it stands before the fixture,
        // its name is taken for that device, and the others are looked up further on.
        QTest::newRow("missing and empty first, then a partial one, then the fixture")
            << all << QStringList{"missing", "empty", "partial", "fixture"};
        QTest::newRow("no database") << all << QStringList{};
        QTest::newRow("one card") << QList<FakeSlotGpu>{intelIntegratedGpu("card0", true)}
                                  << QStringList{"partial", "fixture"};
    }

    void gpuNames()
    {
        QFETCH(QList<FakeSlotGpu>, machine);
        QFETCH(QStringList, databases);
        QTemporaryDir dir;
        const QString drm = writeSlotTree(dir.path() + "/sys", machine);
        QStringList files;
        for (const QString &kind : databases) {
            if (kind == "real")
                files << pciIdsLocations();
            else if (kind == "fixture")
                files << writePciIds(dir.path());
            else if (kind == "missing")
                files << dir.path() + "/none/pci.ids";
            else if (kind == "empty" && writeTree(dir.path(), {{"empty.ids", ""}}))
                files << dir.path() + "/empty.ids";
            else if (kind == "partial" && writeTree(dir.path(), {{"partial.ids", "8086  Intel Corporation\n"
                                                                                 "\ta780  Partial name\n"}}))
                files << dir.path() + "/partial.ids";
        }
        const QList<GpuInfo> gpus = probeGpus(drm, files);
        QCOMPARE(gpus.size(), machine.size());
        for (const GpuInfo &gpu : gpus) {
            const QStringList id = gpu.pciId.split(':');
            const QString name = reference::deviceName(id[0], id[1], files);
            QCOMPARE(gpu.name, name.isEmpty() ? "GPU " + gpu.pciId : name);
            QCOMPARE(lookupPciDeviceName(id[0], id[1], files), name);
        }
        // The rest of the probe reads its sysfs files as QFile does.
        QDirIterator it(dir.path() + "/sys", QDir::Files | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The reference decodes as Latin-1 and trims, so the line break that ends a sysfs
            // value is not part of the text.
            QCOMPARE(readSysfsText(path), QString::fromLatin1(readFileBytes(path)).trimmed());
        }
    }

    void refreshRate_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QByteArray output = "cat <<'OUT'\nScreen 0: minimum 320 x 200, current 1920 x 1080\n"
                                  "DP-1 connected primary 1920x1080+0+0 527mm x 296mm\n"
                                  "   1920x1080     143.97*+  60.00\nOUT\n";
        QTest::newRow("prints a rate") << output;
        QTest::newRow("prints a rate, then fails") << output + "exit 3\n";
        QTest::newRow("prints nothing") << QByteArray("exit 0\n");
        QTest::newRow("only standard error") << QByteArray("echo '   1920x1080     60.00*+' >&2\n");
        // The shell kills itself by signal after printing, so exitStatus() is not NormalExit and
        // the reference gives 0 in spite of the rate.
        QTest::newRow("crashes after printing") << output + "kill -SEGV $$\nsleep 1\n";
        // The background sleep inherits standard output. Waiting for the end of the output would
        // take its five seconds, although xrandr itself has exited.
        QTest::newRow("leaves a process behind that keeps the output open") << output + "sleep 5 &\n";
        // 10000 lines of 20 bytes make 200000 bytes, more than the 64 KiB a Linux pipe holds by
        // default. The script blocks until someone reads, so waiting for its exit without reading
        // would time out.
        QTest::newRow("more output than a pipe holds")
            << QByteArray("i=0; while [ $i -lt 10000 ]; do echo 'HDMI-1 disconnected'; "
                          "i=$((i+1)); done\n") +
                   output;
        // exec turns the shell into the sleep, so killing the process leaves no child behind. The
        // reference gives up after three seconds with 0.
        QTest::newRow("hangs") << output + "exec sleep 60\n";
    }

    void refreshRate()
    {
        QFETCH(QByteArray, body);
        QTemporaryDir bin;
        writeFakeProgram(bin.path(), "xrandr", body);
        ScopedPath path(bin.path());
        QCOMPARE(probeRefreshRate(), reference::refreshRate());
    }

    void refreshRateWithoutXrandr_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("not on PATH") << "missing";
        QTest::newRow("not executable") << "plain";
        QTest::newRow("a directory") << "directory";
        QTest::newRow("no PATH at all") << "unset";
    }

    void refreshRateWithoutXrandr()
    {
        QFETCH(QString, what);
        QTemporaryDir bin;
        if (what == "plain")
            QVERIFY(writeTree(bin.path(), {{"xrandr", "#!/bin/sh\necho '   1x1  60.00*'\n"}}));
        if (what == "directory")
            QVERIFY(writeTree(bin.path(), {{"xrandr/", ""}}));
        // Apart from the unset case, PATH holds only the temporary folder, so an xrandr installed
        // on the machine is not found.
        ScopedEnv path("PATH", what == "unset" ? std::nullopt : std::optional(QFile::encodeName(bin.path())));
        QCOMPARE(probeRefreshRate(), reference::refreshRate());
        // Checked against 0 too, since both sides could agree on a rate: the "plain" file would
        // print one if it were run.
        QCOMPARE(probeRefreshRate(), 0);
    }

    // The worker's findings are those the window would compute itself, from the copies it was given.
    void workerFindsWhatTheWindowWould()
    {
        QVERIFY(!writeLargeSteamFixture(testHome()).isEmpty());
        ScopedPath path(fixtures.path() + "/bin");
        const QString home = QDir::homePath();
        const QByteArrayList environment = environmentEntries();
        StartupWork work({host.drmDir,
                          host.pciIdsFiles,
                          environment,
                          home,
                          {},
                          std::nullopt,
                          AccountMemoryFiles::defaultDirectory(),
                          std::nullopt});
        work.waitForFonts(); // fontconfig reads the environment as it starts
        {
            // Changes to the environment after that do not reach the work.
            ScopedEnv otherHome("HOME", "/nonexistent");
            ScopedPath noXrandr(fixtures.path() + "/none", true);
            QCOMPARE(work.takeDisplayMode(), (DisplayMode{144, 2560, 1440}));
            const CompositorFacts compositor = work.takeCompositor();
            QVERIFY(compositor.help.known);
            QCOMPARE(compositor, probeCompositor(environment, std::nullopt));
            QCOMPARE(work.takeGpus(), probeGpus(host.drmDir, host.pciIdsFiles));
            // The icons are left for the window to look up as it draws the rows: each the one a
            // scan that looks them up gives.
            const SteamScan scanned = work.takeSteamScan();
            QCOMPARE(dump(scanned), dump(scanSteam({}, home, IconLookup::WhenShown)));
            const SteamScan full = scanSteam({}, home);
            QCOMPARE(scanned.games.size(), full.games.size());
            for (qsizetype i = 0; i < full.games.size(); ++i)
                QCOMPARE(libraryCacheIcon(scanned.root, scanned.games[i].appId), full.games[i].iconPath);
            const PreparedRecords prepared = work.takeFirstRecords();
            // Each game's first record is the one the library gives it on the display found.
            GameLibrary library;
            library.setDisplaySize(2560, 1440);
            library.load(scanSteam({}, home));
            QCOMPARE(prepared.records.size(), library.games().size());
            for (qsizetype i = 0; i < prepared.records.size(); ++i) {
                const GameEntry &game = library.games()[i];
                const auto [config, managed] = library.firstRecord(game);
                QCOMPARE(prepared.records[i].config, config);
                QCOMPARE(prepared.records[i].managed, managed);
                QCOMPARE(prepared.records[i].fromDefaults, library.startsFromDefaults(game.appId));
            }
        }
        QCOMPARE(probeRefreshRate(), 144);
    }

    // The window built from the worker's findings shows exactly what it shows when it finds
    // everything itself: every text, state and list row.
    void windowFromTheWorkerLooksTheSame()
    {
        QVERIFY(!writeLargeSteamFixture(testHome()).isEmpty());
        // Records Apply stored for some games, which the worker reads with the account's memory.
        const QList<GameEntry> scanned = scanSteam({}, QDir::homePath()).games;
        QVERIFY(scanned.size() > 1);
        const QStringList games{scanned.first().appId, scanned.last().appId};
        QVERIFY(rememberForAccount(
            [&](AccountMemory &memory) {
                GameConfig stored;
                stored.renderW = 1600;
                stored.renderH = 900;
                stored.framegen = false;
                for (const QString &appId : games)
                    memory.setRecord(appId, stored);
            },
            QStringLiteral("87654321")));
        ScopedPath path(fixtures.path() + "/bin");
        const auto look = [](MainWindow &window) {
            QStringList lines{window.windowTitle()};
            for (QWidget *w : window.findChildren<QWidget *>()) {
                QString line = w->metaObject()->className() + (" " + w->objectName()) +
                               (w->isVisibleTo(&window) ? " shown" : " hidden") +
                               (w->isEnabled() ? " enabled " : " disabled ") + w->toolTip();
                if (auto *label = qobject_cast<QLabel *>(w))
                    line += " | " + label->text();
                if (auto *button = qobject_cast<QAbstractButton *>(w))
                    line += " | " + button->text() + (button->isChecked() ? " checked" : "") +
                            (button->icon().isNull() ? "" : " icon");
                if (auto *box = qobject_cast<QGroupBox *>(w))
                    line += " | " + box->title();
                if (auto *edit = qobject_cast<QLineEdit *>(w))
                    line += " | " + edit->text();
                if (auto *combo = qobject_cast<QComboBox *>(w)) {
                    line += QStringLiteral(" | current %1:").arg(combo->currentIndex());
                    for (int i = 0; i < combo->count(); ++i)
                        line += " [" + combo->itemText(i) + " " +
                                combo->itemData(i, Qt::ToolTipRole).toString() +
                                (combo->model()->flags(combo->model()->index(i, 0)) & Qt::ItemIsEnabled
                                     ? ""
                                     : " off") +
                                "]";
                }
                if (auto *list = qobject_cast<QListView *>(w)) {
                    line += QStringLiteral(" | current %1").arg(list->currentIndex().row());
                    const QAbstractItemModel *rows = list->model();
                    for (int i = 0; i < rows->rowCount(); ++i) {
                        const QModelIndex item = rows->index(i, 0);
                        line += "\n  " + item.data().toString() + " " + item.data(Qt::UserRole).toString() +
                                (item.data(Qt::CheckStateRole).toInt() == Qt::Checked ? " on " : " off ") +
                                item.data(Qt::ToolTipRole).toString() +
                                (item.data(Qt::DecorationRole).value<QIcon>().isNull() ? "" : " icon");
                    }
                }
                lines << line;
            }
            return lines;
        };
        QStringList inline_;
        {
            MainWindow window(host);
            inline_ = look(window);
        }
        StartupWork work({host.drmDir,
                          host.pciIdsFiles,
                          environmentEntries(),
                          QDir::homePath(),
                          {},
                          std::nullopt,
                          AccountMemoryFiles::defaultDirectory(),
                          std::nullopt});
        MainWindow window(host, &work);
        QCOMPARE(look(window), inline_);
        QVERIFY(inline_.join('\n').contains("Shadow"));
        QVERIFY(inline_.join('\n').contains("1600x900"));
    }
};

TARVIK_TEST_MAIN(TestStartupResults)
#include "tst_startupresults.moc"
