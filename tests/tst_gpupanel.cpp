#include "app/GpuPanel.h"
#include "app/MainWindow.h"
#include "dialogs/AdvancedDialog.h"
#include "library/GameLibrary.h"
#include "library/GpuChoice.h"
#include "probe/GpuProbe.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <memory>

namespace {

// An NVIDIA card in a slot of an Intel chipset, whose root ports sit on bus 0: x4 at 8 GT/s.
FakeSlotGpu nvidiaCardInIntelChipsetSlot(const QString &card)
{
    // The path is replaced as a whole, root port first and the GPU last. The card's end keeps 16.0
    // GT/s while the port offers 8.0, so the link is rated at the lower speed: 4 lanes x 0.985 =
    // 3.94 GB/s.
    FakeSlotGpu gpu = nvidiaGen4CardInGen3Slot(card, false);
    gpu.path = {{"0000:00:1c.4", "0x8086", 4, 4, "8.0 GT/s PCIe", "8.0 GT/s PCIe"},
                {"0000:0b:00.0", "0x10de", 4, 16, "16.0 GT/s PCIe", "2.5 GT/s PCIe"}};
    return gpu;
}

} // namespace

class TestGpuPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    // Owns the tree that the paths from host() point into; replacing it deletes the previous
    // machine.
    std::unique_ptr<QTemporaryDir> machine;

    // Writes a fresh machine and returns its DRM directory and its single pci.ids file. The
    // directory must exist before the braces are evaluated, since both writers put their files
    // below it.
    HostPaths host(const QList<FakeSlotGpu> &gpus)
    {
        machine = std::make_unique<QTemporaryDir>();
        return {writeSlotTree(machine->path(), gpus), {writePciIds(machine->path())}};
    }

private slots:
    void initTestCase()
    {
        // The fakes live in a member directory, which outlasts all rows, so they are installed
        // once before the first window is built.
        putFakeXrandrOnPath(fixtures.path());
        putFakeCompositorOnPath(fixtures.path());
    }

    // Qt Test runs this before each data row, so the game files and settings one row leaves in the
    // home directory do not reach the next.
    void init() { resetHome(); }
    // Windows are locals of the test functions and are gone by now; a widget still visible here
    // was left open by the row that just ran.
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    void defaultGpus_data()
    {
        QTest::addColumn<QList<FakeSlotGpu>>("gpus");
        QTest::addColumn<QString>("compositing");
        QTest::addColumn<QString>("rendering");
        using M = QList<FakeSlotGpu>;
        // With a single GPU the rendering choice falls back to the compositing GPU, so both
        // columns name it.
        QTest::newRow("one card renders on itself") << M{rdnaCardInX8Gen4Slot("card0", true)} << "card0"
                                                    << "card0";
        QTest::newRow("Ryzen desktop: the card drives the display, the APU's graphics stay out")
            << M{amdApuGraphics("card0", false), rdnaCardInX8Gen4Slot("card1", true)} << "card1"
            << "card1";
        QTest::newRow("monitor on the board: the APU drives the display, the card renders")
            << M{amdApuGraphics("card0", true), rdnaCardInX8Gen4Slot("card1", false)} << "card0"
            << "card1";
        QTest::newRow("laptop: the Intel iGPU drives the display, the NVIDIA card renders")
            << M{intelIntegratedGpu("card0", true), nvidiaGen4CardInGen3Slot("card1", false)} << "card0"
            << "card1";
        QTest::newRow("Intel desktop: the Arc card drives the display, the iGPU stays out")
            << M{intelIntegratedGpu("card0", false), arcCardInX16Gen4Slot("card1", true)} << "card1"
            << "card1";
        // Being integrated outweighs bandwidth: the APU's x16 link is worth about 31.5 GB/s and
        // card2's chipset slot about 3.9, yet card2 is chosen.
        QTest::newRow("a second card renders, the APU is passed over despite its wider link")
            << M{amdApuGraphics("card0", false), rdnaCardInX8Gen4Slot("card1", true),
                 nvidiaCardInChipsetSlot("card2", false)}
            << "card1"
            << "card2";
        // Both candidates are separate cards, so bandwidth decides: about 31.5 GB/s for card2
        // against 3.94 for card1. The better card has the higher number, so taking the first
        // candidate would not pass.
        QTest::newRow("the Arc card's slot beats an x4 chipset slot")
            << M{intelIntegratedGpu("card0", true), nvidiaCardInIntelChipsetSlot("card1"),
                 arcCardInX16Gen4Slot("card2", false)}
            << "card0"
            << "card2";
    }

    void defaultGpus()
    {
        QFETCH(QList<FakeSlotGpu>, gpus);
        QFETCH(QString, compositing);
        QFETCH(QString, rendering);
        const HostPaths paths = host(gpus);
        const QList<GpuInfo> probed = probeGpus(paths.drmDir, paths.pciIdsFiles);
        QCOMPARE(probed.size(), gpus.size());
        const int display = pickCompositingGpu(probed);
        const int render = pickRenderingGpu(probed, display);
        QCOMPARE(probed.value(display).card, compositing);
        QCOMPARE(probed.value(render).card, rendering);

        GameLibrary library;
        library.setGpus(probed);
        GpuPanel panel(library);
        panel.showGpus();
        auto *combo = panel.findChild<QComboBox *>("renderGpuCombo");
        QCOMPARE(combo->count(), gpus.size());
        QCOMPARE(combo->currentData().toInt(), render);
        QCOMPARE(combo->currentText().endsWith("  [same as compositing GPU]"), compositing == rendering);
    }

    // Two cards of one model share their vendor:device pair: the panel says so, and the game is
    // pointed at its card by the PCI address alone.
    void twinCards_data()
    {
        QTest::addColumn<QList<FakeSlotGpu>>("gpus");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("gameEnv");      // the env of a checked game's line
        QTest::addColumn<QString>("onDisplayGpu"); // the note with the display GPU rendering too
        QTest::addColumn<QStringList>("entries");  // the rendering GPU's list
        using M = QList<FakeSlotGpu>;
        // Entries of the same name say their slot.
        const QString rtx = "AD102 [GeForce RTX 4090] (10de:2684)";
        const QString inSlot = rtx + " at 0000:0a:00.0, PCIe x16 @ 8.0 GT/s (~15.76 GB/s)";
        const QString inChipsetSlot = rtx + " at 0000:09:00.0, PCIe x4 @ 8.0 GT/s (~3.94 GB/s)";
        const QString integrated =
            "Raptor Lake-S GT1 [UHD Graphics 770] (8086:a780), integrated, no PCIe link  "
            "[same as compositing GPU]";
        const QString displayTwin =
            "Another GPU here is the same model as the compositing GPU (10de:2684). The compositor's "
            "--prefer-vk-device cannot tell the two cards apart, so it may composite on either of them.";
        QTest::newRow("the display's card and its twin")
            << M{nvidiaGen4CardInGen3Slot("card0", true), nvidiaCardInChipsetSlot("card1", false)}
            << displayTwin + " Games are pointed at the rendering GPU by its PCI address alone (DRI_PRIME)."
            << "-- env DRI_PRIME=pci-0000_09_00_0 %command%" << displayTwin
            << QStringList{inSlot + "  [same as compositing GPU]", inChipsetSlot};
        QTest::newRow("twins beside the display's iGPU")
            << M{intelIntegratedGpu("card0", true), nvidiaGen4CardInGen3Slot("card1", false),
                 nvidiaCardInChipsetSlot("card2", false)}
            << "Another GPU here is the same model as the rendering GPU (10de:2684), so games are pointed at "
               "it by its PCI address alone (DRI_PRIME)."
            << "-- env DRI_PRIME=pci-0000_0a_00_0 %command%"
            << "" << QStringList{integrated, inSlot, inChipsetSlot};
        QTest::newRow("no twins")
            << M{intelIntegratedGpu("card0", true), nvidiaGen4CardInGen3Slot("card1", false)} << ""
            << "-- env MESA_VK_DEVICE_SELECT=10de:2684! DRI_PRIME=pci-0000_0a_00_0 %command%"
            << "" << QStringList{integrated, rtx + ", PCIe x16 @ 8.0 GT/s (~15.76 GB/s)"};
    }

    void twinCards()
    {
        QFETCH(QList<FakeSlotGpu>, gpus);
        QFETCH(QString, note);
        QFETCH(QString, gameEnv);
        QFETCH(QString, onDisplayGpu);
        QFETCH(QStringList, entries);
        writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        TestWindow w(host(gpus));
        QCOMPARE(comboTexts(w.get<QComboBox>("renderGpuCombo")), entries);
        auto *label = w.get<QLabel>("gpuNoteLabel");
        QCOMPARE(label->isHidden(), note.isEmpty());
        QCOMPARE(label->text(), note);
        w.setChecked("10", true);
        QVERIFY2(w.note().endsWith(gameEnv), qPrintable(w.note()));
        w.get<QComboBox>("renderGpuCombo")->setCurrentIndex(0);
        QVERIFY(w.note().endsWith(" -g -- %command%"));
        QCOMPARE(label->isHidden(), onDisplayGpu.isEmpty());
        QCOMPARE(label->text(), onDisplayGpu);
    }

    // What the panel says about each GPU: the entry and its tooltip with the links on the path.
    void entries_data()
    {
        QTest::addColumn<QList<FakeSlotGpu>>("gpus");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        using M = QList<FakeSlotGpu>;
        const M desktop{rdnaCardInX8Gen4Slot("card0", true), nvidiaCardInChipsetSlot("card1", false)};
        // The GPU sits at 03:00.0 behind a switch on its own card. The links inside the card are
        // left out, and the only one listed starts at the card's edge, 01:00.0.
        QTest::newRow("card behind its switch: the slot's link")
            << desktop << "card0"
            << "Navi 48 [Radeon RX 9070/9070 XT/9070 GRE] (1002:7550), PCIe x8 @ 16.0 GT/s (~15.75 GB/s)  "
               "[same as compositing GPU]"
            << "PCIe links from 0000:03:00.0 to the processor:\n"
               "0000:01:00.0 \u2192 0000:00:01.1: PCIe x8 @ 16.0 GT/s (~15.75 GB/s)  (narrowest)";
        QTest::newRow("chipset slot: every link up to the root port")
            << desktop << "card1"
            << "AD102 [GeForce RTX 4090] (10de:2684), PCIe x4 @ 8.0 GT/s (~3.94 GB/s)"
            << "PCIe links from 0000:09:00.0 to the processor:\n"
               "0000:09:00.0 \u2192 0000:08:04.0: PCIe x4 @ 16.0 GT/s (~7.88 GB/s)\n"
               "0000:08:04.0 \u2192 0000:07:00.0: PCIe x4 @ 16.0 GT/s (~7.88 GB/s)\n"
               "0000:07:00.0 \u2192 0000:00:02.1: PCIe x4 @ 8.0 GT/s (~3.94 GB/s)  (narrowest)";
        QTest::newRow("Intel iGPU")
            << M{intelIntegratedGpu("card0", true), arcCardInX16Gen4Slot("card1", false)} << "card0"
            << "Raptor Lake-S GT1 [UHD Graphics 770] (8086:a780), integrated, no PCIe link  [same as "
               "compositing GPU]"
            << "Integrated GPU on the processor's host bridge: no PCIe link.";
        // An APU does have a link to show, so its entry looks like a card's; only the tooltip's
        // first sentence tells that it is integrated.
        QTest::newRow("APU graphics")
            << M{amdApuGraphics("card0", false), rdnaCardInX8Gen4Slot("card1", true)} << "card0"
            << "Raphael (1002:164e), PCIe x16 @ 16.0 GT/s (~31.50 GB/s)"
            << "Integrated GPU: its link is inside the processor, not a slot.\n"
               "PCIe links from 0000:0e:00.0 to the processor:\n"
               "0000:0e:00.0 \u2192 0000:00:08.1: PCIe x16 @ 16.0 GT/s (~31.50 GB/s)  (narrowest)";
    }

    void entries()
    {
        QFETCH(QList<FakeSlotGpu>, gpus);
        QFETCH(QString, card);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        const HostPaths paths = host(gpus);
        const QList<GpuInfo> probed = probeGpus(paths.drmDir, paths.pciIdsFiles);
        int index = -1;
        for (int i = 0; i < probed.size(); ++i) {
            if (probed[i].card == card)
                index = i;
        }
        QVERIFY(index >= 0);
        GameLibrary library;
        library.setGpus(probed);
        GpuPanel panel(library);
        panel.showGpus();
        auto *combo = panel.findChild<QComboBox *>("renderGpuCombo");
        QCOMPARE(combo->itemText(index), text);
        QCOMPARE(combo->itemData(index, Qt::ToolTipRole).toString(), toolTip);
        combo->setCurrentIndex(index);
        QCOMPARE(combo->toolTip(), toolTip);
        // The choice is the library's: every managed line follows it.
        QCOMPARE(library.machine().renderGpu, index);
        if (index == pickCompositingGpu(probed)) {
            auto *info = panel.findChild<QLabel *>("gpuInfoLabel");
            QCOMPARE(info->toolTip(), toolTip);
            QVERIFY(info->text().endsWith("<br>Link: " +
                                          text.section(", ", 1).remove("  [same as compositing GPU]")));
        }
    }

    // The estimate follows the selected game, its controls, the advanced dialog and the GPU choice.
    void copyBudgetFollowsTheGame()
    {
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}, {"2", "Beta", std::nullopt}});
        MainWindow window(
            host({rdnaCardInX8Gen4Slot("card0", true), nvidiaCardInChipsetSlot("card1", false)}));
        auto *label = window.findChild<QLabel *>("copyBudgetLabel");
        auto *list = window.findChild<QListView *>("gameList");
        auto *gpu = window.findChild<QComboBox *>("renderGpuCombo");
        QCOMPARE(gpu->currentIndex(), 1);
        QCOMPARE(list->currentIndex().data(Qt::UserRole).toString(), QStringLiteral("1"));
        // isHidden() reads the label's own state, so the check does not depend on the window being
        // on screen.
        QVERIFY(label->isHidden()); // Alpha is not managed: its launch line is not the tool's

        list->model()->setData(list->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        // At 4 bytes a pixel: 1280 x 720 x 4 x 108 = 0.398 GB/s, and 0.398 of 3.94 is 10 %.
        QVERIFY(!label->isHidden());
        // 1280x720 rendered, capped at 108 fps (75 % of 144 Hz), over the chipset's x4 Gen3 uplink.
        QCOMPARE(label->text(), QStringLiteral("Frames copied between GPUs: about 0.40 of 3.9 GB/s (10 %)"));
        // Kept as the reference for the style without a warning; the tests below compare against
        // it and do not fix the colours.
        const QString calm = label->styleSheet();

        // Without upscaling the game renders at the output size. At 1920x1080 that is 1920 x 1080
        // x 4 x 108 = 0.896 GB/s, or 23 %.
        window.findChild<QCheckBox *>("upscaleCheck")->setChecked(false);
        QCOMPARE(label->text(), QStringLiteral("Frames copied between GPUs: about 0.90 of 3.9 GB/s (23 %)"));
        // Four times the pixels give 3.58 GB/s, 91 % of the link, which is high enough to bring up
        // the advice and another style.
        window.findChild<QComboBox *>("outputResCombo")->setEditText("3840x2160");
        QCOMPARE(label->text(),
                 "Frames copied between GPUs: about 3.6 of 3.9 GB/s (91 %)" + copyBudgetAdvice());
        QVERIFY(label->styleSheet() != calm);

        bool edited = false;
        // The handler has to be in place before the click, because the modal dialog blocks click()
        // until it closes.
        whenModalShows<AdvancedDialog>(&window, [&edited](AdvancedDialog *dialog) {
            edited = true;
            // The automatic cap goes first so that the 40 fps entered next apply: 3840 x 2160 x 4
            // x 40 = 1.33 GB/s, or 34 %, and the warning style goes away.
            dialog->findChild<QCheckBox *>("autoCheck")->setChecked(false);
            dialog->findChild<QSpinBox *>("capSpin")->setValue(40);
            dialog->accept();
        });
        window.findChild<QPushButton *>("advancedButton")->click();
        QVERIFY(edited);
        QCOMPARE(label->text(), QStringLiteral("Frames copied between GPUs: about 1.3 of 3.9 GB/s (34 %)"));
        QCOMPARE(label->styleSheet(), calm);

        gpu->setCurrentIndex(0); // "same as compositing GPU": nothing crosses
        QVERIFY(label->isHidden());
        gpu->setCurrentIndex(1);
        QVERIFY(!label->isHidden());

        list->setCurrentIndex(list->model()->index(1, 0)); // Beta, not managed
        QVERIFY(label->isHidden());
        // Going back to Alpha must bring back its own resolution and cap, not what Beta showed.
        list->setCurrentIndex(list->model()->index(0, 0));
        QCOMPARE(label->text(), QStringLiteral("Frames copied between GPUs: about 1.3 of 3.9 GB/s (34 %)"));

        // With both manifests gone a refresh empties the list while a managed game is selected,
        // and the estimate must not outlive that selection.
        QFile::remove(testHome() + "/.local/share/Steam/steamapps/appmanifest_1.acf");
        QFile::remove(testHome() + "/.local/share/Steam/steamapps/appmanifest_2.acf");
        window.findChild<QPushButton *>("refreshButton")->click();
        QCOMPARE(list->model()->rowCount(), 0);
        QVERIFY(label->isHidden());
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it;
// without it the Q_OBJECT functions would be undefined at link time.
TARVIK_TEST_MAIN(TestGpuPanel)
#include "tst_gpupanel.moc"
