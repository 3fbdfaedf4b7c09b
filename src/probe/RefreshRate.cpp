#include "probe/RefreshRate.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

int probeRefreshRate()
{
    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--current")});
    // Also false when it never started.
    if (!xrandr.waitForFinished(3000)) {
        // A hung xrandr (a stuck X server) is ended here rather than left to QProcess's destructor,
        // which would do the same but complain about it on standard error.
        if (xrandr.state() != QProcess::NotRunning) {
            xrandr.kill();
            xrandr.waitForFinished(1000);
        }
        return 0;
    }
    if (xrandr.exitStatus() != QProcess::NormalExit)
        return 0;
    return refreshRateFromXrandr(QString::fromUtf8(xrandr.readAllStandardOutput()));
}

int refreshRateFromXrandr(const QString &output)
{
    // xrandr marks the rate of the current mode with '*' (and the preferred one with '+').
    static const QRegularExpression currentRate(QStringLiteral("([0-9]+\\.[0-9]+)\\*"));
    const QRegularExpressionMatch match = currentRate.match(output);
    if (!match.hasMatch())
        return 0;
    const double hz = match.captured(1).toDouble();
    // Exactly the rates that round (halves away from zero) to 24..480 Hz; tested before rounding so
    // that an absurdly long number never reaches the conversion to int.
    if (!(hz >= 23.5 && hz < 480.5))
        return 0;
    return qRound(hz);
}
