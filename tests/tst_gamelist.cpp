#include "app/GameSettingsPane.h"
#include "app/GpuPanel.h"
#include "app/LaunchLineView.h"
#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "library/GameLibrary.h"
#include "library/GpuChoice.h"
#include "library/SettingRules.h"
#include "probe/GpuProbe.h"
#include "steam/LocalConfigReader.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace {

// The same options in two forms: as they stand in Steam's config file, where a quote is written
// with a backslash before it, and as the window shows them. The two must be changed together,
// because the first is written to the fixture and the second is expected back in the note.
const QString customOptions = QStringLiteral("WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%");
const QString shownCustom = QStringLiteral("WINEDLLOVERRIDES=\"dinput8=n,b\" %command%");

using Window = TestWindow;

// Starts from a default record and lets the callback change it, so a test names just the fields
// that matter to it. The other fields follow GameConfig's defaults, and expectations built this
// way move with them.
GameConfig with(const std::function<void(GameConfig &)> &change)
{
    GameConfig c;
    change(c);
    return c;
}

} // namespace

class TestGameList : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    // Points into the fixtures directory, which is removed when its QTemporaryDir is destroyed.
    // The directory is therefore a member too and lives as long as the paths do.
    HostPaths host;
    QList<GpuInfo> probed;

    // The line the window should build for a checked game with this record, on the fixture machine.
    QString built(const GameConfig &config, int renderGpu = 1)
    {
        // The compositing GPU is fixed at index 0, and the rendering GPU is index 1 unless a test
        // asks for another. The rate is fixed at 144 Hz, so a record with an automatic cap gives
        // "-r 108", three quarters of 144. A test that fakes another refresh rate can't use this
        // for automatic caps.
        return LaunchOptionsCodec::build(config, probed[0], probed[renderGpu], QString(), QString(), 144);
    }

    // The library of the preview table, with some lines replaced.
    QList<FixtureGame> steamGames(const QMap<QString, QString> &replaced)
    {
        // The five games cover the different starting states: 10 and 40 have managed lines, 20 has
        // plain options of the user's own, 30 has no options entry, and 50 has a gamescope line
        // written by hand. The rows of previewIsWhatApplyWrites depend on these ids and states.
        QList<FixtureGame> games{
            {"10", "Alpha", built(GameConfig())},
            {"20", "Beta", QStringLiteral("gamemoderun %command%")},
            {"30", "Gamma", std::nullopt},
            {"40", "Delta", built(with([](GameConfig &c) { c.framegen = false; }))},
            {"50", "Epsilon",
             QStringLiteral("GAMESCOPE_FRAMEGEN=auto gamescope -W 2560 -H 1440 -- %command%")},
        };
        // Ids missing from the map keep their line, and an id that matches no game has no effect.
        // An empty map thus gives the library unchanged.
        for (FixtureGame &game : games) {
            if (replaced.contains(game.appId))
                game.launchOptions = replaced.value(game.appId);
        }
        return games;
    }

private slots:
    // Runs once before the tests and before their _data functions, which is why those can already
    // call built().
    void initTestCase()
    {
        host = writeFakeMachine(fixtures.path());
        probed = probeGpus(host.drmDir, host.pciIdsFiles);
        // built() indexes the list at 0 and 1 without a check of its own. A failure here makes
        // QtTest skip the test functions, so none of them reads past the end of a shorter list.
        QCOMPARE(probed.size(), 2);
    }

    // QtTest calls this before each data row as well as before each plain test, so account memory
    // or Steam files from one row can't reach the next.
    void init() { resetHome(); }
    // A window or dialog still visible after a test fails it. Tests keep their Window on the
    // stack, so it is gone by now even when a check returned early.
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    // The limits are inclusive: 320 to 7680 for the width and 200 to 4320 for the height. Rows sit
    // on and just outside them, such as 320x200 accepted and 319x720 refused. Blanks around the
    // text are allowed, but a capital X is not a separator.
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
        // Start values that no row contains. For refused text they must still be 1 and 2
        // afterwards, which shows that the parser leaves its outputs alone on failure instead of
        // writing one half of the size.
        int w = 1, h = 2;
        ::parseResolution(text, w, h);
        if (accepted)
            QCOMPARE(QStringLiteral("%1x%2").arg(w).arg(h), text.trimmed());
        else
            QCOMPARE(std::pair(w, h), std::pair(1, 2));
    }

    // The compositing GPU is one with a connected output, with boot VGA deciding between several,
    // and the first GPU if none has an output. The rendering GPU is the one with the widest link
    // among the others, the earlier on a tie. With links 4, 8 and 16 and the display on GPU 0, GPU
    // 2 renders.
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
        // With no GPUs both picks are -1, so callers have to check the result before using it as
        // an index.
        QTest::newRow("none") << QList<GpuInfo>{} << -1 << -1;
        // A single GPU has no other to hand the rendering to, so the same index comes back for
        // both roles.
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
        // A link width of 0 means unknown here, and it still beats rendering on the compositing
        // GPU. A search that starts from a best width of 0 and asks for something greater would
        // miss this card.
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

    // The name itself contains "%2". If name and id were filled in by two chained arg() calls, the
    // second would also replace the "%2" that came in with the name, giving "Card 1002:73bf
    // edition".
    void gpuDisplayNameSubstitutesOnce()
    {
        GpuInfo g;
        g.name = "Card %2 edition";
        g.pciId = "1002:73bf";
        QCOMPARE(gpuDisplayName(g), QStringLiteral("Card %2 edition (1002:73bf)"));
    }

    void gpuPanel()
    {
        GameLibrary library;
        fillLibrary(library, host);
        GpuPanel panel(library);
        panel.showGpus();
        QCOMPARE(
            panel.findChild<QLabel *>("gpuInfoLabel")->text(),
            QStringLiteral("Compositing GPU (drives the display): <b>Navi 21 [Radeon RX 6800/6800 XT / 6900 "
                           "XT] (1002:73bf)</b><br>Link: PCIe x16 @ 16.0 GT/s (~31.50 GB/s)"));
        auto *combo = panel.findChild<QComboBox *>("renderGpuCombo");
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
        GameLibrary library;
        fillLibrary(library,
                    {writeDrmTree(dir.path() + "/sys", twoGpus().mid(0, 1)), {dir.path() + "/pci.ids"}});
        GpuPanel panel(library);
        panel.showGpus();
        QVERIFY(panel.findChild<QLabel *>("gpuInfoLabel")
                    ->text()
                    .contains("<b>&lt;i&gt;Navi&lt;/i&gt; &amp; co (1002:73bf)</b>"));
    }

    // Without a GPU there is nothing to build a line for, so neither checking one game nor
    // unchecking a managed one counts as pending, and Apply stays disabled. The fixture line is
    // still built from the shared probe, not from this window's empty host.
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
        QCOMPARE(w.status(), pendingStatus(0));
    }

    // No Steam fixture is written, so the freshly reset home has no library. With no current game
    // the settings group is disabled and its title carries no name.
    void emptyLibrary()
    {
        Window w(host);
        QCOMPARE(w.rows(), 0);
        QVERIFY(!w.get<QGroupBox>("settingsGroup")->isEnabled());
        QCOMPARE(w.get<QGroupBox>("settingsGroup")->title(), QStringLiteral("Game settings"));
        QCOMPARE(w.status(), pendingStatus(0));
        QVERIFY(!w.get<QPushButton>("applyButton")->isEnabled());
    }

    // What one game would get, after the given clicks: the note under the controls and the pending count.
    void pendingRules_data()
    {
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<QString>("saved"); // the account's memory of the user's options; empty: none
        QTest::addColumn<int>("toggle");    // 0 nothing, 1 check, -1 uncheck
        QTest::addColumn<QString>("note");  // "BUILT" stands for the built line
        QTest::addColumn<int>("pending");
        using O = std::optional<QString>;
        // built() needs the probed GPUs, which initTestCase has filled by the time this runs.
        const QString managed = built(GameConfig());
        // The note shows the options as Steam's box does, without the file's escapes.
        QTest::newRow("custom options, untouched") << O(customOptions) << "" << 0 << shownCustom << 0;
        // The line is built with the unescaped form in ownOptions. Escapes belong to the config
        // file, and a record holding them would have them escaped again when written.
        QTest::newRow("custom options, checked: kept in the line")
            << O(customOptions) << "" << 1 << built(with([](GameConfig &c) { c.ownOptions = shownCustom; }))
            << 1;
        QTest::newRow("managed line as built is not pending") << O(managed) << "" << 0 << "BUILT" << 0;
        // Unchecking a managed game proposes the options remembered for the account. The next row
        // has none remembered, so the proposal is an empty line, which still differs from the
        // managed one and counts as pending.
        QTest::newRow("managed, unchecked, saved options come back")
            << O(managed) << "PROTON_LOG=1 %command%" << -1 << "PROTON_LOG=1 %command%" << 1;
        QTest::newRow("managed, unchecked, nothing saved: emptied") << O(managed) << "" << -1 << "" << 1;
        // Remembered options are for undoing a managed line. A game that has its own options and
        // is left untouched keeps them, even though the memory holds something else.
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
        // The memory has to be written before the window exists, since the window is created with
        // the saved options in place. Rows with an empty text write nothing, which is the case of
        // an account that has no memory of this game.
        if (!saved.isEmpty())
            QVERIFY(rememberForAccount([&](AccountMemory &m) { m.setPreviousLaunchOptions("440", saved); }));
        Window w(host);
        if (toggle != 0)
            w.setChecked("440", toggle > 0);
        QCOMPARE(w.note(), note == "BUILT" ? built(GameConfig()) : note);
        QCOMPARE(w.status(), pendingStatus(pending));
        QCOMPARE(w.get<QPushButton>("applyButton")->isEnabled(), pending > 0);
    }

    // A row's tooltip gives the full name and the app id, and under them the note about launch
    // options of the user's own. Names and options are shown as they are: no markup, no keyboard
    // mnemonic.
    void rowToolTipAndNamesShownLiterally()
    {
        const QString options = "<b>bold</b> %command%";
        writeSteamFixture(testHome(), {{"1", "<b>Quake</b>", options},
                                       {"2", "Managed", built(GameConfig())},
                                       {"3", "Managed", std::nullopt},
                                       {"4", "Ratchet & Clank: Rift Apart", std::nullopt}});
        Window w(host);
        QCOMPARE(w.item("1").data(Qt::DisplayRole).toString(), QStringLiteral("<b>Quake</b>"));
        QCOMPARE(w.toolTip("1"),
                 shownToolTip("<b>Quake</b>\nApp id 1\n\n"
                              "Has custom launch options; checking the game keeps them for it "
                              "inside TarvikSurge's line; unchecking it gives them back:\n" +
                              options));
        QVERIFY(w.toolTip("1").startsWith("<b>Quake</b>\nApp id 1\n\nHas custom launch options"));
        // Two games of one name are told apart by their ids.
        QCOMPARE(w.toolTip("2"), QStringLiteral("Managed\nApp id 2"));
        QCOMPARE(w.toolTip("3"), QStringLiteral("Managed\nApp id 3"));
        w.select("1");
        QCOMPARE(w.get<QGroupBox>("settingsGroup")->title(), QStringLiteral("Game settings: <b>Quake</b>"));
        w.select("4");
        const QString title = w.get<QGroupBox>("settingsGroup")->title();
        QCOMPARE(title, QStringLiteral("Game settings: Ratchet && Clank: Rift Apart"));
        QVERIFY(QKeySequence::mnemonic(title).isEmpty());
    }

    // Each image keeps its proportions inside the icon's square, centred; a game without one gets a
    // placeholder of the same size, as does one whose image cannot be read.
    void iconsFromTheLibraryCache_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QRect>("filled"); // where the image lies in a 32x32 icon; empty: placeholder
        QTest::newRow("square icon") << QSize(64, 64) << QRect(0, 0, 32, 32);
        // 460x215 scaled to a width of 32 gives a height of 14.96, rounded to 15, and the 17 rows
        // left over put its top at 8. In the next row 300x450 becomes 21 wide by the same steps,
        // with its left edge at 5.
        QTest::newRow("wide header") << QSize(460, 215) << QRect(0, 8, 32, 15);
        QTest::newRow("tall cover") << QSize(300, 450) << QRect(5, 0, 21, 32);
        // A default QSize is invalid and means that no file is written, while QSize(0, 0) is valid
        // but empty and means a file whose content is not an image. The test body tells the two
        // apart by isValid().
        QTest::newRow("no image") << QSize() << QRect();
        QTest::newRow("unreadable image") << QSize(0, 0) << QRect();
    }

    void iconsFromTheLibraryCache()
    {
        QFETCH(QSize, image);
        QFETCH(QRect, filled);
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}});
        const QString cache = testHome() + "/.local/share/Steam/appcache/librarycache/";
        // QImage::save doesn't create directories, so the cache path has to exist first.
        QDir().mkpath(cache);
        if (image.isValid() && !image.isEmpty()) {
            QImage picture(image, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QVERIFY(picture.save(cache + "1_icon.jpg", "JPG"));
        } else if (image.isValid()) {
            QVERIFY(writeTree(cache, {{"1_icon.jpg", "not a picture"}}));
        }
        Window w(host);
        const QIcon icon = w.icon("1");
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.actualSize(QSize(32, 32)), QSize(32, 32));
        const QImage shown = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.size(), QSize(32, 32));
        // Compares with thresholds because JPEG compression and scaling shift the colour a little
        // away from pure red.
        const auto red = [&](int x, int y) {
            const QRgb pixel = shown.pixel(x, y);
            return qAlpha(pixel) > 200 && qRed(pixel) > 200 && qGreen(pixel) < 60;
        };
        // The placeholder rows stop here, as they have no image area for the pixel loop to
        // compare.
        if (filled.isEmpty()) {
            // A grey, half-transparent square: something is drawn, and nothing of it is red.
            QVERIFY(qAlpha(shown.pixel(16, 16)) > 0);
            QCOMPARE(qRed(shown.pixel(16, 16)), qBlue(shown.pixel(16, 16)));
            return;
        }
        // A border of one pixel on either side of the expected edge is left unjudged. For the wide
        // header at rows 8 to 22, rows 9 to 21 must be red apart from the outermost columns, and
        // rows 0 to 6 and 24 to 31 must be fully transparent.
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The edges of a scaled image blend; only the clear inside and outside count.
                if (filled.adjusted(1, 1, -1, -1).contains(x, y))
                    QVERIFY2(red(x, y),
                             qPrintable(QStringLiteral("(%1, %2) is not the image").arg(x).arg(y)));
                else if (!filled.adjusted(-1, -1, 1, 1).contains(x, y))
                    QVERIFY2(qAlpha(shown.pixel(x, y)) == 0,
                             qPrintable(QStringLiteral("(%1, %2) is not clear").arg(x).arg(y)));
            }
        }
    }

    // A large JPEG is decoded at a fraction of its size for the list's small squares; asked for a
    // larger square later, it is read again rather than blown up from the small copy.
    void largeImageReadAgainForALargerSquare()
    {
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}});
        const QString cache = testHome() + "/.local/share/Steam/appcache/librarycache/";
        QDir().mkpath(cache);
        // Stripes four pixels wide: a 32-pixel copy blurs them away, a 256-pixel one keeps them.
        QImage picture(920, 430, QImage::Format_RGB32);
        for (int x = 0; x < picture.width(); ++x) {
            for (int y = 0; y < picture.height(); ++y)
                picture.setPixel(x, y, (x / 4) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        }
        QVERIFY(picture.save(cache + "1_icon.jpg", "JPG", 100));
        Window w(host);
        const QIcon icon = w.icon("1");
        QCOMPARE(icon.pixmap(32, 32).size(), QSize(32, 32));
        const QImage large = icon.pixmap(256, 256).toImage();
        QCOMPARE(large.size(), QSize(256, 256));
        int pureRed = 0;
        int pureBlue = 0;
        for (int x = 0; x < 256; ++x) {
            const QRgb pixel = large.pixel(x, 128);
            pureRed += qRed(pixel) > 200 && qBlue(pixel) < 60;
            pureBlue += qBlue(pixel) > 200 && qRed(pixel) < 60;
        }
        QVERIFY2(pureRed > 20 && pureBlue > 20,
                 qPrintable(QStringLiteral("%1 red, %2 blue").arg(pureRed).arg(pureBlue)));
    }

    // Changing a checkbox makes that row current, in both directions, so the settings group shows
    // the game just toggled. The group is enabled only while the current game is checked.
    void checkingAnotherRowSelectsIt()
    {
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}, {"2", "Beta", std::nullopt}});
        Window w(host);
        QCOMPARE(w.currentRow(), 0);
        auto *group = w.get<QGroupBox>("settingsGroup");
        QVERIFY(!group->isEnabled());
        w.setChecked("2", true);
        QCOMPARE(w.current(), QStringLiteral("2"));
        QVERIFY(group->isEnabled());
        QCOMPARE(group->title(), QStringLiteral("Game settings: Beta"));
        w.select("1");
        w.setChecked("2", false);
        QCOMPARE(w.current(), QStringLiteral("2"));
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
        // The text has the right shape, but a height of 14 is below the minimum of 200, so it is
        // refused like any other invalid size. Writing it through would put a broken size in the
        // line while the user is still typing.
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
        // Switching frame generation back on has to come before the hold-back choice, because that
        // list is disabled while it is off. Index 1 of the list stands for a hold-back of 2, and
        // index 0 for 1.
        w.get<QCheckBox>("frameGenCheck")->setChecked(true);
        w.get<QComboBox>("holdBackCombo")->setCurrentIndex(1);
        expected.framegen = true;
        expected.holdback = 2;
        QCOMPARE(w.note(), built(expected));
        // The typed text must survive the edits made to the other controls. A window that reloaded
        // all its fields from the record after each change could disturb what the user is typing.
        QCOMPARE(output->currentText(), QStringLiteral("2560x1440"));
    }

    // The settings pane shows its game's record as the library holds it: a change made elsewhere (a
    // copy of another game's settings, Discard) shows in the controls, while the pane's own edits
    // leave what the user is typing as it is.
    void settingsPaneFollowsTheLibrary()
    {
        const GameConfig beta = with([](GameConfig &c) {
            c.upscaling = false;
            c.framegen = false;
        });
        writeSteamFixture(testHome(), {{"1", "Alpha", built(GameConfig())}, {"2", "Beta", built(beta)}});
        GameLibrary library;
        fillLibrary(library, host);
        GameSettingsPane pane(library);
        pane.showGame("1");
        auto *output = pane.findChild<QComboBox *>("outputResCombo");
        auto *upscale = pane.findChild<QCheckBox *>("upscaleCheck");
        auto *frameGen = pane.findChild<QCheckBox *>("frameGenCheck");
        QVERIFY(pane.isEnabled());

        output->setEditText("2560x14"); // half typed: the record keeps 1920x1080
        pane.findChild<QComboBox *>("holdBackCombo")->setCurrentIndex(1);
        QCOMPARE(library.config("1").holdback, 2);
        QCOMPARE(output->currentText(), QStringLiteral("2560x14"));
        QVERIFY(!pane.findChild<QLabel *>("resolutionNoteLabel")->isHidden());

        library.copySettings("2"); // Alpha gets Beta's settings
        QCOMPARE(library.config("1").framegen, false);
        QVERIFY(!upscale->isChecked());
        QVERIFY(!frameGen->isChecked());
        QCOMPARE(output->currentText(), QStringLiteral("1920x1080"));
        QVERIFY(pane.findChild<QLabel *>("resolutionNoteLabel")->isHidden());

        library.discardEdits();
        QCOMPARE(library.config("1"), library.firstRecord(*library.game("1")).first);
        QVERIFY(upscale->isChecked());
        QVERIFY(frameGen->isChecked());
        QCOMPARE(pane.findChild<QComboBox *>("holdBackCombo")->currentIndex(), 0);

        library.setManaged("1", false); // unchecked elsewhere (in the list): greyed
        QVERIFY(!pane.isEnabled());
        QVERIFY(!pane.findChild<QLabel *>("manageHintLabel")->isHidden());
    }

    // On a 2560x1440 display: both resolution lists begin with the display's resolution, and a game
    // that has nothing to start from gets it, rendered at two thirds and upscaled. A stored record
    // and a managed line keep their own sizes.
    void gamesOnA1440pDisplay()
    {
        QTemporaryDir bin;
        writeFakeXrandr(bin.path(), "143.97", "2560x1440");
        // The fake xrandr has to be found on the path before the window is created, so that the
        // window starts out with this display.
        ScopedPath path(bin.path());
        // This record belongs to game 20 and leaves the output size at its default of 1920x1080.
        // Game 20 must keep that size on the larger display because it has a stored record to
        // start from.
        const GameConfig stored = with([](GameConfig &c) {
            c.renderW = 1280;
            c.renderH = 720;
        });
        QVERIFY(rememberForAccount([&](AccountMemory &memory) { memory.setRecord("20", stored); }));
        writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt},
                                       {"20", "Beta", std::nullopt},
                                       {"30", "Gamma", built(GameConfig())}});
        Window w(host);
        for (const char *name : {"renderResCombo", "outputResCombo"}) {
            auto *combo = w.get<QComboBox>(name);
            QCOMPARE(comboTexts(combo), (QStringList{"2560x1440", "3840x2160", "1920x1080", "1600x900",
                                                     "1280x720", "960x540", "854x480"}));
            QCOMPARE(combo->itemData(0, Qt::ToolTipRole).toString(),
                     QStringLiteral("The resolution of your display"));
        }
        w.select("10");
        // Two thirds of 2560 is 1706.67, cut to 1706, and two thirds of 1440 is exactly 960.
        QCOMPARE(w.get<QComboBox>("renderResCombo")->currentText(), QStringLiteral("1706x960"));
        QCOMPARE(w.get<QComboBox>("outputResCombo")->currentText(), QStringLiteral("2560x1440"));
        w.setChecked("10", true);
        QVERIFY2(w.note().contains("-w 1706 -h 960 -W 2560 -H 1440 -F fsr -r 108 "), qPrintable(w.note()));
        w.select("20");
        QCOMPARE(w.get<QComboBox>("outputResCombo")->currentText(), QStringLiteral("1920x1080"));
        w.select("30");
        QCOMPARE(w.get<QComboBox>("outputResCombo")->currentText(), QStringLiteral("1920x1080"));
        // Only game 10 was checked. Game 30's line was built for 144 Hz and stays unpending at
        // 143.97, because both rates lead to a cap of 108.
        QCOMPARE(w.status(), pendingStatus(1));
    }

    // The label shows three quarters of the display's rate: 108 for 144 Hz, and 45, which is three
    // quarters of 60, when the rate can't be read. A cap of the game's own, such as 72, is shown
    // as it is.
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
        GameLibrary library;
        fillLibrary(library, host);
        GameSettingsPane pane(library);
        pane.showGame("1");
        QCOMPARE(pane.findChild<QCheckBox *>("frameCapCheck")->text(),
                 QStringLiteral("&Limit frame rate to %1 fps (smoother)").arg(shown));
    }

    void lsfgRecordWithoutLosslessScaling()
    {
        const QString lsfgLine = "TARVIKSURGE=1 GAMESCOPE_FRAMEGEN=auto GAMESCOPE_FRAMEGEN_HOLDBACK=1 "
                                 "GAMESCOPE_FRAMEGEN_BACKEND=lsfg tarviksurge-gamescope --backend sdl "
                                 "--prefer-vk-device 1002:73bf -w 1920 -h 1080 -W 1920 -H 1080 -f "
                                 "--force-windows-fullscreen -g -- %command%";
        writeSteamFixture(testHome(), {{"1", "Alpha", lsfgLine}});
        GameLibrary library;
        fillLibrary(library, host);
        GameSettingsPane pane(library);
        pane.showGame("1");
        QCOMPARE(pane.findChild<QComboBox *>("fgMethodCombo")->currentIndex(), 0);
        GameConfig parsed = LaunchOptionsCodec::parse(lsfgLine);
        QCOMPARE(parsed.fgbackend, 1);
        const auto note = [&pane] {
            return pane.findChild<LaunchLineView *>("noteLabel")->line();
        };
        QCOMPARE(note(), built(parsed)); // shown as MCFI, the record still asks for LSFG
        QCOMPARE(library.config("1").fgbackend, 1);
        pane.findChild<QComboBox *>("holdBackCombo")->setCurrentIndex(1);
        parsed.fgbackend = 0;
        parsed.holdback = 2;
        QCOMPARE(note(), built(parsed));
        QCOMPARE(library.config("1"), parsed);
    }

    // The rendering GPU is one choice for the whole window, so changing it alters the line of each
    // checked game and can make a game pending that was not touched. Going back to the original
    // GPU restores the same line and the count returns to 0.
    void renderGpuChangeMovesCountAndNote()
    {
        writeSteamFixture(testHome(), {{"1", "Alpha", built(GameConfig())}, {"2", "Beta", std::nullopt}});
        Window w(host);
        QCOMPARE(w.status(), pendingStatus(0));
        auto *combo = w.get<QComboBox>("renderGpuCombo");
        combo->setCurrentIndex(0); // "same as compositing GPU"
        QCOMPARE(w.status(), pendingStatus(1));
        QCOMPARE(w.note(), built(GameConfig(), 0));
        QVERIFY(!w.note().contains("MESA_VK_DEVICE_SELECT"));
        combo->setCurrentIndex(1);
        QCOMPARE(w.status(), pendingStatus(0));
        QCOMPARE(w.note(), built(GameConfig()));
        w.select("2"); // unchecked: its own (empty) line, whatever the GPU
        // Game 2 is unchecked and has no options, so the GPU has no part in what it would get.
        combo->setCurrentIndex(0);
        QCOMPARE(w.note(), QString());
    }

    // A gamescope line the user wrote without the marker is theirs: unchecked, with the custom
    // options tooltip, never pending on its own. Checking it starts its settings from the line, even
    // when a stored record exists (every Apply stores one for every listed game).
    void handWrittenGamescopeLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<GameConfig>("taken");
        GameConfig outputOnly;
        outputOnly.upscaling = false;
        outputOnly.outputW = 2560;
        outputOnly.outputH = 1440;
        outputOnly.framecap = false;
        outputOnly.renderres = false;
        QTest::newRow("output size only")
            << "GAMESCOPE_FRAMEGEN=auto gamescope -W 2560 -H 1440 -- %command%" << outputOnly;
        // Each out-of-range value goes to the nearest limit: width 100 to 320, 9000x5000 to
        // 7680x4320, and a cap of 999 to 480. The hold-back of 7 becomes 1, not the nearer 2. The
        // height of 720 is in range.
        GameConfig odd = outputOnly;
        odd.upscaling = true;
        odd.renderW = 320;
        odd.outputW = 7680;
        odd.outputH = 4320;
        odd.holdback = 1;
        odd.framecap = true;
        odd.caphz = 480;
        QTest::newRow("values outside the editors' ranges are brought into them")
            << "GAMESCOPE_FRAMEGEN=auto GAMESCOPE_FRAMEGEN_HOLDBACK=7 gamescope -w 100 -h 720 -W 9000 "
               "-H 5000 -F fsr -r 999 -- %command%"
            << odd;
    }

    void handWrittenGamescopeLine()
    {
        QFETCH(QString, line);
        QFETCH(GameConfig, taken);
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}, {"2", "Beta", line}});
        QVERIFY(rememberForAccount([](AccountMemory &m) { m.setRecord("2", GameConfig()); }));
        Window w(host);
        QCOMPARE(w.checkState("2"), Qt::Unchecked);
        QCOMPARE(w.toolTip("2"),
                 shownToolTip("Beta\nApp id 2\n\nHas custom launch options; checking the game keeps them for "
                              "it inside TarvikSurge's line; unchecking it gives them back:\n" +
                              line));
        QCOMPARE(w.status(), pendingStatus(0));
        w.select("2");
        QCOMPARE(w.note(), line);
        QCOMPARE(w.get<QComboBox>("outputResCombo")->currentText(),
                 QStringLiteral("%1x%2").arg(taken.outputW).arg(taken.outputH));
        QCOMPARE(w.get<QCheckBox>("upscaleCheck")->isChecked(), taken.upscaling);

        w.setChecked("2", true);
        QCOMPARE(w.note(), built(taken));
        QCOMPARE(w.status(), pendingStatus(1));
        w.setChecked("2", false);
        QCOMPARE(w.note(), line);
        QCOMPARE(w.status(), pendingStatus(0));
    }

    // The record of a game first listed, from its line and the record Apply stored beside it. The
    // display runs at 144 Hz; "line at" is the rate the line was built with.
    void recordChoice_data()
    {
        QTest::addColumn<std::optional<GameConfig>>("stored");
        QTest::addColumn<std::optional<GameConfig>>("lineFrom"); // the line is built from this record
        QTest::addColumn<int>("lineAt");
        QTest::addColumn<GameConfig>("expected"); // what the window edits (after checking the game)
        QTest::addColumn<int>("pending");
        using C = std::optional<GameConfig>;
        const GameConfig automatic;
        const GameConfig fixed90 = with([](GameConfig &c) { c.caphz = 90; });
        QTest::newRow("stored automatic cap, same rate")
            << C(automatic) << C(automatic) << 144 << automatic << 0;
        // At 120 Hz the line was built with a cap of 90. The stored record says the cap is
        // automatic, so at 144 Hz the window wants 108, and the difference makes the game pending.
        QTest::newRow("stored automatic cap follows a new rate")
            << C(automatic) << C(automatic) << 120 << automatic << 1;
        QTest::newRow("stored fixed cap") << C(fixed90) << C(fixed90) << 120 << fixed90 << 0;
        // The line alone only shows the number 90, not that it was automatic. Without a stored
        // record it is read as a fixed cap, which rebuilds the same line at any rate.
        QTest::newRow("no stored record: the line's cap is fixed")
            << C() << C(automatic) << 120 << fixed90 << 0;
        const GameConfig wide = with([](GameConfig &c) { c.outputW = 2560; });
        // The stored record doesn't lead to this line, so it is set aside and the line is parsed.
        // The cap of 90 from 120 Hz is then fixed, and nothing is pending.
        QTest::newRow("line changed elsewhere: parsed")
            << C(automatic) << C(wide) << 120 << with([](GameConfig &c) {
                   c.outputW = 2560;
                   c.caphz = 90;
               })
            << 0;
        // With upscaling and frame generation off, the line has no place for the render size, the
        // hold-back or the pacing. They are expected back from the stored record, so switching a
        // feature on again brings its old settings.
        const GameConfig quiet = with([](GameConfig &c) {
            c.upscaling = false;
            c.renderW = 1600;
            c.renderH = 900;
            c.framegen = false;
            c.holdback = 2;
            c.pacing = 22;
        });
        QTest::newRow("what the line leaves out comes from the stored record")
            << C(quiet) << C(quiet) << 144 << quiet << 0;
        // With a line present, the expected record takes the height from the line and drops the
        // pacing of -14, so the rebuilt line differs and is pending. With the game unchecked there
        // is no line, and the stored height is brought down to 4320.
        const GameConfig broken = with([](GameConfig &c) {
            c.pacing = -14;
            c.outputH = 99999;
        });
        QTest::newRow("line built from an out-of-range record: parsed")
            << C(broken) << C(broken) << 144 << with([](GameConfig &c) { c.outputH = 99999; }) << 1;
        QTest::newRow("unchecked game: stored record clamped")
            << C(broken) << C() << 0 << with([](GameConfig &c) { c.outputH = 4320; }) << 1;
        QTest::newRow("unchecked game without a record: defaults") << C() << C() << 0 << GameConfig() << 1;
    }

    void recordChoice()
    {
        QFETCH(std::optional<GameConfig>, stored);
        QFETCH(std::optional<GameConfig>, lineFrom);
        QFETCH(int, lineAt);
        QFETCH(GameConfig, expected);
        QFETCH(int, pending);
        std::optional<QString> line;
        if (lineFrom)
            line = LaunchOptionsCodec::build(*lineFrom, probed[0], probed[1], QString(), QString(), lineAt);
        writeSteamFixture(testHome(), {{"1", "Alpha", line}});
        if (stored)
            QVERIFY(rememberForAccount([&](AccountMemory &m) { m.setRecord("1", *stored); }));
        Window w(host);
        // A line in the fixture is a managed one, so its presence decides the check mark. Games
        // without one are checked by the test, since the note would otherwise show their own
        // options instead of the built line.
        QCOMPARE(w.checkState("1"), lineFrom ? Qt::Checked : Qt::Unchecked);
        if (!lineFrom)
            w.setChecked("1", true);
        QCOMPARE(w.note(), built(expected));
        QCOMPARE(w.status(), pendingStatus(pending));
        QCOMPARE(w.get<QComboBox>("renderResCombo")->currentText(),
                 QStringLiteral("%1x%2").arg(expected.renderW).arg(expected.renderH));
        QCOMPARE(w.get<QComboBox>("holdBackCombo")->currentIndex(), expected.holdback == 2 ? 1 : 0);
    }

    // After every kind of change, the grey line under the controls is what Apply then writes for
    // the selected game.
    void previewIsWhatApplyWrites_data()
    {
        QTest::addColumn<QString>("selected"); // before the change
        // The changes are stored as functions because the rows are made before any window exists.
        // The test calls the function later with its own Window.
        QTest::addColumn<std::function<void(Window &)>>("change");
        using Change = std::function<void(Window &)>;
        const auto combo = [](const char *name, int index) {
            return [=](Window &w) {
                w.get<QComboBox>(name)->setCurrentIndex(index);
            };
        };
        const auto text = [](const char *name, const char *value) {
            return [=](Window &w) {
                w.get<QComboBox>(name)->setEditText(value);
            };
        };
        const auto uncheck = [](const char *name) {
            return [=](Window &w) {
                w.get<QCheckBox>(name)->setChecked(false);
            };
        };
        const auto check = [](const char *appId, bool on) {
            return [=](Window &w) {
                w.setChecked(appId, on);
            };
        };
        // Replaces one game's line on disk and refreshes, as if Steam had changed it while the
        // window was open. The copy capture keeps its own copy of the line, since the parameter is
        // gone by the time the function runs.
        const auto steamLine = [this](const char *appId, const QString &line) {
            return [=, this](Window &w) {
                writeSteamFixture(testHome(), steamGames({{appId, line}}));
                w.refresh();
            };
        };
        QTest::newRow("nothing") << "10" << Change([](Window &) {});
        QTest::newRow("rendering GPU") << "10" << Change(combo("renderGpuCombo", 0));
        // Game 20 is unchecked, so its note stays as it is, while the managed games 10 and 40
        // become pending. Apply must rewrite those and leave the line of game 20 alone.
        QTest::newRow("rendering GPU, unchecked game shown") << "20" << Change(combo("renderGpuCombo", 0));
        QTest::newRow("rendering GPU, then another game") << "10" << Change([](Window &w) {
            w.get<QComboBox>("renderGpuCombo")->setCurrentIndex(0);
            w.select("40");
        });
        QTest::newRow("upscaling off") << "10" << Change(uncheck("upscaleCheck"));
        QTest::newRow("render resolution") << "10" << Change(text("renderResCombo", "1600x900"));
        QTest::newRow("output resolution") << "10" << Change(text("outputResCombo", "2560x1440"));
        QTest::newRow("half-typed resolution") << "10" << Change(text("outputResCombo", "2560x14"));
        QTest::newRow("frame generation off") << "10" << Change(uncheck("frameGenCheck"));
        QTest::newRow("LSFG without Lossless Scaling") << "10" << Change(combo("fgMethodCombo", 1));
        QTest::newRow("hold-back 2") << "10" << Change(combo("holdBackCombo", 1));
        QTest::newRow("frame cap off") << "10" << Change(uncheck("frameCapCheck"));
        QTest::newRow("advanced dialog") << "10" << Change([](Window &w) {
            // The handler has to be set up before the click, because the dialog opens and closes
            // within it. The flag then proves that the dialog appeared; without it the row would
            // pass with nothing edited.
            bool edited = false;
            whenModalShows<AdvancedDialog>(&w.window, [&edited](AdvancedDialog *dialog) {
                edited = true;
                dialog->findChild<QCheckBox *>("autoCheck")->setChecked(false);
                dialog->findChild<QSpinBox *>("capSpin")->setValue(72);
                dialog->findChild<QComboBox *>("pacingCombo")->setCurrentIndex(1);
                dialog->findChild<QCheckBox *>("overlayCheck")->setChecked(true);
                dialog->accept();
            });
            w.get<QPushButton>("advancedButton")->click();
            QVERIFY(edited);
        });
        QTest::newRow("check a game with its own options") << "20" << Change(check("20", true));
        QTest::newRow("check a game without options") << "30" << Change(check("30", true));
        QTest::newRow("check a hand-written gamescope line") << "50" << Change(check("50", true));
        QTest::newRow("check, then uncheck") << "20" << Change([](Window &w) {
            w.setChecked("20", true);
            w.setChecked("20", false);
        });
        QTest::newRow("uncheck the tool's game: emptied") << "10" << Change(check("10", false));
        // The restored options are the ones the test body stores for game 40. Game 10 in the row
        // above has none stored, so its line is emptied.
        QTest::newRow("uncheck: saved options come back") << "40" << Change(check("40", false));
        QTest::newRow("Refresh after Steam's line changed")
            << "10" << Change(steamLine("10", built(with([](GameConfig &c) { c.outputW = 2560; }))));
        QTest::newRow("Refresh after the user's line changed")
            << "20" << Change(steamLine("20", "-novid %command%"));
    }

    // Takes the note before applying, then reads the config file back and expects the same text
    // for the same game. When nothing is pending the file is left alone and must already match, so
    // a note that differs from the file without enabling Apply fails too.
    void previewIsWhatApplyWrites()
    {
        QFETCH(QString, selected);
        QFETCH(std::function<void(Window &)>, change);
        const QString config = writeSteamFixture(testHome(), steamGames({}));
        QVERIFY(rememberForAccount(
            [](AccountMemory &m) { m.setPreviousLaunchOptions("40", "PROTON_LOG=1 %command%"); }));
        Window w(host);
        w.select(selected);
        change(w);
        const QString shown = w.note();
        // Read after the change, because selecting or checking another game moves the current row,
        // and the note belongs to that game.
        const QString appId = w.current(); // may have moved
        const bool pending = w.get<QPushButton>("applyButton")->isEnabled();
        if (pending)
            w.apply(); // Steam is not running: no question
        QCOMPARE(readLaunchOptions(QString::fromUtf8(readFileBytes(config)), appId), shown);
        QVERIFY(!w.get<QPushButton>("applyButton")->isEnabled());
        QCOMPARE(w.status(), pending ? QStringLiteral("Changes applied.") : pendingStatus(0));
        // Applying must not alter the proposal. If the window rebuilt a different line from what
        // it had just written, the game would be pending again at once.
        QCOMPARE(w.note(), shown);
    }

    // Edits that have not been applied outlive a refresh, and the selection follows the app id and
    // not the row number. The new game Aardvark sorts first, so the row of game 2 moves down while
    // it stays current.
    void refreshKeepsEditsAndSelection()
    {
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}, {"2", "Beta", std::nullopt}});
        Window w(host);
        w.setChecked("2", true);
        w.get<QComboBox>("outputResCombo")->setEditText("1280x720");
        writeSteamFixture(
            testHome(),
            {{"1", "Alpha", std::nullopt}, {"2", "Beta", std::nullopt}, {"3", "Aardvark", std::nullopt}});
        w.refresh();
        QCOMPARE(w.rows(), 3);
        QCOMPARE(w.current(), QStringLiteral("2"));
        QCOMPARE(w.checkState("2"), Qt::Checked);
        QCOMPARE(w.get<QComboBox>("outputResCombo")->currentText(), QStringLiteral("1280x720"));
        QCOMPARE(w.status(), pendingStatus(1));

        // Without its manifest the game leaves the library, and its pending change goes with it.
        // The selection then falls back to the first row.
        QFile::remove(testHome() + "/.local/share/Steam/steamapps/appmanifest_2.acf");
        w.refresh();
        QCOMPARE(w.currentRow(), 0);
        QCOMPARE(w.currentName(), QStringLiteral("Aardvark"));
        QCOMPARE(w.status(), pendingStatus(0));
    }

    void advancedDialogReplacesRecordOnAccept_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    // The dialog's edits reach the record only when it is accepted. The same three edits are made
    // in both rows, so the cancelled one shows that they are dropped as a whole.
    void advancedDialogReplacesRecordOnAccept()
    {
        QFETCH(bool, accept);
        writeSteamFixture(testHome(), {{"1", "Alpha", built(GameConfig())}});
        Window w(host);
        bool edited = false;
        whenModalShows<AdvancedDialog>(&w.window, [accept, &edited](AdvancedDialog *dialog) {
            edited = true;
            dialog->findChild<QCheckBox *>("autoCheck")->setChecked(false);
            dialog->findChild<QSpinBox *>("capSpin")->setValue(72);
            dialog->findChild<QCheckBox *>("overlayCheck")->setChecked(true);
            accept ? dialog->accept() : dialog->reject();
        });
        w.get<QPushButton>("advancedButton")->click();
        QVERIFY(edited);
        // No record is stored for this game, so the window parses the line and takes its cap as
        // fixed. A default record would have an automatic cap here, and the test would compare
        // against the wrong starting point.
        GameConfig expected = LaunchOptionsCodec::parse(built(GameConfig())); // the line carries -r 108
        QCOMPARE(expected.caphz, 108);
        if (accept) {
            expected.caphz = 72;
            expected.debugoverlay = true;
        }
        QCOMPARE(w.note(), built(expected));
        QCOMPARE(w.get<QCheckBox>("frameCapCheck")->text(),
                 QStringLiteral("&Limit frame rate to %1 fps (smoother)").arg(accept ? 72 : 108));
        QCOMPARE(w.status(), pendingStatus(accept ? 1 : 0));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class definition it refers to.
TARVIK_TEST_MAIN(TestGameList)
#include "tst_gamelist.moc"
