#pragma once

#include "records/GameConfig.h"
#include "records/GpuInfo.h"

#include <QString>

namespace LaunchOptionsCodec {

// Opens every line the tool builds.
extern const QString managedMarker;

bool isManaged(const QString &launchOptions);
GameConfig parse(const QString &launchOptions);
QString build(const GameConfig &config, const GpuInfo &compositorGpu, const GpuInfo &renderGpu,
              const QString &libraryPath, const QString &lsfgDllPath, int refreshHz);

// 75 % of the refresh rate, halves up; 45 when the rate is unknown.
int autoFrameCap(int refreshHz);

} // namespace LaunchOptionsCodec
