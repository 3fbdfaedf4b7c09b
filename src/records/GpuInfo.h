#pragma once

#include <QList>
#include <QString>

// One PCIe link between a device and the port above it, as both ends describe it in sysfs.
struct PcieLink
{
    QString device; // the end nearer the card, e.g. 0000:01:00.0
    QString parent; // the end nearer the processor, e.g. 0000:00:01.1
    int width = 0;  // lanes, 1 to 32; 0 when unknown
    QString speed;  // the slower end's maximum speed as sysfs reports it; may be empty
    double bandwidthGBps = 0.0;

    bool operator==(const PcieLink &) const = default;
};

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
    QString driver; // the kernel driver bound to the PCI device, e.g. amdgpu or nvidia; empty when none
    // Another GPU of the machine has the same vendor:device pair, so that MESA_VK_DEVICE_SELECT and
    // the compositor's --prefer-vk-device cannot tell the two apart; only the PCI address can.
    bool pciIdShared = false;
    // The narrowest link between the card and the processor's root port.
    QString maxLinkSpeed; // as sysfs reports it, e.g. "16.0 GT/s PCIe"; may be empty
    int linkWidth = 0;    // PCIe lanes, 1 to 32; 0 when unknown
    double bandwidthGBps = 0.0;
    // Part of the processor (or its package) rather than a card in a slot.
    bool integrated = false;
    // Every link from the card up to the root port, nearest the card first; empty for a GPU that
    // sits on the host bridge itself.
    QList<PcieLink> links;
    int narrowestLink = -1; // index into links of the one the link fields describe; -1 for none

    bool operator==(const GpuInfo &) const = default;
};
