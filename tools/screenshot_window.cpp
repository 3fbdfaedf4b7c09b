// Renders the real window against a sample library on fake machines and saves PNGs:
//   screenshot_window <out-dir>
// writes window.png (a managed game selected), advanced.png (its advanced dialog) and copy.png (a
// desktop whose second card sits in a chipset slot, with the warning about copying frames) and
// tooltip.png (that desktop with the rendering GPU's links; needs a real screen such as Xvfb).

#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "probe/GpuProbe.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <cstdio>

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    QTemporaryDir fixtures;
    writeFakeXrandr(fixtures.path() + QStringLiteral("/bin"), QStringLiteral("143.97"));
    ScopedPath path(fixtures.path() + QStringLiteral("/bin"));
    const HostPaths host{writeDrmTree(fixtures.path() + QStringLiteral("/sys"), twoGpus()),
                         {writePciIds(fixtures.path())}};
    const QList<GpuInfo> gpus = probeGpus(host.drmDir, host.pciIdsFiles);
    GameConfig tuned;
    tuned.outputW = 2560;
    tuned.outputH = 1440;
    tuned.renderW = 1707;
    tuned.renderH = 960;
    const QString managed = LaunchOptionsCodec::build(tuned, gpus[0], gpus[1], {}, {}, 144);
    writeSteamFixture(testHome(),
                      {
                          {"1091500", "Cyberpunk 2077", managed},
                          {"1245620", "ELDEN RING", std::nullopt},
                          {"292030", "The Witcher 3: Wild Hunt", QStringLiteral("-dx11 %command%")},
                          {"570", "Dota 2", std::nullopt},
                          {"1174180", "Red Dead Redemption 2", std::nullopt},
                          {"413150", "Stardew Valley", QStringLiteral("gamemoderun %command%")},
                      });

    MainWindow window(host);
    auto *list = window.findChild<QListWidget *>(QStringLiteral("gameList"));
    list->setCurrentRow(0);
    list->item(3)->setCheckState(Qt::Checked); // Red Dead Redemption 2: newly checked, pending
    list->setCurrentRow(0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QCoreApplication::processEvents();
    const bool savedWindow = window.grab().save(out + QStringLiteral("/window.png"));

    bool savedDialog = false;
    QTimer::singleShot(200, [&] {
        if (auto *dialog = dynamic_cast<AdvancedDialog *>(QApplication::activeModalWidget())) {
            savedDialog = dialog->grab().save(out + QStringLiteral("/advanced.png"));
            dialog->reject();
        }
    });
    window.findChild<QPushButton *>(QStringLiteral("advancedButton"))->click();
    window.close();

    // An RX 9070 XT drives the monitor and an RTX 4090 in a chipset slot renders: 1440p at 180 fps
    // is more than the chipset's x4 Gen3 uplink carries comfortably.
    QTemporaryDir desktop;
    const HostPaths dualHost{
        writeSlotTree(desktop.path(), {rdnaCardInX8Gen4Slot(QStringLiteral("card0"), true),
                                       nvidiaCardInChipsetSlot(QStringLiteral("card1"), false)}),
        {writePciIds(desktop.path())}};
    const QList<GpuInfo> dualGpus = probeGpus(dualHost.drmDir, dualHost.pciIdsFiles);
    GameConfig fast;
    fast.upscaling = false;
    fast.outputW = 2560;
    fast.outputH = 1440;
    fast.caphz = 180;
    resetHome();
    writeSteamFixture(testHome(),
                      {
                          {"1091500", "Cyberpunk 2077",
                           LaunchOptionsCodec::build(fast, dualGpus[0], dualGpus[1], {}, {}, 144)},
                          {"1245620", "ELDEN RING", std::nullopt},
                          {"570", "Dota 2", std::nullopt},
                      });
    MainWindow dual(dualHost);
    dual.findChild<QListWidget *>(QStringLiteral("gameList"))->setCurrentRow(0);
    dual.show();
    if (!QTest::qWaitForWindowExposed(&dual))
        return 1;
    QCoreApplication::processEvents();
    const bool savedCopy = dual.grab().save(out + QStringLiteral("/copy.png"));

    // The rendering GPU's tooltip is a window of its own: it shows only on a grab of the screen.
    auto *combo = dual.findChild<QComboBox *>(QStringLiteral("renderGpuCombo"));
    QToolTip::showText(combo->mapToGlobal(QPoint(40, combo->height())),
                       combo->itemData(combo->currentIndex(), Qt::ToolTipRole).toString(), combo);
    QTest::qWait(500);
    const bool savedTip =
        dual.screen()->grabWindow(0).copy(dual.geometry()).save(out + QStringLiteral("/tooltip.png"));

    std::printf("window.png %s, advanced.png %s, copy.png %s, tooltip.png %s\n",
                savedWindow ? "saved" : "FAILED", savedDialog ? "saved" : "FAILED",
                savedCopy ? "saved" : "FAILED", savedTip ? "saved" : "FAILED");
    return savedWindow && savedDialog && savedCopy && savedTip ? 0 : 1;
}
