// What the user chose survives a restart: the window is built, used and applied, then built again on
// the same HOME, and what it shows and writes is compared with what Steam's file holds. Earlier
// versions' settings, a machine that changed and a restore are part of the story.

#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/BackupsDialog.h"
#include "probe/GpuProbe.h"
#include "steam/LocalConfigReader.h"
#include "steam/VdfText.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

const QString handWritten = QStringLiteral("GAMESCOPE_FRAMEGEN=auto gamescope -W 2560 -H 1440 -- %command%");

struct Window : TestWindow
{
    using TestWindow::TestWindow;
    QComboBox *renderGpu() { return get<QComboBox>("renderGpuCombo"); }
};

const QString nothingPending = pendingStatus(0);

} // namespace

class TestRestart : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QList<GpuInfo> probed;
    QString config; // this case's localconfig.vdf

    // The display's refresh rate for the windows built in this scope.
    std::unique_ptr<ScopedPath> display(const QString &rate)
    {
        const QString dir = fixtures.path() + "/xrandr-" + rate;
        writeFakeXrandr(dir, rate);
        return std::make_unique<ScopedPath>(dir);
    }

    // As Steam shows it, without the escapes of its file.
    QString line(const QString &appId)
    {
        return unescapedVdfValue(readLaunchOptions(QString::fromUtf8(readFileBytes(config)), appId));
    }

    QString built(const GameConfig &c, int renderGpu, int refreshHz)
    {
        return LaunchOptionsCodec::build(c, probed[0], probed[renderGpu], QString(), QString(), refreshHz);
    }

private slots:
    void initTestCase()
    {
        host = writeFakeGpus(fixtures.path());
        putFakeCompositorOnPath(fixtures.path());
        probed = probeGpus(host.drmDir, host.pciIdsFiles);
        QCOMPARE(probed.size(), 2);
    }

    void init() { resetHome(); }
    void cleanup()
    {
        stopAnsweringBoxes();
        QCOMPARE(visibleTopLevelWidgets(), QWidgetList());
    }

    // The default would render on the second GPU; the user chose the compositing GPU.
    void renderGpuIsRemembered()
    {
        const auto rate = display("144.00");
        config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}, {"20", "Beta", std::nullopt}});
        {
            Window w(host);
            QCOMPARE(w.renderGpu()->currentIndex(), 1);
            w.renderGpu()->setCurrentIndex(0);
            w.setChecked("10", true);
            w.setChecked("20", true);
            w.apply();
            QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        }
        QCOMPARE(line("10"), built(GameConfig(), 0, 144));
        const QString betaLine = line("20");
        {
            Window w(host);
            QCOMPARE(w.renderGpu()->currentIndex(), 0);
            QVERIFY(w.checked("10") && w.checked("20"));
            QCOMPARE(w.status(), nothingPending);
            QCOMPARE(w.note(), line("10"));
            // An Apply for one game leaves the other on the GPU it was applied with.
            w.select("10");
            w.get<QComboBox>("outputResCombo")->setEditText("2560x1440");
            QCOMPARE(w.status(), pendingStatus(1));
            w.apply();
        }
        QCOMPARE(line("20"), betaLine);
        QVERIFY(!line("10").contains("MESA_VK_DEVICE_SELECT"));

        // The remembered GPU has left the machine (the card moved to another slot): the default.
        QTemporaryDir moved;
        QList<FakeGpu> gpus = twoGpus();
        gpus[0].address = "0000:04:00.0";
        Window w({writeDrmTree(moved.path(), gpus), host.pciIdsFiles});
        QCOMPARE(w.renderGpu()->currentIndex(), 1);
        QCOMPARE(w.status(), pendingStatus(2));
    }

    // "Automatic" is applied at 144 Hz; the next start finds a 165 Hz display.
    void automaticCapFollowsTheDisplay()
    {
        config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        {
            const auto rate = display("144.00");
            Window w(host);
            w.setChecked("10", true);
            w.apply();
        }
        QCOMPARE(line("10"), built(GameConfig(), 1, 144));
        QVERIFY(line("10").contains(" -r 108 "));
        const auto rate = display("165.00");
        {
            Window w(host);
            QVERIFY(w.checked("10"));
            QCOMPARE(w.status(), pendingStatus(1));
            QCOMPARE(w.note(), built(GameConfig(), 1, 165));
            QCOMPARE(w.get<QCheckBox>("frameCapCheck")->text(),
                     QStringLiteral("&Limit frame rate to 124 fps (smoother)"));
            w.apply();
        }
        QCOMPARE(line("10"), built(GameConfig(), 1, 165));
        Window w(host);
        QCOMPARE(w.status(), nothingPending);
    }

    // The user's own gamescope line beside a game the tool manages, then taken over and given back.
    void handWrittenLineStaysTheUsers()
    {
        const auto rate = display("144.00");
        config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}, {"20", "Beta", handWritten}});
        {
            Window w(host);
            QVERIFY(!w.checked("20"));
            QCOMPARE(w.status(), nothingPending);
            w.setChecked("10", true);
            w.apply();
        }
        QCOMPARE(line("10"), built(GameConfig(), 1, 144));
        QCOMPARE(line("20"), handWritten);
        {
            Window w(host);
            QVERIFY(w.checked("10"));
            QVERIFY(!w.checked("20"));
            QCOMPARE(w.status(), nothingPending);
            w.setChecked("20", true);
            // Its settings start from its own line: 2560x1440, no upscaling, no cap.
            QCOMPARE(w.get<QComboBox>("outputResCombo")->currentText(), QStringLiteral("2560x1440"));
            QVERIFY(!w.get<QCheckBox>("upscaleCheck")->isChecked());
            QVERIFY(!w.get<QCheckBox>("frameCapCheck")->isChecked());
            const QString taken = w.note();
            w.apply();
            QCOMPARE(line("20"), taken);
            QVERIFY(LaunchOptionsCodec::isManaged(taken));
            QCOMPARE(rememberedForAccount()->previousLaunchOptions("20"), handWritten);
        }
        {
            Window w(host);
            QVERIFY(w.checked("20"));
            QCOMPARE(w.status(), nothingPending);
            w.setChecked("20", false);
            QCOMPARE(w.note(), handWritten);
            w.apply();
        }
        QCOMPARE(line("20"), handWritten);
        QCOMPARE(line("10"), built(GameConfig(), 1, 144));
        Window w(host);
        QVERIFY(!w.checked("20"));
        QCOMPARE(w.status(), nothingPending);
    }

    // An earlier version's settings, a machine that changed since, a game given back and restored:
    // the user's own options and the record's automatic cap and pacing come through all of it.
    void earlierVersionChangedMachineAndARestore()
    {
        const auto rate = display("144.00");
        GameConfig chosen; // automatic cap, balanced pacing
        chosen.pacing = 22;
        const QString userOwn = QStringLiteral("-novid %command%");
        config = writeSteamFixture(testHome(), {{"10", "Alpha", built(chosen, 1, 144)}});
        QVERIFY(writeTree(testHome(), {{".config/TarvikSurge/TarvikSurge.conf",
                                        "[config]\n10\\caphz=0\n10\\debugoverlay=false\n10\\fgbackend=0\n"
                                        "10\\framecap=true\n10\\framegen=true\n10\\holdback=1\n"
                                        "10\\outputH=1080\n10\\outputW=1920\n10\\pacing=22\n10\\renderH=720\n"
                                        "10\\renderW=1280\n10\\renderres=true\n10\\upscaling=true\n\n"
                                        "[original]\n10=-novid %command%\n"}}));
        const QString prefix = QStringLiteral("/opt/tarviksurge-gamescope/lib");
        const ScopedEnv prefixSet("TARVIKSURGE_GAMESCOPE_PREFIX", prefix.toUtf8());
        const QString withPrefix =
            LaunchOptionsCodec::build(chosen, probed[0], probed[1], prefix, QString(), 144);
        {
            // The prefix is new: the record stays, and only the line is to be written anew.
            Window w(host);
            QVERIFY(w.checked("10"));
            QCOMPARE(w.status(), pendingStatus(1));
            QCOMPARE(w.note(), withPrefix);
            QCOMPARE(w.get<QCheckBox>("frameCapCheck")->text(),
                     QStringLiteral("&Limit frame rate to 108 fps (smoother)"));
            w.apply();
        }
        QCOMPARE(line("10"), withPrefix);
        QVERIFY(!readFileBytes(testHome() + "/.config/TarvikSurge/TarvikSurge.conf").contains("original"));
        {
            Window w(host);
            QCOMPARE(w.status(), nothingPending);
            w.setChecked("10", false);
            QCOMPARE(w.note(), userOwn);
            w.apply();
        }
        QCOMPARE(line("10"), userOwn);

        // The backup that last Apply made holds the tool's line: restoring Alpha's launch options
        // from it manages the game again, with its record.
        const QStringList backups = localConfigBackups(config);
        QCOMPARE(backups.size(), 2);
        Window w(host);
        QVERIFY(!w.checked("10"));
        QList<SeenBox> seen;
        whenModalShows<BackupsDialog>(&w.window, [&](BackupsDialog *dialog) {
            auto *list = dialog->findChild<QTreeWidget *>("backupList");
            list->clearSelection();
            list->topLevelItem(0)->setSelected(true);
            QCOMPARE(dialog->findChild<QTreeWidget *>("restoreGamesList")->topLevelItemCount(), 1);
            answerNextBox(QMessageBox::Yes, &seen);
            dialog->findChild<QPushButton *>("restoreButton")->click();
            dialog->reject();
        });
        w.get<QPushButton>("backupsButton")->click();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(line("10"), withPrefix);
        QVERIFY(w.checked("10"));
        QCOMPARE(w.status(), QStringLiteral("Backup restored."));
        QVERIFY(!w.get<QPushButton>("applyButton")->isEnabled()); // nothing pending
        QCOMPARE(w.note(), withPrefix);
        w.setChecked("10", false);
        QCOMPARE(w.note(), userOwn);
    }
};

TARVIK_TEST_MAIN(TestRestart)
#include "tst_restart.moc"
