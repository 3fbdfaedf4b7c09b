#pragma once

// A Steam client in memory, for the Apply and restore steps: it runs or not, takes the request to
// shut down or cannot be asked, exits at once (doing what Steam does as it exits) or never, and
// logs what it was asked.

#include "library/SteamControl.h"

#include <QString>
#include <QStringList>

#include <functional>

class FakeSteamControl : public SteamControl
{
public:
    enum class OnShutdown {
        Exit,      // exits at the request, after running onExit
        Ignore,    // keeps running: the wait runs out
        CannotAsk, // "steam -shutdown" cannot be started
    };

    explicit FakeSteamControl(bool running = false, OnShutdown onShutdown = OnShutdown::Exit)
        : running(running), onShutdown(onShutdown)
    {}

    bool running;
    OnShutdown onShutdown;
    std::function<void()> onExit; // what Steam writes as it exits
    QStringList calls;            // "shutdown", "wait <seconds>", "start", in order
    int ticks = 0;                // ticks given while waiting

    bool isRunning() const override { return running; }

    bool requestShutdown() override
    {
        if (onShutdown == OnShutdown::CannotAsk)
            return false;
        calls << QStringLiteral("shutdown");
        return true;
    }

    SteamShutdown waitForExit(int timeoutSeconds, const std::function<bool()> &tick) override
    {
        calls << QStringLiteral("wait %1").arg(timeoutSeconds);
        if (running && onShutdown == OnShutdown::Exit) {
            if (onExit)
                onExit();
            running = false;
        }
        // A client that stays gets every tick of the time-out, as the real wait gives them.
        for (int poll = 0; running && poll < 2 * timeoutSeconds; ++poll) {
            ++ticks;
            if (tick && !tick())
                return SteamShutdown::Cancelled;
        }
        return running ? SteamShutdown::TimedOut : SteamShutdown::Exited;
    }

    void start() override
    {
        calls << QStringLiteral("start");
        running = true;
    }
};
