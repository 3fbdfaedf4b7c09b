/*
 * Pins the values that default-constructed records start with, so that a changed default shows up
 * as a failure here.
 */
#include "records/GameConfig.h"
#include "records/GameEntry.h"
#include "records/GpuInfo.h"
#include "support/TestSupport.h"

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void gameConfigDefaults()
    {
        // Being const, this would not compile if a plain field had no initial value and the class
        // no constructor of its own.
        const GameConfig c;
        QCOMPARE(c.upscaling, true);
        QCOMPARE(c.renderW, 1280);
        QCOMPARE(c.renderH, 720);
        QCOMPARE(c.outputW, 1920);
        QCOMPARE(c.outputH, 1080);
        QCOMPARE(c.framegen, true);
        QCOMPARE(c.fgbackend, 0);
        QCOMPARE(c.holdback, 1);
        QCOMPARE(c.framecap, true);
        QCOMPARE(c.caphz, 0);
        QCOMPARE(c.renderres, true);
        QCOMPARE(c.pacing, 0);
        QCOMPARE(c.debugoverlay, false);
        // A null QString equals an empty one, so this accepts either.
        QCOMPARE(c.ownOptions, QString());
    }

    void freshRecordsAreEmpty()
    {
        const GpuInfo gpu;
        QVERIFY(gpu.card.isEmpty() && gpu.pciAddress.isEmpty() && gpu.pciTag.isEmpty() &&
                gpu.pciId.isEmpty());
        QVERIFY(gpu.name.isEmpty() && gpu.maxLinkSpeed.isEmpty());
        QVERIFY(!gpu.hasConnectedOutput && !gpu.bootVga);
        // A width of 0 is what pcieLinkText() reports as "link unknown".
        QCOMPARE(gpu.linkWidth, 0);
        QCOMPARE(gpu.bandwidthGBps, 0.0);
        const GameEntry game;
        QVERIFY(game.appId.isEmpty() && game.name.isEmpty() && game.iconPath.isEmpty());
        QVERIFY(game.launchOptions.isEmpty());
    }
};

TARVIK_TEST_MAIN(TestRecords)
#include "tst_records.moc"
