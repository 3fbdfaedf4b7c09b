#pragma once

#include "records/GameConfig.h"
#include "records/GpuInfo.h"

#include <QString>

// Above this share of the link, copying frames between GPUs is expected to cost frame rate or pacing.
inline constexpr double copyWarningShare = 0.60;

// What rendering a game on one GPU and showing it on another asks of PCIe: every frame the game
// renders crosses to the display GPU.
struct CopyBudget
{
    double framesGBps = 0.0; // bytes of the frames copied per second, in GB/s (10^9 bytes)
    double linkGBps = 0.0;   // the narrower slot link of the two GPUs; 0 when unknown
    double share = 0.0;      // framesGBps of linkGBps; 0 when the link is unknown
    bool warning = false;    // share above copyWarningShare

    bool operator==(const CopyBudget &) const = default;
};

// The estimate for a game's record: width x height x 4 bytes at the size the game renders (the
// render resolution with upscaling, else the output resolution), times its frame rate (the cap when
// capped, automatic or exact; else the refresh rate, or 60 when that is unknown), against the
// narrower slot link of the two GPUs (an integrated GPU adds no link of its own).
CopyBudget estimateCopyBudget(const GameConfig &config, int refreshHz, const GpuInfo &compositingGpu,
                              const GpuInfo &renderingGpu);

// "Frames copied between GPUs: about 2.7 of 3.9 GB/s (67 %)", with what helps when it warns.
QString copyBudgetText(const CopyBudget &budget);
