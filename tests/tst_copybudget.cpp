/*
 * Checks the estimated load of copying frames from one GPU to another, against a table of expected
 * results. Each row gives resolutions, a frame cap, a refresh rate and two GPUs. The test turns
 * them into a GameConfig, runs the estimate, then compares the copied GB/s, the usable link speed
 * and the sentence made from both. The rows share no state, so their order does not matter.
 */
#include "app/CopyBudget.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

namespace {

GpuInfo card(double bandwidthGBps)
{
    GpuInfo gpu;
    gpu.bandwidthGBps = bandwidthGBps;
    return gpu;
}

// The 0.0 default stands for a GPU whose link speed is unknown.
GpuInfo integrated(double bandwidthGBps = 0.0)
{
    GpuInfo gpu = card(bandwidthGBps);
    gpu.integrated = true;
    return gpu;
}

// Lanes times GB/s per lane: 3.94, 15.752 and 31.504. The expected texts show the first two
// rounded, as 3.9 and 15.8.
const double x4Gen3 = 4 * 0.985;
const double x8Gen4 = 8 * 1.969;
const double x16Gen4 = 16 * 1.969;

} // namespace

class TestCopyBudget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before estimate() and runs that once per row. Values must follow the
    // column order and match the column types exactly.
    void estimate_data()
    {
        QTest::addColumn<QString>("render"); // empty: upscaling off
        QTest::addColumn<QString>("output");
        // An exact cap counts even above the refresh rate: the first row keeps 180 fps on a 144 Hz
        // display.
        QTest::addColumn<int>("caphz"); // -1: no cap; 0: automatic
        QTest::addColumn<int>("refreshHz");
        QTest::addColumn<GpuInfo>("display");
        QTest::addColumn<GpuInfo>("rendering");
        // Width x height x 4 bytes x frames per second, in units of 10^9 bytes: 2560 x 1440 x 4 x
        // 180 gives 2.654208.
        QTest::addColumn<double>("frames"); // GB/s
        QTest::addColumn<double>("link");
        // Rows that warn append copyBudgetAdvice() itself, so rewording the advice does not break
        // them.
        QTest::addColumn<QString>("text");

        // Dual-GPU frame generation measurements: 1440p at about 180 fps and 4K at about 60 fps
        // fill a PCIe 3.0 x4 link to between half and two thirds.
        QTest::newRow("1440p at 180 fps over PCIe 3.0 x4 warns")
            << ""
            << "2560x1440" << 180 << 144 << card(x16Gen4) << card(x4Gen3) << 2.654208 << x4Gen3
            << "Frames copied between GPUs: about 2.7 of 3.9 GB/s (67 %)" + copyBudgetAdvice();
        QTest::newRow("4K at 60 fps over PCIe 3.0 x4 does not")
            << ""
            << "3840x2160" << 60 << 144 << card(x16Gen4) << card(x4Gen3) << 1.990656 << x4Gen3
            << "Frames copied between GPUs: about 2.0 of 3.9 GB/s (51 %)";
        QTest::newRow("4K at 108 fps over PCIe 3.0 x4 warns")
            << ""
            << "3840x2160" << 108 << 144 << card(x16Gen4) << card(x4Gen3) << 3.5831808 << x4Gen3
            << "Frames copied between GPUs: about 3.6 of 3.9 GB/s (91 %)" + copyBudgetAdvice();
        // Only the 1280x720 render counts: 1280 x 720 x 4 x 60 is 0.221184 GB/s, where the 4K
        // output would give 1.990656.
        QTest::newRow("upscaling: the render resolution crosses")
            << "1280x720"
            << "3840x2160" << 60 << 144 << card(x16Gen4) << card(x4Gen3) << 0.221184 << x4Gen3
            << "Frames copied between GPUs: about 0.22 of 3.9 GB/s (6 %)";
        // 75 % of 144 is 108 fps, and 14,745,600 bytes a frame make 1.5925248 GB/s.
        QTest::newRow("automatic cap: 75 % of 144 Hz")
            << ""
            << "2560x1440" << 0 << 144 << card(x8Gen4) << card(x8Gen4) << 1.5925248 << x8Gen4
            << "Frames copied between GPUs: about 1.6 of 15.8 GB/s (10 %)";
        // 45 is 75 % of 60, the rate that also stands in when there is no cap and no known refresh
        // rate.
        QTest::newRow("automatic cap without a known rate: 45 fps")
            << ""
            << "2560x1440" << 0 << 0 << card(x8Gen4) << card(x8Gen4) << 0.663552 << x8Gen4
            << "Frames copied between GPUs: about 0.66 of 15.8 GB/s (4 %)";
        QTest::newRow("no cap: the refresh rate")
            << ""
            << "2560x1440" << -1 << 165 << card(x16Gen4) << card(x4Gen3) << 2.433024 << x4Gen3
            << "Frames copied between GPUs: about 2.4 of 3.9 GB/s (62 %)" + copyBudgetAdvice();
        QTest::newRow("no cap, rate unknown: 60 fps")
            << ""
            << "2560x1440" << -1 << 0 << card(x16Gen4) << card(x4Gen3) << 0.884736 << x4Gen3
            << "Frames copied between GPUs: about 0.88 of 3.9 GB/s (22 %)";
        // The slower link limits the copy whichever GPU it belongs to; here it is the display's
        // 3.94, not 31.504.
        QTest::newRow("the display GPU's link is the narrower")
            << ""
            << "1920x1080" << 60 << 60 << card(x4Gen3) << card(x16Gen4) << 0.497664 << x4Gen3
            << "Frames copied between GPUs: about 0.50 of 3.9 GB/s (13 %)";
        QTest::newRow("an integrated display GPU adds no link")
            << ""
            << "1920x1080" << 60 << 60 << integrated(x16Gen4) << card(x8Gen4) << 0.497664 << x8Gen4
            << "Frames copied between GPUs: about 0.50 of 15.8 GB/s (3 %)";
        // The integrated GPU's 0.0 must not win as the smaller number, or the link would be
        // reported as unknown.
        QTest::newRow("an integrated rendering GPU adds no link")
            << ""
            << "1920x1080" << 60 << 60 << card(x8Gen4) << integrated() << 0.497664 << x8Gen4
            << "Frames copied between GPUs: about 0.50 of 15.8 GB/s (3 %)";
        // With no usable speed on either side the link is 0.0, and the text drops the percentage
        // instead of dividing by zero.
        QTest::newRow("no link known")
            << ""
            << "1920x1080" << 60 << 60 << integrated() << card(0.0) << 0.497664 << 0.0
            << "Frames copied between GPUs: about 0.50 GB/s (the PCIe link speed is unknown)";
        // 1000 x 1000 x 4 bytes at 150 fps are 0.6 GB/s: exactly 60 % of 1 GB/s.
        QTest::newRow("exactly 60 % does not warn")
            << ""
            << "1000x1000" << 150 << 60 << card(1.0) << card(1.0) << 0.6 << 1.0
            << "Frames copied between GPUs: about 0.60 of 1.0 GB/s (60 %)";
        // 0.604 of 1.0 is 60.4 %: the limit is tested on the unrounded share, while the text shows
        // 60.
        QTest::newRow("above 60 % warns, even when it rounds to 60")
            << ""
            << "1000x1000" << 151 << 60 << card(1.0) << card(1.0) << 0.604 << 1.0
            << "Frames copied between GPUs: about 0.60 of 1.0 GB/s (60 %)" + copyBudgetAdvice();
        // The percentage is not capped at 100: 7.962624 / 0.25 is 31.85, shown as 3185 %.
        QTest::newRow("far beyond the link")
            << ""
            << "3840x2160" << 240 << 240 << card(x16Gen4) << card(0.25) << 7.962624 << 0.25
            << "Frames copied between GPUs: about 8.0 of 0.25 GB/s (3185 %)" + copyBudgetAdvice();
    }

    void estimate()
    {
        QFETCH(QString, render);
        QFETCH(QString, output);
        QFETCH(int, caphz);
        QFETCH(int, refreshHz);
        QFETCH(GpuInfo, display);
        QFETCH(GpuInfo, rendering);
        QFETCH(double, frames);
        QFETCH(double, link);
        QFETCH(QString, text);
        GameConfig config;
        config.upscaling = !render.isEmpty();
        // Without upscaling the render size keeps GameConfig's defaults, and the expected figures
        // follow from the output size alone.
        if (config.upscaling) {
            config.renderW = render.section('x', 0, 0).toInt();
            config.renderH = render.section('x', 1, 1).toInt();
        }
        config.outputW = output.section('x', 0, 0).toInt();
        config.outputH = output.section('x', 1, 1).toInt();
        config.framecap = caphz >= 0;
        // If the 90 did count, the uncapped 165 Hz row would give 1.327104 instead of 2.433024.
        config.caphz = caphz >= 0 ? caphz : 90; // an exact cap that is switched off does not count
        const CopyBudget budget = estimateCopyBudget(config, refreshHz, display, rendering);
        // QCOMPARE allows doubles a tiny relative difference, so rounding in the arithmetic does
        // not fail a row.
        QCOMPARE(budget.framesGBps, frames);
        QCOMPARE(budget.linkGBps, link);
        QCOMPARE(copyBudgetText(budget), text);
    }
};

TARVIK_TEST_MAIN(TestCopyBudget)
#include "tst_copybudget.moc"
