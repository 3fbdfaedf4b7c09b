#pragma once

#include "records/GameConfig.h"
#include "records/GpuInfo.h"

#include <QString>

namespace LaunchOptionsCodec {

// Opens every line the tool builds.
extern const QString managedMarker;

// A line is the tool's only when it carries the marker (and Steam's "%command%").
bool isManaged(const QString &launchOptions);

// A gamescope frame-generation line without the marker: written by the user, not by the tool, but
// in a form parse() can read, so the game's settings can start from it when the user checks it.
bool isUnmarkedGamescopeLine(const QString &launchOptions);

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

// Whether a line says what the record says on everything a line carries: the resolutions,
// upscaling, frame generation with its method, hold-back, interpolation at render resolution,
// pacing and overlay, and the cap. parse() reads the line; what the line leaves out (see parse) is
// not compared, and what a machine decides is not held against the record: an automatic cap
// agrees with whatever number the line holds, since it was worked out from the refresh rate of the
// time, and LSFG agrees with a line built without Lossless Scaling. A record given to a line for
// which this holds is the one the line was built from, as far as the line can tell.
bool lineAgreesWithRecord(const QString &launchOptions, const GameConfig &record);

QString build(const GameConfig &config, const GpuInfo &compositorGpu, const GpuInfo &renderGpu,
              const QString &libraryPath, const QString &lsfgDllPath, int refreshHz);

// The record as the editors can hold it: resolutions within 320x200..7680x4320, hold-back 1 or 2,
// backend 0 or 1, cap 0 (automatic) or 20..480, pacing one of the dialog's values. Anything else
// becomes what the editors show for it, so the line built from the result is what they show.
GameConfig clampToEditorRanges(const GameConfig &config);

// 75 % of the refresh rate, halves up; 45 when the rate is unknown.
int autoFrameCap(int refreshHz);

} // namespace LaunchOptionsCodec
