#pragma once

#include <QString>

// Refresh rate of the current display mode from "xrandr --current" (found on PATH), in Hz;
// 0 when unknown.
int probeRefreshRate();

// The refresh rate that probeRefreshRate reads from xrandr's output, in Hz; 0 when none is usable.
int refreshRateFromXrandr(const QString &output);
