#include "probe/PcieLink.h"

#include <QLatin1String>
#include <QRegularExpression>

double pcieLaneBandwidth(const QString &linkSpeed)
{
    // Usable bandwidth of one lane after line coding (8b/10b up to 5.0 GT/s, 128b/130b from 8.0).
    struct Rate
    {
        const char *prefix;
        double gbps;
    };
    static constexpr Rate rates[] = {{"2.5", 0.25},   {"5.0", 0.5},    {"8.0", 0.985},
                                     {"16.0", 1.969}, {"32.0", 3.938}, {"64.0", 7.563}};
    for (const Rate &rate : rates) {
        if (linkSpeed.startsWith(QLatin1String(rate.prefix)))
            return rate.gbps;
    }
    return 0.0;
}

QString pcieLinkText(const GpuInfo &gpu)
{
    if (gpu.linkWidth <= 0)
        return QStringLiteral("link unknown");
    static const QRegularExpression pcieSuffix(QStringLiteral("\\s*PCIe\\s*$"));
    const QString speed = QString(gpu.maxLinkSpeed).remove(pcieSuffix);
    // One substitution pass, so that a '%' in the sysfs text is never taken for a placeholder.
    return QStringLiteral("PCIe x%1 @ %2 (~%3 GB/s)")
        .arg(QString::number(gpu.linkWidth), speed.isEmpty() ? QStringLiteral("?") : speed,
             QString::number(gpu.bandwidthGBps, 'f', 2));
}
