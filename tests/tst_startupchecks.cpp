// The checks before anything starts, on the real program: without a display it says so and ends;
// while one TarvikSurge runs on a home, a second one says so and ends, whatever its runtime folder;
// neither touches a file. A lock left by a killed process does not keep the program from starting.

#include "app/StartupChecks.h"
#include "config/DataDirectory.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

namespace {

// Every file and folder under the roots, with its size and time of change.
QStringList snapshot(const QStringList &roots)
{
    QStringList entries;
    for (const QString &root : roots) {
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            entries << QStringLiteral("%1 %2 %3")
                           .arg(info.filePath())
                           .arg(info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch());
        }
    }
    entries.sort();
    return entries;
}

} // namespace

class TestStartupChecks : public QObject
{
    Q_OBJECT

    QTemporaryDir bin;

    // The program's environment: a home and a runtime folder of their own, a display only when
    // asked for (Qt's offscreen platform), an xrandr that finds nothing.
    QProcessEnvironment environment(const QString &home, const QString &runtime, bool display = true)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME",
                                 "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            env.remove(QString::fromLatin1(name));
        if (display)
            env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("XDG_CACHE_HOME", QDir::tempPath() + "/tarvik-test-cache");
        env.insert("PATH", bin.path() + ':' + env.value("PATH"));
        return env;
    }

    // The lock, in the tool's data folder.
    static QString lockPath(const QString &home)
    {
        return home + "/.local/share/TarvikSurge/TarvikSurge.lock";
    }

    // Starts the program and waits until it holds its lock.
    bool startFirst(QProcess &tool, const QString &home, const QString &runtime)
    {
        tool.setProcessEnvironment(environment(home, runtime));
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        tool.start(QStringLiteral(TARVIK_BINARY), {});
        if (!tool.waitForStarted(5000))
            return false;
        const QString lock = lockPath(home);
        for (int i = 0; i < 200 && !QFileInfo::exists(lock); ++i)
            QTest::qWait(25);
        return QFileInfo::exists(lock) && tool.state() == QProcess::Running;
    }

    // Runs the program to its end; its exit status, and what it wrote to stderr in *error.
    int runToEnd(const QProcessEnvironment &env, QByteArray *error)
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(TARVIK_BINARY), {});
        if (!tool.waitForFinished(10000)) {
            tool.kill();
            tool.waitForFinished();
            return -1;
        }
        *error = tool.readAllStandardError();
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -2;
    }

private slots:
    void initTestCase() { writeFakeProgram(bin.path(), QStringLiteral("xrandr"), "exit 1"); }

    void hasDisplay_data()
    {
        QTest::addColumn<QByteArrayList>("environment");
        QTest::addColumn<bool>("display");
        QTest::addColumn<bool>("seen");
        QTest::newRow("nothing") << QByteArrayList{"HOME=/home/a"} << false << false;
        QTest::newRow("empty values")
            << QByteArrayList{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="} << false << false;
        QTest::newRow("X11") << QByteArrayList{"DISPLAY=:0"} << true << true;
        QTest::newRow("Wayland") << QByteArrayList{"WAYLAND_DISPLAY=wayland-0"} << true << true;
        QTest::newRow("a platform by name") << QByteArrayList{"QT_QPA_PLATFORM=eglfs"} << true << true;
        QTest::newRow("offscreen") << QByteArrayList{"DISPLAY=:0", "QT_QPA_PLATFORM=offscreen"} << true
                                   << false;
        QTest::newRow("offscreen with options")
            << QByteArrayList{"QT_QPA_PLATFORM=offscreen:configfile=/tmp/s.json"} << true << false;
        QTest::newRow("minimal") << QByteArrayList{"QT_QPA_PLATFORM=minimal"} << true << false;
    }

    void hasDisplay()
    {
        QFETCH(QByteArrayList, environment);
        QFETCH(bool, display);
        QFETCH(bool, seen);
        QCOMPARE(::hasDisplay(environment), display);
        QCOMPARE(showsWindows(environment), seen);
    }

    void withoutDisplayItSaysSo()
    {
        QTemporaryDir home;
        QTemporaryDir runtime;
        QByteArray error;
        QCOMPARE(runToEnd(environment(home.path(), runtime.path(), false), &error), 1);
        QCOMPARE(error, QByteArray(noDisplayMessage) + '\n');
        QCOMPARE(snapshot({home.path(), runtime.path()}), QStringList());
    }

    // Two sessions of one user (a desktop and a nested or remote one) can have runtime folders of
    // their own; they share the home, its Steam files and the tool's data.
    void secondInstanceEndsAndWritesNothing_data()
    {
        QTest::addColumn<bool>("ownRuntime");
        QTest::newRow("same runtime folder") << false;
        QTest::newRow("runtime folder of its own") << true;
    }

    void secondInstanceEndsAndWritesNothing()
    {
        QFETCH(bool, ownRuntime);
        QTemporaryDir home;
        QTemporaryDir runtime;
        QTemporaryDir otherRuntime;
        QProcess first;
        QVERIFY(startFirst(first, home.path(), runtime.path()));
        const QString secondRuntime = ownRuntime ? otherRuntime.path() : runtime.path();
        const QStringList before = snapshot({home.path(), runtime.path(), otherRuntime.path()});
        QByteArray error;
        QCOMPARE(runToEnd(environment(home.path(), secondRuntime), &error), 1);
        QVERIFY2(error.contains(alreadyRunningMessage), error.constData());
        QCOMPARE(snapshot({home.path(), runtime.path(), otherRuntime.path()}), before);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(5000));
    }

    // A TarvikSurge that was killed left its lock behind; the next start takes it over.
    void lockOfAKilledProcessIsTakenOver()
    {
        QTemporaryDir home;
        QTemporaryDir runtime;
        {
            QProcess killed;
            QVERIFY(startFirst(killed, home.path(), runtime.path()));
            ::kill(pid_t(killed.processId()), SIGKILL);
            QVERIFY(killed.waitForFinished(5000));
        }
        QVERIFY(QFileInfo::exists(lockPath(home.path())));
        QProcess next;
        next.setProcessEnvironment(environment(home.path(), runtime.path()));
        next.start(QStringLiteral(TARVIK_BINARY), {});
        QVERIFY(next.waitForStarted(5000));
        QVERIFY2(!next.waitForFinished(2500), next.readAllStandardError().constData());
        QFile lock(lockPath(home.path()));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readLine().trimmed(), QByteArray::number(next.processId()));
        next.terminate();
        QVERIFY(next.waitForFinished(5000));
    }
};

TARVIK_TEST_MAIN(TestStartupChecks)
#include "tst_startupchecks.moc"
