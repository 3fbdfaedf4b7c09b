#include "app/GpuChoice.h"
#include "app/MainWindow.h"
#include "app/Resolution.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "probe/GpuProbe.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QString customOptions = QStringLiteral("WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%");

struct Window
{
    explicit Window(const HostPaths &host) : window(host) {}
    MainWindow window;
    template <typename T>
    T *get(const char *name)
    {
        return window.findChild<T *>(QLatin1String(name));
    }
    QListWidget *list() { return get<QListWidget>("gameList"); }
    QListWidgetItem *item(const QString &appId)
    {
        for (int i = 0; i < list()->count(); ++i) {
            if (list()->item(i)->data(Qt::UserRole).toString() == appId)
                return list()->item(i);
        }
        return nullptr;
    }
    void select(const QString &appId) { list()->setCurrentItem(item(appId)); }
    void setChecked(const QString &appId, bool on)
    {
        item(appId)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    QString note() { return get<QLabel>("noteLabel")->text(); }
    QString status() { return get<QLabel>("statusLabel")->text(); }
};

QString pendingText(int n)
{
    return n > 0
               ? QStringLiteral("%1 game(s) with pending changes. Steam must close briefly to apply.").arg(n)
               : QStringLiteral("No pending changes.");
}

} // namespace

class TestGameList : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    QString binDir;
    HostPaths host;
    QList<GpuInfo> probed;

    // The line the window should build for a checked game with this record, on the fixture machine.
    QString built(const GameConfig &config, int renderGpu = 1)
    {
        return LaunchOptionsCodec::build(config, probed[0], probed[renderGpu], QString(), QString(), 144);
    }

private slots:
    void initTestCase()
    {
        binDir = fixtures.path() + "/bin";
        writeFakeXrandr(binDir, "144.00");
        qputenv("PATH", QFile::encodeName(binDir) + ":" + qgetenv("PATH"));
        host = {writeDrmTree(fixtures.path() + "/sys", twoGpus()), {writePciIds(fixtures.path())}};
        probed = probeGpus(host.drmDir, host.pciIdsFiles);
        QCOMPARE(probed.size(), 2);
    }

    void init() { resetHome(); }
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    void parseResolution_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("preset") << "2560x1440" << true;
        QTest::newRow("blanks around") << " 2560x1440 " << true;
        QTest::newRow("capital X") << "2560X1440" << false;
        QTest::newRow("three parts") << "2560x1440x1" << false;
        QTest::newRow("width below 320") << "319x720" << false;
        QTest::newRow("height below 200") << "1920x199" << false;
        QTest::newRow("smallest") << "320x200" << true;
        QTest::newRow("largest") << "7680x4320" << true;
        QTest::newRow("width above 7680") << "7681x4320" << false;
        QTest::newRow("half typed") << "2560x" << false;
        QTest::newRow("letters") << "abcxdef" << false;
    }

    void parseResolution()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        int w = 1, h = 2;
        ::parseResolution(text, w, h);
        if (accepted)
            QCOMPARE(QStringLiteral("%1x%2").arg(w).arg(h), text.trimmed());
        else
            QCOMPARE(std::pair(w, h), std::pair(1, 2));
    }

    void pickGpus_data()
    {
        QTest::addColumn<QList<GpuInfo>>("gpus");
        QTest::addColumn<int>("compositing");
        QTest::addColumn<int>("rendering");
        auto gpu = [](bool output, bool boot, int width) {
            GpuInfo g;
            g.hasConnectedOutput = output;
            g.bootVga = boot;
            g.linkWidth = width;
            return g;
        };
        QTest::newRow("none") << QList<GpuInfo>{} << -1 << -1;
        QTest::newRow("one GPU renders on itself") << QList<GpuInfo>{gpu(true, true, 16)} << 0 << 0;
        QTest::newRow("iGPU drives display, dGPU renders")
            << QList<GpuInfo>{gpu(true, true, 0), gpu(false, false, 16)} << 0 << 1;
        QTest::newRow("two with outputs, second boot VGA")
            << QList<GpuInfo>{gpu(true, false, 16), gpu(true, true, 8)} << 1 << 0;
        QTest::newRow("boot VGA without output is not preferred")
            << QList<GpuInfo>{gpu(false, true, 16), gpu(true, false, 8)} << 1 << 0;
        QTest::newRow("no outputs: first")
            << QList<GpuInfo>{gpu(false, false, 4), gpu(false, false, 8)} << 0 << 1;
        QTest::newRow("widths 8 and 16")
            << QList<GpuInfo>{gpu(true, true, 4), gpu(false, false, 8), gpu(false, false, 16)} << 0 << 2;
        QTest::newRow("tie keeps the earlier")
            << QList<GpuInfo>{gpu(false, false, 8), gpu(true, true, 4), gpu(false, false, 8)} << 1 << 0;
        QTest::newRow("unknown width still chosen")
            << QList<GpuInfo>{gpu(true, true, 16), gpu(false, false, 0)} << 0 << 1;
    }

    void pickGpus()
    {
        QFETCH(QList<GpuInfo>, gpus);
        QFETCH(int, compositing);
        QFETCH(int, rendering);
        QCOMPARE(pickCompositingGpu(gpus), compositing);
        QCOMPARE(pickRenderingGpu(gpus, compositing), rendering);
    }

    void gpuDisplayNameSubstitutesOnce()
    {
        GpuInfo g;
        g.name = "Card %2 edition";
        g.pciId = "1002:73bf";
        QCOMPARE(gpuDisplayName(g), QStringLiteral("Card %2 edition (1002:73bf)"));
    }

    void gpuPanel()
    {
        Window w(host);
        QCOMPARE(
            w.get<QLabel>("gpuInfoLabel")->text(),
            QStringLiteral("Compositing GPU (drives the display): <b>Navi 21 [Radeon RX 6800/6800 XT / 6900 "
                           "XT] (1002:73bf)</b><br>Link: PCIe x16 @ 16.0 GT/s (~31.50 GB/s)"));
        auto *combo = w.get<QComboBox>("renderGpuCombo");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0),
                 QStringLiteral("Navi 21 [Radeon RX 6800/6800 XT / 6900 XT] (1002:73bf), PCIe "
                                "x16 @ 16.0 GT/s (~31.50 GB/s)  [same as compositing GPU]"));
        QCOMPARE(combo->itemText(1),
                 QStringLiteral("AD106M [GeForce RTX 4070 Max-Q / Mobile] (10de:2820), PCIe x8 @ "
                                "16.0 GT/s (~15.75 GB/s)"));
        QCOMPARE(combo->itemData(1, Qt::UserRole), QVariant(1));
        QCOMPARE(combo->currentIndex(), 1);
    }

    void gpuNamesAreText()
    {
        QTemporaryDir dir;
        writeTree(dir.path(), {{"pci.ids", "1002  AMD\n\t73bf  <i>Navi</i> & co\n"}});
        Window w({writeDrmTree(dir.path() + "/sys", twoGpus().mid(0, 1)), {dir.path() + "/pci.ids"}});
        QVERIFY(w.get<QLabel>("gpuInfoLabel")
                    ->text()
                    .contains("<b>&lt;i&gt;Navi&lt;/i&gt; &amp; co (1002:73bf)</b>"));
    }

    void noGpu()
    {
        writeSteamFixture(testHome(), {{"10", "Managed", built(GameConfig())}, {"20", "Plain", QString()}});
        QTemporaryDir empty;
        Window w({empty.path() + "/drm", {}});
        QCOMPARE(w.get<QLabel>("gpuInfoLabel")->text(),
                 QStringLiteral("<b>No GPU detected.</b> TarvikSurge needs /sys/class/drm access."));
        QCOMPARE(w.get<QComboBox>("renderGpuCombo")->count(), 0);
        w.setChecked("20", true);
        w.setChecked("10", false);
        QVERIFY(!w.get<QPushButton>("applyButton")->isEnabled());
        QCOMPARE(w.status(), pendingText(0));
    }

    void emptyLibrary()
    {
        Window w(host);
        QCOMPARE(w.list()->count(), 0);
        QVERIFY(!w.get<QGroupBox>("settingsGroup")->isEnabled());
        QCOMPARE(w.get<QGroupBox>("settingsGroup")->title(), QStringLiteral("Game settings"));
        QCOMPARE(w.status(), pendingText(0));
        QVERIFY(!w.get<QPushButton>("applyButton")->isEnabled());
    }

    // What one game would get, after the given clicks: the note under the controls and the pending count.
    void pendingRules_data()
    {
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<QString>("saved"); // "original/<id>" in the settings store; empty: none
        QTest::addColumn<int>("toggle");    // 0 nothing, 1 check, -1 uncheck
        QTest::addColumn<QString>("note");  // "BUILT" stands for the built line
        QTest::addColumn<int>("pending");
        using O = std::optional<QString>;
        const QString managed = built(GameConfig());
        QTest::newRow("custom options, untouched") << O(customOptions) << "" << 0 << customOptions << 0;
        QTest::newRow("custom options, checked") << O(customOptions) << "" << 1 << "BUILT" << 1;
        QTest::newRow("managed line as built is not pending") << O(managed) << "" << 0 << "BUILT" << 0;
        QTest::newRow("managed, unchecked, saved options come back")
            << O(managed) << "PROTON_LOG=1 %command%" << -1 << "PROTON_LOG=1 %command%" << 1;
        QTest::newRow("managed, unchecked, nothing saved: emptied") << O(managed) << "" << -1 << "" << 1;
        QTest::newRow("user's own options differ from saved ones: kept")
            << O("gamemoderun %command%") << "PROTON_LOG=1 %command%" << 0 << "gamemoderun %command%" << 0;
        QTest::newRow("no options, nothing saved") << O() << "" << 0 << "" << 0;
        QTest::newRow("no options, checked") << O() << "" << 1 << "BUILT" << 1;
        QTest::newRow("empty options, checked") << O("") << "" << 1 << "BUILT" << 1;
    }

    void pendingRules()
    {
        QFETCH(std::optional<QString>, current);
        QFETCH(QString, saved);
        QFETCH(int, toggle);
        QFETCH(QString, note);
        QFETCH(int, pending);
        writeSteamFixture(testHome(), {{"440", "Team Fortress 2", current}});
        if (!saved.isEmpty())
            QSettings("TarvikSurge", "TarvikSurge").setValue("original/440", saved);
        Window w(host);
        if (toggle != 0)
            w.setChecked("440", toggle > 0);
        QCOMPARE(w.note(), note == "BUILT" ? built(GameConfig()) : note);
        QCOMPARE(w.status(), pendingText(pending));
        QCOMPARE(w.get<QPushButton>("applyButton")->isEnabled(), pending > 0);
    }

    void customOptionsTooltipIsPlainText()
    {
        const QString options = "<b>bold</b> %command%";
        writeSteamFixture(testHome(),
                          {{"1", "<b>Quake</b>", options}, {"2", "Managed", built(GameConfig())}});
        Window w(host);
        QListWidgetItem *item = w.item("1");
        QCOMPARE(item->text(), QStringLiteral("<b>Quake</b>"));
        const QString tip = item->toolTip();
        QCOMPARE(tip,
                 "Has custom launch options; enabling will replace them (restored on disable):\n" + options);
        QVERIFY(!Qt::mightBeRichText(tip));
        QVERIFY(w.item("2")->toolTip().isEmpty());
        w.select("1");
        QCOMPARE(w.get<QGroupBox>("settingsGroup")->title(), QStringLiteral("Game settings: <b>Quake</b>"));
    }

    void iconsFromTheLibraryCache()
    {
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}, {"2", "Beta", std::nullopt}});
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString cache = testHome() + "/.local/share/Steam/appcache/librarycache/";
        QDir().mkpath(cache);
        QVERIFY(image.save(cache + "1_icon.jpg", "JPG"));
        Window w(host);
        const QIcon icon = w.item("1")->icon();
        QVERIFY(!icon.isNull());
        const QImage shown = icon.pixmap(32, 32).toImage();
        QCOMPARE(shown.size(), QSize(32, 32));
        QVERIFY(qRed(shown.pixel(16, 16)) > 200 && qGreen(shown.pixel(16, 16)) < 60);
        QVERIFY(w.item("2")->icon().isNull());
    }

    void checkingAnotherRowSelectsIt()
    {
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}, {"2", "Beta", std::nullopt}});
        Window w(host);
        QCOMPARE(w.list()->currentRow(), 0);
        auto *group = w.get<QGroupBox>("settingsGroup");
        QVERIFY(!group->isEnabled());
        w.setChecked("2", true);
        QCOMPARE(w.list()->currentItem(), w.item("2"));
        QVERIFY(group->isEnabled());
        QCOMPARE(group->title(), QStringLiteral("Game settings: Beta"));
        w.select("1");
        w.setChecked("2", false);
        QCOMPARE(w.list()->currentItem(), w.item("2"));
        QVERIFY(!group->isEnabled());
    }

    void editingWritesTheRecord()
    {
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}});
        Window w(host);
        w.setChecked("1", true);
        auto *render = w.get<QComboBox>("renderResCombo");
        auto *output = w.get<QComboBox>("outputResCombo");
        GameConfig expected;
        output->setEditText("2560x14"); // half typed: the record keeps 1920x1080
        QCOMPARE(w.note(), built(expected));
        output->setEditText("2560x1440");
        expected.outputW = 2560;
        expected.outputH = 1440;
        QCOMPARE(w.note(), built(expected));
        w.get<QCheckBox>("upscaleCheck")->setChecked(false);
        expected.upscaling = false;
        QVERIFY(!render->isEnabled());
        w.get<QCheckBox>("frameGenCheck")->setChecked(false);
        expected.framegen = false;
        QVERIFY(!w.get<QComboBox>("fgMethodCombo")->isEnabled());
        QVERIFY(!w.get<QComboBox>("holdBackCombo")->isEnabled());
        QCOMPARE(w.note(), built(expected));
        w.get<QCheckBox>("frameGenCheck")->setChecked(true);
        w.get<QComboBox>("holdBackCombo")->setCurrentIndex(1);
        expected.framegen = true;
        expected.holdback = 2;
        QCOMPARE(w.note(), built(expected));
        QCOMPARE(output->currentText(), QStringLiteral("2560x1440"));
    }

    void frameCapText_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("caphz");
        QTest::addColumn<int>("shown");
        QTest::newRow("unknown rate") << "" << 0 << 45;
        QTest::newRow("144 Hz display") << "144.00" << 0 << 108;
        QTest::newRow("own cap") << "144.00" << 72 << 72;
    }

    void frameCapText()
    {
        QFETCH(QString, rate);
        QFETCH(int, caphz);
        QFETCH(int, shown);
        QTemporaryDir bin;
        if (rate.isEmpty())
            writeFakeProgram(bin.path(), "xrandr", "exit 1");
        else
            writeFakeXrandr(bin.path(), rate);
        ScopedPath path(bin.path());
        GameConfig config;
        config.caphz = caphz;
        // An own cap comes from the game's managed line; otherwise the game has the default record.
        writeSteamFixture(testHome(), {{"1", "Alpha", caphz ? std::optional(built(config)) : std::nullopt}});
        Window w(host);
        QCOMPARE(w.get<QCheckBox>("frameCapCheck")->text(),
                 QStringLiteral("Limit frame rate to %1 fps (smoother)").arg(shown));
    }

    void lsfgRecordWithoutLosslessScaling()
    {
        const QString lsfgLine = "TARVIKSURGE=1 GAMESCOPE_FRAMEGEN=auto GAMESCOPE_FRAMEGEN_HOLDBACK=1 "
                                 "GAMESCOPE_FRAMEGEN_BACKEND=lsfg tarviksurge-gamescope --backend sdl "
                                 "--prefer-vk-device 1002:73bf -w 1920 -h 1080 -W 1920 -H 1080 -f "
                                 "--force-windows-fullscreen -g -- %command%";
        writeSteamFixture(testHome(), {{"1", "Alpha", lsfgLine}});
        Window w(host);
        QCOMPARE(w.get<QComboBox>("fgMethodCombo")->currentIndex(), 0);
        GameConfig parsed = LaunchOptionsCodec::parse(lsfgLine);
        QCOMPARE(parsed.fgbackend, 1);
        QCOMPARE(w.note(), built(parsed)); // shown as MCFI, the record still asks for LSFG
        w.get<QComboBox>("holdBackCombo")->setCurrentIndex(1);
        parsed.fgbackend = 0;
        parsed.holdback = 2;
        QCOMPARE(w.note(), built(parsed));
    }

    void renderGpuChangeMovesCountNotNote()
    {
        writeSteamFixture(testHome(), {{"1", "Alpha", built(GameConfig())}, {"2", "Beta", std::nullopt}});
        Window w(host);
        QCOMPARE(w.status(), pendingText(0));
        w.get<QComboBox>("renderGpuCombo")->setCurrentIndex(0); // "same as compositing GPU"
        QCOMPARE(w.status(), pendingText(1));
        QCOMPARE(w.note(), built(GameConfig()));
        w.select("2");
        w.select("1");
        QCOMPARE(w.note(), built(GameConfig(), 0));
        QVERIFY(!w.note().contains("MESA_VK_DEVICE_SELECT"));
    }

    void refreshKeepsEditsAndSelection()
    {
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}, {"2", "Beta", std::nullopt}});
        Window w(host);
        w.setChecked("2", true);
        w.get<QComboBox>("outputResCombo")->setEditText("1280x720");
        writeSteamFixture(
            testHome(),
            {{"1", "Alpha", std::nullopt}, {"2", "Beta", std::nullopt}, {"3", "Aardvark", std::nullopt}});
        w.get<QPushButton>("refreshButton")->click();
        QCOMPARE(w.list()->count(), 3);
        QCOMPARE(w.list()->currentItem(), w.item("2"));
        QCOMPARE(w.item("2")->checkState(), Qt::Checked);
        QCOMPARE(w.get<QComboBox>("outputResCombo")->currentText(), QStringLiteral("1280x720"));
        QCOMPARE(w.status(), pendingText(1));

        QFile::remove(testHome() + "/.local/share/Steam/steamapps/appmanifest_2.acf");
        w.get<QPushButton>("refreshButton")->click();
        QCOMPARE(w.list()->currentRow(), 0);
        QCOMPARE(w.list()->currentItem()->text(), QStringLiteral("Aardvark"));
        QCOMPARE(w.status(), pendingText(0));
    }

    void advancedDialogReplacesRecordOnAccept_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void advancedDialogReplacesRecordOnAccept()
    {
        QFETCH(bool, accept);
        writeSteamFixture(testHome(), {{"1", "Alpha", built(GameConfig())}});
        Window w(host);
        QTimer::singleShot(0, [accept] {
            auto *dialog = dynamic_cast<AdvancedDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QCheckBox *>("autoCheck")->setChecked(false);
            dialog->findChild<QSpinBox *>("capSpin")->setValue(72);
            dialog->findChild<QCheckBox *>("overlayCheck")->setChecked(true);
            accept ? dialog->accept() : dialog->reject();
        });
        w.get<QPushButton>("advancedButton")->click();
        GameConfig expected = LaunchOptionsCodec::parse(built(GameConfig())); // the line carries -r 108
        QCOMPARE(expected.caphz, 108);
        if (accept) {
            expected.caphz = 72;
            expected.debugoverlay = true;
        }
        QCOMPARE(w.note(), built(expected));
        QCOMPARE(w.get<QCheckBox>("frameCapCheck")->text(),
                 QStringLiteral("Limit frame rate to %1 fps (smoother)").arg(accept ? 72 : 108));
        QCOMPARE(w.status(), pendingText(accept ? 1 : 0));
    }
};

TARVIK_TEST_MAIN(TestGameList)
#include "tst_gamelist.moc"
