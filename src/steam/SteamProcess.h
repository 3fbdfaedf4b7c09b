#pragma once

#include <functional>

// Whether the Steam client named by ~/.steam/steam.pid is running.
bool isSteamRunning();

// Asks Steam to shut down and waits up to timeoutSeconds, calling onTick every 500 ms.
// True when Steam is no longer running.
bool shutdownSteam(int timeoutSeconds, const std::function<void()> &onTick);

// Starts the Steam client, detached.
void startSteam();
