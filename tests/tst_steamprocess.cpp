/*
 * Runs isSteamRunning, shutdownSteam and startSteam against real processes: a copied sleep binary
 * plays the client, and a shell script named steam plays the command. A case writes a pid file
 * under the test home, picks a PATH through ScopedPath, calls the function and reads the script's
 * log to see what was asked of it. The pid file ties the parts together, since the obeying script
 * reads it to find the process it must end. Before a case the home and the temporary tree are
 * wiped; after it, no process from the tree may be left.
 */
#include "steam/SteamProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// Must name the same file that writePidFile creates, because the fake steam script reads its
// victim's pid from here.
QString pidFilePath()
{
    return testHome() + QStringLiteral("/.steam/steam.pid");
}

// A failed QVERIFY returns from this helper only: the failure is recorded, but the calling case
// goes on.
void writePidFile(const QByteArray &content)
{
    QVERIFY(writeTree(testHome(), {{QStringLiteral(".steam/steam.pid"), content}}));
}

// A stand-in for the Steam client: a copy of sleep, so that /proc/<pid>/exe names the path chosen
// for it. The process is always ended and reaped before the object goes.
class FakeClient
{
public:
    explicit FakeClient(const QString &executable)
    {
        // QFile::copy creates no parent directories, so they must exist first. It also refuses to
        // overwrite, so each path serves one client per case.
        QDir().mkpath(QFileInfo(executable).absolutePath());
        if (!QFile::copy(QStringLiteral("/bin/sleep"), executable))
            return;
        // Five minutes is far longer than a case takes, so the client does not end by itself
        // halfway through.
        process.start(executable, {QStringLiteral("300")});
        // Without this wait the pid could still be 0 and running() false when the constructor
        // returns.
        process.waitForStarted();
    }
    ~FakeClient() { reap(); }
    FakeClient(const FakeClient &) = delete;
    FakeClient &operator=(const FakeClient &) = delete;

    // False as well when the copy or the start failed, which is how a case notices it. The state
    // changes only once QProcess has collected the exit, not at the moment the process dies.
    bool running() const { return process.state() == QProcess::Running; }
    QByteArray pid() const { return QByteArray::number(process.processId()); }

    // Ends the process but leaves it unreaped (a zombie, or gone once the exit is collected).
    void kill() { process.kill(); }

    // Does nothing for a process that never started or was already collected, so a case may call
    // it early and the destructor can call it again.
    void reap()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QProcess process;
};

// Tells a live process from a dead one: the link of a zombie can no longer be read, though its
// /proc directory is still there, and a reaped process has no entry at all.
bool exeLinkReadable(const QByteArray &pid)
{
    return !QFileInfo(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/exe"))
                .symLinkTarget()
                .isEmpty();
}

// Killed and Reaped are apart because a killed process can keep its /proc entry until its exit is
// collected, so a check that the directory exists would not be enough.
enum ClientState { NoClient, Running, Killed, Reaped };

} // namespace

// Needed to carry these types through the test tables. The macro must stand at global scope, hence
// after the unnamed namespace closes.
Q_DECLARE_METATYPE(ClientState)
Q_DECLARE_METATYPE(SteamShutdown)

class TestSteamProcess : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    // The directory is deleted and made anew at this same path before each case; tmp removes it
    // for good at the end.
    QString root;

    // The lowercase "steam" at the end is what isSteamRunning accepts; the capital one in the
    // directory name would not do.
    QString steamClientPath() const { return root + QStringLiteral("/Steam/ubuntu12_32/steam"); }
    QString logPath() const { return root + QStringLiteral("/bin/steam.log"); }

    // A `steam` program on PATH that logs its arguments as "argc=N [a] [b]"; the shutdown one ends
    // the process named by the pid file before it logs, so the log line means the work is done.
    QString writeFakeSteam(bool obeysShutdown) const
    {
        // Called with -shutdown the script logs "argc=1 [-shutdown]", called bare it logs
        // "argc=0". Paths stand in single quotes so that the shell takes them literally.
        QByteArray body;
        if (obeysShutdown)
            body += "if [ \"$1\" = -shutdown ]; then kill \"$(cat '" + QFile::encodeName(pidFilePath()) +
                    "')\"; fi\n";
        // The braces send the whole line through one redirection. It appends, so a second call
        // would add a second line and break the exact comparisons in the cases.
        body += "{ printf 'argc=%s' \"$#\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo; } >> '" +
                QFile::encodeName(logPath()) + "'\n";
        return writeFakeProgram(root + QStringLiteral("/bin"), QStringLiteral("steam"), body);
    }

private slots:
    // The name template is given explicitly because QTemporaryDir otherwise builds one from the
    // application name, which by default is the executable's name and would bring "steam" into the
    // path.
    void initTestCase()
    {
        // Neither the temporary directory nor HOME may hold "steam" by themselves, or every path
        // below them would look like the client.
        tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarvik-proc-XXXXXX"));
        QVERIFY(tmp->isValid());
        root = tmp->path();
        QVERIFY2(!root.contains(QStringLiteral("steam")), qPrintable(root));
        QVERIFY2(!testHome().contains(QStringLiteral("steam")), qPrintable(testHome()));
    }

    void init()
    {
        resetHome();
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root));
    }

    void cleanup()
    {
        // Nothing started from the temporary tree may outlive a case.
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Entries that are not processes, or whose link cannot be read, give an empty target and
        // pass. The slash after root keeps a sibling directory with a longer name from matching.
        for (const QString &pid : pids) {
            const QString exe =
                QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
            QVERIFY2(!exe.startsWith(root + QLatin1Char('/')), qPrintable(pid + QStringLiteral(" ") + exe));
        }
    }

    void isSteamRunning_data()
    {
        QTest::addColumn<QString>("executable"); // below the temporary directory
        QTest::addColumn<ClientState>("state");
        // An unset value writes no file at all, which is a different case from B(""), an empty
        // file.
        QTest::addColumn<std::optional<QByteArray>>("pidFile"); // "%pid" stands for the client's pid
        QTest::addColumn<bool>("running");

        const QString client = QStringLiteral("Steam/ubuntu12_32/steam");
        using B = std::optional<QByteArray>;
        QTest::newRow("no pid file") << QString() << NoClient << B() << false;
        // The answer comes from the pid file and not from a search through the running processes.
        QTest::newRow("no pid file while a client runs") << client << Running << B() << false;
        QTest::newRow("bare pid") << client << Running << B("%pid") << true;
        QTest::newRow("trailing line feed") << client << Running << B("%pid\n") << true;
        QTest::newRow("blanks around") << client << Running << B(" \t%pid \r\n") << true;
        // The whole path is matched, not just the file name.
        QTest::newRow("steam only in a directory name")
            << QStringLiteral("steamroot/bin/client") << Running << B("%pid\n") << true;
        QTest::newRow("executable path lacks steam")
            << QStringLiteral("bin/sleeper") << Running << B("%pid\n") << false;
        QTest::newRow("only a capital Steam")
            << QStringLiteral("Steam/ubuntu12_32/SteamClient") << Running << B("%pid\n") << false;
        QTest::newRow("stale pid of a reaped client") << client << Reaped << B("%pid\n") << false;
        QTest::newRow("killed client not yet reaped") << client << Killed << B("%pid\n") << false;
        QTest::newRow("empty file") << client << Running << B("") << false;
        QTest::newRow("only blanks") << client << Running << B(" \n") << false;
        // Contents that are not a process number must never be put into the /proc path: "self" would
        // name this very test program, whose file name holds "steam".
        QTest::newRow("self") << client << Running << B("self\n") << false;
        QTest::newRow("thread-self") << client << Running << B("thread-self") << false;
        QTest::newRow("parent directory") << client << Running << B("../self") << false;
        // With pid 4242 this becomes "4242/../4242", which leads back to the client's own /proc
        // entry. Pasted unchecked into the path it would wrongly give true.
        QTest::newRow("path back to the client's pid") << client << Running << B("%pid/../%pid") << false;
        QTest::newRow("two numbers") << client << Running << B("%pid %pid") << false;
        QTest::newRow("two lines") << client << Running << B("%pid\n%pid\n") << false;
        QTest::newRow("signed pid") << client << Running << B("+%pid") << false;
        QTest::newRow("letters") << client << Running << B("abc") << false;
        QTest::newRow("numbers with a blank") << QString() << NoClient << B("12 34") << false;
    }

    void isSteamRunning()
    {
        QFETCH(QString, executable);
        QFETCH(ClientState, state);
        QFETCH(std::optional<QByteArray>, pidFile);
        QFETCH(bool, running);

        std::unique_ptr<FakeClient> client;
        // Above the highest pid Linux can hand out (4194304), so it names no process where no
        // client is started.
        QByteArray pid = "999999999";
        if (state != NoClient) {
            client = std::make_unique<FakeClient>(root + QLatin1Char('/') + executable);
            QVERIFY(client->running());
            pid = client->pid();
            // The client must be visible in /proc first; otherwise a true row could fail on
            // timing, and the wait after kill() could pass without the kill having done anything.
            QTRY_VERIFY(exeLinkReadable(pid));
            if (state == Killed) {
                client->kill();
                QTRY_VERIFY(!exeLinkReadable(pid));
            } else if (state == Reaped) {
                client->reap();
            }
        }
        if (pidFile)
            writePidFile(QByteArray(*pidFile).replace("%pid", pid));

        // The :: is needed because this slot has the same name and would hide the function under
        // test.
        QCOMPARE(::isSteamRunning(), running);
    }

    void shutdownEndsTheClient()
    {
        FakeClient client(steamClientPath());
        QVERIFY(client.running());
        writePidFile(client.pid() + '\n');
        QVERIFY(::isSteamRunning());
        ScopedPath path(QFileInfo(writeFakeSteam(true)).absolutePath());

        QCOMPARE(shutdownSteam(10, [] { return true; }), SteamShutdown::Exited);
        QCOMPARE(readFileBytes(logPath()), QByteArray("argc=1 [-shutdown]\n"));
        QVERIFY(client.process.waitForFinished(5000));
        // The script's plain kill sends SIGTERM, and QProcess reports death by a signal as
        // CrashExit. A sleep that had run out would give NormalExit.
        QCOMPARE(client.process.exitStatus(), QProcess::CrashExit);
    }

    void shutdownWithoutEffect_data()
    {
        QTest::addColumn<bool>("steamOnPath");
        QTest::addColumn<int>("timeoutSeconds");
        QTest::addColumn<int>("cancelAtTick"); // the tick that returns false; 0 for none
        QTest::addColumn<SteamShutdown>("result");
        QTest::addColumn<int>("ticks");
        // One second allows exactly two ticks, which pins the pace of the polling at two a second.
        QTest::newRow("client ignores the request, one second")
            << true << 1 << 0 << SteamShutdown::TimedOut << 2;
        QTest::newRow("no time-out: only the last test") << true << 0 << 0 << SteamShutdown::TimedOut << 0;
        QTest::newRow("negative time-out: only the last test")
            << true << -3 << 0 << SteamShutdown::TimedOut << 0;
        QTest::newRow("cancelled at the first tick") << true << 90 << 1 << SteamShutdown::Cancelled << 1;
        QTest::newRow("cancelled at the third tick") << true << 90 << 3 << SteamShutdown::Cancelled << 3;
        // Nobody was asked, so there is nothing to wait for.
        QTest::newRow("no steam program to ask") << false << 90 << 0 << SteamShutdown::NotStarted << 0;
    }

    void shutdownWithoutEffect()
    {
        QFETCH(bool, steamOnPath);
        QFETCH(int, timeoutSeconds);
        QFETCH(int, cancelAtTick);
        QFETCH(SteamShutdown, result);
        QFETCH(int, ticks);

        FakeClient client(steamClientPath());
        QVERIFY(client.running());
        writePidFile(client.pid());
        // Written in every row. In the one without steam on PATH it lies there unused, so a
        // missing log proves that it was not run.
        const QString fake = writeFakeSteam(false);
        const QString emptyDir = root + QStringLiteral("/empty");
        QVERIFY(QDir().mkpath(emptyDir));
        ScopedPath path(steamOnPath ? QFileInfo(fake).absolutePath() : emptyDir, !steamOnPath);

        int called = 0;
        // With cancelAtTick 3 the calls return true, true, false, and called ends at 3. With 0 the
        // comparison never matches, so the tick never cancels.
        QCOMPARE(shutdownSteam(timeoutSeconds, [&] { return ++called != cancelAtTick; }), result);
        QCOMPARE(called, ticks);
        QVERIFY(client.running());
        QVERIFY(::isSteamRunning());
        // The script may still be writing when shutdownSteam returns, above all with no time-out,
        // so the log is waited for.
        if (steamOnPath) // the request goes out once, and only once
            QTRY_COMPARE(readFileBytes(logPath()), QByteArray("argc=1 [-shutdown]\n"));
        else
            QVERIFY(!QFile::exists(logPath()));
    }

    void shutdownWhenAlreadyGone()
    {
        // No client and no pid file here: the first test already finds Steam gone, so the tick is
        // not called even once.
        ScopedPath path(QFileInfo(writeFakeSteam(false)).absolutePath());
        int called = 0;
        QCOMPARE(shutdownSteam(90,
                               [&] {
                                   ++called;
                                   return true;
                               }),
                 SteamShutdown::Exited);
        QCOMPARE(called, 0);
        // The request is sent even so.
        QTRY_COMPARE(readFileBytes(logPath()), QByteArray("argc=1 [-shutdown]\n"));
    }

    void shutdownWithEmptyTick()
    {
        FakeClient client(steamClientPath());
        writePidFile(client.pid());
        ScopedPath path(QFileInfo(writeFakeSteam(false)).absolutePath());
        // A one-second wait would call the tick twice; an empty one must be skipped and count as
        // going on.
        QCOMPARE(shutdownSteam(1, {}), SteamShutdown::TimedOut);
        QTRY_VERIFY(QFile::exists(logPath()));
    }

    void startSteamPassesNoArguments()
    {
        // The obeying script is used on purpose: without -shutdown as its first argument it must
        // skip the kill and only log.
        ScopedPath path(QFileInfo(writeFakeSteam(true)).absolutePath());
        startSteam();
        QTRY_COMPARE(readFileBytes(logPath()), QByteArray("argc=0\n"));
    }

    void startSteamWithoutProgram()
    {
        const QString emptyDir = root + QStringLiteral("/empty");
        QVERIFY(QDir().mkpath(emptyDir));
        ScopedPath path(emptyDir, true);
        startSteam(); // nothing to start; nothing happens
    }
};

TARVIK_TEST_MAIN(TestSteamProcess)
#include "tst_steamprocess.moc"
