#pragma once

// What the launch-options codec gives back for a line it built, for the tests and the fuzzer.

#include "config/LaunchOptionsCodec.h"
#include "records/GameConfig.h"

#include <QList>
#include <QString>

// parse(build(config, ...)) as LaunchOptionsCodec.h documents it, for a record within the editors'
// ranges, whose own options read back as `ownOptionsBack` (the form build writes them in).
inline GameConfig expectedRoundTrip(GameConfig config, const QString &lsfgDllPath, int refreshHz,
                                    const QString &ownOptionsBack = QString())
{
    config.ownOptions = ownOptionsBack;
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

// Own options of every kind, each with the form it reads back in from any line built with it
// (none of them sets a variable that the tool's line may set).
struct OwnOptionsSample
{
    QString text;
    QString back;
};

inline const QList<OwnOptionsSample> &ownOptionsSamples()
{
    static const QList<OwnOptionsSample> samples{
        {QString(), QString()},
        {QStringLiteral("PROTON_ENABLE_NVAPI=1 %command% --launcher-skip"),
         QStringLiteral("PROTON_ENABLE_NVAPI=1 %command% --launcher-skip")},
        {QStringLiteral(R"(WINEDLLOVERRIDES="winmm,version=n,b" DXVK_ASYNC=1 %command%)"),
         QStringLiteral(R"(WINEDLLOVERRIDES="winmm,version=n,b" DXVK_ASYNC=1 %command%)")},
        {QStringLiteral("gamemoderun mangohud %command%"), QStringLiteral("gamemoderun mangohud %command%")},
        {QStringLiteral("-dx11 -skipintro"), QStringLiteral("%command% -dx11 -skipintro")},
        {QStringLiteral(R"(  FOO='a  b'   taskset -c 0-3  %command%  -name "Two  Words" )"),
         QStringLiteral(R"(FOO='a  b' taskset -c 0-3 %command% -name "Two  Words")")},
        {QStringLiteral("env PROTON_LOG=1 %command%"), QStringLiteral("PROTON_LOG=1 %command%")},
        {QStringLiteral("DRI_PRIME=1 MESA_VK_DEVICE_SELECT=1002:73bf PROTON_LOG=1 %command% -x"),
         QStringLiteral("PROTON_LOG=1 %command% -x")},
        {QStringLiteral("%command%"), QString()},
        {QStringLiteral("PROTON_LOG=1 %command% ; rm -rf ~"), QString()},
    };
    return samples;
}
