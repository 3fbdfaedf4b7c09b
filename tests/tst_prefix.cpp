/*
 * Checks where readGamescopePrefix() looks: first the environment variable, then the file under
 * the test home, and otherwise an empty result. The columns are optionals so that an unset
 * variable or absent file stays distinct from an empty one. init() runs before each row, which
 * keeps one row's file from reaching the next.
 */
#include "config/GamescopePrefix.h"
#include "support/TestSupport.h"

class TestPrefix : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetHome(); }

    void prefix_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("variable");
        QTest::addColumn<std::optional<QByteArray>>("file");
        QTest::addColumn<QString>("expected");
        using B = std::optional<QByteArray>;
        QTest::newRow("variable wins over the file")
            << B("/opt/tgs/lib") << B("/from/file\n") << "/opt/tgs/lib";
        QTest::newRow("empty variable falls back to the file")
            << B("") << B("  /from/file \n") << "/from/file";
        QTest::newRow("unset variable reads the file") << B() << B("\t/usr/lib/tgs\n\n") << "/usr/lib/tgs";
        // Trimming works on the ends alone: the outer space and final line break go, the inner one
        // stays.
        QTest::newRow("line breaks inside stay") << B() << B(" /a\n/b \n") << "/a\n/b";
        QTest::newRow("neither gives empty") << B() << B() << "";
        QTest::newRow("empty variable and no file") << B("") << B() << "";
    }

    void prefix()
    {
        QFETCH(std::optional<QByteArray>, variable);
        QFETCH(std::optional<QByteArray>, file);
        QFETCH(QString, expected);
        if (file)
            QVERIFY(writeTree(testHome(), {{".config/tarviksurge/gamescope-prefix", *file}}));
        ScopedEnv env("TARVIKSURGE_GAMESCOPE_PREFIX", variable);
        QCOMPARE(readGamescopePrefix(), expected);
    }
};

TARVIK_TEST_MAIN(TestPrefix)
#include "tst_prefix.moc"
