#include "app/StartupWork.h"

#include "config/GameConfigStore.h"
#include "config/ProfileFile.h"
#include "probe/GpuProbe.h"
#include "probe/HostEnvironment.h"
#include "probe/RefreshRate.h"
#include "steam/NameCollation.h"

#include <QRegularExpression>
#include <QSettings>

#include <utility>

#include <fontconfig/fontconfig.h>

StartupWork::StartupWork(StartupInputs given) : inputs(std::move(given))
{
    fontsMayRace = !environmentValue(inputs.environment, "DESKTOP_STARTUP_ID").isNull() ||
                   !environmentValue(inputs.environment, "XDG_ACTIVATION_TOKEN").isNull();
    // What Qt reads of the environment once per process, it reads here, on the main thread: the
    // system locale (LANG, LC_*) and the collation data for the scan's sort, and whether regular
    // expressions may be compiled to machine code (QT_ENABLE_REGEXP_JIT).
    nameCollator().sortKey(QStringLiteral("a"));
    // Building the expression is not enough: Qt compiles a pattern only when it is first used,
    // hence the match.
    static_cast<void>(QRegularExpression(QStringLiteral("a")).match(QStringLiteral("a")));
    if (!startThread(display, [this] { probeDisplay(); }))
        probeDisplay();
    if (!startThread(worker, [this] { prepareFontsAndScan(); }))
        prepareFontsAndScan();
}

StartupWork::~StartupWork()
{
    for (std::thread *thread : {&display, &worker}) {
        // join() on a thread that never started would throw.
        if (thread->joinable())
            thread->join();
    }
}

void StartupWork::probeDisplay()
{
    findings.display = probeDisplayMode(inputs.environment);
    publish(&Done::display);
    findings.compositor = probeCompositor(inputs.environment, inputs.compositorHelp);
    publish(&Done::compositor);
}

void StartupWork::prepareFontsAndScan()
{
    FcInit();
    publish(&Done::fonts);
    findings.gpus = probeGpus(inputs.drmDir, inputs.pciIdsFiles);
    publish(&Done::gpus);
    // The window looks each game's icon up when it first draws its row.
    findings.steam = scanSteam(inputs.account, inputs.home, IconLookup::WhenShown);
    publish(&Done::steam);
    // A game with nothing else to start from gets the display's size.
    waitFor(&Done::display);
    findings.records = prepareFirstRecords(
        findings.steam, inputs.memoryDirectory,
        recordForNewGames(inputs.defaults, findings.display.width, findings.display.height));
    publish(&Done::records);
}

void StartupWork::publish(bool Done::*part)
{
    {
        const std::lock_guard lock(mutex);
        done.*part = true;
    }
    // Waiters for different parts share this one condition variable, so all must be woken to find
    // the one concerned.
    progressed.notify_all();
}

void StartupWork::waitFor(bool Done::*part)
{
    std::unique_lock lock(mutex);
    // The flag is checked before sleeping, so a part published earlier returns at once.
    progressed.wait(lock, [&] { return done.*part; });
}

void StartupWork::waitForFonts()
{
    waitFor(&Done::fonts);
}

DisplayMode StartupWork::takeDisplayMode()
{
    waitFor(&Done::display);
    return findings.display;
}

CompositorFacts StartupWork::takeCompositor()
{
    waitFor(&Done::compositor);
    // Leaves an empty value behind, which a second call would return.
    return std::exchange(findings.compositor, {});
}

QList<GpuInfo> StartupWork::takeGpus()
{
    waitFor(&Done::gpus);
    return std::exchange(findings.gpus, {});
}

SteamScan StartupWork::takeSteamScan()
{
    // The records are worked out from the scan; it is handed over once they are.
    waitFor(&Done::records);
    return std::exchange(findings.steam, {});
}

PreparedRecords StartupWork::takeFirstRecords()
{
    waitFor(&Done::records);
    return std::exchange(findings.records, {});
}

SteamAccountChoice rememberedSteamAccount()
{
    QSettings settings(settingsStoreName, settingsStoreName);
    return GameConfigStore(settings).steamAccount();
}

std::optional<CachedCompositorHelp> rememberedCompositorHelp()
{
    QSettings settings(settingsStoreName, settingsStoreName);
    return GameConfigStore(settings).compositorHelp();
}

std::optional<GameConfig> rememberedDefaults()
{
    QSettings settings(settingsStoreName, settingsStoreName);
    const GameConfigStore store(settings);
    if (const QString id = store.newGameProfile(); !id.isEmpty()) {
        for (const Profile &profile : ProfileFile().read().value_or(QList<Profile>())) {
            if (profile.id == id)
                return profile.settings;
        }
    }
    return store.loadDefaults();
}
