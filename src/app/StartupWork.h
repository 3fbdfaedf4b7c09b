#pragma once

#include "library/FirstRecords.h"
#include "probe/CompositorProbe.h"
#include "probe/RefreshRate.h"
#include "records/CompositorHelp.h"
#include "records/GpuInfo.h"
#include "steam/SteamScan.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// What the window learns from the machine when it starts: the values that the constructor would
// otherwise compute itself, on the GUI thread, one after the other.
struct StartupFindings
{
    DisplayMode display;
    CompositorFacts compositor;
    QList<GpuInfo> gpus;
    SteamScan steam;
    PreparedRecords records; // each listed game's first record
};

// Where the work looks: copies taken on the main thread before any other thread runs. The
// application object may change the environment while it starts, and reading the environment
// while another thread changes it is undefined, so the work reads these copies only.
struct StartupInputs
{
    QString drmDir;
    QStringList pciIdsFiles;
    QByteArrayList environment; // for xrandr, which is looked up on its PATH
    QString home;
    SteamAccountChoice account; // the account the user chose last time, from the settings store
    std::optional<CachedCompositorHelp> compositorHelp; // the compositor's options read last time
    QString memoryDirectory;                            // where the accounts' memories are
    std::optional<GameConfig> defaults;                 // the record for new games the user stored
};

// Reads the machine and the Steam library on two threads while Qt starts. One runs xrandr for the
// display's mode, then looks the compositor up and, unless its options are known from last time,
// runs it with --help; it mostly waits for them. The other first prepares fontconfig (reading its
// configuration and mapping the font caches is most of what Qt spends before it draws its first
// text; Qt's own set-up then finds it done), then probes the GPUs, scans Steam and works out each
// game's first record from the account's memory (which needs the display's size). Every thread
// that computes while the application object is built slows that down (Qt maps its libraries
// then, and each change of the mappings has to reach every CPU that runs the process), and on two
// CPUs a second one takes the GUI thread's CPU: hence one thread for all of it, in the order in
// which the window needs the results.
//
// The window takes each result where it would otherwise compute it, waiting for it if it is not
// there yet. Only the plain value records above cross between the threads, under one lock; the
// threads touch no QObject, and only fontconfig reads the environment (see fontsReadEnvironment).
// When no thread can be started, the constructor does that work itself before it returns.
class StartupWork
{
public:
    explicit StartupWork(StartupInputs inputs);
    ~StartupWork(); // waits for the threads
    StartupWork(const StartupWork &) = delete;
    StartupWork &operator=(const StartupWork &) = delete;

    // Whether fontconfig may still be reading the environment while the application object is
    // built. Qt's X11 and Wayland plugins take their start-up notification ids (DESKTOP_STARTUP_ID,
    // XDG_ACTIVATION_TOKEN) out of the environment then; with either set, waitForFonts() must come
    // first.
    bool fontsReadEnvironment() const { return fontsMayRace; }
    // Waits until fontconfig is prepared; before the first widget is built.
    void waitForFonts();

    // Each waits until its result is there and hands it over; each may be taken once.
    DisplayMode takeDisplayMode();
    CompositorFacts takeCompositor();
    QList<GpuInfo> takeGpus();
    SteamScan takeSteamScan();
    PreparedRecords takeFirstRecords();

private:
    struct Done
    {
        bool fonts = false;
        bool display = false;
        bool compositor = false;
        bool gpus = false;
        bool steam = false;
        bool records = false;
    };

    void probeDisplay();
    void prepareFontsAndScan();
    void publish(bool Done::*part);
    void waitFor(bool Done::*part);

    const StartupInputs inputs;
    bool fontsMayRace = false;
    std::mutex mutex;
    std::condition_variable progressed;
    Done done;                // guarded by mutex
    StartupFindings findings; // each part written before it is published as done, read after
    std::thread display;
    std::thread worker;
};

// The account chosen in the window last time, from the settings store.
SteamAccountChoice rememberedSteamAccount();
// The compositor's option list read last time ("compositor" in the settings store).
std::optional<CachedCompositorHelp> rememberedCompositorHelp();
// The record for new games: the settings of the profile that games checked from now on follow, or
// the record stored by earlier versions ("defaults" in the settings store).
std::optional<GameConfig> rememberedDefaults();
