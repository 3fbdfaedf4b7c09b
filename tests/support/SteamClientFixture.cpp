#include "support/SteamClientFixture.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

#include <signal.h>

FakeSteamClient::FakeSteamClient(OnShutdown behaviour, int shutdownDelayMs)
    : savedPath(qgetenv("PATH")), behaviour(behaviour), shutdownDelayMs(shutdownDelayMs)
{
    writeProgram();
    qputenv("PATH", QFile::encodeName(binDir()) + ':' + savedPath);
}

FakeSteamClient::~FakeSteamClient()
{
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(5000);
    }
    // A stand-in started by a shutdown script is no child of this process: end it by its pid, and
    // only when that pid still runs the stand-in's executable.
    const QByteArray pid = readFileBytes(QDir::homePath() + QStringLiteral("/.steam/steam.pid")).trimmed();
    bool ok = false;
    const int number = pid.toInt(&ok);
    if (ok && number > 0 &&
        QFileInfo(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/exe"))
                .symLinkTarget() == executable())
        ::kill(number, SIGKILL);
    qputenv("PATH", savedPath);
}

// Rewrites the whole script, so the new commands apply from the next call of steam.
void FakeSteamClient::setShutdownCommands(const QByteArray &before, const QByteArray &after)
{
    beforeExit = before;
    afterExit = after;
    writeProgram();
}

// The redirections free the shell's own streams; otherwise a caller reading the script's output
// would wait for the sleeping process. $! is the pid of that background process.
QByteArray FakeSteamClient::startAgainCommand() const
{
    return "'" + QFile::encodeName(executable()) +
           "' 600 </dev/null >/dev/null 2>&1 &\n"
           "echo $! > \"$HOME/.steam/steam.pid\"\n";
}

void FakeSteamClient::writeProgram()
{
    QByteArray body = "echo \"$*\" >> '" + QFile::encodeName(dir.path()) + "/calls.log'\n";
    body += "if [ \"$1\" = -shutdown ]; then\n";
    // The shell's sleep takes seconds: 250 ms becomes "sleep 0.25".
    if (shutdownDelayMs > 0)
        body += "  sleep " + QByteArray::number(shutdownDelayMs / 1000.0) + "\n";
    body += beforeExit + "\n";
    if (behaviour == OnShutdown::Exit)
        body += "  kill \"$(cat \"$HOME/.steam/steam.pid\")\"\n";
    body += afterExit + "\n";
    // The colon does nothing, but a branch with no command at all is a syntax error in sh, which
    // is what Ignore without extra commands would give.
    body += "  :\nfi\n";
    writeFakeProgram(binDir(), QStringLiteral("steam"), body);
}

bool FakeSteamClient::start()
{
    const QString exe = executable();
    QDir().mkpath(QFileInfo(exe).absolutePath());
    // A copy, not the original, so that /proc shows a path inside this fixture. It is made once,
    // as QFile::copy refuses to overwrite.
    if (!QFile::exists(exe) && !QFile::copy(QStringLiteral("/bin/sleep"), exe))
        return false;
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    client.start(exe, {QStringLiteral("600")});
    if (!client.waitForStarted(5000))
        return false;
    return writeTree(QDir::homePath(), {{".steam/steam.pid", QByteArray::number(client.processId()) + "\n"}});
}

void FakeSteamClient::kill()
{
    client.kill();
    client.waitForFinished(5000);
}

QStringList FakeSteamClient::calls() const
{
    const QByteArray log = readFileBytes(dir.path() + QStringLiteral("/calls.log"));
    if (log.isEmpty())
        return {};
    // "a\nb\n" splits into "a", "b" and an empty piece, and just that last piece is dropped; a
    // call without arguments keeps its empty line.
    QStringList lines = QString::fromUtf8(log).split(QLatin1Char('\n'));
    lines.removeLast(); // after the final line feed
    return lines;
}

void whenProgressDialogShows(QObject *owner, const std::function<void(QProgressDialog *)> &act)
{
    whenModalShows<QProgressDialog>(owner, act);
}
