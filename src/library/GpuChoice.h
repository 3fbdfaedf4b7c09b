#pragma once

#include "records/GpuInfo.h"

#include <QList>
#include <QString>

// Index of the GPU that drives the display: the first with a connected output that is the boot VGA
// device, else the first with a connected output, else the first; -1 for an empty list.
int pickCompositingGpu(const QList<GpuInfo> &gpus);

// Default rendering GPU: of the GPUs other than the compositing GPU, a discrete one before an
// integrated one, then the widest PCIe link (the earlier on a tie). An integrated GPU is never chosen
// while a discrete GPU drives the display; without another candidate the compositing GPU itself.
int pickRenderingGpu(const QList<GpuInfo> &gpus, int compositingGpu);

// "name (vendor:device)".
QString gpuDisplayName(const GpuInfo &gpu);
