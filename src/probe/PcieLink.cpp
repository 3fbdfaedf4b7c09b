/*
 * Rates link speeds per lane and turns a GPU's stored links into translated text. The lane rate is
 * used during probing, where it is multiplied by the link width; the text functions only print the
 * resulting bandwidth. Both of them go through one formatter, so a link reads the same in the
 * short line and in the path.
 */
#include "probe/PcieLink.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QRegularExpression>
#include <QStringList>

double pcieLaneBandwidth(const QString &linkSpeed)
{
    // Usable bandwidth of one lane after line coding (8b/10b up to 5.0 GT/s, 128b/130b from 8.0).
    struct Rate
    {
        const char *prefix;
        double gbps;
    };
    // In GB/s: 8.0 GT/s gives 8 × 128/130 / 8 = 0.985, so 16 such lanes make 15.76.
    static constexpr Rate rates[] = {{"2.5", 0.25},   {"5.0", 0.5},    {"8.0", 0.985},
                                     {"16.0", 1.969}, {"32.0", 3.938}, {"64.0", 7.563}};
    for (const Rate &rate : rates) {
        if (linkSpeed.startsWith(QLatin1String(rate.prefix)))
            return rate.gbps;
    }
    return 0.0;
}

namespace {

// "PCIe x8 @ 16.0 GT/s (~15.75 GB/s)", or "link unknown" without a width.
QString linkDescription(int width, const QString &linkSpeed, double bandwidthGBps)
{
    if (width <= 0)
        return QCoreApplication::translate("PcieLink", "link unknown");
    // "16.0 GT/s PCIe" becomes "16.0 GT/s", since the line already starts with PCIe.
    static const QRegularExpression pcieSuffix(QStringLiteral("\\s*PCIe\\s*$"));
    const QString speed = QString(linkSpeed).remove(pcieSuffix);
    // One substitution pass, so that a '%' in the sysfs text is never taken for a placeholder.
    return QCoreApplication::translate("PcieLink", "PCIe x%1 @ %2 (~%3 GB/s)")
        .arg(QString::number(width), speed.isEmpty() ? QStringLiteral("?") : speed,
             QString::number(bandwidthGBps, 'f', 2));
}

} // namespace

QString pcieLinkText(const GpuInfo &gpu)
{
    // An integrated GPU behind an internal bridge does have links, so it falls through and is
    // described like a card.
    if (gpu.integrated && gpu.links.isEmpty())
        return QCoreApplication::translate("PcieLink", "integrated, no PCIe link");
    return linkDescription(gpu.linkWidth, gpu.maxLinkSpeed, gpu.bandwidthGBps);
}

QString pcieLinkPathText(const GpuInfo &gpu)
{
    if (gpu.links.isEmpty()) {
        return gpu.integrated
                   ? QCoreApplication::translate(
                         "PcieLink", "Integrated GPU on the processor's host bridge: no PCIe link.")
                   : QCoreApplication::translate("PcieLink",
                                                 "No PCIe link found between %1 and the processor.")
                         .arg(gpu.pciAddress);
    }
    QStringList lines;
    if (gpu.integrated)
        lines << QCoreApplication::translate("PcieLink",
                                             "Integrated GPU: its link is inside the processor, not a slot.");
    lines << QCoreApplication::translate("PcieLink", "PCIe links from %1 to the processor:")
                 .arg(gpu.pciAddress);
    for (int i = 0; i < gpu.links.size(); ++i) {
        const PcieLink &link = gpu.links[i];
        QString line =
            QStringLiteral("%1 \u2192 %2: %3")
                .arg(link.device, link.parent, linkDescription(link.width, link.speed, link.bandwidthGBps));
        // narrowestLink is an index into links, so the list must keep the order it was probed in;
        // -1 would mark no line.
        if (i == gpu.narrowestLink)
            //: %1 is one link of the path, such as "0000:03:00.0 → 0000:02:00.0: PCIe x4 @ 8.0 GT/s".
            line = QCoreApplication::translate("PcieLink", "%1  (narrowest)").arg(line);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
