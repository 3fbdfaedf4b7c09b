// The GPU probe at start-up on a two-GPU machine, against the real pci.ids files: one card that the
// database names and one it does not, which costs a full read of every pci.ids file there is.

#include "probe/GpuProbe.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include "BenchStats.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

// Makes a DRM tree with two cards, checks with one untimed probe that the second card ends up with
// a fallback name, then takes medians of the whole probe and of one name lookup for each card. Set
// beside the probe's median, the two lookups show how much of it goes into finding names.
int main()
{
    QStringList present;
    for (const QString &location : pciIdsLocations()) {
        if (QFile::exists(location))
            present.append(location);
    }
    // Without a database there would be no file to search, and the lookup times would mean
    // nothing.
    if (present.isEmpty()) {
        std::fprintf(stderr, "no pci.ids file at any of the usual locations\n");
        return 1;
    }

    QTemporaryDir fixtures;
    const QString drm =
        writeDrmTree(fixtures.path(), {
                                          {"card0", "0000:03:00.0", "0x1002", "0x73bf", true, true},
                                          {"card1", "0000:0b:00.0", "0x1002", "0xfffe", false, false},
                                      });
    // This first probe also reads the database files once, so the timed runs do not start with a
    // cold file cache.
    const QList<GpuInfo> gpus = probeGpus(drm);
    // The size is tested first because at(1) needs two entries.
    if (gpus.size() != 2 || !gpus.at(1).name.startsWith(QLatin1String("GPU "))) {
        std::fprintf(stderr, "fixture did not give one named and one unnamed GPU\n");
        return 1;
    }

    // An odd count makes each median a measured run, the 11th of the 21 sorted samples.
    const int runs = 21;
    const double probe = medianMs(runs, [&] { probeGpus(drm); });
    // The same vendor and device as card0, written without the 0x prefix of the tree.
    const double named =
        medianMs(runs, [] { lookupPciDeviceName(QStringLiteral("1002"), QStringLiteral("73bf")); });
    const double absent =
        medianMs(runs, [] { lookupPciDeviceName(QStringLiteral("1002"), QStringLiteral("fffe")); });

    std::printf("pci.ids files: %s\n", qPrintable(present.join(QStringLiteral(", "))));
    std::printf("probeGpus, two GPUs (one absent from pci.ids): median %.2f ms of %d runs\n", probe, runs);
    std::printf("  lookup of a named device (1002:73bf):        median %.2f ms\n", named);
    std::printf("  lookup of an absent device (full read):      median %.2f ms\n", absent);
    return 0;
}
