// The rules of the game library, without a window: what each game's line should be, which games are
// pending, what a newly listed game starts from, copying settings, edits kept per account, and the
// signals that tell its listeners.

#include "config/GameConfigStore.h"
#include "config/LaunchOptionsCodec.h"
#include "library/GameLibrary.h"
#include "probe/GpuProbe.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace {

const QString custom = QStringLiteral("WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%");

GameConfig with(const std::function<void(GameConfig &)> &change)
{
    GameConfig c;
    change(c);
    return c;
}

// A scan of one account whose games have these launch options (none for std::nullopt).
SteamScan scanOf(const QList<std::pair<QString, std::optional<QString>>> &games,
                 const QString &account = QStringLiteral("111"))
{
    SteamScan scan;
    scan.root = QStringLiteral("/steam");
    scan.accountId = account;
    scan.localConfigPath = QStringLiteral("/steam/userdata/%1/config/localconfig.vdf").arg(account);
    for (const auto &[appId, line] : games)
        scan.games.append({appId, QStringLiteral("Game ") + appId, QString(), line.value_or(QString())});
    return scan;
}

QStringList ids(const QList<LaunchOptionsChange> &changes)
{
    QStringList result;
    for (const LaunchOptionsChange &change : changes)
        result << change.appId;
    return result;
}

// The app ids of every gamesChanged signal caught, one list per signal.
QList<QStringList> changedIds(const QSignalSpy &spy)
{
    QList<QStringList> result;
    for (const QList<QVariant> &arguments : spy)
        result << arguments.at(0).toStringList();
    return result;
}

} // namespace

class TestLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    QList<GpuInfo> gpus;

    QString built(const GameConfig &config, int refreshHz = 144, const QString &prefix = QString())
    {
        return LaunchOptionsCodec::build(config, gpus[0], gpus[1], prefix, QString(), refreshHz);
    }

    // A library on the fixture machine: the display GPU and the rendering GPU, 144 Hz.
    void setUp(GameLibrary &library, bool withGpus = true)
    {
        library.setRefreshRate(144);
        library.setGpus(withGpus ? gpus : QList<GpuInfo>());
    }

private slots:
    void initTestCase()
    {
        const HostPaths host = writeFakeGpus(fixtures.path());
        gpus = probeGpus(host.drmDir, host.pciIdsFiles);
        QCOMPARE(gpus.size(), 2);
    }

    void init() { resetHome(); }

    // One game: the line Steam holds, the options the store remembers, what the user did. "BUILT"
    // stands for the line built from the default record on this machine.
    void desiredLine_data()
    {
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<QString>("saved"); // "original/<id>"; empty: none
        QTest::addColumn<int>("toggle");    // 0 nothing, 1 check, -1 uncheck
        QTest::addColumn<bool>("withGpus");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("desired");
        QTest::addColumn<bool>("pending");
        using O = std::optional<QString>;
        const QString managed = built(GameConfig());
        QTest::newRow("the user's options stay theirs")
            << O(custom) << "" << 0 << true << "" << custom << false;
        QTest::newRow("checked: the tool's line") << O(custom) << "" << 1 << true << ""
                                                  << "BUILT" << true;
        QTest::newRow("the tool's line as built is not pending") << O(managed) << "" << 0 << true << ""
                                                                 << "BUILT" << false;
        QTest::newRow("unchecked: the saved options come back")
            << O(managed) << "-novid %command%" << -1 << true << ""
            << "-novid %command%" << true;
        QTest::newRow("unchecked, nothing saved: the line goes") << O(managed) << "" << -1 << true << ""
                                                                 << "" << true;
        QTest::newRow("saved options do not replace the user's own line")
            << O("gamemoderun %command%") << "-novid %command%" << 0 << true << ""
            << "gamemoderun %command%" << false;
        QTest::newRow("no options, unchecked") << O() << "" << 0 << true << ""
                                               << "" << false;
        QTest::newRow("no options, checked") << O() << "" << 1 << true << ""
                                             << "BUILT" << true;
        QTest::newRow("without a GPU nothing changes")
            << O(custom) << "" << 1 << false << "" << custom << false;
        QTest::newRow("without a GPU the tool's line stays")
            << O(managed) << "" << -1 << false << "" << managed << false;
        QTest::newRow("a prefix changes the built line")
            << O(managed) << "" << 0 << true << "/opt/gs/lib"
            << built(GameConfig(), 144, QStringLiteral("/opt/gs/lib")) << true;
    }

    void desiredLine()
    {
        QFETCH(std::optional<QString>, current);
        QFETCH(QString, saved);
        QFETCH(int, toggle);
        QFETCH(bool, withGpus);
        QFETCH(QString, prefix);
        QFETCH(QString, desired);
        QFETCH(bool, pending);
        if (!saved.isEmpty())
            QSettings("TarvikSurge", "TarvikSurge").setValue("original/440", saved);
        GameLibrary library;
        setUp(library, withGpus);
        library.setGamescopePrefix(prefix);
        library.load(scanOf({{"440", current}}));
        if (toggle != 0)
            library.setManaged("440", toggle > 0);
        const QString expected = desired == "BUILT" ? built(GameConfig()) : desired;
        QCOMPARE(library.desiredLine("440"), expected);
        QCOMPARE(library.pendingCount(), pending ? 1 : 0);
        const QList<LaunchOptionsChange> changes =
            pending ? QList<LaunchOptionsChange>{{"440", expected}} : QList<LaunchOptionsChange>();
        QCOMPARE(library.pendingChanges(), changes);
    }

    void pendingChangesInListOrder()
    {
        const QString managed = built(GameConfig());
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"30", custom}, {"10", managed}, {"20", std::nullopt}, {"40", managed}}));
        QCOMPARE(library.pendingChanges(), QList<LaunchOptionsChange>());
        library.setManaged("20", true);
        library.setManaged("30", true);
        library.setConfig("40", with([](GameConfig &c) { c.outputW = 2560; }));
        QCOMPARE(ids(library.pendingChanges()), (QStringList{"30", "20", "40"}));
        QCOMPARE(library.pendingChanges().value(2).launchOptions,
                 built(with([](GameConfig &c) { c.outputW = 2560; })));
        QCOMPARE(library.pendingCount(), 3);
        // A game that is not listed is not pending, whatever its record says.
        library.setConfig("99", with([](GameConfig &c) { c.framegen = false; }));
        QCOMPARE(library.pendingCount(), 3);
        QCOMPARE(library.desiredLine("99"), QString());
    }

    // What a game starts from when it is first listed: its line, the record stored beside it, or
    // the defaults. "line at" is the refresh rate the line was built with; the display runs at 144.
    void firstRecord_data()
    {
        QTest::addColumn<std::optional<GameConfig>>("stored");
        QTest::addColumn<QString>("line"); // "BUILT" + the rate: built from `lineFrom`
        QTest::addColumn<std::optional<GameConfig>>("lineFrom");
        QTest::addColumn<int>("lineAt");
        QTest::addColumn<GameConfig>("record");
        QTest::addColumn<bool>("managed");
        using C = std::optional<GameConfig>;
        const GameConfig automatic;
        const GameConfig fixed108 = with([](GameConfig &c) { c.caphz = 108; });
        const GameConfig quiet = with([](GameConfig &c) {
            c.framegen = false;
            c.holdback = 2;
            c.pacing = 22;
        });
        QTest::newRow("stored record of the line: its automatic cap")
            << C(automatic) << "" << C(automatic) << 144 << automatic << true;
        QTest::newRow("stored record of a line built at another rate")
            << C(automatic) << "" << C(automatic) << 60 << automatic << true;
        QTest::newRow("what the line leaves out comes from the stored record")
            << C(quiet) << "" << C(quiet) << 144 << quiet << true;
        QTest::newRow("no stored record: the line's cap is fixed")
            << C() << "" << C(automatic) << 144 << fixed108 << true;
        QTest::newRow("a stored record of another line: the line speaks")
            << C(quiet) << "" << C(automatic) << 144 << fixed108 << true;
        QTest::newRow("a hand-written gamescope line, clamped, unchecked")
            << C(automatic) << "GAMESCOPE_FRAMEGEN=auto gamescope -W 9000 -H 1440 -r 7 -- %command%" << C()
            << 0 << with([](GameConfig &c) {
                   c.upscaling = false;
                   c.outputW = 7680;
                   c.outputH = 1440;
                   c.caphz = 20;
                   c.renderres = false;
               })
            << false;
        QTest::newRow("the user's own line: the stored record, clamped")
            << C(with([](GameConfig &c) { c.outputH = 99999; })) << "-novid %command%" << C() << 0
            << with([](GameConfig &c) { c.outputH = 4320; }) << false;
        QTest::newRow("nothing at all: the defaults") << C() << "" << C() << 0 << GameConfig() << false;
        // The rendering GPU's variables as an earlier version wrote them: Mesa's selection without
        // its '!'. The record stored beside the line still reads, automatic cap and all.
        QTest::newRow("a line with the GPU in an earlier form: the stored record")
            << C(quiet) << QString(built(quiet)).replace("10de:2820!", "10de:2820") << C() << 0 << quiet
            << true;
    }

    void firstRecord()
    {
        QFETCH(std::optional<GameConfig>, stored);
        QFETCH(QString, line);
        QFETCH(std::optional<GameConfig>, lineFrom);
        QFETCH(int, lineAt);
        QFETCH(GameConfig, record);
        QFETCH(bool, managed);
        if (stored) {
            QSettings settings("TarvikSurge", "TarvikSurge");
            GameConfigStore(settings).save("1", *stored);
        }
        if (lineFrom)
            line = built(*lineFrom, lineAt);
        GameLibrary library;
        setUp(library);
        const GameEntry game{"1", "Alpha", QString(), line};
        QCOMPARE(library.firstRecord(game), std::pair(record, managed));
        library.load(scanOf({{"1", line}}));
        QCOMPARE(library.config("1"), record);
        QCOMPARE(library.isManaged("1"), managed);
    }

    // A line that only differs from today's in the rendering GPU's variables is pending once, and
    // its game keeps the record stored beside it.
    void earlierGpuFormPendingOnce()
    {
        const GameConfig automatic;
        QSettings settings("TarvikSurge", "TarvikSurge");
        GameConfigStore(settings).save("1", automatic);
        const QString today = built(automatic);
        const QString before =
            QString(today).replace("MESA_VK_DEVICE_SELECT=10de:2820! ", "MESA_VK_DEVICE_SELECT=10de:2820 ");
        QVERIFY(before != today);
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"1", before}}));
        QCOMPARE(library.config("1"), automatic);
        QCOMPARE(library.pendingChanges(), (QList<LaunchOptionsChange>{{"1", today}}));
        library.setWrittenLaunchOptions({{"1", today}});
        QCOMPARE(library.pendingCount(), 0);
    }

    // A game with nothing to start from gets the display's resolution, rendered at two thirds of it.
    void recordForDisplay_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("render");
        QTest::addColumn<QString>("output");
        QTest::newRow("1920x1080") << 1920 << 1080 << "1280x720"
                                   << "1920x1080";
        QTest::newRow("2560x1440: thirds rounded down to even") << 2560 << 1440 << "1706x960"
                                                                << "2560x1440";
        QTest::newRow("3840x2160") << 3840 << 2160 << "2560x1440"
                                   << "3840x2160";
        QTest::newRow("1366x768: 910.7 and 512") << 1366 << 768 << "910x512"
                                                 << "1366x768";
        QTest::newRow("3440x1440") << 3440 << 1440 << "2292x960"
                                   << "3440x1440";
        QTest::newRow("unknown: the built-in sizes") << 0 << 0 << "1280x720"
                                                     << "1920x1080";
    }

    void recordForDisplay()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, render);
        QFETCH(QString, output);
        const GameConfig config = ::recordForDisplay(width, height);
        QCOMPARE(QStringLiteral("%1x%2").arg(config.renderW).arg(config.renderH), render);
        QCOMPARE(QStringLiteral("%1x%2").arg(config.outputW).arg(config.outputH), output);
        GameConfig rest = config;
        rest.renderW = 1280;
        rest.renderH = 720;
        rest.outputW = 1920;
        rest.outputH = 1080;
        QCOMPARE(rest, GameConfig()); // only the sizes follow the display
    }

    // The display's resolution, and the defaults the user sets, are for games that have nothing of
    // their own: a stored record and a readable line win.
    void newGamesOnTheDisplay()
    {
        const GameConfig stored = with([](GameConfig &c) {
            c.outputW = 1600;
            c.outputH = 900;
        });
        QSettings settings("TarvikSurge", "TarvikSurge");
        GameConfigStore(settings).save("20", stored);
        const QString line = built(GameConfig());
        GameLibrary library;
        library.setDisplaySize(2560, 1440);
        setUp(library);
        library.load(scanOf({{"10", std::nullopt},
                             {"20", std::nullopt},
                             {"30", line},
                             {"40", "GAMESCOPE_FRAMEGEN=auto gamescope -W 3840 -H 2160 -- %command%"}}));
        const GameConfig native = ::recordForDisplay(2560, 1440);
        QCOMPARE(library.config("10"), native);
        QCOMPARE(library.config("20"), stored);
        QCOMPARE(library.config("30"), LaunchOptionsCodec::parse(line)); // no record stored beside it
        QCOMPARE(library.config("40").outputW, 3840);
        QVERIFY(library.startsFromDefaults("10"));
        for (const char *id : {"20", "30", "40"})
            QVERIFY2(!library.startsFromDefaults(id), id);
        library.setManaged("10", true);
        QVERIFY(library.desiredLine("10").contains("-w 1706 -h 960 -W 2560 -H 1440 -F fsr"));
    }

    // The defaults for games checked from now on: taken from a game's record, stored, followed by
    // the games that have nothing of their own and are not checked yet, and forgotten on reset.
    void defaultsForNewGames()
    {
        GameLibrary library;
        library.setDisplaySize(2560, 1440);
        setUp(library);
        library.load(
            scanOf({{"10", std::nullopt}, {"20", std::nullopt}, {"30", std::nullopt}, {"40", custom}}));
        library.setManaged("10", true);
        library.setManaged("30", true); // checked before the defaults: keeps what it had
        const GameConfig chosen = with([](GameConfig &c) {
            c.upscaling = false;
            c.outputW = 3840;
            c.outputH = 2160;
            c.hdr = true;
            c.caphz = 900; // beyond the editors: clamped
        });
        library.setConfig("10", chosen);
        QVERIFY(!library.hasDefaults());
        QSignalSpy changed(&library, &GameLibrary::gamesChanged);
        library.setDefaultsFrom("10");
        QVERIFY(library.hasDefaults());
        const GameConfig defaults = LaunchOptionsCodec::clampToEditorRanges(chosen);
        QCOMPARE(library.newGameRecord(), defaults);
        QCOMPARE(changedIds(changed), (QList<QStringList>{{"20", "40"}}));
        QCOMPARE(library.config("20"), defaults);
        QCOMPARE(library.config("40"), defaults); // the user's own line: no record of its own either
        QCOMPARE(library.config("30"), ::recordForDisplay(2560, 1440));
        QVERIFY(!library.isManaged("20")); // nothing is checked or pending for it
        QCOMPARE(ids(library.pendingChanges()), (QStringList{"10", "30"}));

        // Stored: the next start, and games listed later, begin from them.
        {
            GameLibrary next;
            setUp(next);
            next.load(scanOf({{"50", std::nullopt}}));
            QCOMPARE(next.config("50"), defaults);
        }

        library.setManaged("20", true); // checked now: keeps the defaults, whatever comes
        library.resetDefaults();
        QVERIFY(!library.hasDefaults());
        QCOMPARE(library.config("20"), defaults);
        QCOMPARE(library.config("40"), ::recordForDisplay(2560, 1440));
        QSettings settings("TarvikSurge", "TarvikSurge");
        QCOMPARE(GameConfigStore(settings).loadDefaults(), std::nullopt);
    }

    // What the compositor on PATH accepts decides which lines would not start.
    void compositorOptions_data()
    {
        QTest::addColumn<QString>("found"); // "" not on PATH, "unknown", else the listed options
        QTest::addColumn<QStringList>("lacking");
        QTest::addColumn<int>("hdr"); // OptionSupport of --hdr-enabled
        QTest::addColumn<int>("problemLines");
        QTest::addColumn<QStringList>("problemOptions");
        const QString all = "--backend --prefer-vk-device -w -h -W -H -F -r -f --force-windows-fullscreen -g "
                            "--hdr-enabled --mangoapp";
        QTest::newRow("everything accepted")
            << all << QStringList() << int(OptionSupport::Accepted) << 0 << QStringList();
        QTest::newRow("not on PATH: every managed line")
            << "" << QStringList() << int(OptionSupport::NoCompositor) << 2 << QStringList();
        QTest::newRow("an unknown list: nothing known to lack")
            << "unknown" << QStringList() << int(OptionSupport::Unknown) << 0 << QStringList();
        QTest::newRow("no -F: only the upscaling game's line")
            << QString(all).remove(" -F") << QStringList{"-F"} << int(OptionSupport::Accepted) << 1
            << QStringList{"-F"};
        QTest::newRow("no --backend: both")
            << QString(all).remove("--backend ").remove("--hdr-enabled ") << QStringList{"--backend"}
            << int(OptionSupport::Lacking) << 2 << QStringList{"--backend"};
    }

    void compositorOptions()
    {
        QFETCH(QString, found);
        QFETCH(QStringList, lacking);
        QFETCH(int, hdr);
        QFETCH(int, problemLines);
        QFETCH(QStringList, problemOptions);
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}, {"30", built(GameConfig())}}));
        library.setManaged("10", true);
        library.setConfig("10", with([](GameConfig &c) { c.upscaling = false; }));
        library.setManaged("20", true);
        library.setConfig("20", with([](GameConfig &c) { c.framecap = false; }));
        library.setManaged("30", false); // the user's options (none) given back: no compositor needed
        CompositorFacts facts;
        if (!found.isEmpty()) {
            facts.program = "/usr/bin/tarviksurge-gamescope";
            facts.help.known = found != "unknown";
            if (facts.help.known)
                facts.help.options = found.split(' ');
        }
        library.setCompositor(facts);
        QCOMPARE(library.lackingOptions(), lacking);
        QCOMPARE(int(library.optionSupport("--hdr-enabled")), hdr);
        const StartProblem problem = library.startProblem(library.pendingChanges());
        QCOMPARE(library.pendingChanges().size(), 3);
        QCOMPARE(problem.lines, problemLines);
        QCOMPARE(problem.compositorMissing, found.isEmpty());
        QCOMPARE(problem.lackingOptions, problemOptions);
    }

    // Options read by running the program are kept with the program file, a moment after start-up
    // (or when the library goes first); those taken from what was kept are not written again.
    void compositorListKept()
    {
        CompositorFacts facts;
        facts.program = "/usr/bin/tarviksurge-gamescope";
        facts.stamp = {"/usr/lib/tgs/gamescope", 1234, 5678};
        facts.help = {true, {"-w", "--backend"}, "3.16.4"};
        QSettings settings("TarvikSurge", "TarvikSurge");
        const auto kept = [&] {
            settings.sync();
            return GameConfigStore(settings).compositorHelp();
        };
        {
            GameLibrary library;
            library.setCompositor(facts);
        }
        QCOMPARE(kept(), std::nullopt);
        facts.helpRan = true;
        {
            GameLibrary library;
            library.setCompositor(facts);
            QCOMPARE(library.knownCompositorHelp(), (CachedCompositorHelp{facts.stamp, facts.help}));
            QCOMPARE(kept(), std::nullopt); // not on the way to the first paint
            QTRY_VERIFY_WITH_TIMEOUT(kept().has_value(), 5000);
        }
        resetHome();
        {
            GameLibrary library;
            library.setCompositor(facts);
        }
        QCOMPARE(kept(), (CachedCompositorHelp{facts.stamp, facts.help}));
    }

    // Copying one game's settings reaches every other managed game, listed once, and nothing else.
    void copySettings()
    {
        const QString managed = built(GameConfig());
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", managed}, {"20", managed}, {"30", custom}, {"40", managed}}));
        const GameConfig edited = with([](GameConfig &c) { c.upscaling = false; });
        library.setConfig("20", edited);
        QCOMPARE(library.copyTargets("20"), (QStringList{"10", "40"}));
        QCOMPARE(library.copyTargets("30"), (QStringList{"10", "20", "40"}));

        QSignalSpy changed(&library, &GameLibrary::gamesChanged);
        library.copySettings("20");
        QCOMPARE(changedIds(changed), (QList<QStringList>{{"10", "40"}}));
        QCOMPARE(library.config("10"), edited);
        QCOMPARE(library.config("40"), edited);
        QCOMPARE(library.config("30"), GameConfig());
        QCOMPARE(ids(library.pendingChanges()), (QStringList{"10", "20", "40"}));

        library.setManaged("10", false);
        library.setManaged("40", false);
        QCOMPARE(library.copyTargets("20"), QStringList());
        changed.clear();
        library.copySettings("20");
        QCOMPARE(changed.size(), 0);
    }

    // Each account has launch options of its own: edits not applied wait while another is shown.
    void editsStayWithTheirAccount()
    {
        GameLibrary library;
        setUp(library);
        // Edits made before any account appeared go on with the first one that does.
        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}}, QString()));
        library.setManaged("10", true);
        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}}, "111"));
        QVERIFY(library.isManaged("10"));

        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}}, "222"));
        QVERIFY(!library.isManaged("10"));
        QCOMPARE(library.pendingCount(), 0);
        library.setManaged("20", true);
        library.setConfig("20", with([](GameConfig &c) { c.caphz = 72; }));

        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}}, "111"));
        QVERIFY(library.isManaged("10"));
        QVERIFY(!library.isManaged("20"));
        QCOMPARE(library.config("20"), GameConfig());
        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}}, "222"));
        QVERIFY(library.isManaged("20"));
        QCOMPARE(library.config("20").caphz, 72);
    }

    // A new listing of the same account keeps what was edited, and gives a new game its first
    // record; a reload from Steam drops the edits.
    void listingAgain()
    {
        const QString managed = built(GameConfig());
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", managed}, {"20", std::nullopt}}));
        library.setManaged("10", false);
        library.setManaged("20", true);
        library.setConfig("20", with([](GameConfig &c) { c.outputW = 2560; }));
        library.load(scanOf({{"10", managed}, {"20", std::nullopt}, {"30", managed}}));
        QVERIFY(!library.isManaged("10"));
        QVERIFY(library.isManaged("20"));
        QCOMPARE(library.config("20").outputW, 2560);
        QVERIFY(library.isManaged("30"));
        QCOMPARE(library.rowOf("30"), 2);
        QCOMPARE(library.game("30")->launchOptions, managed);
        QVERIFY(!library.game("99"));
    }

    // What Steam's file holds now, and what Apply wrote, become the current lines.
    void currentLinesFromTheFile()
    {
        const QString managed = built(GameConfig());
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", custom}, {"20", managed}, {"30", std::nullopt}}));
        library.setManaged("10", true);
        QSignalSpy changed(&library, &GameLibrary::gamesChanged);
        library.setCurrentLaunchOptions({{"10", "-novid %command%"}, {"20", managed}, {"99", "-x"}});
        QCOMPARE(changedIds(changed), (QList<QStringList>{{"10"}}));
        QCOMPARE(library.game("10")->launchOptions, QStringLiteral("-novid %command%"));
        QCOMPARE(library.game("30")->launchOptions, QString());
        library.setWrittenLaunchOptions({{"10", managed}, {"99", "-y"}});
        QCOMPARE(library.game("10")->launchOptions, managed);
        QCOMPARE(library.pendingCount(), 0);
    }

    // Listeners hear of each change once, and of nothing that changed nothing.
    void signals_()
    {
        GameLibrary library;
        setUp(library);
        QSignalSpy aboutToReset(&library, &GameLibrary::gamesAboutToBeReset);
        QSignalSpy reset(&library, &GameLibrary::gamesReset);
        QSignalSpy changed(&library, &GameLibrary::gamesChanged);
        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}}));
        QCOMPARE(aboutToReset.size(), 1);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(changed.size(), 0);

        library.setManaged("10", true);
        library.setManaged("10", true);
        library.setConfig("10", library.config("10"));
        library.setConfig("20", with([](GameConfig &c) { c.framegen = false; }));
        library.setRenderGpu(0);
        library.setRenderGpu(0);
        library.setRenderGpu(7); // no such GPU: the compositing GPU, as chosen already
        library.setRefreshRate(60);
        QCOMPARE(changedIds(changed), (QList<QStringList>{{"10"}, {"20"}, {"10", "20"}, {"10", "20"}}));
        QCOMPARE(library.renderGpu(), 0);
    }

    // The rendering GPU Apply saved is proposed again while it is in the machine.
    void rememberedRenderGpu_data()
    {
        QTest::addColumn<QString>("savedAddress");
        QTest::addColumn<int>("proposed");
        QTest::newRow("none saved: the other GPU") << "" << 1;
        QTest::newRow("the display GPU was saved") << gpus[0].pciAddress << 0;
        QTest::newRow("the saved GPU is gone") << "0000:7f:00.0" << 1;
    }

    void rememberedRenderGpu()
    {
        QFETCH(QString, savedAddress);
        QFETCH(int, proposed);
        if (!savedAddress.isEmpty()) {
            QSettings settings("TarvikSurge", "TarvikSurge");
            GpuInfo saved = gpus[0];
            saved.pciAddress = savedAddress;
            GameConfigStore(settings).saveRenderGpu(saved);
        }
        GameLibrary library;
        library.setGpus(gpus);
        QCOMPARE(library.compositingGpu(), 0);
        QCOMPARE(library.renderGpu(), proposed);
    }
};

TARVIK_TEST_MAIN(TestLibrary)
#include "tst_library.moc"
