#pragma once

#include <QDir>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

// Tells, while it lives, when the Steam client may have started or ended: it watches the pid file
// ~/.steam/steam.pid (the file, and its folder for a file that comes, goes or is replaced) and,
// while the file names a running process, that process itself (a pidfd; a check of /proc every
// second where the kernel has none), since a client that crashes or is killed leaves its pid file
// behind. Whether Steam runs is then isSteamRunning's to say.
class SteamRunningWatch : public QObject
{
    Q_OBJECT

public:
    explicit SteamRunningWatch(const QString &home = QDir::homePath(), QObject *parent = nullptr);
    ~SteamRunningWatch() override;

signals:
    // The pid file or the process it names changed.
    void changed();

private:
    // Watches the pid file as it is now, and the process it names.
    void follow();
    void stopFollowingProcess();
    void somethingChanged();

    QString home;
    QString pidFile;
    QFileSystemWatcher *watcher = nullptr;
    QSocketNotifier *processEnd = nullptr; // on the pidfd of the process the file names
    QTimer *processCheck = nullptr;        // without a pidfd
    int pidfd = -1;
    qint64 followedPid = 0;
};
