#include "support/SteamClientFixture.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

FakeSteamClient::FakeSteamClient(OnShutdown behaviour, int shutdownDelayMs) : savedPath(qgetenv("PATH"))
{
    const QString bin = dir.path() + QStringLiteral("/bin");
    QByteArray body = "echo \"$*\" >> '" + QFile::encodeName(dir.path()) + "/calls.log'\n";
    if (behaviour == OnShutdown::Exit) {
        body += "if [ \"$1\" = -shutdown ]; then\n";
        if (shutdownDelayMs > 0)
            body += "  sleep " + QByteArray::number(shutdownDelayMs / 1000.0) + "\n";
        body += "  kill \"$(cat \"$HOME/.steam/steam.pid\")\"\nfi\n";
    }
    writeFakeProgram(bin, QStringLiteral("steam"), body);
    qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath);
}

FakeSteamClient::~FakeSteamClient()
{
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(5000);
    }
    qputenv("PATH", savedPath);
}

bool FakeSteamClient::start()
{
    const QString exe = dir.path() + QStringLiteral("/Steam/ubuntu12_32/steam");
    QDir().mkpath(QFileInfo(exe).absolutePath());
    if (!QFile::exists(exe) && !QFile::copy(QStringLiteral("/bin/sleep"), exe))
        return false;
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    client.start(exe, {QStringLiteral("600")});
    if (!client.waitForStarted(5000))
        return false;
    return writeTree(QDir::homePath(), {{".steam/steam.pid", QByteArray::number(client.processId()) + "\n"}});
}

QStringList FakeSteamClient::calls() const
{
    const QByteArray log = readFileBytes(dir.path() + QStringLiteral("/calls.log"));
    if (log.isEmpty())
        return {};
    QStringList lines = QString::fromUtf8(log).split(QLatin1Char('\n'));
    lines.removeLast(); // after the final line feed
    return lines;
}
