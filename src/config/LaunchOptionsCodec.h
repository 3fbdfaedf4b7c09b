#pragma once

#include "records/GameConfig.h"
#include "records/GpuInfo.h"

#include <QString>

namespace LaunchOptionsCodec {

// Opens every line the tool builds.
extern const QString managedMarker;

bool isManaged(const QString &launchOptions);

// The record a line stands for; any text gives one, with defaults for what it does not hold.
// For a line that build made from a record, parse gives that record back except for what the
// line does not carry:
// - the frame-rate cap: with framecap off, caphz reads back as 0; with framecap on and caphz
//   automatic (below 1), as the cap computed at build time from the refresh rate;
// - with upscaling off, the render size reads back as 1280 x 720; with upscaling on and a render
//   size equal to the output size, upscaling reads back as off (and the render size as 1280 x 720);
// - with framegen off, fgbackend, holdback, renderres, pacing and debugoverlay read back as their
//   defaults 0, 1, false, 0 and false; with fgbackend 1 but no LSFG library, fgbackend reads back as 0;
// - only the first digit of a holdback of 10 or more is read (the editors never set one);
// - a library path that holds one of the option texts read here ("-w ", "-r ",
//   "GAMESCOPE_FRAMEGEN" and the like) is read as that option, since it comes first in the line.
GameConfig parse(const QString &launchOptions);

QString build(const GameConfig &config, const GpuInfo &compositorGpu, const GpuInfo &renderGpu,
              const QString &libraryPath, const QString &lsfgDllPath, int refreshHz);

// 75 % of the refresh rate, halves up; 45 when the rate is unknown.
int autoFrameCap(int refreshHz);

} // namespace LaunchOptionsCodec
