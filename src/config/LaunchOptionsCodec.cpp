#include "config/LaunchOptionsCodec.h"

#include "config/CompositorCheck.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>

namespace LaunchOptionsCodec {

const QString managedMarker = QStringLiteral("TARVIKSURGE=1");

namespace {

const QString commandPlaceholder = QStringLiteral("%command%");
const QString hdrOption = QStringLiteral("--hdr-enabled");
const QString mangoappOption = QStringLiteral("--mangoapp");
const QStringList nvidiaOffloadVariables{QStringLiteral("__NV_PRIME_RENDER_OFFLOAD=1"),
                                         QStringLiteral("__VK_LAYER_NV_optimus=NVIDIA_only"),
                                         QStringLiteral("__GLX_VENDOR_LIBRARY_NAME=nvidia")};

// Whether the line holds the option as a word of its own.
bool hasOption(const QString &line, const QString &option)
{
    for (qsizetype at = line.indexOf(option); at >= 0; at = line.indexOf(option, at + 1)) {
        const qsizetype end = at + option.size();
        if ((at == 0 || line[at - 1] == QLatin1Char(' ')) &&
            (end == line.size() || line[end] == QLatin1Char(' ')))
            return true;
    }
    return false;
}

// The variables that every form of the rendering-GPU choice has set in the game's env: Mesa's
// device selection with or without its trailing '!', DRI_PRIME, and NVIDIA's offload variables.
bool isRenderGpuVariable(const QString &assignment)
{
    static const QStringList names{QStringLiteral("MESA_VK_DEVICE_SELECT="), QStringLiteral("DRI_PRIME="),
                                   QStringLiteral("__NV_PRIME_RENDER_OFFLOAD="),
                                   QStringLiteral("__VK_LAYER_NV_optimus="),
                                   QStringLiteral("__GLX_VENDOR_LIBRARY_NAME=")};
    for (const QString &name : names) {
        if (assignment.startsWith(name))
            return true;
    }
    return false;
}

// The line with the rendering GPU's variables taken out of the env after the compositor's "--"
// (and the env itself when nothing else is left in it).
QString withoutRenderGpuEnvironment(const QString &line)
{
    QStringList words = line.split(QLatin1Char(' '));
    const qsizetype program = words.indexOf(QString::fromLatin1(compositorProgram));
    const qsizetype end = program < 0 ? -1 : words.indexOf(QStringLiteral("--"), program);
    if (end < 0 || end + 1 >= words.size() || words[end + 1] != QLatin1String("env"))
        return line;
    qsizetype i = end + 2;
    qsizetype kept = 0;
    while (i < words.size() && words[i].contains(QLatin1Char('=')) &&
           !words[i].startsWith(QLatin1Char('-'))) {
        if (isRenderGpuVariable(words[i])) {
            words.removeAt(i);
        } else {
            ++kept;
            ++i;
        }
    }
    if (kept == 0)
        words.removeAt(end + 1);
    return words.join(QLatin1Char(' '));
}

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
    config.hdr = hasOption(line, hdrOption);
    config.mangohud = hasOption(line, mangoappOption);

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

QStringList frameGenerationEnvironment(const GameConfig &config, const QString &lsfgDllPath)
{
    QStringList assignments;
    if (!config.framegen)
        return assignments;
    assignments << QStringLiteral("GAMESCOPE_FRAMEGEN=auto");
    assignments << QStringLiteral("GAMESCOPE_FRAMEGEN_HOLDBACK=%1").arg(config.holdback);
    if (config.fgbackend == 1 && !lsfgDllPath.isEmpty())
        assignments << QStringLiteral("GAMESCOPE_FRAMEGEN_BACKEND=lsfg");
    if (config.renderres)
        assignments << QStringLiteral("TARVIKSURGE_FG_RENDER_RES=1");
    if (config.pacing != 0)
        assignments << QStringLiteral("TARVIKSURGE_LOW_LATENCY=%1.%2")
                           .arg(config.pacing / 10)
                           .arg(config.pacing % 10);
    if (config.debugoverlay)
        assignments << QStringLiteral("GAMESCOPE_FRAMEGEN_DEBUG=1");
    return assignments;
}

namespace {

// The compositor's arguments in line order, each option followed by its value; the options alone
// without `values`.
QStringList compositorWords(const GameConfig &config, const GpuInfo &compositorGpu, int refreshHz,
                            bool values)
{
    QStringList words;
    words.reserve(values ? 28 : 16);
    const auto add = [&](const QString &option, const auto &value) {
        words << option;
        if (values)
            words << value();
    };
    add(QStringLiteral("--backend"), [] { return QStringLiteral("sdl"); });
    add(QStringLiteral("--prefer-vk-device"), [&] { return compositorGpu.pciId; });
    add(QStringLiteral("-w"),
        [&] { return QString::number(config.upscaling ? config.renderW : config.outputW); });
    add(QStringLiteral("-h"),
        [&] { return QString::number(config.upscaling ? config.renderH : config.outputH); });
    add(QStringLiteral("-W"), [&] { return QString::number(config.outputW); });
    add(QStringLiteral("-H"), [&] { return QString::number(config.outputH); });
    if (config.upscaling)
        add(QStringLiteral("-F"), [] { return QStringLiteral("fsr"); });
    if (config.framecap)
        add(QStringLiteral("-r"),
            [&] { return QString::number(config.caphz >= 1 ? config.caphz : autoFrameCap(refreshHz)); });
    if (config.hdr)
        words << hdrOption;
    if (config.mangohud)
        words << mangoappOption;
    words << QStringLiteral("-f") << QStringLiteral("--force-windows-fullscreen") << QStringLiteral("-g");
    return words;
}

} // namespace

QStringList compositorArguments(const GameConfig &config, const GpuInfo &compositorGpu, int refreshHz)
{
    return compositorWords(config, compositorGpu, refreshHz, true);
}

QStringList compositorOptions(const GameConfig &config)
{
    return compositorWords(config, GpuInfo(), 0, false);
}

QStringList renderGpuEnvironment(const GpuInfo &compositorGpu, const GpuInfo &renderGpu)
{
    QStringList assignments;
    if (renderGpu.pciId == compositorGpu.pciId && renderGpu.pciAddress == compositorGpu.pciAddress)
        return assignments;
    // The trailing '!' makes Mesa's device selection list the chosen device alone, so the game
    // cannot pick another by a rule of its own (the most memory, a discrete card first). A twin of
    // the card has the same vendor:device pair: then only the PCI address tells them apart.
    const bool twin = renderGpu.pciIdShared || renderGpu.pciId == compositorGpu.pciId;
    if (!twin)
        assignments << QStringLiteral("MESA_VK_DEVICE_SELECT=%1!").arg(renderGpu.pciId);
    assignments << QStringLiteral("DRI_PRIME=") + renderGpu.pciTag;
    // NVIDIA's own driver is not Mesa's: it has its offload variables for Vulkan and OpenGL.
    if (renderGpu.driver == QLatin1String("nvidia"))
        assignments << nvidiaOffloadVariables;
    return assignments;
}

QStringList gameEnvironment(const GameConfig &config)
{
    QStringList assignments;
    if (config.hdr)
        assignments << QStringLiteral("DXVK_HDR=1");
    return assignments;
}

QString build(const GameConfig &config, const GpuInfo &compositorGpu, const GpuInfo &renderGpu,
              const QString &libraryPath, const QString &lsfgDllPath, int refreshHz)
{
    QStringList elements;
    elements << managedMarker;
    if (!libraryPath.isEmpty())
        elements << QStringLiteral("LD_LIBRARY_PATH=") + libraryPath;
    elements << frameGenerationEnvironment(config, lsfgDllPath);

    elements << QString::fromLatin1(compositorProgram);
    elements << compositorArguments(config, compositorGpu, refreshHz);
    elements << QStringLiteral("--");

    // After the compositor's "--": what applies to the game alone.
    const QStringList environment = renderGpuEnvironment(compositorGpu, renderGpu) + gameEnvironment(config);
    if (!environment.isEmpty())
        elements << QStringLiteral("env") << environment;

    elements << commandPlaceholder;
    return elements.join(QLatin1Char(' '));
}

bool sameApartFromRenderGpu(const QString &line, const QString &other)
{
    return withoutRenderGpuEnvironment(line) == withoutRenderGpuEnvironment(other);
}

} // namespace LaunchOptionsCodec
