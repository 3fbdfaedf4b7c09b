#pragma once

#include <functional>

// Whether the Steam client named by ~/.steam/steam.pid is running.
bool isSteamRunning();

// How a request to close Steam ended.
enum class SteamShutdown {
    Exited,     // Steam is no longer running
    TimedOut,   // Steam still ran when the time was up
    Cancelled,  // the tick asked to stop waiting; Steam may still be closing
    NotStarted, // "steam -shutdown" could not be started, so nothing was waited for
};

// Asks Steam to shut down ("steam -shutdown", started detached); false when the command could not
// be started, so Steam was not asked.
bool requestSteamShutdown();

// Waits up to timeoutSeconds for Steam to exit, testing every 500 ms. After each pause the tick,
// when set, is called; a tick that returns false ends the wait. Never NotStarted.
SteamShutdown waitForSteamExit(int timeoutSeconds, const std::function<bool()> &tick);

// Both: the request sent once, then the wait; NotStarted without waiting when it could not be sent.
SteamShutdown shutdownSteam(int timeoutSeconds, const std::function<bool()> &tick);

// Starts the Steam client, detached.
void startSteam();
