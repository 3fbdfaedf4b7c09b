#pragma once

#include "records/GpuInfo.h"
#include "steam/SteamScan.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

// What the window learns from the machine when it starts: the values that the constructor would
// otherwise compute itself, on the GUI thread, one after the other.
struct StartupFindings
{
    int refreshHz = 0;
    QList<GpuInfo> gpus;
    SteamScan steam;
};

// Where the work looks: copies taken on the main thread before any other thread runs. The
// application object may change the environment while it starts, and reading the environment
// while another thread changes it is undefined, so the worker reads these copies only.
struct StartupInputs
{
    QString drmDir;
    QStringList pciIdsFiles;
    QByteArrayList environment; // for xrandr, which is looked up on its PATH
    QString home;
    QString preferredAccountId; // the account the user chose last time, from the settings store
};

// Reads the machine and the Steam library on a worker thread while Qt starts: the refresh rate, the
// GPUs, then the Steam scan with its localconfig.vdf index. The window takes each result where it
// would otherwise compute it, waiting for it if it is not there yet. Only the plain value records
// above cross between the threads, under one lock; the worker touches no QObject. When no thread
// can be started, the constructor does the work itself before it returns.
class StartupWork
{
public:
    explicit StartupWork(StartupInputs inputs);
    ~StartupWork(); // waits for the worker
    StartupWork(const StartupWork &) = delete;
    StartupWork &operator=(const StartupWork &) = delete;

    // Each waits until its result is there and hands it over; each may be taken once.
    int takeRefreshRate();
    QList<GpuInfo> takeGpus();
    SteamScan takeSteamScan();

private:
    enum Stage { Nothing, RefreshRate, Gpus, Steam };

    void run();
    void publish(Stage stage);
    void waitFor(Stage stage);

    const StartupInputs inputs;
    std::mutex mutex;
    std::condition_variable progressed;
    Stage done = Nothing;     // guarded by mutex
    StartupFindings findings; // each part written before its stage is published, read after
    std::thread worker;
};

// Prepares fontconfig on a thread of its own: reading its configuration and mapping the font
// caches is most of the time Qt spends before it draws the first text, and it can run while the
// application object is built. Qt's own set-up then finds it done. Waits in the destructor, or in
// wait(), which must come before the first widget is built.
class FontWarmUp
{
public:
    explicit FontWarmUp(const QByteArrayList &environment);
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // Whether Qt may build the application object while the thread runs: false when the
    // environment holds a variable that the platform plugins remove as the application object is
    // built; the thread then ends before that.
    bool overlapsApplication() const { return overlaps; }
    void wait();

private:
    bool overlaps = true;
    std::thread thread;
};

// The account chosen in the window last time ("steam/account" in the settings store).
QString rememberedSteamAccount();
