// The user's own launch options in the window: taken over with the game, edited in "Your own
// options:", changed in Steam and adopted after a restart, and given back byte for byte.

#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "probe/GpuProbe.h"
#include "steam/LocalConfigReader.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// As Steam keeps it in its file: the quotes escaped.
const QString stored = QStringLiteral(
    R"(PROTON_ENABLE_NVAPI=1 WINEDLLOVERRIDES=\"winmm,version=n,b\" %command% --launcher-skip)");
// As Steam's box shows it.
const QString shownOptions =
    QStringLiteral(R"(PROTON_ENABLE_NVAPI=1 WINEDLLOVERRIDES="winmm,version=n,b" %command% --launcher-skip)");

struct Window : TestWindow
{
    using TestWindow::TestWindow;
    QLineEdit *own() { return get<QLineEdit>("ownOptionsEdit"); }
    QLabel *ownNote() { return get<QLabel>("ownOptionsNoteLabel"); }
    // The note under the own options, empty while it is hidden.
    QString ownNoteText() { return ownNote()->isHidden() ? QString() : ownNote()->text(); }
};

} // namespace

class TestOwnOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QList<GpuInfo> probed;
    QString config;

    QString built(const QString &ownOptions)
    {
        GameConfig c;
        c.ownOptions = ownOptions;
        return LaunchOptionsCodec::build(c, probed[0], probed[1], QString(), QString(), 144);
    }

    QString fileValue(const QString &appId)
    {
        return readLaunchOptions(QString::fromUtf8(readFileBytes(config)), appId);
    }

private slots:
    void initTestCase()
    {
        host = writeFakeMachine(fixtures.path());
        probed = probeGpus(host.drmDir, host.pciIdsFiles);
        QCOMPARE(probed.size(), 2);
    }

    void init() { resetHome(); }
    void cleanup()
    {
        stopAnsweringBoxes();
        QCOMPARE(visibleTopLevelWidgets(), QWidgetList());
    }

    // A game with variables and arguments is taken over; the user adds -dx11 in Steam's box; after
    // a restart nothing is pending; unchecked, Steam gets the own options as the user changed them.
    void story()
    {
        config = writeSteamFixture(testHome(), {{"10", "Alpha", stored}, {"20", "Beta", std::nullopt}});
        const QByteArray original = readFileBytes(config);
        {
            Window w(host);
            w.select("10");
            QCOMPARE(w.note(), shownOptions);
            w.setChecked("10", true);
            QCOMPARE(w.own()->text(), shownOptions);
            QVERIFY(w.own()->isEnabled());
            QCOMPARE(w.note(), built(shownOptions));
            QVERIFY(w.note().endsWith(
                R"( -g -- env MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0 PROTON_ENABLE_NVAPI=1 WINEDLLOVERRIDES="winmm,version=n,b" %command% --launcher-skip)"));
            QCOMPARE(w.ownNoteText(), QString());
            w.apply();
            QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        }
        // Written with Steam's escapes, read by another parser as the line itself.
        QCOMPARE(vdfLaunchOptions(config).value("10"), built(shownOptions));
        QVERIFY(fileValue("10").contains(QStringLiteral(R"( WINEDLLOVERRIDES=\"winmm,version=n,b\" )")));

        // Steam writes the user's edit into its file.
        const QString steamsLine = fileValue("10") + QStringLiteral(" -dx11");
        QString text = QString::fromUtf8(readFileBytes(config));
        text.replace(fileValue("10"), steamsLine);
        QVERIFY(writeTree(QFileInfo(config).absolutePath(), {{"localconfig.vdf", text.toUtf8()}}));
        {
            Window w(host);
            QVERIFY(w.checked("10"));
            QCOMPARE(w.status(), pendingStatus(0));
            w.select("10");
            QCOMPARE(w.own()->text(), shownOptions + QStringLiteral(" -dx11"));
            QCOMPARE(w.note(), built(shownOptions + QStringLiteral(" -dx11")));
            w.setChecked("10", false);
            QCOMPARE(w.note(), shownOptions + QStringLiteral(" -dx11"));
            QCOMPARE(w.get<QLabel>("noteCaptionLabel")->text(),
                     QStringLiteral("Steam will get your changed own options:"));
            QCOMPARE(w.status(), pendingStatus(1));
            w.apply();
            QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        }
        QCOMPARE(fileValue("10"), stored + QStringLiteral(" -dx11"));
        QCOMPARE(readFileBytes(config),
                 QByteArray(original).replace(stored.toUtf8(), fileValue("10").toUtf8()));
    }

    // Every change in the field updates the grey line and the pending count; the note says why a
    // text is not used, or which of its variables the tool keeps for itself.
    void editing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line"); // the grey line after "-g -- "
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("invalid");
        const QString gpuEnv =
            QStringLiteral("env MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0");
        QTest::newRow("variables, a wrapper and arguments")
            << "PROTON_LOG=1 gamemoderun %command% -dx11"
            << gpuEnv + " PROTON_LOG=1 gamemoderun %command% -dx11"
            << "" << false;
        QTest::newRow("arguments only") << "-skipintro" << gpuEnv + " %command% -skipintro"
                                        << "" << false;
        QTest::newRow("the tool's variable wins")
            << "DRI_PRIME=1 PROTON_LOG=1 %command%" << gpuEnv + " PROTON_LOG=1 %command%"
            << "TarvikSurge sets these itself, so yours are not used: DRI_PRIME" << false;
        QTest::newRow("a second command is refused")
            << "%command% ; echo done" << gpuEnv + " %command%"
            << "Not used: ; outside quotes would end the compositor's command. Put it in quotes if it "
               "belongs to a value."
            << true;
        QTest::newRow("%command% twice is refused")
            << "%command% %command%" << gpuEnv + " %command%"
            << "Not used: %command% stands in it more than once." << true;
        QTest::newRow("a value from the home directory")
            << "DXVK_CONFIG_FILE=~/dxvk.conf %command%"
            << gpuEnv + " DXVK_CONFIG_FILE=\"$HOME\"/dxvk.conf %command%"
            << "" << false;
        QTest::newRow("a value using a variable set before it is refused")
            << "A=1 B=$A %command%" << gpuEnv + " %command%"
            << "Not used: B uses $A, which these options set before it; inside the line it would not get "
               "that value. Write the value out instead."
            << true;
        QTest::newRow("a command of the shell as a wrapper is refused")
            << "exec gamemoderun %command%" << gpuEnv + " %command%"
            << "Not used: exec is a command of the shell, not a program, and cannot start the game inside "
               "the line. Leave it out."
            << true;
    }

    void editing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QFETCH(QString, note);
        QFETCH(bool, invalid);
        config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        Window w(host);
        w.setChecked("10", true);
        QCOMPARE(w.status(), pendingStatus(1));
        const QString before = w.note();
        QTest::keyClicks(w.own(), typed);
        QCOMPARE(w.note().mid(w.note().indexOf(QStringLiteral(" -g -- ")) + 7), line);
        QCOMPARE(w.ownNoteText(), note);
        QCOMPARE(w.own()->styleSheet().isEmpty(), !invalid);
        QCOMPARE(w.status(), pendingStatus(1));
        // Back to nothing: the line is the one without own options again.
        w.own()->clear();
        QCOMPARE(w.note(), before);
        QCOMPARE(w.ownNoteText(), QString());
        QVERIFY(w.own()->styleSheet().isEmpty());
        w.apply();
        w.setChecked("10", false);
        w.setChecked("10", true);
        QCOMPARE(w.status(), pendingStatus(0));
        // Typed into a game the file holds the tool's line for: pending until applied.
        QTest::keyClicks(w.own(), typed);
        QCOMPARE(w.status(), pendingStatus(invalid ? 0 : 1));
    }

    // A gamescope line of the user's: its settings (MangoHud's overlay among them) and what it gives
    // the game are taken over, and the note names what the tool's line leaves out.
    void gamescopeLineTakenOver()
    {
        const QString line =
            QStringLiteral("DXVK_HUD=fps gamescope -w 1280 -h 720 -W 2560 -H 1440 -F fsr -r 60 "
                           "--mangoapp -o 30 -f -- mangohud %command% -dx11");
        config = writeSteamFixture(testHome(), {{"10", "Alpha", line}});
        Window w(host);
        QVERIFY(!w.checked("10"));
        w.setChecked("10", true);
        QCOMPARE(w.get<QComboBox>("outputResCombo")->currentText(), QStringLiteral("2560x1440"));
        QCOMPARE(w.get<QComboBox>("renderResCombo")->currentText(), QStringLiteral("1280x720"));
        QCOMPARE(w.own()->text(), QStringLiteral("DXVK_HUD=fps mangohud %command% -dx11"));
        QCOMPARE(w.ownNoteText(), QStringLiteral("Not carried over from your gamescope line: -o 30\n"
                                                 "Your gamescope line set these for the compositor too; now "
                                                 "only the game gets them: DXVK_HUD"));
        QVERIFY(w.note().contains(QStringLiteral(" -r 60 --mangoapp -f ")));
        QVERIFY(w.note().endsWith(QStringLiteral(" -g -- env MESA_VK_DEVICE_SELECT=10de:2820! "
                                                 "DRI_PRIME=pci-0000_01_00_0 DXVK_HUD=fps mangohud %command% "
                                                 "-dx11")));
        w.apply();
        QCOMPARE(w.ownNoteText(), QString()); // the tool's line now
        QCOMPARE(rememberedForAccount()->previousLaunchOptions("10"), line);
    }
};

TARVIK_TEST_MAIN(TestOwnOptions)
#include "tst_ownoptions.moc"
