#pragma once

// What the launch-options codec gives back for a line it built, for the tests and the fuzzer.

#include "config/LaunchOptionsCodec.h"
#include "records/GameConfig.h"

#include <QString>

// parse(build(config, ...)) as LaunchOptionsCodec.h documents it, for a record within the editors'
// ranges and a library path that holds none of the option texts parse reads.
inline GameConfig expectedRoundTrip(GameConfig config, const QString &lsfgDllPath, int refreshHz)
{
    if (!config.framecap)
        config.caphz = 0;
    else if (config.caphz < 1)
        config.caphz = LaunchOptionsCodec::autoFrameCap(refreshHz);
    if (config.upscaling && config.renderW == config.outputW && config.renderH == config.outputH)
        config.upscaling = false;
    if (!config.upscaling) {
        config.renderW = 1280;
        config.renderH = 720;
    }
    if (!config.framegen) {
        config.fgbackend = 0;
        config.holdback = 1;
        config.renderres = false;
        config.pacing = 0;
        config.debugoverlay = false;
    }
    if (lsfgDllPath.isEmpty())
        config.fgbackend = 0;
    return config;
}
