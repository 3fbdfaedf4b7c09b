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
    // xrandr prints each output at the first column ("DP-1 connected primary 2560x1440+0+0 ..."),
    // followed by its modes on indented lines, where '*' marks the rate of the current mode (and '+'
    // the preferred one). Outputs come in connector order, which says nothing about the screen the
    // user plays on: the output the user made primary decides, else the first connected output that
    // shows a picture. A disconnected output may keep a stale current mode; it never counts.
    static const QRegularExpression outputLine(
        QStringLiteral("^\\S+ (connected|disconnected|unknown connection)( primary)?(?=\\s|$)"));
    static const QRegularExpression currentRate(QStringLiteral("([0-9]+\\.[0-9]+)\\*"));
    QString primaryRate;
    QString firstRate;
    bool inConnected = false;
    bool inPrimary = false;
    bool rateSeen = false; // the current output's current mode has been found
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        if (!line.front().isSpace()) {
            // An output, or a "Screen 0:" line that ends the previous screen's outputs.
            const QRegularExpressionMatch match = outputLine.match(line);
            inConnected = match.hasMatch() && match.captured(1) == QLatin1String("connected");
            inPrimary = inConnected && match.capturedLength(2) > 0;
            rateSeen = false;
            continue;
        }
        if (!inConnected || rateSeen)
            continue;
        const QRegularExpressionMatch match = currentRate.match(line);
        if (!match.hasMatch())
            continue;
        rateSeen = true;
        if (inPrimary) {
            primaryRate = match.captured(1);
            break;
        }
        if (firstRate.isNull())
            firstRate = match.captured(1);
    }
    const QString rate = primaryRate.isNull() ? firstRate : primaryRate;
    if (rate.isNull())
        return 0;
    const double hz = rate.toDouble();
    // Exactly the rates that round (halves away from zero) to 24..480 Hz; tested before rounding so
    // that an absurdly long number never reaches the conversion to int.
    if (!(hz >= 23.5 && hz < 480.5))
        return 0;
    return qRound(hz);
}
