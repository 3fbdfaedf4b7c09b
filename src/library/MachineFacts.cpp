#include "library/MachineFacts.h"

#include "config/LaunchOptionsCodec.h"
#include "library/GpuChoice.h"
#include "steam/VdfText.h"

#include <utility>

GameConfig recordForDisplay(int width, int height)
{
    GameConfig config;
    if (width <= 0 || height <= 0)
        return config;
    config.outputW = width;
    config.outputH = height;
    // Two thirds of each side, rounded down to an even number: 2560x1440 renders at 1706x960.
    config.renderW = (width * 2 / 3) & ~1;
    config.renderH = (height * 2 / 3) & ~1;
    return config;
}

void MachineFacts::takeGpus(QList<GpuInfo> found, int rememberedRender)
{
    gpus = std::move(found);
    compositingGpu = pickCompositingGpu(gpus);
    // Games that were applied with the remembered GPU then build the same line again and are not
    // pending.
    renderGpu = rememberedRender >= 0 && rememberedRender < gpus.size()
                    ? rememberedRender
                    : pickRenderingGpu(gpus, compositingGpu);
}

bool MachineFacts::chooseRenderGpu(int index)
{
    const int chosen = index >= 0 && index < gpus.size() ? index : compositingGpu;
    if (chosen == renderGpu)
        return false;
    renderGpu = chosen;
    return true;
}

OptionSupport MachineFacts::optionSupport(const QString &option) const
{
    if (compositor.program.isEmpty())
        return OptionSupport::NoCompositor;
    if (!compositor.help.known)
        return OptionSupport::Unknown;
    return compositor.help.options.contains(option) ? OptionSupport::Accepted : OptionSupport::Lacking;
}

QStringList MachineFacts::lacking(const QStringList &options) const
{
    if (!optionListKnown())
        return {};
    QStringList missing;
    for (const QString &option : options) {
        if (!compositor.help.options.contains(option))
            missing.append(option);
    }
    return missing;
}

LaunchOptionsCodec::CompositorSpelling MachineFacts::spelling() const
{
    if (!optionListKnown())
        return {};
    return LaunchOptionsCodec::compositorSpelling(compositor.help);
}

QStringList MachineFacts::lineOptions(const GameConfig &config) const
{
    return LaunchOptionsCodec::compositorOptions(config, spelling());
}

QString MachineFacts::buildLine(const GameConfig &config, const QString &lsfgDllPath) const
{
    // The codec speaks the line as Steam shows it; Steam's file holds it with Steam's escapes.
    return escapedVdfValue(LaunchOptionsCodec::build(config, gpus[compositingGpu], gpus[renderGpu],
                                                     gamescopePrefix, lsfgDllPath, refreshHz, spelling()));
}

QStringList MachineFacts::unusedOwnVariables(const GameConfig &config, const QString &lsfgDllPath) const
{
    if (!hasGpu())
        return {};
    return LaunchOptionsCodec::unusedOwnVariables(config, gpus[compositingGpu], gpus[renderGpu],
                                                  gamescopePrefix, lsfgDllPath);
}
