#pragma once

#include "records/GpuInfo.h"

#include <QString>

// GB/s of one lane for a link-speed text such as "16.0 GT/s PCIe"; 0.0 when not recognised.
double pcieLaneBandwidth(const QString &linkSpeed);

// One line such as "PCIe x16 @ 16.0 GT/s (~31.50 GB/s)" for the GPU's narrowest link, "link unknown",
// or "integrated, no PCIe link" for a GPU on the host bridge.
QString pcieLinkText(const GpuInfo &gpu);

// Several lines for a tooltip: every link from the GPU to the processor, the narrowest marked.
QString pcieLinkPathText(const GpuInfo &gpu);
