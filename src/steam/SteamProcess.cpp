#include "steam/SteamProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

bool isSteamRunning()
{
    QFile pidFile(QDir::homePath() + QStringLiteral("/.steam/steam.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const QString pid = QString::fromLatin1(pidFile.readAll()).trimmed();
    // The content becomes part of a /proc path: only a plain process number may get there, never
    // "self", "../..", blanks or an empty name.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
    if (!digits.match(pid).hasMatch())
        return false;
    const QString executable =
        QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
    return executable.contains(QStringLiteral("steam"));
}

bool requestSteamShutdown()
{
    return QProcess::startDetached(QStringLiteral("steam"), {QStringLiteral("-shutdown")});
}

SteamShutdown waitForSteamExit(int timeoutSeconds, const std::function<bool()> &tick)
{
    const long long polls = 2LL * timeoutSeconds;
    for (long long poll = 0; poll < polls; ++poll) {
        if (!isSteamRunning())
            return SteamShutdown::Exited;
        QThread::msleep(500);
        if (tick && !tick())
            return SteamShutdown::Cancelled;
    }
    return isSteamRunning() ? SteamShutdown::TimedOut : SteamShutdown::Exited;
}

SteamShutdown shutdownSteam(int timeoutSeconds, const std::function<bool()> &tick)
{
    // Without the command Steam is never asked, so waiting for it would only waste the time-out.
    if (!requestSteamShutdown())
        return SteamShutdown::NotStarted;
    return waitForSteamExit(timeoutSeconds, tick);
}

void startSteam()
{
    QProcess::startDetached(QStringLiteral("steam"), {});
}
