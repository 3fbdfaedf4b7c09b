#include "app/StartupWork.h"

#include "config/GameConfigStore.h"
#include "host/HostEnvironment.h"
#include "probe/GpuProbe.h"
#include "probe/RefreshRate.h"

#include <QCollator>
#include <QRegularExpression>
#include <QSettings>

#include <system_error>
#include <utility>

#include <fontconfig/fontconfig.h>

namespace {

// Starts `work` on `thread`; false when no thread can be started.
template <typename F>
bool startThread(std::thread &thread, F &&work)
{
    try {
        thread = std::thread(std::forward<F>(work));
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

} // namespace

StartupWork::StartupWork(StartupInputs given) : inputs(std::move(given))
{
    // What Qt reads of the environment once per process, it reads here, on the main thread: the
    // system locale (LANG, LC_*) and the collation data for the scan's sort, and whether regular
    // expressions may be compiled to machine code (QT_ENABLE_REGEXP_JIT).
    QCollator().sortKey(QStringLiteral("a"));
    static_cast<void>(QRegularExpression(QStringLiteral("a")).match(QStringLiteral("a")));
    if (!startThread(worker, [this] { run(); }))
        run();
}

StartupWork::~StartupWork()
{
    if (worker.joinable())
        worker.join();
}

void StartupWork::run()
{
    findings.refreshHz = probeRefreshRate(inputs.environment);
    publish(RefreshRate);
    findings.gpus = probeGpus(inputs.drmDir, inputs.pciIdsFiles);
    publish(Gpus);
    findings.steam = scanSteam(inputs.preferredAccountId, inputs.home);
    publish(Steam);
}

void StartupWork::publish(Stage stage)
{
    {
        const std::lock_guard lock(mutex);
        done = stage;
    }
    progressed.notify_all();
}

void StartupWork::waitFor(Stage stage)
{
    std::unique_lock lock(mutex);
    progressed.wait(lock, [&] { return done >= stage; });
}

int StartupWork::takeRefreshRate()
{
    waitFor(RefreshRate);
    return findings.refreshHz;
}

QList<GpuInfo> StartupWork::takeGpus()
{
    waitFor(Gpus);
    return std::exchange(findings.gpus, {});
}

SteamScan StartupWork::takeSteamScan()
{
    waitFor(Steam);
    return std::exchange(findings.steam, {});
}

FontWarmUp::FontWarmUp(const QByteArrayList &environment)
{
    // Qt's X11 and Wayland plugins take their start-up notification ids out of the environment
    // while the application object is built, and fontconfig reads the environment as it starts.
    overlaps = environmentValue(environment, "DESKTOP_STARTUP_ID").isNull() &&
               environmentValue(environment, "XDG_ACTIVATION_TOKEN").isNull();
    // Without a thread, Qt sets fontconfig up itself, as it always does.
    startThread(thread, [] { FcInit(); });
}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::wait()
{
    if (thread.joinable())
        thread.join();
}

QString rememberedSteamAccount()
{
    QSettings settings(QStringLiteral("TarvikSurge"), QStringLiteral("TarvikSurge"));
    return GameConfigStore(settings).steamAccount();
}
