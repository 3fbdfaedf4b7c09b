#include "steam/SteamWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <climits>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The process number the pid file holds; 0 when it holds none.
qint64 pidIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.read(32).trimmed();
    bool ok = false;
    const qint64 pid = text.toLongLong(&ok);
    return ok && pid > 0 && pid <= INT_MAX ? pid : 0;
}

bool processExists(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

SteamRunningWatch::SteamRunningWatch(const QString &home, QObject *parent)
    : QObject(parent), home(home), pidFile(home + QStringLiteral("/.steam/steam.pid")),
      watcher(new QFileSystemWatcher(this))
{
    connect(watcher, &QFileSystemWatcher::fileChanged, this, [this] { somethingChanged(); });
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { somethingChanged(); });
    follow();
}

SteamRunningWatch::~SteamRunningWatch()
{
    stopFollowingProcess();
}

void SteamRunningWatch::somethingChanged()
{
    follow();
    emit changed();
}

void SteamRunningWatch::follow()
{
    // The file when it is there; its folder, or the home while there is none, for its coming.
    const QString folder = QFileInfo(pidFile).absolutePath();
    QStringList wanted;
    if (QFileInfo::exists(pidFile))
        wanted << pidFile;
    wanted << (QFileInfo(folder).isDir() ? folder : home);
    QStringList watched = watcher->files() + watcher->directories();
    for (const QString &path : std::as_const(watched)) {
        if (!wanted.contains(path))
            watcher->removePath(path);
    }
    watched = watcher->files() + watcher->directories();
    for (const QString &path : std::as_const(wanted)) {
        if (!watched.contains(path))
            watcher->addPath(path);
    }

    const qint64 pid = pidIn(pidFile);
    if (pid == followedPid && (processEnd || processCheck))
        return;
    stopFollowingProcess();
    if (pid == 0 || !processExists(pid))
        return;
    followedPid = pid;
    pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (pidfd >= 0) {
        // Readable once the process has ended.
        processEnd = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
        connect(processEnd, &QSocketNotifier::activated, this, [this] {
            stopFollowingProcess();
            somethingChanged();
        });
        return;
    }
    processCheck = new QTimer(this);
    connect(processCheck, &QTimer::timeout, this, [this] {
        if (!processExists(followedPid)) {
            stopFollowingProcess();
            somethingChanged();
        }
    });
    processCheck->start(1000);
}

// Called from their own signals too: they go once those have returned.
void SteamRunningWatch::stopFollowingProcess()
{
    if (processEnd) {
        processEnd->setEnabled(false);
        processEnd->deleteLater();
        processEnd = nullptr;
    }
    if (processCheck) {
        processCheck->stop();
        processCheck->deleteLater();
        processCheck = nullptr;
    }
    if (pidfd >= 0)
        ::close(pidfd);
    pidfd = -1;
    followedPid = 0;
}
