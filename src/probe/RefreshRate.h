#pragma once

#include <QString>

// Refresh rate of the current mode of the primary display from "xrandr --current" (found on PATH),
// in Hz; 0 when unknown.
int probeRefreshRate();

// The refresh rate that probeRefreshRate reads from xrandr's output, in Hz: the current mode of the
// output marked primary, else of the first connected output that has one; 0 when none is usable.
int refreshRateFromXrandr(const QString &output);
