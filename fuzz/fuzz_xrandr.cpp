// The refresh rate read from "xrandr --current" output: 0 or a rate from 24 to 480 Hz, the same
// every time, and 0 when no mode is marked current. The display's size from the same mode: 0 x 0
// or one the resolution boxes accept (320x200 to 7680x4320), and 0 x 0 without a current mode.
//
// Input: the output of xrandr.

#include "FuzzCheck.h"

#include "probe/RefreshRate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString output = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const int hz = refreshRateFromXrandr(output);
    FUZZ_CHECK(hz == 0 || (hz >= 24 && hz <= 480), QStringLiteral("%1 Hz").arg(hz));
    FUZZ_CHECK(refreshRateFromXrandr(output) == hz, QStringLiteral("a second reading differs"));
    if (!output.contains(QLatin1Char('*')))
        FUZZ_CHECK(hz == 0, QStringLiteral("%1 Hz without any current mode").arg(hz));
    const DisplayMode mode = displayModeFromXrandr(output);
    FUZZ_CHECK(mode.refreshHz == hz, QStringLiteral("the mode's rate %1 Hz differs").arg(mode.refreshHz));
    const bool none = mode.width == 0 && mode.height == 0;
    FUZZ_CHECK(none || (mode.width >= 320 && mode.width <= 7680 && mode.height >= 200 && mode.height <= 4320),
               QStringLiteral("size %1x%2").arg(mode.width).arg(mode.height));
    if (!output.contains(QLatin1Char('*')))
        FUZZ_CHECK(none, QStringLiteral("a size without any current mode"));
    return 0;
}
