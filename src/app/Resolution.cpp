/*
 * Splits the text at the x, then converts and range-checks both halves before writing either
 * output.
 */
#include "app/Resolution.h"

#include <QStringList>

bool parseResolution(const QString &text, int &width, int &height)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('x'));
    if (parts.size() != 2)
        return false;
    bool widthOk = false;
    bool heightOk = false;
    const int w = parts[0].toInt(&widthOk, 10);
    const int h = parts[1].toInt(&heightOk, 10);
    // "1920x" still splits into two parts; its empty second half fails conversion here.
    if (!widthOk || !heightOk)
        return false;
    if (w < 320 || w > 7680 || h < 200 || h > 4320)
        return false;
    width = w;
    height = h;
    return true;
}
