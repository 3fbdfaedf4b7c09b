/*
 * Feeds link speed texts, in the form "16.0 GT/s PCIe", to pcieLaneBandwidth() and filled-in
 * GpuInfo records to pcieLinkText(), one table row per case. The first gives the bandwidth of a
 * single lane, or 0.0 for text it does not recognise; the second turns width, speed and total
 * bandwidth into the line to display. The two are tested apart, so the bandwidth in a link row is
 * an input and is not computed from its speed.
 */
#include "probe/PcieLink.h"
#include "support/TestSupport.h"

class TestPcieLink : public QObject
{
    Q_OBJECT

private slots:
    void laneBandwidth_data()
    {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("expected");
        QTest::newRow("2.5 GT/s") << "2.5 GT/s PCIe" << 0.25;
        QTest::newRow("5.0 GT/s") << "5.0 GT/s PCIe" << 0.5;
        QTest::newRow("8.0 GT/s") << "8.0 GT/s PCIe" << 0.985;
        QTest::newRow("16.0 GT/s") << "16.0 GT/s PCIe" << 1.969;
        QTest::newRow("32.0 GT/s") << "32.0 GT/s PCIe" << 3.938;
        QTest::newRow("64.0 GT/s") << "64.0 GT/s PCIe" << 7.563;
        QTest::newRow("bare number is enough") << "16.0" << 1.969;
        QTest::newRow("empty text") << "" << 0.0;
        QTest::newRow("Unknown, as integrated GPUs report") << "Unknown" << 0.0;
        QTest::newRow("16 without its decimal is not 16.0") << "16 GT/s PCIe" << 0.0;
        QTest::newRow("leading white space is not trimmed") << " 8.0 GT/s PCIe" << 0.0;
        QTest::newRow("2.5 inside a longer number is no prefix") << "12.5 GT/s" << 0.0;
    }

    void laneBandwidth()
    {
        QFETCH(QString, speed);
        QFETCH(double, expected);
        // QCOMPARE on doubles is a relative comparison, so an expected 0.0 matches nothing but
        // zero itself.
        QCOMPARE(pcieLaneBandwidth(speed), expected);
    }

    void linkText_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("bandwidth");
        QTest::addColumn<QString>("expected");
        // The total is lanes times the per-lane figure: 16 * 1.969 = 31.504, shown with two
        // decimals as 31.50.
        QTest::newRow("x16 gen4") << 16 << "16.0 GT/s PCIe" << 31.504 << "PCIe x16 @ 16.0 GT/s (~31.50 GB/s)";
        QTest::newRow("x8 gen3") << 8 << "8.0 GT/s PCIe" << 7.88 << "PCIe x8 @ 8.0 GT/s (~7.88 GB/s)";
        QTest::newRow("empty speed shows ?") << 4 << "" << 0.0 << "PCIe x4 @ ? (~0.00 GB/s)";
        // A width of 0 or less decides the result alone, even when speed and bandwidth are usable.
        QTest::newRow("width 0 is unknown") << 0 << "16.0 GT/s PCIe" << 31.504 << "link unknown";
        QTest::newRow("negative width is unknown") << -1 << "8.0 GT/s PCIe" << 7.88 << "link unknown";
        QTest::newRow("speed without suffix unchanged")
            << 16 << "32.0 GT/s" << 63.008 << "PCIe x16 @ 32.0 GT/s (~63.01 GB/s)";
        QTest::newRow("only PCIe strips to ?") << 1 << "PCIe" << 0.0 << "PCIe x1 @ ? (~0.00 GB/s)";
        QTest::newRow("white space around suffix goes too") << 2 << "5.0 GT/s \tPCIe \n"
                                                            << 1.0 << "PCIe x2 @ 5.0 GT/s (~1.00 GB/s)";
        QTest::newRow("PCIe not at the end stays")
            << 4 << "PCIe 8.0 GT/s" << 3.94 << "PCIe x4 @ PCIe 8.0 GT/s (~3.94 GB/s)";
        QTest::newRow("two decimals always") << 1 << "Unknown" << 2.0 << "PCIe x1 @ Unknown (~2.00 GB/s)";
        // With chained QString::arg() calls, a "%1" brought in by the speed would be filled by the
        // next argument.
        QTest::newRow("%-signs in the speed are not placeholders")
            << 8 << "%1 GT/s" << 0.0 << "PCIe x8 @ %1 GT/s (~0.00 GB/s)";
    }

    void linkText()
    {
        QFETCH(int, width);
        QFETCH(QString, speed);
        QFETCH(double, bandwidth);
        QFETCH(QString, expected);
        GpuInfo gpu;
        gpu.linkWidth = width;
        gpu.maxLinkSpeed = speed;
        gpu.bandwidthGBps = bandwidth;
        QCOMPARE(pcieLinkText(gpu), expected);
    }
};

TARVIK_TEST_MAIN(TestPcieLink)
#include "tst_pcielink.moc"
