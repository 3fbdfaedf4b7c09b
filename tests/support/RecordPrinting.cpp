/*
 * Turns records into one-line text and hands it to Qt Test through toString overloads, which it
 * finds by argument type when a comparison fails. Each overload returns a new copy from qstrdup,
 * which the caller must release with delete[].
 */
#include "support/RecordPrinting.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

QString describeConfig(const GameConfig &c)
{
    // Each arg call fills the lowest-numbered marker still left, so the calls must follow the
    // numbering. The free text of ownOptions goes last: put in earlier, a %1 within it would be
    // taken for a marker.
    return QStringLiteral("{upscaling=%1 render=%2x%3 output=%4x%5 framegen=%6 fgbackend=%7 "
                          "holdback=%8 framecap=%9 caphz=%10 renderres=%11 pacing=%12 "
                          "debugoverlay=%13 hdr=%14 mangohud=%15 ownOptions=[%16]}")
        .arg(c.upscaling)
        .arg(c.renderW)
        .arg(c.renderH)
        .arg(c.outputW)
        .arg(c.outputH)
        .arg(c.framegen)
        .arg(c.fgbackend)
        .arg(c.holdback)
        .arg(c.framecap)
        .arg(c.caphz)
        .arg(c.renderres)
        .arg(c.pacing)
        .arg(c.debugoverlay)
        .arg(c.hdr)
        .arg(c.mangohud)
        .arg(c.ownOptions);
}

char *toString(const GameConfig &c)
{
    // The temporary byte array dies at the end of this statement, so its text has to be copied
    // before returning.
    return qstrdup(describeConfig(c).toUtf8().constData());
}

namespace {

QString linkText(const PcieLink &l)
{
    // One call with all five strings fills the markers in a single pass, so a percent sign in a
    // device name stays as it is.
    return QStringLiteral("%1->%2 x%3 @ \"%4\" %5 GB/s")
        .arg(l.device, l.parent, QString::number(l.width), l.speed, QString::number(l.bandwidthGBps));
}

} // namespace

char *toString(const PcieLink &link)
{
    return qstrdup(linkText(link).toUtf8().constData());
}

char *toString(const GpuInfo &g)
{
    QStringList links;
    for (const PcieLink &link : g.links)
        links << linkText(link);
    const QString text =
        QStringLiteral(
            "{card=%1 address=%2 tag=%3 id=%4 name=\"%5\" connected=%6 bootVga=%7 speed=\"%8\" "
            "width=%9 bandwidth=%10 integrated=%11 links=[%12] narrowest=%13 driver=%14 shared=%15}")
            .arg(g.card, g.pciAddress, g.pciTag, g.pciId, g.name)
            .arg(g.hasConnectedOutput)
            .arg(g.bootVga)
            .arg(g.maxLinkSpeed)
            .arg(g.linkWidth)
            .arg(g.bandwidthGBps)
            .arg(g.integrated)
            .arg(links.join(QStringLiteral(", ")))
            .arg(g.narrowestLink)
            .arg(g.driver)
            .arg(g.pciIdShared);
    return qstrdup(text.toUtf8().constData());
}
