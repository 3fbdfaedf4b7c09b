#include "support/RecordPrinting.h"

#include <QByteArray>
#include <QString>

char *toString(const GameConfig &c)
{
    const QString text = QStringLiteral("{upscaling=%1 render=%2x%3 output=%4x%5 framegen=%6 fgbackend=%7 "
                                        "holdback=%8 framecap=%9 caphz=%10 renderres=%11 pacing=%12 "
                                        "debugoverlay=%13}")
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
                             .arg(c.debugoverlay);
    return qstrdup(text.toUtf8().constData());
}
