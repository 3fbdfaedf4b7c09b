/*
 * Tests how the current display mode is found in xrandr's text. The rate() cases go through
 * probeRefreshRate(), which runs a fake xrandr script found on PATH, so they also cover exit
 * codes, standard error and crashes. The size() cases hand the text straight to the two parsers
 * and start no process. In both, an output is chosen first and its marked mode is judged
 * afterwards; a rate that cannot be used becomes 0.
 */
#include "probe/RefreshRate.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

// A fake xrandr body that prints `output` when called as "xrandr --current" (and nothing otherwise),
// then runs `after`.
QByteArray printing(const QByteArray &output, const QByteArray &after = {})
{
    // Called with other arguments, the script prints nothing, so a changed command line makes the
    // cases that expect a rate fail. The quoted 'OUT' stops the shell from expanding the text. The
    // output must end in a line break, or the closing OUT would not stand on a line of its own.
    return "[ $# -eq 1 ] && [ \"$1\" = --current ] || exit 0\n"
           "cat <<'OUT'\n" +
           output + "OUT\n" + after;
}

const QByteArray header = "Screen 0: minimum 320 x 200, current 1920 x 1080, maximum 16384 x 16384\n";

QByteArray oneOutput(const QByteArray &modeRow)
{
    // The row is passed without its line break. The unmarked 1280x720 row after it offers other
    // rates that must not be picked up.
    return header +
           "DP-1 connected primary 1920x1080+0+0 (normal left inverted right x axis y axis) 527mm x 296mm\n" +
           modeRow + "\n   1280x720      60.00    50.00    59.94\n";
}

} // namespace

// Lets DisplayMode be used as a test data column, which addColumn() and QFETCH handle through Qt's
// meta-type system.
Q_DECLARE_METATYPE(DisplayMode)

char *toString(const DisplayMode &mode)
{
    // QCOMPARE calls this to describe a mismatch and releases the text with delete[], so it has to
    // be a qstrdup() copy and not a pointer into the temporary byte array.
    return qstrdup(
        QStringLiteral("%1x%2 at %3 Hz").arg(mode.width).arg(mode.height).arg(mode.refreshHz).toUtf8());
}

class TestRefreshRate : public QObject
{
    Q_OBJECT

private slots:
    void rate_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expected");

        // The asterisk marks the mode in use and the plus sign the preferred one; here both sit on
        // 60.00.
        QTest::newRow("60.00*+ with 59.94 on the same row")
            << printing(oneOutput("   1920x1080     60.00*+  50.00    59.94    30.00")) << 60;
        // The 165.00 with a plus sign is merely preferred. The primary's marked rate is 120.00,
        // two rows further down, and the 74.97* belongs to another output.
        QTest::newRow("current mode further down, several outputs")
            << printing(
                   header +
                   "eDP-1 connected primary 2560x1600+0+0 (normal left inverted right x axis y axis) 344mm x "
                   "215mm\n"
                   "   2560x1600    165.00 +  60.00  \n"
                   "   1920x1200    165.00    60.00  \n"
                   "   1920x1080    120.00*   60.00  \n"
                   "HDMI-1 disconnected (normal left inverted right x axis y axis)\n"
                   "DP-1 connected 2560x1440+2560+0 (normal left inverted right x axis y axis) 597mm x "
                   "336mm\n"
                   "   2560x1440     59.95 +  74.97*\n")
            << 120;
        QTest::newRow("interlaced current mode")
            << printing(header + "HDMI-A-0 connected primary 1920x1080+0+0 (normal left inverted right x "
                                 "axis y axis) 1600mm "
                                 "x 900mm\n"
                                 "   1920x1080     60.00 +  50.00    59.94  \n"
                                 "   1920x1080i    60.00*   50.00    59.94  \n")
            << 60;
        QTest::newRow("143.97 rounds up")
            << printing(oneOutput("   2560x1440    143.97*+ 120.00    59.95")) << 144;
        QTest::newRow("23.9 rounds to 24 and stays")
            << printing(oneOutput("   3840x2160     23.9*    24.00")) << 24;
        // Rounding half to even would give 74 here.
        QTest::newRow("74.5 rounds half away from zero")
            << printing(oneOutput("   1920x1080     74.50*")) << 75;
        QTest::newRow("59.49 rounds down") << printing(oneOutput("   1920x1080     59.49*")) << 59;
        // The limits of 24 and 480 apply to the rounded value: 23.9 becomes 24 and passes, while
        // 23.49 becomes 23 and gives 0. At the top, 480.49 becomes 480 and passes, while 480.50
        // becomes 481 and gives 0.
        QTest::newRow("just below 24 after rounding") << printing(oneOutput("   1920x1080     23.49*")) << 0;
        QTest::newRow("480 stays") << printing(oneOutput("   1920x1080    480.49*")) << 480;
        QTest::newRow("481 after rounding is too high")
            << printing(oneOutput("   1920x1080    480.50*")) << 0;
        QTest::newRow("1000.00 is too high") << printing(oneOutput("   1920x1080   1000.00*")) << 0;
        // 400 digits exceed the largest double, about 1.8e308, so no finite value can come out,
        // and turning an infinite one into an int would be undefined.
        QTest::newRow("absurdly long number")
            << printing(oneOutput("   1920x1080     " + QByteArray(400, '9') + ".00*")) << 0;
        QTest::newRow("no asterisk at all")
            << printing(header + "DP-1 disconnected (normal left inverted right x axis y axis)\n"
                                 "   1920x1080     60.00 +  50.00\n")
            << 0;
        QTest::newRow("Xvfb's 0.00*")
            << printing("Screen 0: minimum 1 x 1, current 1280 x 1024, maximum 32768 x 32768\n"
                        "screen connected primary 1280x1024+0+0 0mm x 0mm\n"
                        "   1280x1024      0.00* \n")
            << 0;
        // The primary has a marked mode, so the search ends there. Its 0.00 then fails the range
        // check, and the 60.00 of DP-1 is not considered.
        QTest::newRow("the primary's unusable rate is not replaced by another output's")
            << printing(header + "screen connected primary 1280x1024+0+0 0mm x 0mm\n"
                                 "   1280x1024      0.00*\n"
                                 "DP-1 connected 1920x1080+1280+0 527mm x 296mm\n"
                                 "   1920x1080     60.00*+\n")
            << 0;
        QTest::newRow("two monitors, the primary second")
            << printing(
                   header +
                   "HDMI-0 connected 1920x1080+0+0 (normal left inverted right x axis y axis) 527mm x 296mm\n"
                   "   1920x1080     60.00*+  59.94    50.00\n"
                   "DP-0 disconnected (normal left inverted right x axis y axis)\n"
                   "DP-2 connected primary 2560x1440+1920+0 (normal left inverted right x axis y axis) "
                   "597mm x 336mm\n"
                   "   2560x1440     59.95 +  120.00*  99.95\n"
                   "   1920x1080     60.00    59.94\n")
            << 120;
        // DP-1 is connected but has no asterisk, so it is passed over; HDMI-1 then wins over DP-2
        // because it is listed earlier.
        QTest::newRow("no primary: the first connected output with a current mode")
            << printing(header +
                        "DP-1 connected (normal left inverted right x axis y axis)\n"
                        "   2560x1440    143.91 +\n"
                        "HDMI-1 connected 1920x1080+0+0 (normal left inverted right x axis y axis)\n"
                        "   1920x1080     60.00*+  50.00\n"
                        "DP-2 connected 2560x1440+1920+0 (normal left inverted right x axis y axis)\n"
                        "   2560x1440    143.91*+\n")
            << 60;
        // Being primary is not enough without a marked mode. The search falls back to DP-1, whose
        // 174.96 rounds to 175.
        QTest::newRow("primary without a current mode: the first connected one with one")
            << printing(header + "DP-1 connected 3440x1440+0+0 (normal left inverted right x axis y axis)\n"
                                 "   3440x1440    174.96*+\n"
                                 "DP-2 connected primary (normal left inverted right x axis y axis)\n"
                                 "   2560x1440    143.91 +\n")
            << 175;
        QTest::newRow("a disconnected output's stale mode does not count")
            << printing(header +
                        "DP-1 disconnected 1920x1080+0+0 (normal left inverted right x axis y axis)\n"
                        "   1920x1080     60.00*\n"
                        "DP-2 connected 2560x1440+1920+0 (normal left inverted right x axis y axis)\n"
                        "   2560x1440    164.96*+\n")
            << 165;
        // A second "Screen" line must not end the search, or the 60 of DP-1 would be returned.
        QTest::newRow("the primary on the second screen")
            << printing(header +
                        "DP-1 connected 1920x1080+0+0 (normal left inverted right x axis y axis)\n"
                        "   1920x1080     60.00*+\n"
                        "Screen 1: minimum 320 x 200, current 2560 x 1440, maximum 16384 x 16384\n"
                        "DP-2 connected primary 2560x1440+0+0 (normal left inverted right x axis y axis)\n"
                        "   2560x1440    143.97*+\n")
            << 144;
        QTest::newRow("a marked rate under no output counts for none")
            << printing(header + "   1920x1080     60.00*\n") << 0;
        // "60*" does not count as a marked rate, so reading goes on to the next row of the same
        // output and finds 75.00*.
        QTest::newRow("rate without decimal point is skipped")
            << printing(header + "DP-1 connected primary 1920x1080+0+0 527mm x 296mm\n"
                                 "   1920x1080     60*\n   1920x1080     75.00*\n")
            << 75;
        QTest::newRow("only a rate without decimal point")
            << printing(oneOutput("   1920x1080     60*")) << 0;
        // A failing exit code does not discard the output, unlike the crash in the last row.
        QTest::newRow("non-zero exit, good output")
            << printing(oneOutput("   1920x1080     60.00*+"), "exit 1") << 60;
        QTest::newRow("marked rate on standard error only")
            << QByteArray("echo '   1920x1080     60.00*+' >&2\n") << 0;
        QTest::newRow("cannot open display") << QByteArray("echo \"Can't open display \" >&2\nexit 1\n") << 0;
        // The shell kills itself after printing a good mode, and the result is still 0: output
        // from a crashed run is not used.
        QTest::newRow("crashes after printing")
            << printing(oneOutput("   1920x1080     60.00*+"), "kill -SEGV $$\nsleep 1") << 0;
    }

    void rate()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, expected);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        QVERIFY(!writeFakeProgram(bin.path(), QStringLiteral("xrandr"), body).isEmpty());
        // Declared after bin, so it is destroyed first, while the directory it points to still
        // exists.
        ScopedPath path(bin.path());
        QCOMPARE(probeRefreshRate(), expected);
    }

    // The display's size comes from the same mode as its rate: the current mode of the primary
    // output, else of the first connected output that has one.
    void size_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<DisplayMode>("expected");
        // The fields are in the order rate, width, height: 143.97 rounds to 144, followed by 2560
        // and 1440.
        QTest::newRow("one output") << QString(oneOutput("   2560x1440    143.97*+  120.00"))
                                    << DisplayMode{144, 2560, 1440};
        QTest::newRow("the primary's, not the first's")
            << QString(header + "HDMI-1 connected 1920x1080+0+0 (normal) 527mm x 296mm\n"
                                "   1920x1080     60.00*+\n"
                                "DP-2 connected primary 3840x2160+1920+0 (normal) 597mm x 336mm\n"
                                "   3840x2160    119.88*+  60.00\n")
            << DisplayMode{120, 3840, 2160};
        QTest::newRow("no primary: the first connected output with a current mode")
            << QString(header + "DP-1 disconnected (normal)\n"
                                "   1920x1080     60.00*\n"
                                "DP-2 connected 1280x1024+0+0 (normal)\n"
                                "   1600x1200     60.00 +\n"
                                "   1280x1024     75.02*\n")
            << DisplayMode{75, 1280, 1024};
        // The trailing "i" is dropped from the mode name and the height is still read as 1080.
        QTest::newRow("interlaced mode")
            << QString(oneOutput("   1920x1080i    60.00*   50.00")) << DisplayMode{60, 1920, 1080};
        // Rate and size are judged separately: 0.00 gives a rate of 0, yet 1280x1024 is kept. The
        // next two rows show the reverse, a good rate with the size set to 0x0.
        QTest::newRow("Xvfb: a size without a usable rate")
            << QString("Screen 0: minimum 1 x 1, current 1280 x 1024, maximum 32768 x 32768\n"
                       "screen connected 1280x1024+0+0 0mm x 0mm\n"
                       "   1280x1024      0.00*\n")
            << DisplayMode{0, 1280, 1024};
        QTest::newRow("a rate without a size the boxes accept")
            << QString(oneOutput("   8192x4320     60.00*+")) << DisplayMode{60, 0, 0};
        QTest::newRow("a mode named otherwise")
            << QString(oneOutput("   custom-mode   60.00*")) << DisplayMode{60, 0, 0};
        QTest::newRow("no current mode") << QString(oneOutput("   1920x1080     60.00 +")) << DisplayMode{};
    }

    void size()
    {
        QFETCH(QString, output);
        QFETCH(DisplayMode, expected);
        QCOMPARE(displayModeFromXrandr(output), expected);
        // Both parsers get the same text, so they cannot drift apart on which mode is current.
        QCOMPARE(refreshRateFromXrandr(output), expected.refreshHz);
    }

    void hangingXrandrGivesUpAfterThreeSeconds()
    {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        // The script prints a good mode before it hangs, so the expected 0 shows that output of an
        // unfinished run is dropped. With exec, sleep takes over the shell's process, so ending
        // that process leaves no child behind holding the output pipe open.
        writeFakeProgram(bin.path(), QStringLiteral("xrandr"),
                         printing(oneOutput("   1920x1080     60.00*+"), "exec sleep 60"));
        ScopedPath path(bin.path());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(probeRefreshRate(), 0);
        // It waited for the output rather than giving up at once, and did not wait for the end.
        QVERIFY2(timer.elapsed() >= 2500, qPrintable(QString::number(timer.elapsed())));
        // Well below the script's 60 seconds of sleep, yet roomy enough for a slow machine.
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    }

    void noXrandrOnPath()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        ScopedPath path(empty.path(), true);
        // A program that cannot be started gives the same 0 as one without a usable rate.
        QCOMPARE(probeRefreshRate(), 0);
    }
};

TARVIK_TEST_MAIN(TestRefreshRate)
#include "tst_refreshrate.moc"
