// The rules of the game library, without a window: what each game's line should be, which games are
// pending, what a newly listed game starts from, copying settings, edits kept per account, and the
// signals that tell its listeners.

#include "config/GameConfigStore.h"
#include "config/LaunchOptionsCodec.h"
#include "library/GameLibrary.h"
#include "probe/CompositorProbe.h"
#include "probe/GpuProbe.h"
#include "steam/VdfText.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

const QString custom = QStringLiteral("WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%");
const QString unescapedCustom = QStringLiteral("WINEDLLOVERRIDES=\"dinput8=n,b\" %command%");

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
    if (!account.isEmpty())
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

// Puts `bytes` in place of the file as another program saving it would: a new file renamed over it.
bool replaceFile(const QString &path, const QByteArray &bytes)
{
    return writeTree(QFileInfo(path).absolutePath(), {{QFileInfo(path).fileName() + ".new", bytes}}) &&
           std::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()) ==
               0;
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
        gpus = probeFakeGpus(fixtures.path());
        QCOMPARE(gpus.size(), 2);
    }

    void init() { resetHome(); }

    // One game: the line Steam holds, the options the store remembers, what the user did. "BUILT"
    // stands for the line built from the default record on this machine.
    void desiredLine_data()
    {
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<QString>("saved"); // the account's memory of the user's options; empty: none
        QTest::addColumn<int>("toggle");    // 0 nothing, 1 check, -1 uncheck
        QTest::addColumn<bool>("withGpus");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("desired");
        QTest::addColumn<bool>("pending");
        using O = std::optional<QString>;
        const QString managed = built(GameConfig());
        QTest::newRow("the user's options stay theirs")
            << O(custom) << "" << 0 << true << "" << custom << false;
        // The user's options stay in the tool's line, written with Steam's escapes.
        QTest::newRow("checked: the tool's line with the user's options")
            << O(custom) << "" << 1 << true << ""
            << escapedVdfValue(built(with([](GameConfig &c) { c.ownOptions = unescapedCustom; }))) << true;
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
            << escapedVdfValue(built(GameConfig(), 144, QStringLiteral("/opt/gs/lib"))) << true;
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
            QVERIFY(rememberForAccount([&](AccountMemory &m) { m.setPreviousLaunchOptions("440", saved); },
                                       "111"));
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
        QTest::newRow("the user's own line: the stored record, clamped, with the line as own options")
            << C(with([](GameConfig &c) {
                   c.outputH = 99999;
                   c.ownOptions = "-dx11";
               }))
            << "-novid %command%" << C() << 0 << with([](GameConfig &c) {
                   c.outputH = 4320;
                   c.ownOptions = "-novid %command%";
               })
            << false;
        QTest::newRow("nothing at all: the defaults") << C() << "" << C() << 0 << GameConfig() << false;
        // The user added an argument to the tool's line in Steam: it is the game's own now, and the
        // rest of the record is still the stored one (its cap automatic).
        const GameConfig nvapi =
            with([](GameConfig &c) { c.ownOptions = "PROTON_ENABLE_NVAPI=1 %command%"; });
        const GameConfig nvapiDx11 =
            with([](GameConfig &c) { c.ownOptions = "PROTON_ENABLE_NVAPI=1 %command% -dx11"; });
        QTest::newRow("options added in Steam are adopted beside the stored record")
            << C(nvapi) << "" << C(nvapiDx11) << 144 << nvapiDx11 << true;
        QTest::newRow("also in a line built at another rate")
            << C(nvapi) << "" << C(nvapiDx11) << 60 << nvapiDx11 << true;
        QTest::newRow("without a stored record, from the line")
            << C() << "" << C(nvapiDx11) << 144 << with([](GameConfig &c) {
                   c.caphz = 108;
                   c.ownOptions = "PROTON_ENABLE_NVAPI=1 %command% -dx11";
               })
            << true;
        QTest::newRow("a gamescope line: what follows its -- is the game's own")
            << C() << "gamescope -W 2560 -H 1440 -- env DXVK_ASYNC=1 mangohud %command% -dx11" << C() << 0
            << with([](GameConfig &c) {
                   c.upscaling = false;
                   c.outputW = 2560;
                   c.outputH = 1440;
                   c.framegen = false;
                   c.framecap = false;
                   c.renderres = false;
                   c.ownOptions = "DXVK_ASYNC=1 mangohud %command% -dx11";
               })
            << false;
        QTest::newRow("a line with Steam's escapes, taken as Steam shows it")
            << C() << custom << C() << 0 << with([](GameConfig &c) { c.ownOptions = unescapedCustom; })
            << false;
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
            QVERIFY(rememberForAccount([&](AccountMemory &m) { m.setRecord("1", *stored); }, "111"));
        }
        if (lineFrom)
            line = built(*lineFrom, lineAt);
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"1", line}}));
        QCOMPARE(library.firstRecord(GameEntry{"1", "Alpha", QString(), line}), std::pair(record, managed));
        QCOMPARE(library.config("1"), record);
        QCOMPARE(library.isManaged("1"), managed);
    }

    // A record belongs to its line by what the line says, whatever changed in the machine since the
    // line was written: the record stays, and the game is pending for the line built today.
    void recordOutlivesAChangedMachine_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<GameConfig>("stored");
        const GameConfig lsfg = with([](GameConfig &c) {
            c.fgbackend = 1;
            c.pacing = 14;
        });
        QTest::newRow("a gamescope prefix was set") << "prefix" << GameConfig();
        QTest::newRow("the rendering card moved to another slot") << "slot" << GameConfig();
        QTest::newRow("Lossless Scaling was uninstalled") << "lsfg" << lsfg;
        QTest::newRow("another display, another automatic cap") << "rate" << GameConfig();
    }

    void recordOutlivesAChangedMachine()
    {
        QFETCH(QString, change);
        QFETCH(GameConfig, stored);
        const QString dll = QStringLiteral("/steam/steamapps/common/Lossless Scaling/Lossless.dll");
        const QString line = LaunchOptionsCodec::build(stored, gpus[0], gpus[1], QString(), dll, 144);
        QVERIFY(rememberForAccount([&](AccountMemory &m) { m.setRecord("1", stored); }, "111"));
        QList<GpuInfo> machine = gpus;
        if (change == "slot") {
            machine[1].pciAddress = QStringLiteral("0000:02:00.0");
            machine[1].pciTag = pciTagFor(machine[1].pciAddress);
        }
        GameLibrary library;
        library.setRefreshRate(change == "rate" ? 60 : 144);
        library.setGpus(machine);
        library.setGamescopePrefix(change == "prefix" ? QStringLiteral("/opt/gs/lib") : QString());
        SteamScan scan = scanOf({{"1", line}});
        if (change != "lsfg")
            scan.losslessDll = dll;
        library.load(scan);

        QVERIFY(library.isManaged("1"));
        QCOMPARE(library.config("1"), stored);
        QCOMPARE(library.config("1").caphz, 0); // still automatic
        QCOMPARE(library.pendingChanges(), (QList<LaunchOptionsChange>{{"1", library.buildLine(stored)}}));
        QVERIFY(library.buildLine(stored) != line);
    }

    // Steam keeps launch options per account, and so does the tool: what it remembers for one
    // account decides nothing for another.
    void memoryPerAccount_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("unchecked"); // the desired line of Alpha once unchecked
        QTest::addColumn<int>("caphz");         // of Alpha's record
        QTest::newRow("Alice") << "111"
                               << "-alice %command%" << 0;
        QTest::newRow("Bob") << "222"
                             << "-bob %command%" << 72;
        QTest::newRow("an account with nothing remembered: the line speaks") << "333"
                                                                             << "" << 72;
    }

    void memoryPerAccount()
    {
        QFETCH(QString, account);
        QFETCH(QString, unchecked);
        QFETCH(int, caphz);
        const GameConfig automatic;
        const GameConfig fixed = with([](GameConfig &c) { c.caphz = 72; });
        QVERIFY(rememberForAccount(
            [&](AccountMemory &m) {
                m.setPreviousLaunchOptions("10", "-alice %command%");
                m.setRecord("10", automatic);
            },
            "111"));
        QVERIFY(rememberForAccount(
            [&](AccountMemory &m) {
                m.setPreviousLaunchOptions("10", "-bob %command%");
                m.setRecord("10", fixed);
            },
            "222"));
        // Each account's line for Alpha holds a cap of 72, which Alice's automatic cap agrees with.
        const QString line = built(fixed);
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", line}}, account));
        QVERIFY(library.isManaged("10"));
        QCOMPARE(library.config("10").caphz, caphz);
        library.setManaged("10", false);
        QCOMPARE(library.desiredLine("10"), unchecked);
        QCOMPARE(library.memory().previousLaunchOptions("10"), unchecked);
    }

    // The shown account's memory is written when it changed, or when its file went missing; a
    // memory as the file holds it is not written again.
    void savingTheMemory()
    {
        GameLibrary library;
        setUp(library);
        QString error;
        QVERIFY(!library.saveMemory(AccountMemory(), &error)); // no account shown
        QCOMPARE(error, QStringLiteral("no Steam account is shown"));
        library.load(scanOf({{"10", std::nullopt}}));
        AccountMemory memory;
        memory.setPreviousLaunchOptions("10", "-novid %command%");
        QVERIFY(library.saveMemory(memory));
        const QString file = AccountMemoryFiles().path("111");
        QCOMPARE(rememberedForAccount("111"), std::optional(memory));
        QVERIFY(QFile::remove(file));
        QVERIFY(library.saveMemory(memory));
        QCOMPARE(rememberedForAccount("111"), std::optional(memory));
        QCOMPARE(library.memory(), memory);
    }

    // Another TarvikSurge (or a command in a terminal) wrote the account's file after this one read
    // it. Writing keeps what the other wrote for every game that this write leaves as it was read.
    // Memories as JSON text: "10" and "20" with their previous options, "30" with a record.
    void memoryMergedWithTheFile_data()
    {
        QTest::addColumn<QByteArray>("read");     // the file when this instance read it
        QTest::addColumn<QByteArray>("other");    // what the other wrote into it since; null: removed
        QTest::addColumn<QByteArray>("written");  // what this instance writes
        QTest::addColumn<QByteArray>("expected"); // the file then; null: as the other left it
        const QByteArray both = R"({"games": {"10": {"previousLaunchOptions": "-a %command%"},
                                              "20": {"previousLaunchOptions": "-b %command%"}}})";
        QTest::newRow("another game changed there")
            << both << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-a %command%"},
                                                "20": {"previousLaunchOptions": "-B %command%"}}})")
            << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-a2 %command%"},
                                        "20": {"previousLaunchOptions": "-b %command%"}}})")
            << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-a2 %command%"},
                                        "20": {"previousLaunchOptions": "-B %command%"}}})");
        QTest::newRow("a game added there")
            << both << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-a %command%"},
                                                "20": {"previousLaunchOptions": "-b %command%"},
                                                "30": {"record": {"caphz": 72}}}})")
            << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-a %command%"},
                                        "20": {"previousLaunchOptions": ""}}})")
            << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-a %command%"},
                                        "20": {"previousLaunchOptions": ""},
                                        "30": {"record": {"caphz": 72}}}})");
        QTest::newRow("a game dropped there")
            << both << QByteArray(R"({"games": {"20": {"previousLaunchOptions": "-b %command%"}}})")
            << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-a %command%"},
                                        "20": {"previousLaunchOptions": "-b2 %command%"}}})")
            << QByteArray(R"({"games": {"20": {"previousLaunchOptions": "-b2 %command%"}}})");
        QTest::newRow("the same game changed in both: this write's")
            << both << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-other %command%"},
                                                "20": {"previousLaunchOptions": "-b %command%"}}})")
            << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-mine %command%"},
                                        "20": {"previousLaunchOptions": "-b %command%"}}})")
            << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-mine %command%"},
                                        "20": {"previousLaunchOptions": "-b %command%"}}})");
        QTest::newRow("a game dropped here")
            << both << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-a %command%"},
                                                "20": {"previousLaunchOptions": "-B %command%"}}})")
            << QByteArray(R"({"games": {"20": {"previousLaunchOptions": "-b %command%"}}})")
            << QByteArray(R"({"games": {"20": {"previousLaunchOptions": "-B %command%"}}})");
        QTest::newRow("nothing changed here")
            << both << QByteArray(R"({"games": {"20": {"previousLaunchOptions": "-B %command%"}}})") << both
            << QByteArray();
        QTest::newRow("the file removed: written whole")
            << both << QByteArray()
            << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-a2 %command%"},
                                        "20": {"previousLaunchOptions": "-b %command%"}}})")
            << QByteArray(R"({"games": {"10": {"previousLaunchOptions": "-a2 %command%"},
                                        "20": {"previousLaunchOptions": "-b %command%"}}})");
    }

    void memoryMergedWithTheFile()
    {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, other);
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        const auto memory = [](const QByteArray &json) {
            return AccountMemory::fromJson(QJsonDocument::fromJson(json).object());
        };
        const AccountMemoryFiles files;
        const QString file = files.path("111");
        QVERIFY(writeTree(QFileInfo(file).absolutePath(), {{"111.json", read}}));
        AccountMemories memories;
        QCOMPARE(memories.of("111"), memory(read));
        if (other.isNull())
            QVERIFY(QFile::remove(file));
        else
            QVERIFY(replaceFile(file, other));
        QString error;
        QVERIFY2(memories.write("111", memory(written), &error), qPrintable(error));
        const AccountMemory result = expected.isNull() ? memory(other) : memory(expected);
        QCOMPARE(files.read("111"), std::optional(result));
        QCOMPARE(memories.of("111"), result);
    }

    // A file that another program made unreadable since it was read is not written over.
    void memoryDamagedSinceItWasRead()
    {
        const AccountMemoryFiles files;
        AccountMemory before;
        before.setPreviousLaunchOptions("10", "-a %command%");
        QVERIFY(files.write("111", before));
        AccountMemories memories;
        QCOMPARE(memories.of("111"), before);
        const QByteArray damaged = "{\"games\": {\"10\": {\"previousLaunchOptions\": \"-a";
        QVERIFY(replaceFile(files.path("111"), damaged));
        AccountMemory changed = before;
        changed.setPreviousLaunchOptions("20", "-b %command%");
        QString error;
        QVERIFY(!memories.write("111", changed, &error));
        QVERIFY2(error.startsWith("cannot read " + files.path("111") + ": "), qPrintable(error));
        QCOMPARE(readFileBytes(files.path("111")), damaged);
        QCOMPARE(memories.of("111"), before);
    }

    // The entries earlier versions kept per app in the settings store go to the accounts that use
    // them: each to every account whose file holds the tool's line for the app, the others to the
    // account shown. They leave the settings store once every account's file holds them.
    void legacyEntriesMoveToTheirAccounts_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("moved") << true;
        QTest::newRow("the memories cannot be written: kept for the next start") << false;
    }

    void legacyEntriesMoveToTheirAccounts()
    {
        QFETCH(bool, writable);
        // The record of the old store below, and the line built from it at another refresh rate.
        const GameConfig legacy = with([](GameConfig &c) { c.pacing = 22; });
        const QString line = built(legacy, 60);
        const QString aliceOwn = QStringLiteral("-alice20 %command%");
        QVERIFY(
            writeTree(testHome(),
                      {{".local/share/Steam/steamapps/appmanifest_10.acf", appManifestText("10", "Alpha")},
                       {".local/share/Steam/steamapps/appmanifest_20.acf", appManifestText("20", "Beta")},
                       {".local/share/Steam/steamapps/appmanifest_30.acf", appManifestText("30", "Gamma")},
                       {".local/share/Steam/steamapps/appmanifest_40.acf", appManifestText("40", "Delta")}}));
        QCOMPARE(
            writeSteamAccounts(steamFixtureRoot(),
                               {{"111", "Alice", true, {{"10", "Alpha", line}, {"20", "Beta", aliceOwn}}},
                                {"222", "Bob", false, {{"10", "Alpha", line}, {"20", "Beta", line}}}})
                .size(),
            2);
        // Bob's memory already holds newer options for Beta than the old store.
        QVERIFY(rememberForAccount(
            [](AccountMemory &m) { m.setPreviousLaunchOptions("20", "-newer %command%"); }, "222"));
        QVERIFY(writeTree(testHome(), {{".config/TarvikSurge/TarvikSurge.conf",
                                        "[config]\n"
                                        "10\\caphz=0\n"
                                        "10\\debugoverlay=false\n"
                                        "10\\fgbackend=0\n"
                                        "10\\framecap=true\n"
                                        "10\\framegen=true\n"
                                        "10\\holdback=1\n"
                                        "10\\outputH=1080\n"
                                        "10\\outputW=1920\n"
                                        "10\\pacing=22\n"
                                        "10\\renderH=720\n"
                                        "10\\renderW=1280\n"
                                        "10\\renderres=true\n"
                                        "10\\upscaling=true\n"
                                        "20\\framegen=false\n"
                                        "40\\framegen=true\n"
                                        "40\\outputW=2560\n"
                                        "\n"
                                        "[gpu]\n"
                                        "render\\pciAddress=0000:01:00.0\n"
                                        "\n"
                                        "[original]\n"
                                        "10=\"WINEDLLOVERRIDES=\\\\\\\"dinput8=n,b\\\\\\\" %command%\"\n"
                                        "20=-bob20 %command%\n"
                                        "30=\n"}}));
        const QString wine = QStringLiteral("WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%");
        const GameConfig fortyRecord = with([](GameConfig &c) { // as earlier versions read it
            c.upscaling = false;
            c.renderW = c.renderH = c.outputH = c.holdback = 0;
            c.outputW = 2560;
        });
        GameConfig twenty = fortyRecord;
        twenty.outputW = 0;
        twenty.framegen = false;

        {
            // Files this process writes cannot grow beyond a few bytes: no memory can be written.
            std::optional<FileSizeLimit> limit;
            if (!writable)
                limit.emplace(16);
            GameLibrary library;
            setUp(library);
            library.load(scanSteam({}, testHome()));
            limit.reset();
            QCOMPARE(library.steam().accountId, QStringLiteral("111"));
            // Alice is shown, with what was hers: Alpha's record with its automatic cap, pending
            // for today's rate, and her own options for it.
            QVERIFY(library.isManaged("10"));
            QCOMPARE(library.config("10"), legacy);
            QCOMPARE(library.memory().previousLaunchOptions("10"), wine);
            QCOMPARE(library.memory().appIds(), (QStringList{"10", "30", "40"}));
            QVERIFY(library.memory().hasPreviousLaunchOptions("30"));
            QCOMPARE(library.memory().record("40"), std::optional(fortyRecord));
            library.setManaged("10", false);
            QCOMPARE(library.desiredLine("10"), wine);
        }
        QSettings settings("TarvikSurge", "TarvikSurge");
        if (!writable) {
            QVERIFY(settings.allKeys().contains("original/10"));
            QVERIFY(settings.allKeys().contains("config/40/outputW"));
            QCOMPARE(rememberedForAccount("111"), std::optional(AccountMemory()));
            return;
        }
        QCOMPARE(settings.allKeys(), QStringList{"gpu/render/pciAddress"});
        const AccountMemory alice = rememberedForAccount("111").value_or(AccountMemory());
        QCOMPARE(alice.appIds(), (QStringList{"10", "30", "40"}));
        QCOMPARE(alice.previousLaunchOptions("10"), wine);
        QCOMPARE(alice.record("10"), std::optional(legacy));
        const AccountMemory bob = rememberedForAccount("222").value_or(AccountMemory());
        QCOMPARE(bob.appIds(), (QStringList{"10", "20"}));
        QCOMPARE(bob.previousLaunchOptions("10"), wine);
        QCOMPARE(bob.record("10"), std::optional(legacy));
        QCOMPARE(bob.previousLaunchOptions("20"), QStringLiteral("-newer %command%"));
        QCOMPARE(bob.record("20"), std::optional(twenty));

        // The next start finds the same in the accounts' files.
        GameLibrary again;
        setUp(again);
        again.load(scanSteam({}, testHome()));
        QCOMPARE(again.memory(), alice);
        QCOMPARE(again.config("10"), legacy);
    }

    // A line that only differs from today's in the rendering GPU's variables is pending once, and
    // its game keeps the record stored beside it.
    void earlierGpuFormPendingOnce()
    {
        const GameConfig automatic;
        QVERIFY(rememberForAccount([&](AccountMemory &m) { m.setRecord("1", automatic); }, "111"));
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
        QVERIFY(rememberForAccount([&](AccountMemory &m) { m.setRecord("20", stored); }, "111"));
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
        // The user's own line: no record of its own either, and its options stay the game's.
        GameConfig defaultsWithOwn = defaults;
        defaultsWithOwn.ownOptions = unescapedCustom;
        QCOMPARE(library.config("40"), defaultsWithOwn);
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
        GameConfig nativeWithOwn = ::recordForDisplay(2560, 1440);
        nativeWithOwn.ownOptions = unescapedCustom;
        QCOMPARE(library.config("40"), nativeWithOwn);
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
        QTest::newRow("neither -F nor -U: the upscaling game's line lacks -F")
            << QString(all).remove(" -F") << QStringList{"-F"} << int(OptionSupport::Accepted) << 1
            << QStringList{"-F"};
        // Options the lines can do without are left out where the build does not list them, and
        // FSR is spelt -U before -F existed: no line lacks anything then.
        QTest::newRow("no --backend: left out")
            << QString(all).remove("--backend ").remove("--hdr-enabled ") << QStringList()
            << int(OptionSupport::Lacking) << 0 << QStringList();
        QTest::newRow("-U and no -F, no fullscreen of windows, no grab")
            << QString(all).replace(" -F", " -U").remove(" --force-windows-fullscreen -g") << QStringList()
            << int(OptionSupport::Accepted) << 0 << QStringList();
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
        QCOMPARE(int(library.machine().optionSupport("--hdr-enabled")), hdr);
        const StartProblem problem = library.startProblem(library.pendingChanges());
        QCOMPARE(library.pendingChanges().size(), 3);
        QCOMPARE(problem.lines, problemLines);
        QCOMPARE(problem.compositorMissing, found.isEmpty());
        QCOMPARE(problem.lackingOptions, problemOptions);
    }

    // Each build gets its lines in its own spelling: when "Check again" finds another build, every
    // managed game's line is built anew (the games become pending), for the same record.
    void linesFollowTheBuild_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QStringList>("options"); // those of the upscaling game's line
        const QStringList sizes{"--prefer-vk-device", "-w", "-h", "-W", "-H"};
        const QStringList tail{"-f", "--force-windows-fullscreen", "-g"};
        QTest::newRow("Debian's 3.11.49") << "3.11.49" << sizes + QStringList{"-U", "-r", "-f"};
        QTest::newRow("3.12.5") << "3.12.5" << sizes + QStringList{"-F", "-r"} + tail;
        QTest::newRow("3.14.2") << "3.14.2" << sizes + QStringList{"-F", "-r"} + tail;
        QTest::newRow("3.16.4") << "3.16.4"
                                << QStringList{"--backend"} + sizes + QStringList{"-F", "-r"} + tail;
    }

    void linesFollowTheBuild()
    {
        QFETCH(QString, build);
        QFETCH(QStringList, options);
        GameLibrary library;
        setUp(library);
        // Lines written for a build that lists every option.
        const GameConfig record = with([](GameConfig &c) { c.renderW = 1600; });
        library.load(scanOf({{"10", built(record)}, {"20", std::nullopt}}));
        QVERIFY(library.isManaged("10"));
        QCOMPARE(library.pendingCount(), 0);

        QSignalSpy changed(&library, &GameLibrary::gamesChanged);
        CompositorFacts found;
        found.program = "/usr/bin/tarviksurge-gamescope";
        found.help = compositorHelpFromText(QString::fromUtf8(compositorHelpText(build)));
        QVERIFY(found.help.known);
        library.setCompositor(found);
        const bool newest = build == "3.16.4";
        const QList<QStringList> everyGame{{"10", "20"}};
        QCOMPARE(changedIds(changed), newest ? QList<QStringList>() : everyGame);
        QCOMPARE(library.pendingCount(), newest ? 0 : 1);
        QCOMPARE(library.machine().lineOptions(library.config("10")), options);
        const QString line = unescapedVdfValue(library.desiredLine("10"));
        QCOMPARE(LaunchOptionsCodec::parse(line), LaunchOptionsCodec::parse(built(record)));
        QVERIFY(LaunchOptionsCodec::lineAgreesWithRecord(line, library.config("10")));
        QCOMPARE(library.lackingOptions(), QStringList());

        // The list no longer known: the newest spelling again, and the line Steam holds.
        changed.clear();
        found.help = CompositorHelp();
        library.setCompositor(found);
        QCOMPARE(changedIds(changed), newest ? QList<QStringList>() : everyGame);
        QCOMPARE(library.pendingCount(), 0);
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
        QCOMPARE(library.config("30"), with([](GameConfig &c) { c.ownOptions = unescapedCustom; }));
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
        // Without an account's localconfig.vdf there is nowhere to write: nothing is listed.
        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}}, QString()));
        QCOMPARE(library.games().size(), 0);
        QCOMPARE(library.pendingCount(), 0);
        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}}, "111"));
        QCOMPARE(library.games().size(), 2);
        library.setManaged("10", true);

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

    // A game's own options are taken from its line until the user edits them: a line changed in
    // Steam while the tool runs (seen by Refresh, or in the file Apply reads) gives the record
    // its new options, for a game not yet taken over.
    void ownOptionsFollowTheLineUntilEdited()
    {
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", "-novid"}, {"20", "-novid"}, {"30", "-novid"}}));
        library.setManaged("20", true);
        library.setManaged("30", true);
        library.setConfig("30", with([](GameConfig &c) { c.ownOptions = "-mine"; }));

        library.load(scanOf({{"10", "gamemoderun %command%"}, {"20", "-dx11"}, {"30", "-dx11"}}));
        QCOMPARE(library.config("10").ownOptions, QStringLiteral("gamemoderun %command%"));
        QCOMPARE(library.config("20").ownOptions, QStringLiteral("-dx11"));
        QCOMPARE(library.config("30").ownOptions, QStringLiteral("-mine"));
        QCOMPARE(library.desiredLine("20"), built(with([](GameConfig &c) { c.ownOptions = "-dx11"; })));

        // An unchecked game's record edited before (checked, changed, unchecked) stays as it is.
        library.setManaged("10", true);
        library.setConfig("10", with([](GameConfig &c) {
                              c.outputW = 2560;
                              c.ownOptions = "gamemoderun %command%";
                          }));
        library.setManaged("10", false);
        library.setCurrentLaunchOptions({{"10", "-windowed"}, {"20", "-dx12"}, {"30", "-dx12"}});
        QCOMPARE(library.config("10").ownOptions, QStringLiteral("gamemoderun %command%"));
        QCOMPARE(library.config("20").ownOptions, QStringLiteral("-dx12"));
        QCOMPARE(library.config("30").ownOptions, QStringLiteral("-mine"));
    }

    // A line edited in Steam while the window is open (as Apply finds it in the file Steam left)
    // speaks for the game as it would at start-up: each kind of edit, on a game as listed, checked
    // or unchecked in the tool. "BUILT <own>" is the tool's line of the default record with those
    // own options; `width` the record's output width after.
    void steamEditsWhileOpen_data()
    {
        QTest::addColumn<QString>("listed");     // the line when the game was listed
        QTest::addColumn<QString>("remembered"); // the user's line from before the tool's
        QTest::addColumn<int>("toggle");         // 0 nothing, 1 checked, -1 unchecked, 2 width 2560 set
        QTest::addColumn<QString>("steam");      // the line Steam's file holds now
        QTest::addColumn<bool>("managed");       // checked after
        QTest::addColumn<QString>("own");        // the record's own options after
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("desired"); // "STEAM": the line Steam holds, so nothing is pending

        const auto tool = [this](const QString &own, int width = 1920) {
            GameConfig c;
            c.ownOptions = own;
            c.outputW = width;
            return built(c);
        };
        const QString dx11 = tool("%command% -dx11");
        QTest::newRow("the tool's line, an argument changed")
            << dx11 << "-dx11" << 0 << tool("%command% -dx12") << true << "%command% -dx12" << 1920
            << "STEAM";
        QTest::newRow("the tool's line, an argument added")
            << dx11 << "-dx11" << 0 << dx11 + " -skipintro" << true << "%command% -dx11 -skipintro" << 1920
            << "STEAM";
        QTest::newRow("the tool's line, its settings changed")
            << dx11 << "-dx11" << 0 << tool("%command% -dx11", 2560) << true << "%command% -dx11" << 2560
            << "STEAM";
        QTest::newRow("the tool's line, an argument changed, settings edited here")
            << dx11 << "-dx11" << 2 << tool("%command% -dx12") << true << "%command% -dx12" << 2560
            << tool("%command% -dx12", 2560);
        QTest::newRow("the tool's line, an argument changed, unchecked here")
            << dx11 << "-dx11" << -1 << tool("%command% -dx12") << false << "%command% -dx12" << 1920
            << "%command% -dx12";
        QTest::newRow("the tool's line replaced by the user's")
            << dx11 << "-dx11" << 0 << "mangohud %command%" << false << "mangohud %command%" << 1920
            << "STEAM";
        QTest::newRow("the tool's line pasted into an unchecked game")
            << "-novid"
            << "" << 0 << tool("%command% -dx12", 2560) << true << "%command% -dx12" << 2560 << "STEAM";
        QTest::newRow("the tool's line pasted into a game checked here")
            << "-novid"
            << "" << 1 << tool("%command% -dx12") << true << "%command% -dx12" << 1920 << "STEAM";
        QTest::newRow("the user's line changed, unchecked")
            << "-novid"
            << "" << 0 << "-novid -x" << false << "-novid -x" << 1920 << "STEAM";
        QTest::newRow("the user's line changed, checked here")
            << "-novid"
            << "" << 1 << "-dx12" << true << "-dx12" << 1920 << tool("-dx12");
    }

    void steamEditsWhileOpen()
    {
        QFETCH(QString, listed);
        QFETCH(QString, remembered);
        QFETCH(int, toggle);
        QFETCH(QString, steam);
        QFETCH(bool, managed);
        QFETCH(QString, own);
        QFETCH(int, width);
        QFETCH(QString, desired);
        if (!remembered.isEmpty()) {
            QVERIFY(rememberForAccount(
                [&](AccountMemory &m) {
                    m.setPreviousLaunchOptions("10", remembered);
                    m.setRecord("10", with([&](GameConfig &c) { c.ownOptions = "%command% " + remembered; }));
                },
                "111"));
        }
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", listed}}));
        if (toggle == 1 || toggle == -1)
            library.setManaged("10", toggle > 0);
        if (toggle == 2) {
            GameConfig edited = library.config("10");
            edited.outputW = 2560;
            library.setConfig("10", edited);
        }

        library.setCurrentLaunchOptions({{"10", steam}});
        QCOMPARE(library.isManaged("10"), managed);
        QCOMPARE(library.config("10").ownOptions, own);
        QCOMPARE(library.config("10").outputW, width);
        QCOMPARE(library.desiredLine("10"), desired == "STEAM" ? steam : desired);
        // What the game follows is what a start with that line would give it.
        if (toggle == 0) {
            GameLibrary restarted;
            setUp(restarted);
            restarted.load(scanOf({{"10", steam}}));
            QCOMPARE(restarted.config("10"), library.config("10"));
            QCOMPARE(restarted.isManaged("10"), managed);
        }
    }

    // Unchecking a game with the tool's line gives back the line from before byte for byte only
    // while its own options are still those taken over (as the line carries them); once changed,
    // in the tool or in Steam, the own options as they are now, as a plain line; never a text the
    // line could not carry.
    void giveBack_data()
    {
        QTest::addColumn<QString>(
            "remembered"); // the user's line before the tool's, as Steam's file holds it
        QTest::addColumn<std::optional<QString>>("edited");  // own options typed in the tool
        QTest::addColumn<std::optional<QString>>("inSteam"); // own options of the tool's line Steam holds now
        QTest::addColumn<int>("kind");                       // GiveBack
        QTest::addColumn<QString>("desired");
        using O = std::optional<QString>;
        const int remembered = int(GiveBack::RememberedLine);
        const int own = int(GiveBack::OwnOptions);
        const QString spaced = QStringLiteral("gamemoderun  %command%   -novid");

        QTest::newRow("unchanged: byte for byte") << spaced << O() << O() << remembered << spaced;
        QTest::newRow("typed again as the line carries them")
            << spaced << O("gamemoderun %command% -novid") << O() << remembered << spaced;
        QTest::newRow("changed in the tool") << spaced << O("gamemoderun %command% -skipintro") << O() << own
                                             << "gamemoderun %command% -skipintro";
        QTest::newRow("changed in Steam") << spaced << O() << O("gamemoderun %command% -novid -skipintro")
                                          << own << "gamemoderun %command% -novid -skipintro";
        QTest::newRow("cleared in the tool") << spaced << O("") << O() << own << "";
        QTest::newRow("quotes written with Steam's escapes")
            << spaced << O(unescapedCustom) << O() << own << custom;
        QTest::newRow("a text the line cannot carry is no line either")
            << spaced << O("%command% ; echo hi") << O() << remembered << spaced;
        QTest::newRow("variables the tool sets itself were never carried")
            << "DRI_PRIME=1 %command%" << O() << O() << remembered << "DRI_PRIME=1 %command%";
    }

    void giveBack()
    {
        QFETCH(QString, remembered);
        QFETCH(std::optional<QString>, edited);
        QFETCH(std::optional<QString>, inSteam);
        QFETCH(int, kind);
        QFETCH(QString, desired);
        const QString takenOver = LaunchOptionsCodec::takeOverOwnOptions(unescapedVdfValue(remembered));
        const QString line = built(with([&](GameConfig &c) { c.ownOptions = takenOver; }));
        QVERIFY(rememberForAccount(
            [&](AccountMemory &m) {
                m.setPreviousLaunchOptions("10", remembered);
                m.setRecord("10", with([&](GameConfig &c) { c.ownOptions = takenOver; }));
            },
            "111"));
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", line}}));
        QVERIFY(library.isManaged("10"));
        if (edited) {
            GameConfig config = library.config("10");
            config.ownOptions = *edited;
            library.setConfig("10", config);
        }
        if (inSteam)
            library.setCurrentLaunchOptions(
                {{"10", built(with([&](GameConfig &c) { c.ownOptions = *inSteam; }))}});
        QCOMPARE(library.giveBack(*library.game("10")), GiveBack::Nothing);
        library.setManaged("10", false);
        QCOMPARE(int(library.giveBack(*library.game("10"))), kind);
        QCOMPARE(library.desiredLine("10"), desired);
    }

    // A library path that no launch line can carry is left out of every line.
    void unusablePrefixIsLeftOut()
    {
        GameLibrary library;
        setUp(library);
        library.setGamescopePrefix(QStringLiteral("/home/o'brien/gs"));
        library.load(scanOf({{"10", std::nullopt}}));
        library.setManaged("10", true);
        QCOMPARE(library.desiredLine("10"), built(GameConfig()));
        library.setGamescopePrefix(QStringLiteral("/home/me/My Games/gs"));
        QVERIFY(library.desiredLine("10").contains(
            QStringLiteral(" LD_LIBRARY_PATH='/home/me/My Games/gs'${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} ")));
    }

    // An edit is what the user changed against what Steam's file and the store give a game; only
    // edits that change a line count as pending ones, and Discard drops every edit. "BUILT" is the
    // line of the default record built at `lineAt` Hz, stored beside it when `stored` is set.
    void editsAndDiscard_data()
    {
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<int>("lineAt");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("toggle");     // 0 nothing, 1 check, -1 uncheck
        QTest::addColumn<QString>("change"); // of the record: "", "upscaling", "back", "holdback"
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("edited");
        using O = std::optional<QString>;
        QTest::newRow("nothing done") << O(custom) << 0 << false << 0 << "" << false << false;
        QTest::newRow("checked") << O(custom) << 0 << false << 1 << "" << true << true;
        QTest::newRow("unchecked") << O("BUILT") << 144 << false << -1 << "" << true << true;
        QTest::newRow("its record changed") << O("BUILT") << 144 << false << 0 << "upscaling" << true << true;
        QTest::newRow("changed and back") << O("BUILT") << 144 << false << 0 << "back" << false << false;
        // The automatic cap of a line built for a 60 Hz display follows the 144 Hz one.
        QTest::newRow("the machine changed, not the user")
            << O("BUILT") << 60 << true << 0 << "" << true << false;
        // The line of a game without frame generation does not carry its hold-back.
        QTest::newRow("an edit the line does not show")
            << O() << 0 << false << 0 << "holdback" << false << true;
    }

    void editsAndDiscard()
    {
        QFETCH(std::optional<QString>, current);
        QFETCH(int, lineAt);
        QFETCH(bool, stored);
        QFETCH(int, toggle);
        QFETCH(QString, change);
        QFETCH(bool, pending);
        QFETCH(bool, edited);
        if (current == "BUILT")
            current = built(GameConfig(), lineAt);
        if (stored)
            QVERIFY(rememberForAccount([](AccountMemory &memory) { memory.setRecord("10", GameConfig()); },
                                       "111"));
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", current}, {"20", std::nullopt}}));
        const GameConfig before = library.config("10");
        const bool managedBefore = library.isManaged("10");
        if (toggle != 0)
            library.setManaged("10", toggle > 0);
        GameConfig record = before;
        if (change == "upscaling" || change == "back")
            record.upscaling = !record.upscaling;
        if (change == "holdback") {
            record.framegen = false;
            record.holdback = 2;
        }
        library.setConfig("10", record);
        if (change == "back")
            library.setConfig("10", before);

        QCOMPARE(library.isPending(*library.game("10")), pending);
        QCOMPARE(library.isEdited("10"), edited);
        QVERIFY(!library.isEdited("20"));
        QCOMPARE(library.pendingEdits(), pending && edited ? QStringList{"10"} : QStringList());
        QCOMPARE(library.hasPendingEdits(), pending && edited);

        QSignalSpy changed(&library, &GameLibrary::gamesChanged);
        library.discardEdits();
        QCOMPARE(changedIds(changed), edited ? QList<QStringList>{{"10"}} : QList<QStringList>());
        QCOMPARE(library.config("10"), before);
        QCOMPARE(library.isManaged("10"), managedBefore);
        QVERIFY(!library.isEdited("10"));
        QVERIFY(!library.hasPendingEdits());
    }

    // Discard goes back to what the file and the store hold now: a Refresh keeps edits but reads
    // the lines again, and records of games that left the list go. Another account's edits wait.
    void discardOnlyTheShownAccount()
    {
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}}, "222"));
        library.setManaged("20", true);
        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}, {"30", std::nullopt}}, "111"));
        library.setManaged("10", true);
        library.setManaged("30", true);
        library.setConfig("30", with([](GameConfig &c) { c.caphz = 50; }));
        // Game 30 is uninstalled; the user put the tool's line on game 10 in Steam meanwhile.
        library.load(scanOf({{"10", built(GameConfig())}, {"20", std::nullopt}}, "111"));
        QVERIFY(library.isManaged("10"));
        QCOMPARE(library.pendingEdits(), QStringList()); // Steam holds now what the user chose
        QCOMPARE(library.records().value("30").caphz, 50);
        library.setConfig("10", with([](GameConfig &c) { c.outputW = 2560; }));
        QCOMPARE(library.pendingEdits(), QStringList{"10"});

        library.discardEdits();
        QVERIFY(library.isManaged("10"));
        QCOMPARE(library.config("10"), LaunchOptionsCodec::parse(built(GameConfig())));
        QVERIFY(!library.records().contains("30"));
        library.load(scanOf({{"10", std::nullopt}, {"20", std::nullopt}}, "222"));
        QVERIFY(library.isManaged("20"));
        QCOMPARE(library.pendingEdits(), QStringList{"20"});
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
        // The game is being taken over: its own options are what the file holds now.
        QCOMPARE(library.config("10").ownOptions, QStringLiteral("-novid %command%"));
        const QString taken = built(with([](GameConfig &c) { c.ownOptions = "-novid %command%"; }));
        QCOMPARE(library.desiredLine("10"), taken);
        library.setWrittenLaunchOptions({{"10", taken}, {"99", "-y"}});
        QCOMPARE(library.game("10")->launchOptions, taken);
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
        QCOMPARE(library.machine().renderGpu, 0);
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
        QCOMPARE(library.machine().compositingGpu, 0);
        QCOMPARE(library.machine().renderGpu, proposed);
    }
};

TARVIK_TEST_MAIN(TestLibrary)
#include "tst_library.moc"
