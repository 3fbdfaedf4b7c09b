#pragma once

#include "records/GpuInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// The usual locations of the PCI ID database, in the order they are searched.
QStringList pciIdsLocations();

// Whole file as Latin-1, trimmed; empty when it cannot be opened.
QString readSysfsText(const QString &path);

QString lookupPciDeviceName(const QString &vendorHex, const QString &deviceHex,
                            const QStringList &pciIdsFiles = pciIdsLocations());

// Every PCI graphics card under the DRM class directory, in listing order, with the links between
// each card and the processor and whether it is integrated. Stateless: it reads the files afresh on
// every call and may run on any thread.
QList<GpuInfo> probeGpus(const QString &drmDir = QStringLiteral("/sys/class/drm"),
                         const QStringList &pciIdsFiles = pciIdsLocations());
