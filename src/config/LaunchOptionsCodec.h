#pragma once

#include "records/CompositorHelp.h"
#include "records/GameConfig.h"
#include "records/GpuInfo.h"

#include <QString>
#include <QStringList>

// Launch options here are the text Steam hands to `sh -c`, as Steam's own box shows it: without
// the escapes of Steam's file (see unescapedVdfValue in steam/VdfText.h).
namespace LaunchOptionsCodec {

// Opens every line the tool builds.
extern const QString managedMarker;

// How the compositor build on PATH spells what a line asks of it. gamescope renamed and added
// options over its versions; a build that is given an option it does not know starts nothing, so
// each line is written in the words that build lists. The default is the newest builds' spelling,
// for a build whose list is not known.
struct CompositorSpelling
{
    bool fsrFilter = true;              // FSR as "-F fsr"; else the older "-U" (builds before 3.12)
    bool backend = true;                // "--backend sdl"; builds before 3.14.18 have no choice of backend
    bool forceWindowsFullscreen = true; // "--force-windows-fullscreen"; else the game's window keeps its size
    bool grab = true;                   // "-g"; else the pointer is not held in the compositor's window

    bool operator==(const CompositorSpelling &) const = default;
};

// The spelling for a build by its option list: each option the lines can do without is left out
// when the list lacks it, and FSR is "-U" when the list has that but not "-F". The default spelling
// while the list is not known.
CompositorSpelling compositorSpelling(const CompositorHelp &help);
// The options the newest spelling has that this one leaves out, in line order ("-U" standing in for
// "-F" is no loss and not among them).
QStringList leftOutOptions(const CompositorSpelling &spelling);

// A line is the tool's only when it carries the marker (and Steam's "%command%").
bool isManaged(const QString &launchOptions);

// A line without the marker that starts a gamescope compositor before "%command%": the program
// gamescope or tarviksurge-gamescope, by name or path. Written by the user, not by the tool, but
// parse() reads it, so the game's settings can start from it when the user checks it.
bool isUnmarkedGamescopeLine(const QString &launchOptions);

// The record a line stands for; any text gives one, with defaults for what it does not hold.
// The tool's settings are read from what stands before the compositor's "--" (before "%command%"
// in a line without a compositor), the path after LD_LIBRARY_PATH= left out; ownOptions from what
// follows it: the variables of a leading `env` other than the rendering GPU's and any variable
// before the compositor that is not one of the tool's, then the wrapper commands (first the
// commands the user put in front of the tool's marker, which wrap the compositor and the game in
// it), "%command%" and the game's arguments. Besides the tool's own options, a gamescope line's long forms
// (--nested-width, --output-width, ..., --filter fsr, --nested-refresh) and the older -U
// (--fsr-upscaling) are read, so a line in any spelling (see CompositorSpelling) reads the same.
// The words the tool's line puts after "--" to give the game Steam's LD_LIBRARY_PATH back are the
// tool's, and a value's "$HOME" where the shell would have expanded a "~" reads back as that "~".
//
// For a line that build made from a record, parse gives that record back except for what the
// line does not carry:
// - the frame-rate cap: with framecap off, caphz reads back as 0; with framecap on and caphz
//   automatic (below 1), as the cap computed at build time from the refresh rate;
// - with upscaling off, the render size reads back as 1280 x 720; with upscaling on and a render
//   size equal to the output size, upscaling reads back as off (and the render size as 1280 x 720);
// - with framegen off, fgbackend, holdback, renderres, pacing and debugoverlay read back as their
//   defaults 0, 1, false, 0 and false; with fgbackend 1 but no LSFG library, fgbackend reads back as 0;
// - only the first digit of a holdback of 10 or more is read (the editors never set one);
// - ownOptions reads back in the form build writes it: blanks between words made single, the
//   variables the tool's line sets and a text that ownOptionsProblem() refuses left out, and
//   empty when nothing of it is in the line; a value's leading "$HOME" reads back as "~".
GameConfig parse(const QString &launchOptions);

// What parse() does not carry over from a gamescope line: compositor options other than the sizes,
// the filter, FSR and the cap (and the ones the tool's own line has anyway), commands and
// LD_LIBRARY_PATH before the compositor, and the rendering GPU's variables after it; each as it
// stands in the line, an option with its values.
QStringList droppedGamescopeOptions(const QString &launchOptions);

// The variables that a gamescope line sets before the compositor and that the tool's line passes
// to the game alone (the compositor no longer sees them), by name, in line order, each once; only
// those still among the variables of `ownOptions`.
QStringList gameOnlyGamescopeVariables(const QString &launchOptions, const QString &ownOptions);

// Whether a line says what the record says on everything a line carries: the resolutions,
// upscaling, frame generation with its method, hold-back, interpolation at render resolution,
// pacing and overlay, the cap, HDR and MangoHud. parse() reads the line; what the line leaves out (see parse)
// is not compared, nor are the user's own options (the line's are the game's), and what a machine decides is
// not held against the record: an automatic cap agrees with whatever number the line holds, since it was
// worked out from the refresh rate of the time, and LSFG agrees with a line built without Lossless Scaling. A
// record given to a line for which this holds is the one the line was built from, as far as the line can
// tell.
bool lineAgreesWithRecord(const QString &launchOptions, const GameConfig &record);
// The same, for a line already read with parse().
bool lineAgreesWithRecord(const GameConfig &parsedLine, const GameConfig &record);

// The managed line: the marker, LD_LIBRARY_PATH for the library path, the frame-generation
// variables, the compositor with its arguments (in the build's spelling) and "--", the game's env
// (the tool's variables, then the user's own that the tool does not set), the user's wrappers,
// "%command%" and the user's arguments. The steps below are its parts.
//
// The library path goes in front of the LD_LIBRARY_PATH that Steam set, which it does not replace
// (LD_LIBRARY_PATH=<path>${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}), quoted for sh where it needs it and
// with a leading "~/" of each of its folders as "$HOME"/. The game gets Steam's own value back
// after "--", set or unset as Steam left it: the shell expands the words after "--" with its own
// value, before the assignment in front of the compositor takes effect. In the user's own
// variables, which stand after `env` where the shell expands no "~", a leading "~" (and one after
// a colon) is written as "$HOME".
QString build(const GameConfig &config, const GpuInfo &compositorGpu, const GpuInfo &renderGpu,
              const QString &libraryPath, const QString &lsfgDllPath, int refreshHz,
              const CompositorSpelling &spelling = {});

// The frame-generation variables, read by the compositor; none with framegen off.
QStringList frameGenerationEnvironment(const GameConfig &config, const QString &lsfgDllPath);

// The compositor's arguments, between its program name and its "--": the backend, the display GPU,
// the sizes, FSR, the cap, HDR, mangoapp, and fullscreen with the pointer grabbed.
QStringList compositorArguments(const GameConfig &config, const GpuInfo &compositorGpu, int refreshHz,
                                const CompositorSpelling &spelling = {});
// The option names among them, in line order: what the compositor must accept for the line to run.
QStringList compositorOptions(const GameConfig &config, const CompositorSpelling &spelling = {});

// The game's variables that make it render on the rendering GPU; none when that is the display GPU.
// MESA_VK_DEVICE_SELECT=vendor:device! (the '!' hides every other device from the game) and
// DRI_PRIME=pci-...; when another GPU has the same vendor:device pair, DRI_PRIME alone; for a GPU
// driven by NVIDIA's own driver also its three offload variables.
QStringList renderGpuEnvironment(const GpuInfo &compositorGpu, const GpuInfo &renderGpu);
// The game's other variables from the tool: DXVK_HDR=1 with HDR on.
QStringList gameEnvironment(const GameConfig &config);

// Why the line cannot carry these own options inside the compositor's command, as a sentence for
// the window; empty when it can. Refused: shell control characters outside quotes (; & | < > ( )),
// a command substitution ($( or a backquote) outside single quotes, a word that starts a comment
// (#), a quote never closed or a backslash at the end, a control character, "%command%" more
// than once or inside another word, a variable whose value uses one that the options set before it
// (behind `env` the shell expands it before any of them is set), and a command of the shell
// (exec, eval, ...) where the game's wrappers start, which no program after "--" can run.
QString ownOptionsProblem(const QString &ownOptions);

// The names of the record's own variables that the built line does not pass on because the tool
// sets them itself: any variable its line assigns, and always the rendering GPU's variables
// (MESA_VK_DEVICE_SELECT, DRI_PRIME), since the rendering GPU is chosen in the tool. In the order
// of the own options, each once.
QStringList unusedOwnVariables(const GameConfig &config, const GpuInfo &compositorGpu,
                               const GpuInfo &renderGpu, const QString &libraryPath,
                               const QString &lsfgDllPath);

// The own options a game starts with when the tool takes over its line: what the tool's line or a
// gamescope line holds for the game (parse().ownOptions), or any other line whole.
QString takeOverOwnOptions(const QString &launchOptions);

// The record as the editors can hold it: resolutions within 320x200..7680x4320, hold-back 1 or 2,
// backend 0 or 1, cap 0 (automatic) or 20..480, pacing one of the dialog's values. Anything else
// becomes what the editors show for it, so the line built from the result is what they show.
// ownOptions stays as it is.
GameConfig clampToEditorRanges(const GameConfig &config);

// 75 % of the refresh rate, halves up; 45 when the rate is unknown.
int autoFrameCap(int refreshHz);

} // namespace LaunchOptionsCodec
