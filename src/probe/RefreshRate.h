#pragma once

#include "probe/HostEnvironment.h"

#include <QByteArrayList>
#include <QString>

// The current mode of the display the user plays on, as xrandr reports it.
struct DisplayMode
{
    int refreshHz = 0; // 24 to 480; 0 when unknown
    int width = 0;     // within 320x200..7680x4320; 0 x 0 when unknown
    int height = 0;

    bool operator==(const DisplayMode &) const = default;
};

// The current mode of the primary display from "xrandr --current"; zeros for what is unknown.
// xrandr is looked up on the PATH of `environment` and runs with that environment, for at most
// three seconds; a hung xrandr is killed. Keeps nothing; runs on any thread.
DisplayMode probeDisplayMode(const QByteArrayList &environment = environmentEntries());
// Its refresh rate in Hz; 0 when unknown.
int probeRefreshRate(const QByteArrayList &environment = environmentEntries());

// The mode that probeDisplayMode reads from xrandr's output: the current mode of the output marked
// primary, else of the first connected output that has one. Its rate counts from 24 to 480 Hz, and
// its size within 320x200 to 7680x4320; outside, each is 0.
DisplayMode displayModeFromXrandr(const QString &output);
// Its refresh rate in Hz; 0 when none is usable.
int refreshRateFromXrandr(const QString &output);
