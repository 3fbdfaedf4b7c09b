#pragma once

#include <QString>

// One graphics card as the DRM probe finds it.
struct GpuInfo
{
    QString card;       // DRM directory name, e.g. card0
    QString pciAddress; // e.g. 0000:03:00.0
    QString pciTag;     // DRI_PRIME form, e.g. pci-0000_03_00_0
    QString pciId;      // vendor:device in hex without 0x, e.g. 1002:73bf
    QString name;       // model name from pci.ids, or "GPU " + pciId
    bool hasConnectedOutput = false;
    bool bootVga = false;
    QString maxLinkSpeed; // as sysfs reports it, e.g. "16.0 GT/s PCIe"; may be empty
    int linkWidth = 0;    // PCIe lanes, 1 to 32; 0 when unknown
    double bandwidthGBps = 0.0;

    bool operator==(const GpuInfo &) const = default;
};
