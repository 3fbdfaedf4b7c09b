#pragma once

// A stand-in for a running Steam client: a copy of /bin/sleep whose path contains "steam", its pid in
// ~/.steam/steam.pid, and a fake `steam` command on PATH that logs its arguments.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QObject;
class QProgressDialog;

class FakeSteamClient
{
public:
    enum class OnShutdown { Exit, Ignore };

    // Puts a fake `steam` into a directory of its own and that directory in front of PATH.
    explicit FakeSteamClient(OnShutdown behaviour, int shutdownDelayMs = 0);
    // Also ends a stand-in that a shutdown script started (see startAgainCommand).
    ~FakeSteamClient();
    FakeSteamClient(const FakeSteamClient &) = delete;
    FakeSteamClient &operator=(const FakeSteamClient &) = delete;

    // Shell commands that `steam -shutdown` runs: `beforeExit` ahead of ending the client, as
    // Steam writes its files while it exits, and `afterExit` once the client has gone.
    void setShutdownCommands(const QByteArray &beforeExit, const QByteArray &afterExit = {});

    // A shell command that starts another stand-in, detached from the shell, and puts its pid into
    // ~/.steam/steam.pid: Steam started again.
    QByteArray startAgainCommand() const;

    // Starts the client process and writes its pid file under the current HOME.
    bool start();
    // Ends the client as a crash or a kill would: its pid file stays behind.
    void kill();
    bool running() const { return client.state() == QProcess::Running; }

    // Each call of the fake `steam`, its arguments joined by blanks ("" for none).
    QStringList calls() const;

    // The directory of the fake `steam`, for tests that build a PATH of their own.
    QString binDir() const { return dir.path() + QStringLiteral("/bin"); }

private:
    void writeProgram();
    QString executable() const { return dir.path() + QStringLiteral("/Steam/ubuntu12_32/steam"); }

    QTemporaryDir dir;
    QProcess client;
    QByteArray savedPath;
    OnShutdown behaviour;
    int shutdownDelayMs;
    QByteArray beforeExit;
    QByteArray afterExit;
};

// Calls `act` once, from the event loop, as soon as a progress dialog is visible (the wait for Steam
// to close); gives up after 30 seconds, or when `owner` (which should outlive what `act` uses) goes.
void whenProgressDialogShows(QObject *owner, const std::function<void(QProgressDialog *)> &act);
