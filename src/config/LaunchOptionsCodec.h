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

GameConfig parse(const QString &launchOptions);
QString build(const GameConfig &config, const GpuInfo &compositorGpu, const GpuInfo &renderGpu,
              const QString &libraryPath, const QString &lsfgDllPath, int refreshHz);

// The record as the editors can hold it: resolutions within 320x200..7680x4320, hold-back 1 or 2,
// backend 0 or 1, cap 0 (automatic) or 20..480, pacing one of the dialog's values. Anything else
// becomes what the editors show for it, so the line built from the result is what they show.
GameConfig clampToEditorRanges(const GameConfig &config);

// 75 % of the refresh rate, halves up; 45 when the rate is unknown.
int autoFrameCap(int refreshHz);

} // namespace LaunchOptionsCodec
