#pragma once

#include "steam/SteamProcess.h"

#include <functional>

// How Apply and a restore reach the Steam client: whether it runs, asking it to shut down, waiting
// for it to go, starting it. The program uses SteamProcessControl; tests put a stand-in in its place.
class SteamControl
{
public:
    virtual ~SteamControl() = default;

    virtual bool isRunning() const = 0;
    // Sends the request to shut down once; false when it could not be sent at all.
    virtual bool requestShutdown() = 0;
    // Waits at most timeoutSeconds for the client to exit. The tick is called between tests, about
    // every 500 ms; a tick that returns false ends the wait (Cancelled).
    virtual SteamShutdown waitForExit(int timeoutSeconds, const std::function<bool()> &tick) = 0;
    virtual void start() = 0;
};

// The real client, through its pid file and its "steam" command.
class SteamProcessControl : public SteamControl
{
public:
    bool isRunning() const override;
    bool requestShutdown() override;
    SteamShutdown waitForExit(int timeoutSeconds, const std::function<bool()> &tick) override;
    void start() override;
};

// Asks the client to shut down and waits for it: NotStarted, without waiting, when the request
// could not be sent.
SteamShutdown closeSteam(SteamControl &steam, int timeoutSeconds, const std::function<bool()> &tick);
