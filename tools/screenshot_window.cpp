// Renders the real window against a sample library on a fake two-GPU machine and saves PNGs:
//   screenshot_window <out-dir>
// writes window.png (a managed game selected) and advanced.png (its advanced dialog).

#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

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
    std::printf("window.png %s, advanced.png %s\n", savedWindow ? "saved" : "FAILED",
                savedDialog ? "saved" : "FAILED");
    return savedWindow && savedDialog ? 0 : 1;
}
