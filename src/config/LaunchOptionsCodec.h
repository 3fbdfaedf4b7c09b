#pragma once

#include "records/GameConfig.h"
#include "records/GpuInfo.h"

#include <QString>
#include <QStringList>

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

// The managed line: the marker, LD_LIBRARY_PATH for the library path, the frame-generation
// variables, the compositor with its arguments and "--", the game's env, and "%command%". The steps
// below are its parts, in that order.
QString build(const GameConfig &config, const GpuInfo &compositorGpu, const GpuInfo &renderGpu,
              const QString &libraryPath, const QString &lsfgDllPath, int refreshHz);

// The frame-generation variables, read by the compositor; none with framegen off.
QStringList frameGenerationEnvironment(const GameConfig &config, const QString &lsfgDllPath);

// The compositor's arguments, between its program name and its "--": the backend, the display GPU,
// the sizes, FSR, the cap, HDR, mangoapp, and fullscreen with the pointer grabbed.
QStringList compositorArguments(const GameConfig &config, const GpuInfo &compositorGpu, int refreshHz);
// The option names among them, in line order: what the compositor must accept for the line to run.
QStringList compositorOptions(const GameConfig &config);

// The game's variables that make it render on the rendering GPU; none when that is the display GPU.
// MESA_VK_DEVICE_SELECT=vendor:device! (the '!' hides every other device from the game) and
// DRI_PRIME=pci-...; when another GPU has the same vendor:device pair, DRI_PRIME alone; for a GPU
// driven by NVIDIA's own driver also its three offload variables.
QStringList renderGpuEnvironment(const GpuInfo &compositorGpu, const GpuInfo &renderGpu);
// The game's other variables: DXVK_HDR=1 with HDR on.
QStringList gameEnvironment(const GameConfig &config);

// Whether the two lines are the same but for the rendering GPU's variables in the game's env, in
// any form the tool has written them (Mesa's selection with or without '!', DRI_PRIME, NVIDIA's).
bool sameApartFromRenderGpu(const QString &line, const QString &other);

// The record as the editors can hold it: resolutions within 320x200..7680x4320, hold-back 1 or 2,
// backend 0 or 1, cap 0 (automatic) or 20..480, pacing one of the dialog's values. Anything else
// becomes what the editors show for it, so the line built from the result is what they show.
GameConfig clampToEditorRanges(const GameConfig &config);

// 75 % of the refresh rate, halves up; 45 when the rate is unknown.
int autoFrameCap(int refreshHz);

} // namespace LaunchOptionsCodec
