#include "steam/SteamPaths.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString home(const QString &relative)
{
    return QFileInfo(testHome() + QLatin1Char('/') + relative).canonicalFilePath();
}

bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

const QString config = QStringLiteral("/config/localconfig.vdf");

} // namespace

class TestSteamPaths : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("first is a link to the second")
            << TreeEntries{{".local/share/Steam/steamapps/", ""},
                           {".steam/steam", Link{"../.local/share/Steam"}}}
            << ".local/share/Steam";
        QTest::newRow("first is a link elsewhere")
            << TreeEntries{{"games/SteamInstall/steamapps/", ""},
                           {".steam/steam", Link{"../games/SteamInstall"}}}
            << "games/SteamInstall";
        QTest::newRow("steamapps as a file still counts")
            << TreeEntries{{".local/share/Steam/steamapps", "not a directory"}} << ".local/share/Steam";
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
        QVERIFY(writeTree(testHome(), {{steam + "steamapps/", ""},
                                       {steam + "userdata/111" + config, "a"},
                                       {steam + "userdata/222" + config, "b"},
                                       {steam + "userdata/333/", ""}, // no config at all
                                       {steam + "userdata/.hidden" + config, "hidden"},
                                       {steam + "userdata/plainfile", "x"}}));
        const QString root = home(".local/share/Steam");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY(setModified(root + "/userdata/111" + config, firstIsNewer ? now : now.addSecs(-3600)));
        QVERIFY(setModified(root + "/userdata/222" + config, firstIsNewer ? now.addSecs(-3600) : now));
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
        const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-60);
        const QStringList listed = QDir(userdata).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString &account : listed)
            QVERIFY(setModified(userdata + QLatin1Char('/') + account + config, when));
        QCOMPARE(steamLocalConfigPath(), userdata + QLatin1Char('/') + listed.first() + config);
    }

    void noAccount_data()
    {
        QTest::addColumn<TreeEntries>("tree");
        QTest::newRow("no userdata") << TreeEntries{{".local/share/Steam/steamapps/", ""}};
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
        QVERIFY(!steamRoot().isEmpty());
        QCOMPARE(steamLocalConfigPath(), QString());
    }

    void configPathGoesThroughTheCanonicalRoot()
    {
        QVERIFY(writeTree(testHome(), {{"disk/Steam/steamapps/", ""},
                                       {"disk/Steam/userdata/5" + config, "x"},
                                       {".steam/steam", Link{"../disk/Steam"}}}));
        QCOMPARE(steamLocalConfigPath(), home("disk/Steam") + "/userdata/5" + config);
    }
};

TARVIK_TEST_MAIN(TestSteamPaths)
#include "tst_steampaths.moc"
