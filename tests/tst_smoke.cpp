#include "support/TestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

// The real binary starts, stays up, and writes nothing into the user's home.
class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    void startsAndWritesNothing()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(QStringLiteral(TARVIK_BINARY), {});
        QVERIFY2(tool.waitForStarted(5000), qPrintable(tool.errorString()));
        QVERIFY2(!tool.waitForFinished(2500), "the tool exited on its own during start-up");
        QCOMPARE(tool.state(), QProcess::Running);
        tool.terminate();
        QVERIFY(tool.waitForFinished(5000));

        QStringList written;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            written << it.next();
        QCOMPARE(written, QStringList());
    }
};

TARVIK_TEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
