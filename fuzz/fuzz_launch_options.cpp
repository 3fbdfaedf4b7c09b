// The launch-options codec. parse reads any text without failing and gives a record whose fields
// hang together; a record within the editors' ranges comes back from parse(build(record)) as
// itself, but for the losses that LaunchOptionsCodec.h lists, agrees with its line, and its own
// options, of any text, read back as what builds the same line again.
//
// Input: any bytes. Decoded as UTF-8 they are the line given to parse; read as numbers they make
// the record, GPUs, paths and refresh rate given to build.

#include "FuzzCheck.h"

#include "config/LaunchOptionsCodec.h"
#include "probe/GpuProbe.h"
#include "support/CodecRoundTrip.h"
#include "support/RecordPrinting.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Whatever the text, the parsed fields agree with each other and with the patterns they come from.
void checkParse(const QString &line)
{
    const GameConfig c = LaunchOptionsCodec::parse(line);
    const QString context = shown(line) + QStringLiteral(" -> ") + describeConfig(c);
    FUZZ_CHECK(c == LaunchOptionsCodec::parse(line), context);
    FUZZ_CHECK(c.framecap == (c.caphz > 0), context);
    FUZZ_CHECK(c.caphz >= 0 && c.outputW >= 0 && c.outputH >= 0 && c.renderW >= 0 && c.renderH >= 0, context);
    FUZZ_CHECK(c.holdback >= 0 && c.holdback <= 9, context);
    FUZZ_CHECK(c.fgbackend == 0 || c.fgbackend == 1, context);
    FUZZ_CHECK(c.pacing >= 0, context);
    if (c.upscaling) {
        FUZZ_CHECK(line.contains(QStringLiteral("-F fsr")) || line.contains(QStringLiteral("--filter fsr")) ||
                       line.contains(QStringLiteral("-U")) ||
                       line.contains(QStringLiteral("--fsr-upscaling")),
                   context);
        FUZZ_CHECK(c.renderW != c.outputW || c.renderH != c.outputH, context);
    } else {
        FUZZ_CHECK(c.renderW == 1280 && c.renderH == 720, context);
    }
    FUZZ_CHECK(!c.framegen || line.contains(QStringLiteral("GAMESCOPE_FRAMEGEN=")), context);
    // A line without the command placeholder is never one of the tool's own.
    const bool managed = LaunchOptionsCodec::isManaged(line);
    FUZZ_CHECK(!managed || line.contains(QStringLiteral("%command%")), context);
    FUZZ_CHECK(managed == LaunchOptionsCodec::isManaged(line), context);
    FUZZ_CHECK(!managed || !LaunchOptionsCodec::isUnmarkedGamescopeLine(line), context);
    // The own options read from any line, put into a line of the tool's, read back as what builds
    // that line again.
    GpuInfo gpu;
    gpu.pciId = QStringLiteral("1002:73bf");
    const QString built = LaunchOptionsCodec::build(c, gpu, gpu, {}, {}, 60);
    GameConfig again = c;
    again.ownOptions = LaunchOptionsCodec::parse(built).ownOptions;
    FUZZ_CHECK(LaunchOptionsCodec::build(again, gpu, gpu, {}, {}, 60) == built,
               context + QStringLiteral("\nbuilt ") + shown(built));
}

// Hexadecimal digits, as sysfs gives vendor and device ids.
QString hex(FuzzedDataProvider &in, int digits)
{
    return QStringLiteral("%1").arg(in.ConsumeIntegral<uint32_t>() & ((1u << (4 * digits)) - 1), digits, 16,
                                    QLatin1Char('0'));
}

GpuInfo gpu(FuzzedDataProvider &in)
{
    GpuInfo g;
    g.pciId = hex(in, 4) + QLatin1Char(':') + hex(in, 4);
    g.pciAddress =
        QStringLiteral("0000:%1:%2.%3").arg(hex(in, 2), hex(in, 2)).arg(in.ConsumeIntegralInRange<int>(0, 7));
    g.pciTag = pciTagFor(g.pciAddress);
    g.driver = in.ConsumeBool() ? QStringLiteral("nvidia") : QStringLiteral("amdgpu");
    g.pciIdShared = in.ConsumeBool();
    return g;
}

// A path as a user may configure it: any text (build leaves out a library path it cannot quote).
QString path(FuzzedDataProvider &in)
{
    if (in.ConsumeBool())
        return {};
    return QString::fromUtf8(in.ConsumeRandomLengthString(64));
}

// The record, within what the window and the advanced dialog can set.
GameConfig record(FuzzedDataProvider &in)
{
    GameConfig c;
    c.upscaling = in.ConsumeBool();
    c.renderW = in.ConsumeIntegralInRange(320, 7680);
    c.renderH = in.ConsumeIntegralInRange(200, 4320);
    c.outputW = in.ConsumeIntegralInRange(320, 7680);
    c.outputH = in.ConsumeIntegralInRange(200, 4320);
    if (in.ConsumeBool()) { // a render size equal to the output size
        c.renderW = c.outputW;
        c.renderH = c.outputH;
    }
    c.framegen = in.ConsumeBool();
    c.fgbackend = in.ConsumeIntegralInRange(0, 1);
    c.holdback = in.ConsumeIntegralInRange(1, 2);
    c.framecap = in.ConsumeBool();
    c.caphz = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange(20, 480);
    c.renderres = in.ConsumeBool();
    const int pacings[] = {0, 22, 14};
    c.pacing = pacings[in.ConsumeIntegralInRange(0, 2)];
    c.debugoverlay = in.ConsumeBool();
    c.hdr = in.ConsumeBool();
    c.mangohud = in.ConsumeBool();
    return c;
}

void checkRoundTrip(FuzzedDataProvider &in)
{
    GameConfig c = record(in);
    // Own options: one of every kind with the form it reads back in, or any text.
    const QList<OwnOptionsSample> &samples = ownOptionsSamples();
    const int sample = in.ConsumeIntegralInRange<int>(0, int(samples.size()));
    const bool anyText = sample == int(samples.size());
    c.ownOptions = anyText ? QString::fromUtf8(in.ConsumeRandomLengthString(96)) : samples[sample].text;
    const GpuInfo compositor = gpu(in);
    const GpuInfo render = in.ConsumeBool() ? compositor : gpu(in);
    const QString libraryPath = path(in);
    const QString lsfgDllPath = path(in);
    const int refreshHz = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange(24, 480);

    const QString line =
        LaunchOptionsCodec::build(c, compositor, render, libraryPath, lsfgDllPath, refreshHz);
    const QString context = describeConfig(c) + QStringLiteral(" -> ") + shown(line);
    FUZZ_CHECK(line == LaunchOptionsCodec::build(c, compositor, render, libraryPath, lsfgDllPath, refreshHz),
               context);
    FUZZ_CHECK(line.startsWith(LaunchOptionsCodec::managedMarker + QLatin1Char(' ')), context);
    FUZZ_CHECK(line.contains(QStringLiteral(" %command%")), context);
    FUZZ_CHECK(LaunchOptionsCodec::isManaged(line), context);
    if (!libraryPath.contains(QLatin1Char(' ')) && !c.ownOptions.contains(QStringLiteral("  ")))
        FUZZ_CHECK(!line.contains(QStringLiteral("  ")), context);
    checkParse(line);
    const GameConfig back = LaunchOptionsCodec::parse(line);
    // A text that the line cannot carry is left out of it.
    if (!LaunchOptionsCodec::ownOptionsProblem(c.ownOptions).isEmpty()) {
        GameConfig without = c;
        without.ownOptions.clear();
        FUZZ_CHECK(line == LaunchOptionsCodec::build(without, compositor, render, libraryPath, lsfgDllPath,
                                                     refreshHz),
                   context);
    }
    GameConfig again = c;
    again.ownOptions = back.ownOptions;
    FUZZ_CHECK(line ==
                   LaunchOptionsCodec::build(again, compositor, render, libraryPath, lsfgDllPath, refreshHz),
               context + QStringLiteral("\nparsed own options ") + shown(back.ownOptions));
    const GameConfig expected =
        expectedRoundTrip(c, lsfgDllPath, refreshHz, anyText ? back.ownOptions : samples[sample].back);
    FUZZ_CHECK(back == expected, context + QStringLiteral("\nparsed   ") + describeConfig(back) +
                                     QStringLiteral("\nexpected ") + describeConfig(expected));
    FUZZ_CHECK(LaunchOptionsCodec::lineAgreesWithRecord(line, c), context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkParse(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    FuzzedDataProvider in(data, size);
    checkRoundTrip(in);
    return 0;
}
