#pragma once

#include "records/GpuInfo.h"

#include <QList>
#include <QString>

// Index of the GPU that drives the display: the first with a connected output that is the boot VGA
// device, else the first with a connected output, else the first; -1 for an empty list.
int pickCompositingGpu(const QList<GpuInfo> &gpus);

// Default rendering GPU: of the GPUs other than `excluded`, the one with the widest PCIe link (the
// earlier on a tie); `excluded` itself when there is no other.
int pickRenderingGpu(const QList<GpuInfo> &gpus, int excluded);

// "name (vendor:device)".
QString gpuDisplayName(const GpuInfo &gpu);
