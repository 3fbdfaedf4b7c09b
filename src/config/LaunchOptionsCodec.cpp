#include "config/LaunchOptionsCodec.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace LaunchOptionsCodec {

const QString managedMarker = QStringLiteral("TARVIKSURGE=1");

namespace {

const QString commandPlaceholder = QStringLiteral("%command%");

// The first capture of the pattern as a decimal int; fallback when the pattern does not match,
// 0 when the digits do not fit in an int.
int captureInt(const QRegularExpression &pattern, const QString &line, int fallback)
{
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return fallback;
    return match.captured(1).toInt(nullptr, 10);
}

} // namespace

bool isManaged(const QString &launchOptions)
{
    if (!launchOptions.contains(commandPlaceholder))
        return false;
    return launchOptions.contains(managedMarker);
}

bool isUnmarkedGamescopeLine(const QString &launchOptions)
{
    return launchOptions.contains(commandPlaceholder) && !launchOptions.contains(managedMarker) &&
           launchOptions.contains(QStringLiteral("GAMESCOPE_FRAMEGEN")) &&
           launchOptions.contains(QStringLiteral("gamescope "));
}

GameConfig parse(const QString &launchOptions)
{
    static const QRegularExpression renderWidth(QStringLiteral("-w (\\d+)"));
    static const QRegularExpression renderHeight(QStringLiteral("-h (\\d+)"));
    static const QRegularExpression outputWidth(QStringLiteral("-W (\\d+)"));
    static const QRegularExpression outputHeight(QStringLiteral("-H (\\d+)"));
    static const QRegularExpression holdback(QStringLiteral("GAMESCOPE_FRAMEGEN_HOLDBACK=(\\d)"));
    static const QRegularExpression cap(QStringLiteral("-r (\\d+)"));
    static const QRegularExpression lowLatency(QStringLiteral("TARVIKSURGE_LOW_LATENCY=([0-9]+)\\.([0-9])"));

    const QString &line = launchOptions;
    GameConfig config;

    const int w = captureInt(renderWidth, line, 1280);
    const int h = captureInt(renderHeight, line, 720);
    config.outputW = captureInt(outputWidth, line, 1920);
    config.outputH = captureInt(outputHeight, line, 1080);
    if (line.contains(QStringLiteral("-F fsr")) && (w != config.outputW || h != config.outputH)) {
        config.upscaling = true;
        config.renderW = w;
        config.renderH = h;
    } else {
        config.upscaling = false;
    }

    config.framegen = line.contains(QStringLiteral("GAMESCOPE_FRAMEGEN="));
    config.holdback = captureInt(holdback, line, 1);
    config.fgbackend = line.contains(QStringLiteral("GAMESCOPE_FRAMEGEN_BACKEND=lsfg")) ? 1 : 0;
    config.caphz = captureInt(cap, line, 0);
    config.framecap = config.caphz > 0;
    config.renderres = line.contains(QStringLiteral("TARVIKSURGE_FG_RENDER_RES=1"));
    config.debugoverlay = line.contains(QStringLiteral("GAMESCOPE_FRAMEGEN_DEBUG=1"));

    config.pacing = 0;
    const QRegularExpressionMatch pacing = lowLatency.match(line);
    if (pacing.hasMatch()) {
        // A whole part that fits in an int can still overflow once scaled by ten: such a value
        // is as unreadable as one that does not fit at all.
        const long long whole = pacing.captured(1).toInt(nullptr, 10);
        const long long tenths = pacing.captured(2).toInt(nullptr, 10);
        const long long value = 10 * whole + tenths;
        config.pacing = value <= INT_MAX ? static_cast<int>(value) : 0;
    }
    return config;
}

bool lineAgreesWithRecord(const QString &launchOptions, const GameConfig &record)
{
    const GameConfig said = parse(launchOptions);
    const GameConfig &r = record;
    // build() upscales only from a render size other than the output size.
    const bool upscaled = r.upscaling && (r.renderW != r.outputW || r.renderH != r.outputH);
    // One entry per field a line carries: a field that joins the line joins this list.
    const bool agreements[] = {
        said.outputW == r.outputW && said.outputH == r.outputH,
        said.upscaling == upscaled,
        !upscaled || (said.renderW == r.renderW && said.renderH == r.renderH),
        said.framegen == r.framegen,
        !r.framegen || said.fgbackend == r.fgbackend || (r.fgbackend == 1 && said.fgbackend == 0),
        !r.framegen || said.holdback == r.holdback,
        !r.framegen || said.renderres == r.renderres,
        !r.framegen || said.pacing == r.pacing,
        !r.framegen || said.debugoverlay == r.debugoverlay,
        said.framecap == r.framecap,
        !r.framecap || r.caphz < 1 || said.caphz == r.caphz,
    };
    return std::all_of(std::begin(agreements), std::end(agreements), [](bool agrees) { return agrees; });
}

GameConfig clampToEditorRanges(const GameConfig &config)
{
    GameConfig result = config;
    result.renderW = std::clamp(config.renderW, 320, 7680);
    result.renderH = std::clamp(config.renderH, 200, 4320);
    result.outputW = std::clamp(config.outputW, 320, 7680);
    result.outputH = std::clamp(config.outputH, 200, 4320);
    // The combo boxes show 2 frames and LSFG only for exactly those values and the first entry for
    // anything else, so anything else becomes that first entry rather than the nearest bound.
    result.holdback = config.holdback == 2 ? 2 : 1;
    result.fgbackend = config.fgbackend == 1 ? 1 : 0;
    // Below 1 is the automatic cap; a fixed cap is what the dialog's spin box can hold.
    result.caphz = config.caphz < 1 ? 0 : std::clamp(config.caphz, 20, 480);
    // The dialog offers Off, Aggressive and Balanced, and shows any other value as Off.
    if (config.pacing != 14 && config.pacing != 22)
        result.pacing = 0;
    return result;
}

int autoFrameCap(int refreshHz)
{
    if (refreshHz < 1)
        return 45;
    return static_cast<int>(std::floor(refreshHz * 0.75 + 0.5));
}

QString build(const GameConfig &config, const GpuInfo &compositorGpu, const GpuInfo &renderGpu,
              const QString &libraryPath, const QString &lsfgDllPath, int refreshHz)
{
    QStringList elements;
    elements << managedMarker;
    if (!libraryPath.isEmpty())
        elements << QStringLiteral("LD_LIBRARY_PATH=") + libraryPath;

    if (config.framegen) {
        elements << QStringLiteral("GAMESCOPE_FRAMEGEN=auto");
        elements << QStringLiteral("GAMESCOPE_FRAMEGEN_HOLDBACK=%1").arg(config.holdback);
        if (config.fgbackend == 1 && !lsfgDllPath.isEmpty())
            elements << QStringLiteral("GAMESCOPE_FRAMEGEN_BACKEND=lsfg");
        if (config.renderres)
            elements << QStringLiteral("TARVIKSURGE_FG_RENDER_RES=1");
        if (config.pacing != 0)
            elements << QStringLiteral("TARVIKSURGE_LOW_LATENCY=%1.%2")
                            .arg(config.pacing / 10)
                            .arg(config.pacing % 10);
        if (config.debugoverlay)
            elements << QStringLiteral("GAMESCOPE_FRAMEGEN_DEBUG=1");
    }

    elements << QStringLiteral("tarviksurge-gamescope --backend sdl");
    elements << QStringLiteral("--prefer-vk-device ") + compositorGpu.pciId;
    const int gameW = config.upscaling ? config.renderW : config.outputW;
    const int gameH = config.upscaling ? config.renderH : config.outputH;
    elements << QStringLiteral("-w %1 -h %2 -W %3 -H %4")
                    .arg(gameW)
                    .arg(gameH)
                    .arg(config.outputW)
                    .arg(config.outputH);
    if (config.upscaling)
        elements << QStringLiteral("-F fsr");
    if (config.framecap) {
        const int cap = config.caphz >= 1 ? config.caphz : autoFrameCap(refreshHz);
        elements << QStringLiteral("-r %1").arg(cap);
    }
    elements << QStringLiteral("-f --force-windows-fullscreen -g --");

    // After the compositor's "--": a different render GPU is handed to the game alone.
    if (renderGpu.pciId != compositorGpu.pciId || renderGpu.pciAddress != compositorGpu.pciAddress)
        elements << QStringLiteral("env MESA_VK_DEVICE_SELECT=%1 DRI_PRIME=%2")
                        .arg(renderGpu.pciId, renderGpu.pciTag);

    elements << commandPlaceholder;
    return elements.join(QLatin1Char(' '));
}

} // namespace LaunchOptionsCodec
