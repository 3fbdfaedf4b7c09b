#pragma once

// Refresh rate of the current display mode from "xrandr --current" (found on PATH), in Hz;
// 0 when unknown.
int probeRefreshRate();
