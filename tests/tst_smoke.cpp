#include "support/TestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// The real binary starts, stays up, and writes nothing into the user's home but its instance lock
// (in the tool's data folder, which a kill leaves behind).
class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    void startsAndWritesNothing_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("offscreen") << "offscreen";
        QTest::newRow("X11 window under Xvfb") << "xcb";
    }

    void startsAndWritesNothing()
    {
        QFETCH(QString, platform);
        QProcess xvfb;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (platform == QLatin1String("xcb")) {
            if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
                QSKIP("Xvfb is not installed");
            // -displayfd lets the server pick a free display and tell us its number.
            xvfb.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
            QVERIFY(xvfb.waitForStarted(5000));
            QByteArray display;
            while (!display.endsWith('\n') && xvfb.waitForReadyRead(10000))
                display += xvfb.readAllStandardOutput();
            QVERIFY2(!display.trimmed().isEmpty(), "Xvfb did not report a display");
            env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
        }
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // The production binary looks for xrandr on PATH: give it one that finds no display.
        QTemporaryDir bin;
        writeFakeProgram(bin.path(), QStringLiteral("xrandr"), "exit 1");
        env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        QProcess tool;
        env.insert(QStringLiteral("HOME"), home.path());
        // A runtime folder of its own, not the session's.
        QTemporaryDir runtime;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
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
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            xvfb.waitForFinished(5000);
        }

        QStringList written;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            written << it.next().mid(home.path().size());
        written.sort();
        QCOMPARE(written, (QStringList{"/.local", "/.local/share", "/.local/share/TarvikSurge",
                                       "/.local/share/TarvikSurge/TarvikSurge.lock"}));
    }
};

TARVIK_TEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
