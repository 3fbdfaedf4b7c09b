#pragma once

#include "records/GpuInfo.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The usual locations of the PCI ID database, in the order they are searched.
QStringList pciIdsLocations();

// The name Mesa's DRI_PRIME gives a PCI address: "pci-0000_03_00_0" for 0000:03:00.0.
QString pciTagFor(const QString &pciAddress);

// Whole file as Latin-1, trimmed; empty when it cannot be opened.
QString readSysfsText(const QString &path);

// The device's name from the first of the pci.ids files that names it; empty when none does.
QString lookupPciDeviceName(const QString &vendorHex, const QString &deviceHex,
                            const QStringList &pciIdsFiles = pciIdsLocations());

// The names of several devices, given as (vendorHex, deviceHex), in their order: each from the first
// of the pci.ids files that names it, empty when none does. Each file is read at most once, and not
// at all once every device has its name.
QStringList lookupPciDeviceNames(const QList<std::pair<QString, QString>> &ids,
                                 const QStringList &pciIdsFiles = pciIdsLocations());

// The device's name from the text of one pci.ids file (Latin-1), taken from the first device line
// that begins with the device id and stands under a line of that vendor. Null when the text does
// not name the device; empty but not null when that line holds no name (the search ends there too).
QString lookupPciDeviceNameIn(QByteArrayView database, const QString &vendorHex, const QString &deviceHex);

// Every PCI graphics card under the DRM class directory, in listing order, with the links between
// each card and the processor and whether it is integrated. Stateless: it reads the files afresh on
// every call and may run on any thread.
QList<GpuInfo> probeGpus(const QString &drmDir = QStringLiteral("/sys/class/drm"),
                         const QStringList &pciIdsFiles = pciIdsLocations());
