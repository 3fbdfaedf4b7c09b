#pragma once

#include "probe/HostEnvironment.h"

#include <QByteArrayList>
#include <QString>

// Refresh rate of the current mode of the primary display from "xrandr --current", in Hz; 0 when
// unknown. xrandr is looked up on the PATH of `environment` and runs with that environment, for at
// most three seconds; a hung xrandr is killed. Keeps nothing; runs on any thread.
int probeRefreshRate(const QByteArrayList &environment = environmentEntries());

// The refresh rate that probeRefreshRate reads from xrandr's output, in Hz: the current mode of the
// output marked primary, else of the first connected output that has one; 0 when none is usable.
int refreshRateFromXrandr(const QString &output);
