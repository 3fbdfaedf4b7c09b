#include "library/SteamControl.h"

bool SteamProcessControl::isRunning() const
{
    return isSteamRunning();
}

bool SteamProcessControl::requestShutdown()
{
    return requestSteamShutdown();
}

SteamShutdown SteamProcessControl::waitForExit(int timeoutSeconds, const std::function<bool()> &tick)
{
    return waitForSteamExit(timeoutSeconds, tick);
}

void SteamProcessControl::start()
{
    startSteam();
}

SteamShutdown closeSteam(SteamControl &steam, int timeoutSeconds, const std::function<bool()> &tick)
{
    // Without the request Steam is never asked, so waiting for it would only waste the time-out.
    if (!steam.requestShutdown())
        return SteamShutdown::NotStarted;
    return steam.waitForExit(timeoutSeconds, tick);
}
