#pragma once

// Lets QCOMPARE print records when they differ, and lets tests use them in _data() tables.

#include "records/GameConfig.h"
#include "records/GpuInfo.h"

#include <QMetaType>
#include <QString>

Q_DECLARE_METATYPE(GameConfig)
Q_DECLARE_METATYPE(GpuInfo)
Q_DECLARE_METATYPE(PcieLink)

// Every field of the record, as one line.
QString describeConfig(const GameConfig &config);

char *toString(const GameConfig &config);
char *toString(const GpuInfo &gpu);
char *toString(const PcieLink &link);
