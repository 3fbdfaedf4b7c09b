#pragma once

// Fixtures for window tests: a fake DRM class tree with PCI devices behind real symbolic links,
// a small pci.ids, and a fake xrandr.

#include <QList>
#include <QString>
#include <QStringList>

struct FakeGpu
{
    QString card;    // e.g. card0
    QString address; // e.g. 0000:03:00.0
    QString vendor;  // e.g. 0x1002
    QString device;  // e.g. 0x73bf
    bool connected = false;
    bool bootVga = false;
    int linkWidth = 16;
    QString linkSpeed = QStringLiteral("16.0 GT/s PCIe");
};

// Writes root/drm (card links, connectors) and root/devices (the PCI devices); returns root/drm.
QString writeDrmTree(const QString &root, const QList<FakeGpu> &gpus);

// Writes root/pci.ids naming 1002:73bf, 8086:a7a0 and 10de:2820; returns its path.
QString writePciIds(const QString &root);

// A discrete AMD card driving the display, and an NVIDIA card without outputs.
QList<FakeGpu> twoGpus();

// Writes dir/xrandr printing one current mode at `rate` (for instance "144.00") and puts it on PATH.
QString writeFakeXrandr(const QString &dir, const QString &rate);
