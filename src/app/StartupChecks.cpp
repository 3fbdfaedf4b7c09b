#include "app/StartupChecks.h"

#include "probe/HostEnvironment.h"

namespace {

bool isSet(const QByteArrayList &environment, QByteArrayView name)
{
    return !environmentValue(environment, name).isEmpty();
}

} // namespace

bool hasDisplay(const QByteArrayList &environment)
{
    return isSet(environment, "DISPLAY") || isSet(environment, "WAYLAND_DISPLAY") ||
           isSet(environment, "QT_QPA_PLATFORM");
}

bool showsWindows(const QByteArrayList &environment)
{
    // "offscreen:size=...": the platform's name comes before its options.
    const QByteArray platform = environmentValue(environment, "QT_QPA_PLATFORM").split(':').first().trimmed();
    if (platform == "offscreen" || platform == "minimal")
        return false;
    return hasDisplay(environment);
}
