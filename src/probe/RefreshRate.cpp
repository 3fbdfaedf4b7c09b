#include "probe/RefreshRate.h"

#include "probe/ChildProcess.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

DisplayMode probeDisplayMode(const QByteArrayList &environment)
{
    const QByteArray xrandr = findProgram("xrandr", environmentValue(environment, "PATH"));
    if (xrandr.isEmpty())
        return {};
    const ChildRun run = runProgram(xrandr, {"xrandr", "--current"}, environment, 3000);
    if (!run.finished || !run.exitedNormally)
        return {};
    return displayModeFromXrandr(QString::fromUtf8(run.output));
}

int probeRefreshRate(const QByteArrayList &environment)
{
    return probeDisplayMode(environment).refreshHz;
}

int refreshRateFromXrandr(const QString &output)
{
    return displayModeFromXrandr(output).refreshHz;
}

DisplayMode displayModeFromXrandr(const QString &output)
{
    // xrandr prints each output at the first column ("DP-1 connected primary 2560x1440+0+0 ..."),
    // followed by its modes on indented lines ("   2560x1440    143.97*+  120.00"), where '*' marks
    // the rate of the current mode (and '+' the preferred one). Outputs come in connector order,
    // which says nothing about the screen the user plays on: the output the user made primary
    // decides, else the first connected output that shows a picture. A disconnected output may keep
    // a stale current mode; it never counts.
    static const QRegularExpression outputLine(
        QStringLiteral("^\\S+ (connected|disconnected|unknown connection)( primary)?(?=\\s|$)"));
    static const QRegularExpression currentRate(QStringLiteral("([0-9]+\\.[0-9]+)\\*"));
    // The mode's name begins with its size; an interlaced mode's ends in 'i' ("1920x1080i").
    static const QRegularExpression modeSize(QStringLiteral("^\\s+([0-9]{1,5})x([0-9]{1,5})"));
    QString primaryLine;
    QString firstLine;
    bool inConnected = false;
    bool inPrimary = false;
    bool rateSeen = false; // the current output's current mode has been found
    QString primaryRate;
    QString firstRate;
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
            primaryLine = line;
            break;
        }
        if (firstRate.isNull()) {
            firstRate = match.captured(1);
            firstLine = line;
        }
    }
    const QString rate = primaryRate.isNull() ? firstRate : primaryRate;
    if (rate.isNull())
        return {};
    DisplayMode mode;
    const double hz = rate.toDouble();
    // Exactly the rates that round (halves away from zero) to 24..480 Hz; tested before rounding so
    // that an absurdly long number never reaches the conversion to int.
    if (hz >= 23.5 && hz < 480.5)
        mode.refreshHz = qRound(hz);
    // The size is taken within what the resolution boxes accept; a virtual screen of another size
    // (Xvfb's 0 Hz mode, for one) still has one.
    const QRegularExpressionMatch size = modeSize.match(primaryRate.isNull() ? firstLine : primaryLine);
    if (size.hasMatch()) {
        const int width = size.captured(1).toInt();
        const int height = size.captured(2).toInt();
        if (width >= 320 && width <= 7680 && height >= 200 && height <= 4320) {
            mode.width = width;
            mode.height = height;
        }
    }
    return mode;
}
