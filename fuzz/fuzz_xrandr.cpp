// The refresh rate read from "xrandr --current" output: 0 or a rate from 24 to 480 Hz, the same
// every time, and 0 when no mode is marked current.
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
    return 0;
}
