#pragma once

#include "config/CompositorCheck.h"
#include "config/LaunchOptionsCodec.h"
#include "probe/CompositorProbe.h"
#include "records/GameConfig.h"
#include "records/GpuInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// The record of a game that has nothing to start from, on a display of that size: output at the
// display's resolution, rendered at two thirds of it (rounded down to even numbers) and upscaled.
// The built-in sizes on a display of unknown size.
GameConfig recordForDisplay(int width, int height);

// What a managed line is built from on this machine, as start-up (or "Check again") found it: the
// GPUs and which of them composites and renders, the gamescope library prefix, the display's mode
// and the compositor on PATH with its option list. A plain value; the rules below read nothing
// else.
struct MachineFacts
{
    QList<GpuInfo> gpus;
    int compositingGpu = -1; // index into gpus; -1 without a GPU
    int renderGpu = -1;      // index into gpus; -1 without a GPU
    QString gamescopePrefix;
    int refreshHz = 0;     // of the display's current mode; 0 when unknown
    int displayWidth = 0;  // the display's current mode; 0 x 0 when unknown
    int displayHeight = 0; //
    CompositorFacts compositor;

    // Without a GPU the tool changes no line.
    bool hasGpu() const { return compositingGpu >= 0; }

    // Takes the probed GPUs and picks the compositing GPU; the rendering GPU is `rememberedRender`
    // when that is one of them (the one Apply saved last time), else the default.
    void takeGpus(QList<GpuInfo> found, int rememberedRender);
    // Another rendering GPU; an index outside gpus means the compositing GPU. False when it is
    // the one chosen already.
    bool chooseRenderGpu(int index);

    // Whether the compositor on PATH accepts the option, by its option list.
    OptionSupport optionSupport(const QString &option) const;
    // The compositor is on PATH and its option list could be read.
    bool optionListKnown() const { return !compositor.program.isEmpty() && compositor.help.known; }
    // Those of `options` that the compositor's list lacks, in their order; empty while the list is
    // not known.
    QStringList lacking(const QStringList &options) const;
    // How the lines spell what they ask of the compositor: in the words its list has, or the newest
    // builds' while the list is not known.
    LaunchOptionsCodec::CompositorSpelling spelling() const;
    // The options the record's line hands the compositor, in that spelling and in line order.
    QStringList lineOptions(const GameConfig &config) const;

    // The managed line for a record, as Steam's file holds it (with Steam's escapes), in the
    // compositor's spelling. Needs a GPU.
    QString buildLine(const GameConfig &config, const QString &lsfgDllPath) const;
    // The record's own variables that its line does not pass on, because the line sets them itself.
    QStringList unusedOwnVariables(const GameConfig &config, const QString &lsfgDllPath) const;

    bool operator==(const MachineFacts &) const = default;
};
