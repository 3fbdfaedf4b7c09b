#pragma once

// A stand-in for a running Steam client: a copy of /bin/sleep whose path contains "steam", its pid in
// ~/.steam/steam.pid, and a fake `steam` command on PATH that logs its arguments.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class FakeSteamClient
{
public:
    enum class OnShutdown { Exit, Ignore };

    // Puts a fake `steam` into a directory of its own and that directory in front of PATH.
    explicit FakeSteamClient(OnShutdown behaviour, int shutdownDelayMs = 0);
    ~FakeSteamClient();
    FakeSteamClient(const FakeSteamClient &) = delete;
    FakeSteamClient &operator=(const FakeSteamClient &) = delete;

    // Starts the client process and writes its pid file under the current HOME.
    bool start();
    bool running() const { return client.state() == QProcess::Running; }

    // Each call of the fake `steam`, its arguments joined by blanks ("" for none).
    QStringList calls() const;

private:
    QTemporaryDir dir;
    QProcess client;
    QByteArray savedPath;
};
