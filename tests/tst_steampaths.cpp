/*
 * Checks how the Steam installation, its accounts and its active localconfig.vdf are found under a
 * test home directory. Each test resets that home, writes a small tree of directories, files and
 * links, sets file times where the choice depends on them, and then calls the lookup functions.
 * The tests with a "_data" partner run once per row, the row giving the tree and the expected
 * answer. Expected paths are built only after the tree exists, because they are resolved through
 * the file system. Several tests also run scanSteam() on the same tree, so that the full scan and
 * the single lookups have to agree.
 */
#include "steam/SteamPaths.h"
#include "steam/SteamScan.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Resolves links as well as making the path absolute, since the lookups return resolved paths.
// canonicalFilePath() gives an empty string for a path that does not exist, so call this after
// writeTree(). An empty argument yields the home directory itself, which is why callers handle an
// empty expectation separately.
QString home(const QString &relative)
{
    return QFileInfo(testHome() + QLatin1Char('/') + relative).canonicalFilePath();
}

// Starts with a slash so that it can be appended directly to an account directory, as in
// "userdata/111" + config.
const QString config = QStringLiteral("/config/localconfig.vdf");
// Relative to the home directory and already ending in a slash, so the rest of a path follows
// without a separator.
const QString flatpak = QStringLiteral(".var/app/com.valvesoftware.Steam/");

} // namespace

namespace QTest {
// Lets a failed QCOMPARE print both values of this type. The specialization has to be declared
// before the first QCOMPARE that uses it.
template <>
char *toString(const SandboxedSteam &steam)
{
    // Qt Test releases the returned text with delete[], so it must be a qstrdup() copy and not a
    // pointer into the temporary string. Passing both values to one arg() call keeps a "%1" inside
    // the kind from being replaced by the root.
    return qstrdup(qPrintable(QStringLiteral("{%1, %2}").arg(steam.kind, steam.root)));
}
} // namespace QTest

class TestSteamPaths : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees the tree of the row before.
    void init() { resetHome(); }

    void root_data()
    {
        QTest::addColumn<TreeEntries>("tree");
        QTest::addColumn<QString>("expected"); // relative to HOME, resolved; empty: no root
        QTest::newRow("only the second candidate")
            << TreeEntries{{".local/share/Steam/steamapps/", ""}} << ".local/share/Steam";
        QTest::newRow("first without steamapps, second with")
            << TreeEntries{{".steam/steam/", ""}, {".local/share/Steam/steamapps/", ""}}
            << ".local/share/Steam";
        QTest::newRow("first wins over second")
            << TreeEntries{{".steam/steam/steamapps/", ""}, {".local/share/Steam/steamapps/", ""}}
            << ".steam/steam";
        // Link targets are relative to the directory holding the link: "../.local/share/Steam"
        // seen from .steam is .local/share/Steam in the home directory. The expected root is the
        // target, not the link.
        QTest::newRow("first is a link to the second")
            << TreeEntries{{".local/share/Steam/steamapps/", ""},
                           {".steam/steam", Link{"../.local/share/Steam"}}}
            << ".local/share/Steam";
        QTest::newRow("first is a link elsewhere")
            << TreeEntries{{"games/SteamInstall/steamapps/", ""},
                           {".steam/steam", Link{"../games/SteamInstall"}}}
            << "games/SteamInstall";
        // The entry has no trailing slash and has content, so steamapps is a plain file here. The
        // root is still expected, so the lookup must not insist on a directory.
        QTest::newRow("steamapps as a file still counts")
            << TreeEntries{{".local/share/Steam/steamapps", "not a directory"}} << ".local/share/Steam";
        // The first candidate exists as a link but leads nowhere. The search has to go on to the
        // next one instead of stopping.
        QTest::newRow("dangling link, then the second")
            << TreeEntries{{".steam/steam", Link{"../nowhere"}}, {".local/share/Steam/steamapps/", ""}}
            << ".local/share/Steam";
        QTest::newRow("no Steam") << TreeEntries{{".steam/", ""}, {".local/share/", ""}} << "";
    }

    void root()
    {
        QFETCH(TreeEntries, tree);
        QFETCH(QString, expected);
        QVERIFY(writeTree(testHome(), tree));
        const QString root = steamRoot();
        // home("") would resolve to the home directory, so the case without a root is compared
        // with an empty string. Without a root there can be no config path either.
        if (expected.isEmpty()) {
            QCOMPARE(root, QString());
            QCOMPARE(steamLocalConfigPath(), QString());
        } else {
            QCOMPARE(root, home(expected));
        }
    }

    void configOfTheAccountUsedLast_data()
    {
        QTest::addColumn<bool>("firstIsNewer");
        QTest::newRow("first account newer") << true;
        QTest::newRow("second account newer") << false;
    }

    void configOfTheAccountUsedLast()
    {
        QFETCH(bool, firstIsNewer);
        const QString steam = QStringLiteral(".local/share/Steam/");
        // Only 111 and 222 are valid choices. The other entries under userdata have to be passed
        // over: a directory without a config, a hidden directory and a plain file.
        QVERIFY(writeTree(testHome(), {{steam + "steamapps/", ""},
                                       {steam + "userdata/111" + config, "a"},
                                       {steam + "userdata/222" + config, "b"},
                                       {steam + "userdata/333/", ""}, // no config at all
                                       {steam + "userdata/.hidden" + config, "hidden"},
                                       {steam + "userdata/plainfile", "x"}}));
        const QString root = home(".local/share/Steam");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // With firstIsNewer true, 111 gets the current time and 222 one hour less, so 111 is
        // expected; with false the two times are swapped. Setting them explicitly keeps the result
        // independent of the order in which the files were written.
        QVERIFY(setModified(root + "/userdata/111" + config, firstIsNewer ? now : now.addSecs(-3600)));
        QVERIFY(setModified(root + "/userdata/222" + config, firstIsNewer ? now.addSecs(-3600) : now));
        // The hidden account is an hour newer than both others, so it would win if hidden
        // directories were considered.
        QVERIFY(setModified(root + "/userdata/.hidden" + config, now.addSecs(3600)));
        QCOMPARE(steamLocalConfigPath(), root + (firstIsNewer ? "/userdata/111" : "/userdata/222") + config);
    }

    void equalTimesKeepTheFirstListed()
    {
        const QString steam = QStringLiteral(".local/share/Steam/");
        TreeEntries tree{{steam + "steamapps/", ""}};
        for (const char *account : {"1", "22", "333", "4444"})
            tree.append({steam + "userdata/" + account + config, "x"});
        QVERIFY(writeTree(testHome(), tree));
        const QString userdata = home(".local/share/Steam/userdata");
        // One value is shared by all files, so the times tie exactly and only the listing order
        // can decide.
        const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-60);
        // Unsorted order comes from the file system and need not be 1, 22, 333, 4444. The
        // expectation is therefore taken from a listing made here, and it holds as long as the
        // lookup walks the directory in the same unsorted order and replaces its choice only for a
        // strictly newer file.
        const QStringList listed = QDir(userdata).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString &account : listed)
            QVERIFY(setModified(userdata + QLatin1Char('/') + account + config, when));
        QCOMPARE(steamLocalConfigPath(), userdata + QLatin1Char('/') + listed.first() + config);
    }

    void noAccount_data()
    {
        QTest::addColumn<TreeEntries>("tree");
        QTest::newRow("no userdata") << TreeEntries{{".local/share/Steam/steamapps/", ""}};
        // The config directory is there but the file in it is not, so the account does not count.
        QTest::newRow("account without config") << TreeEntries{{".local/share/Steam/steamapps/", ""},
                                                               {".local/share/Steam/userdata/1/config/", ""}};
        QTest::newRow("only a hidden account")
            << TreeEntries{{".local/share/Steam/steamapps/", ""},
                           {".local/share/Steam/userdata/.1/config/localconfig.vdf", "x"}};
    }

    void noAccount()
    {
        QFETCH(TreeEntries, tree);
        QVERIFY(writeTree(testHome(), tree));
        // Shows that a root was found, so the empty config path below is due to the accounts and
        // not to a missing installation.
        QVERIFY(!steamRoot().isEmpty());
        QCOMPARE(steamLocalConfigPath(), QString());
    }

    void configPathGoesThroughTheCanonicalRoot()
    {
        QVERIFY(writeTree(testHome(), {{"disk/Steam/steamapps/", ""},
                                       {"disk/Steam/userdata/5" + config, "x"},
                                       {".steam/steam", Link{"../disk/Steam"}}}));
        // The path must begin with the resolved disk/Steam and not with .steam/steam, although
        // both lead to the same file.
        QCOMPARE(steamLocalConfigPath(), home("disk/Steam") + "/userdata/5" + config);
    }

    void sandboxed_data()
    {
        QTest::addColumn<TreeEntries>("tree");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // relative to HOME, resolved; empty: none
        QTest::newRow("Flatpak") << TreeEntries{{flatpak + ".local/share/Steam/steamapps/", ""}} << "Flatpak"
                                 << flatpak + ".local/share/Steam";
        QTest::newRow("Flatpak, data directory")
            << TreeEntries{{flatpak + "data/Steam/steamapps/", ""}} << "Flatpak" << flatpak + "data/Steam";
        QTest::newRow("Snap") << TreeEntries{{"snap/steam/common/.local/share/Steam/steamapps/", ""}}
                              << "Snap"
                              << "snap/steam/common/.local/share/Steam";
        // Seen from snap/steam/common/.steam, "../SteamData" is snap/steam/common/SteamData, and
        // that resolved directory is the expected root.
        QTest::newRow("Snap through its root link")
            << TreeEntries{{"snap/steam/common/SteamData/steamapps/", ""},
                           {"snap/steam/common/.steam/root", Link{"../SteamData"}}}
            << "Snap"
            << "snap/steam/common/SteamData";
        // The Snap tree is listed first, so the preference for Flatpak cannot come from the order
        // in which the directories are created.
        QTest::newRow("Flatpak before Snap")
            << TreeEntries{{"snap/steam/common/.local/share/Steam/steamapps/", ""},
                           {flatpak + "data/Steam/steamapps/", ""}}
            << "Flatpak" << flatpak + "data/Steam";
        // A userdata directory alone does not make an installation; both kind and root are then
        // empty.
        QTest::newRow("sandbox directory without steamapps")
            << TreeEntries{{flatpak + ".local/share/Steam/userdata/", ""}} << ""
            << "";
    }

    void sandboxed()
    {
        QFETCH(TreeEntries, tree);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QVERIFY(writeTree(testHome(), tree));
        // A sandboxed installation must not be taken for a native root. The scan below follows the
        // same rule: it reports the sandboxed one but leaves root, games and config path empty.
        QCOMPARE(steamRoot(), QString());
        // The extra parentheses keep the preprocessor from splitting the braced initializer at its
        // comma. An empty expectation is not passed to home(), which would return the home
        // directory.
        QCOMPARE(sandboxedSteam(), (SandboxedSteam{kind, expected.isEmpty() ? QString() : home(expected)}));
        const SteamScan scan = scanSteam();
        QCOMPARE(scan.root, QString());
        QCOMPARE(scan.sandboxed, sandboxedSteam());
        QVERIFY(scan.games.isEmpty());
        QCOMPARE(scan.localConfigPath, QString());
    }

    void nativeSteamWinsOverSandboxed()
    {
        // Both installations hold a game with its own id and name, so the single game found at the
        // end shows which one was read. The returned path is tested for being non-empty, which
        // stands for a successful write.
        QVERIFY(writeSteamFixture(testHome(), {{"570", "Flatpak Game", std::nullopt}},
                                  flatpak + ".local/share/Steam")
                    .size());
        const QString native = writeSteamFixture(testHome(), {{"730", "Native Game", std::nullopt}});
        QVERIFY(!native.isEmpty());
        const SteamScan scan = scanSteam();
        QCOMPARE(scan.root, home(".local/share/Steam"));
        QCOMPARE(scan.sandboxed, SandboxedSteam());
        QCOMPARE(scan.localConfigPath, native);
        QCOMPARE(scan.games.size(), 1);
        QCOMPARE(scan.games.first().name, QStringLiteral("Native Game"));
    }

    // Accounts 111 and 222 have a localconfig.vdf, 222's older; 333 has none; "0" is Steam's
    // placeholder. `newest` is then made the latest file.
    void defaultAccount_data()
    {
        QTest::addColumn<QByteArray>("loginUsers"); // null: no loginusers.vdf
        QTest::addColumn<QString>("newest");
        QTest::addColumn<QString>("expected");
        // Builds a loginusers.vdf text for the three accounts and marks the one whose id equals
        // mostRecent. An empty argument matches no id, so nobody is marked.
        const auto users = [](const QString &mostRecent) {
            QList<FixtureAccount> accounts;
            for (const char *id : {"111", "222", "333"})
                accounts.append({id, QStringLiteral("User %1").arg(id), mostRecent == QLatin1String(id), {}});
            return loginUsersText(accounts);
        };
        QTest::newRow("no loginusers.vdf: the newest file") << QByteArray() << "222"
                                                            << "222";
        QTest::newRow("the last login wins over a newer file") << users("111") << "222"
                                                               << "111";
        QTest::newRow("the last login wins, its file also newest") << users("222") << "222"
                                                                   << "222";
        // 333 is marked but has no localconfig.vdf, so the mark cannot be used and the file times
        // decide.
        QTest::newRow("last login without localconfig.vdf: the newest file") << users("333") << "222"
                                                                             << "222";
        QTest::newRow("nobody marked: the newest file") << users("") << "111"
                                                        << "111";
        // The 64-bit id is the account number plus 76561197960265728, so 76561197960265950 belongs
        // to userdata/222. The newest file is 111's, so the expected 222 can only come from
        // reading the lower-case mark.
        QTest::newRow("keys in lower case, as older Steam wrote them")
            << QByteArray("\"users\"\n{\n\t\"76561197960265950\"\n\t{\n\t\t\"accountname\"\t\t\"b\"\n"
                          "\t\t\"mostrecent\"\t\t\"1\"\n\t}\n}\n")
            << "111"
            << "222";
        // 0 has the newest file. Among the rest, 111 is one hour old and 222 two hours, which
        // leaves 111.
        QTest::newRow("account 0 is never chosen, however new") << users("") << "0"
                                                                << "111";
        // The text ends inside the persona name, after the mark was already given. The newest file
        // is 111's, so 222 is expected only if what was read before the cut is kept.
        QTest::newRow("file cut off after the last login")
            << QByteArray("\"users\"\n{\n\t\"76561197960265950\"\n\t{\n\t\t\"MostRecent\"\t\t\"1\"\n"
                          "\t\t\"PersonaName\"\t\t\"Bo")
            << "111"
            << "222";
        // The length is given because the data begins with a zero byte; without it the array would
        // end there and be empty.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff{{\"\x01", 6) << "222"
                                        << "222";
    }

    void defaultAccount()
    {
        QFETCH(QByteArray, loginUsers);
        QFETCH(QString, newest);
        QFETCH(QString, expected);
        const QString steam = QStringLiteral(".local/share/Steam/");
        TreeEntries tree{{steam + "steamapps/", ""},
                         {steam + "userdata/111" + config, "a"},
                         {steam + "userdata/222" + config, "b"},
                         {steam + "userdata/333/config/", ""},
                         {steam + "userdata/0" + config, "placeholder"}};
        // Tests for null and not for empty, so that a row could also supply an existing but empty
        // file.
        if (!loginUsers.isNull())
            tree.append({steam + "config/loginusers.vdf", loginUsers});
        QVERIFY(writeTree(testHome(), tree));
        const QString userdata = home(".local/share/Steam/userdata");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY(setModified(userdata + "/111" + config, now.addSecs(-3600)));
        QVERIFY(setModified(userdata + "/222" + config, now.addSecs(-7200)));
        QVERIFY(setModified(userdata + "/0" + config, now.addSecs(-9000)));
        // Has to come after the other three calls, as it overrides one of them. With newest "222",
        // that file moves from two hours old to the current time and passes 111, which stays one
        // hour old.
        QVERIFY(setModified(userdata + "/" + newest + config, now));
        QCOMPARE(steamLocalConfigPath(), userdata + "/" + expected + config);
        const SteamScan scan = scanSteam();
        QCOMPARE(scan.accountId, expected);
        QCOMPARE(scan.localConfigPath, userdata + "/" + expected + config);
    }

    void accountsWithTheirNames()
    {
        const QString steam = QStringLiteral(".local/share/Steam/");
        QVERIFY(writeTree(testHome(), {{steam + "steamapps/", ""}}));
        const QString root = home(".local/share/Steam");
        // The first name holds backslash-quote pairs in the written text and must come back with
        // plain quotes. The second checks that text outside ASCII survives, and the third that an
        // account without a name is still listed.
        QVERIFY(!writeSteamAccounts(root, {{"111", "Bob \\\"the\\\" Builder", false, {}},
                                           {"222", "ペルソナ", true, {}},
                                           {"333", "", false, {}}})
                     .isEmpty());
        // 444 has no localconfig.vdf, and 0 has one but is the placeholder. Neither may appear,
        // which leaves the three accounts written above.
        QVERIFY(writeTree(root, {{"userdata/444/config/", ""}, {"userdata/0" + config, "x"}}));
        QList<SteamAccount> accounts = steamAccounts();
        // Sorted by id so that the checks by index do not depend on the order in which the
        // directories were listed.
        std::sort(accounts.begin(), accounts.end(),
                  [](const SteamAccount &a, const SteamAccount &b) { return a.id < b.id; });
        QCOMPARE(accounts.size(), 3);
        QCOMPARE(accounts[0].id, QStringLiteral("111"));
        QCOMPARE(accounts[0].personaName, QStringLiteral("Bob \"the\" Builder"));
        QVERIFY(!accounts[0].mostRecent);
        QCOMPARE(accounts[1].personaName, QStringLiteral("ペルソナ"));
        QVERIFY(accounts[1].mostRecent);
        QCOMPARE(accounts[1].localConfigPath, root + "/userdata/222" + config);
        QCOMPARE(accounts[2].personaName, QString());
        // An empty root gives an empty list.
        QCOMPARE(steamAccounts(QString()), QList<SteamAccount>());
    }

    // Bob logged in last. The account chosen in the window holds while Steam's most recent login is
    // the one it was when the user chose.
    void preferredAccount_data()
    {
        // In each row 222 is the most recent login. The preferred account is therefore expected
        // only where loginThen is also "222" and that account has a localconfig.vdf; in the other
        // rows the answer is 222.
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("loginThen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none: the last login") << ""
                                              << ""
                                              << "222";
        QTest::newRow("another account, chosen since Bob's login") << "111"
                                                                   << "222"
                                                                   << "111";
        QTest::newRow("chosen before Bob's login: Steam's login wins") << "111"
                                                                       << "111"
                                                                       << "222";
        // An empty loginThen differs from the present login "222", so the choice no longer holds.
        QTest::newRow("chosen while no login was known") << "111"
                                                         << ""
                                                         << "222";
        QTest::newRow("an account without localconfig.vdf") << "333"
                                                            << "222"
                                                            << "222";
        // There is no userdata directory for 999. The choice is dropped even though loginThen
        // matches.
        QTest::newRow("an account that is gone") << "999"
                                                 << "222"
                                                 << "222";
    }

    void preferredAccount()
    {
        QFETCH(QString, preferred);
        QFETCH(QString, loginThen);
        QFETCH(QString, expected);
        QVERIFY(writeTree(testHome(),
                          {{".local/share/Steam/steamapps/", ""}, {".local/share/Steam/userdata/333/", ""}}));
        const QString root = home(".local/share/Steam");
        // Both accounts have the same game with different launch options, so the options found
        // later show whose config was read.
        QVERIFY(!writeSteamAccounts(root, {{"111", "Alice", false, {{"10", "Alpha", QStringLiteral("-a")}}},
                                           {"222", "Bob", true, {{"10", "Alpha", QStringLiteral("-b")}}}})
                     .isEmpty());
        QVERIFY(writeTree(root, {{"steamapps/appmanifest_10.acf", appManifestText("10", "Alpha")}}));
        const SteamScan scan = scanSteam({preferred, loginThen});
        QCOMPARE(scan.accountId, expected);
        QCOMPARE(scan.localConfigPath, root + "/userdata/" + expected + config);
        // 333 has a directory but no localconfig.vdf, so it is not counted among the accounts.
        QCOMPARE(scan.accounts.size(), 2);
        QCOMPARE(scan.libraries, QStringList{root + "/steamapps"});
        QCOMPARE(scan.games.size(), 1);
        // The options have to come from the chosen account: "-a" where 111 is expected, "-b" where
        // it is 222.
        QCOMPARE(scan.games.first().launchOptions, expected == "111" ? "-a" : "-b");
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
TARVIK_TEST_MAIN(TestSteamPaths)
#include "tst_steampaths.moc"
