// Renders the real window against a sample library on fake machines and saves PNGs:
//   screenshot_window <out-dir>
// writes window.png (a managed game selected), advanced.png (its advanced dialog), backups.png (the
// backups dialog with three backups of Steam's file), search.png (the window without the
// compositor on PATH, so with its warning strip, and a search typed in), copy.png (a desktop whose
// second card sits in a chipset slot, with the warning about copying frames) and tooltip.png (that
// desktop with the rendering GPU's links; needs a real screen such as Xvfb).

#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "dialogs/BackupsDialog.h"
#include "probe/GpuProbe.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    installTranslations();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    QTemporaryDir fixtures;
    const HostPaths host = writeFakeMachine(fixtures.path(), QStringLiteral("143.97"));
    const QString compositor = fixtures.path() + QStringLiteral("/compositor/tarviksurge-gamescope");
    const QList<GpuInfo> gpus = probeGpus(host.drmDir, host.pciIdsFiles);
    GameConfig tuned;
    tuned.outputW = 2560;
    tuned.outputH = 1440;
    tuned.renderW = 1707;
    tuned.renderH = 960;
    const QString managed = LaunchOptionsCodec::build(tuned, gpus[0], gpus[1], {}, {}, 144);
    const QList<FixtureGame> library = {
        {"1091500", "Cyberpunk 2077", managed},
        {"1245620", "ELDEN RING", std::nullopt},
        {"292030", "The Witcher 3: Wild Hunt", QStringLiteral("-dx11 %command%")},
        {"570", "Dota 2", std::nullopt},
        {"1174180", "Red Dead Redemption 2", std::nullopt},
        {"413150", "Stardew Valley", QStringLiteral("gamemoderun %command%")},
    };
    const QString config = writeSteamFixture(testHome(), library);
    // Library-cache images: a coloured tile with the name's initial, for all games but one.
    const QString cache = testHome() + QStringLiteral("/.local/share/Steam/appcache/librarycache/");
    QDir().mkpath(cache);
    for (qsizetype i = 0; i + 1 < library.size(); ++i) {
        QImage tile(64, 64, QImage::Format_RGB32);
        tile.fill(QColor::fromHsv(int(i) * 57 % 360, 150, 190));
        QPainter painter(&tile);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(40);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(tile.rect(), Qt::AlignCenter, library[i].name.left(1));
        painter.end();
        tile.save(cache + library[i].appId + QStringLiteral("_icon.jpg"), "JPG");
    }

    // Backups of Steam's file: from before Cyberpunk 2077 was managed and Stardew Valley had its
    // options, one like the file, and one damaged.
    QList<FixtureGame> earlier = library;
    earlier[0].launchOptions = QStringLiteral("-skipStartScreen %command%");
    earlier[5].launchOptions = std::nullopt;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto backupName = [&](qint64 secondsAgo) {
        return QFileInfo(config).fileName() + QStringLiteral(".bak-tarvik-") +
               QString::number(now - secondsAgo);
    };
    writeTree(QFileInfo(config).absolutePath(),
              {
                  {backupName(26 * 3600), localConfigText(earlier).toLatin1() + "\xe9"},
                  {backupName(3 * 3600), localConfigText(earlier)},
                  {backupName(1200), localConfigText(library)},
              });

    MainWindow window(host);
    auto *list = window.findChild<QListView *>(QStringLiteral("gameList"));
    // Red Dead Redemption 2: newly checked, pending; the first game stays selected.
    list->model()->setData(list->model()->index(3, 0), Qt::Checked, Qt::CheckStateRole);
    list->setCurrentIndex(list->model()->index(0, 0));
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

    bool savedBackups = false;
    QTimer::singleShot(200, [&] {
        if (auto *dialog = dynamic_cast<BackupsDialog *>(QApplication::activeModalWidget())) {
            auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("backupList"));
            list->clearSelection();
            list->topLevelItem(1)->setSelected(true);
            QCoreApplication::processEvents();
            savedBackups = dialog->grab().save(out + QStringLiteral("/backups.png"));
            dialog->reject();
        }
    });
    window.findChild<QPushButton *>(QStringLiteral("backupsButton"))->click();
    window.close();

    // Without the compositor the window says so at the top.
    QFile::remove(compositor);
    MainWindow searching(host);
    auto *searchList = searching.findChild<QListView *>(QStringLiteral("gameList"));
    searchList->setCurrentIndex(searchList->model()->index(1, 0));
    searching.show();
    if (!QTest::qWaitForWindowExposed(&searching))
        return 1;
    QTest::keyClicks(searching.findChild<QLineEdit *>(QStringLiteral("searchEdit")), QStringLiteral("de"));
    QCoreApplication::processEvents();
    const bool savedSearch = searching.grab().save(out + QStringLiteral("/search.png"));

    searching.close();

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
    writeFakeCompositor(fixtures.path() + QStringLiteral("/compositor"), QStringLiteral("3.16.4"));
    writeSteamFixture(testHome(),
                      {
                          {"1091500", "Cyberpunk 2077",
                           LaunchOptionsCodec::build(fast, dualGpus[0], dualGpus[1], {}, {}, 144)},
                          {"1245620", "ELDEN RING", std::nullopt},
                          {"570", "Dota 2", std::nullopt},
                      });
    MainWindow dual(dualHost);
    auto *dualList = dual.findChild<QListView *>(QStringLiteral("gameList"));
    dualList->setCurrentIndex(dualList->model()->index(0, 0));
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

    std::printf(
        "window.png %s, advanced.png %s, backups.png %s, search.png %s, copy.png %s, tooltip.png %s\n",
        savedWindow ? "saved" : "FAILED", savedDialog ? "saved" : "FAILED", savedBackups ? "saved" : "FAILED",
        savedSearch ? "saved" : "FAILED", savedCopy ? "saved" : "FAILED", savedTip ? "saved" : "FAILED");
    return savedWindow && savedDialog && savedBackups && savedSearch && savedCopy && savedTip ? 0 : 1;
}
