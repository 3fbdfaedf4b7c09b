// The bash completion of the command line, run by bash against the real program on a fixture home:
// what it offers for each place on a command line.

#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>

class TestCompletion : public QObject
{
    Q_OBJECT

    // What the completion offers for the words typed so far; the last word is the one completed.
    QStringList offered(const QStringList &words)
    {
        QStringList quoted;
        for (const QString &word : words)
            quoted << "'" + QString(word).replace("'", "'\\''") + "'";
        const QString script =
            QStringLiteral("source \"$1\"; COMP_WORDS=(tarviksurge %1); "
                           "COMP_CWORD=%2; _tarviksurge; printf '%s\\n' \"${COMPREPLY[@]}\"")
                .arg(quoted.join(' '))
                .arg(words.size());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", QFileInfo(QStringLiteral(TARVIK_BINARY)).absolutePath() + ':' + env.value("PATH"));
        QProcess bash;
        bash.setProcessEnvironment(env);
        bash.start("bash", {"--norc", "-c", script, "_",
                            QStringLiteral(TARVIK_SOURCE_DIR "/data/tarviksurge.bash-completion")});
        if (!bash.waitForFinished(20000) || bash.exitCode() != 0)
            return {"<failed: " + QString::fromUtf8(bash.readAllStandardError()) + ">"};
        QStringList lines = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt},
                                                {"20", "Beta", std::nullopt},
                                                {"120", "Gamma", std::nullopt}})
                     .isEmpty());
    }

    void offers_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("offered");
        const QStringList commands{"apply",   "backups", "list", "manage",
                                   "restore", "set",     "show", "unmanage"};
        QTest::newRow("commands") << QStringList{""} << commands;
        QTest::newRow("a command begun") << QStringList{"ma"} << QStringList{"manage"};
        QTest::newRow("options without a command")
            << QStringList{"--"} << QStringList{"--account", "--help", "--version"};
        QTest::newRow("options of list")
            << QStringList{"list", "--"} << QStringList{"--account", "--json", "--managed"};
        QTest::newRow("app ids to show") << QStringList{"show", ""} << QStringList{"10", "120", "20"};
        QTest::newRow("app ids begun") << QStringList{"manage", "1"} << QStringList{"10", "120"};
        QTest::newRow("more app ids to manage")
            << QStringList{"manage", "10", ""} << QStringList{"10", "120", "20"};
        QTest::newRow("one game to show") << QStringList{"show", "10", ""} << QStringList{};
        QTest::newRow("app ids after an account")
            << QStringList{"--account", "12345678", "unmanage", "2"} << QStringList{"20"};
        QTest::newRow("settings after the game") << QStringList{"set", "10", "ca"} << QStringList{"cap="};
        QTest::newRow("values of a setting")
            << QStringList{"set", "10", "pacing="}
            << QStringList{"pacing=aggressive", "pacing=balanced", "pacing=off"};
        QTest::newRow("no account offered") << QStringList{"list", "--account", ""} << QStringList{};
    }

    void offers()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        QCOMPARE(this->offered(words), offered);
    }

    // The commands it offers are those the program has.
    void commandsAreTheProgramsCommands()
    {
        QProcess tool;
        tool.start(QStringLiteral(TARVIK_BINARY), {"--help"});
        QVERIFY(tool.waitForFinished(10000));
        QStringList helped;
        for (const QString &line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n')) {
            if (line.startsWith("  ") && !line.startsWith("   ") && !line.startsWith("  --"))
                helped << line.trimmed().section(' ', 0, 0);
        }
        helped.sort();
        QCOMPARE(offered({""}), helped);
    }
};

TARVIK_TEST_MAIN(TestCompletion)
#include "tst_completion.moc"
