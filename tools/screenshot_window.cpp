// Renders the real window against a sample library on fake machines and saves PNGs:
//   screenshot_window <out-dir>
// writes window.png (a managed game selected, another one pending), pending.png (the pending game
// selected), unchecked.png (a game that is not managed), invalid.png (a resolution typed wrong and
// a render size above the output size), close.png (the question on closing with edits),
// pendingtip.png (the pending row's tooltip), captip.png, rowtip.png and menu.png (the frame cap's
// and a row's tooltips and the menu of the current row), advanced.png (the advanced dialog),
// backups.png (the backups dialog with three backups of Steam's file), ownoptions.png (a game's own
// options with a text the line cannot carry typed in), search.png (the window without the
// compositor on PATH, so with its warning strip, and a search typed in), empty.png (a search
// without matches), copy.png (a desktop whose second card sits in a chipset slot, with the warning
// about copying frames) and tooltip.png (that desktop with the rendering GPU's links); the
// tooltips and the menu need a real screen such as Xvfb.

#include "app/MainWindow.h"
#include "app/ToolTips.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "dialogs/BackupsDialog.h"
#include "library/MachineFacts.h"
#include "probe/GpuProbe.h"
#include "steam/VdfText.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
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
    installToolTipWrapping();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    QTemporaryDir fixtures;
    const HostPaths host = writeFakeMachine(fixtures.path(), QStringLiteral("143.97"));
    const QString compositor = fixtures.path() + QStringLiteral("/compositor/tarviksurge-gamescope");
    const QList<GpuInfo> gpus = probeGpus(host.drmDir, host.pciIdsFiles);
    // The sizes the tool proposes for a 2560x1440 display.
    GameConfig tuned = recordForDisplay(2560, 1440);
    tuned.ownOptions = QStringLiteral(
        R"(PROTON_ENABLE_NVAPI=1 WINEDLLOVERRIDES="winmm,version=n,b" %command% --launcher-skip)");
    // As Steam's file holds it, with its escapes.
    const QString managed = escapedVdfValue(LaunchOptionsCodec::build(tuned, gpus[0], gpus[1], {}, {}, 144));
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
    const auto shot = [&](int row, const QString &name) {
        list->setCurrentIndex(list->model()->index(row, 0));
        QCoreApplication::processEvents();
        return window.grab().save(out + QLatin1Char('/') + name);
    };
    const bool savedPending = shot(3, QStringLiteral("pending.png"));
    const bool savedUnchecked = shot(1, QStringLiteral("unchecked.png"));
    // Cyberpunk 2077 again, with a size typed wrong, and one above the output size.
    list->setCurrentIndex(list->model()->index(0, 0));
    window.findChild<QComboBox *>(QStringLiteral("renderResCombo"))->setEditText(QStringLiteral("2560x1600"));
    window.findChild<QComboBox *>(QStringLiteral("outputResCombo"))->setEditText(QStringLiteral("2560x14O0"));
    const bool savedInvalid = shot(0, QStringLiteral("invalid.png"));

    // The pending row's tooltip gives the line it will get (a window of its own: a screen grab).
    const QModelIndex pendingRow = list->model()->index(3, 0);
    QToolTip::showText(list->viewport()->mapToGlobal(list->visualRect(pendingRow).center()),
                       pendingRow.data(Qt::ToolTipRole).toString(), list);
    QTest::qWait(500);
    const bool savedPendingTip =
        window.screen()->grabWindow(0).copy(window.geometry()).save(out + QStringLiteral("/pendingtip.png"));
    QToolTip::hideText();

    bool savedClose = false;
    QTimer::singleShot(200, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            savedClose = box->grab().save(out + QStringLiteral("/close.png"));
            box->button(QMessageBox::Cancel)->click();
        }
    });
    window.close();

    // Tooltips and the keyboard's menu are windows of their own: they show only on a grab of the
    // screen. The frame cap's tooltip in lines, a row's with its name and app id, and the menu that
    // Shift+F10 opens at the current row.
    const auto grabScreen = [&](const QString &name) {
        QTest::qWait(400);
        return window.screen()
            ->grabWindow(0)
            .copy(window.frameGeometry())
            .save(out + QLatin1Char('/') + name);
    };
    const auto showToolTipOf = [](QWidget *widget, const QPoint &at) {
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
    };
    showToolTipOf(window.findChild<QCheckBox *>(QStringLiteral("frameCapCheck")), QPoint(40, 8));
    const bool savedCapTip = grabScreen(QStringLiteral("captip.png"));
    QToolTip::hideText();
    showToolTipOf(list->viewport(), list->visualRect(list->model()->index(5, 0)).center());
    const bool savedRowTip = grabScreen(QStringLiteral("rowtip.png"));
    QToolTip::hideText();
    window.activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(&window)); // without a window manager it may stay inactive
    list->setFocus();
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    const bool savedMenu = grabScreen(QStringLiteral("menu.png"));
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();
    list->setCurrentIndex(list->model()->index(0, 0));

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

    // The Witcher 3 taken over with its own options, and a second command typed after them.
    list->model()->setData(list->model()->index(5, 0), Qt::Checked, Qt::CheckStateRole);
    list->setCurrentIndex(list->model()->index(5, 0));
    auto *own = window.findChild<QLineEdit *>(QStringLiteral("ownOptionsEdit"));
    own->end(false);
    QTest::keyClicks(own, QStringLiteral(" ; echo done"));
    QCoreApplication::processEvents();
    const bool savedOwnOptions = window.grab().save(out + QStringLiteral("/ownoptions.png"));
    window.hide(); // closing would ask about the edits again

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
    QTest::keyClicks(searching.findChild<QLineEdit *>(QStringLiteral("searchEdit")), QStringLiteral("zzz"));
    QCoreApplication::processEvents();
    const bool savedEmpty = searching.grab().save(out + QStringLiteral("/empty.png"));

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

    const QList<std::pair<const char *, bool>> saved = {
        {"window.png", savedWindow},   {"pending.png", savedPending}, {"unchecked.png", savedUnchecked},
        {"invalid.png", savedInvalid}, {"close.png", savedClose},     {"pendingtip.png", savedPendingTip},
        {"captip.png", savedCapTip},   {"rowtip.png", savedRowTip},   {"menu.png", savedMenu},
        {"advanced.png", savedDialog}, {"backups.png", savedBackups}, {"ownoptions.png", savedOwnOptions},
        {"search.png", savedSearch},   {"empty.png", savedEmpty},     {"copy.png", savedCopy},
        {"tooltip.png", savedTip},
    };
    bool all = true;
    for (const auto &[name, ok] : saved) {
        std::printf("%s %s\n", name, ok ? "saved" : "FAILED");
        all = all && ok;
    }
    return all ? 0 : 1;
}
