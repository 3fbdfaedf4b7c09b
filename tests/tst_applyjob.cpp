// Apply and restore as the job runs them, with a Steam in memory: where each run stops, what it
// leaves in Steam's file, its backups and the tool's settings, and what the library holds after.

#include "config/GameConfigStore.h"
#include "config/LaunchOptionsCodec.h"
#include "library/ApplyJob.h"
#include "library/GameLibrary.h"
#include "probe/GpuProbe.h"
#include "steam/LocalConfigBackups.h"
#include "support/FakeSteamControl.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>

namespace {

const QString userOptions = QStringLiteral("-novid %command%");

// Whether the settings store's file holds a game's record: what a sync wrote, not what the
// process keeps in memory.
bool recordOnDisk()
{
    return readFileBytes(testHome() + "/.config/TarvikSurge/TarvikSurge.conf").contains("framegen");
}

QString storedOriginal(const QString &appId)
{
    return QSettings("TarvikSurge", "TarvikSurge").value("original/" + appId, "<none>").toString();
}

} // namespace

class TestApplyJob : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    QList<GpuInfo> gpus;

    QString built(const GameConfig &config)
    {
        return LaunchOptionsCodec::build(config, gpus[0], gpus[1], QString(), QString(), 144);
    }

    // The fixture home's Steam, listed by a library on the fixture machine.
    void list(GameLibrary &library)
    {
        library.setRefreshRate(144);
        library.setGpus(gpus);
        library.load(scanSteam(QString(), testHome()));
    }

private slots:
    void initTestCase()
    {
        const HostPaths host = writeFakeGpus(fixtures.path());
        gpus = probeGpus(host.drmDir, host.pciIdsFiles);
        QCOMPARE(gpus.size(), 2);
    }

    void init() { resetHome(); }

    // Steam closed by the job writes its file as it exits; the plan comes from that file.
    void applyAfterSteamClosed()
    {
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}, {"20", "Bravo", {}}});
        GameLibrary library;
        list(library);
        library.setManaged("10", true);
        FakeSteamControl steam(true);
        const QString steamsAlpha = QStringLiteral("gamemoderun %command%");
        steam.onExit = [&] {
            QVERIFY(writeTree(QFileInfo(config).absolutePath(),
                              {{"localconfig.vdf", localConfigText({{"10", "Alpha", steamsAlpha},
                                                                    {"20", "Bravo", "-windowed"}})}}));
        };
        ApplyJob job(library, steam);
        QCOMPARE(job.localConfigPath(), config);
        QVERIFY(job.hasPendingChanges());
        QVERIFY(job.steamRunning());
        QCOMPARE(job.closeSteam(90, [] { return true; }), SteamShutdown::Exited);

        const ApplyOutcome outcome = job.apply();
        QCOMPARE(outcome.result, ApplyOutcome::Result::Applied);
        QCOMPARE(outcome.planned, 1);
        QCOMPARE(outcome.applied, 1);
        QCOMPARE(outcome.failures, QList<ApplyFailure>());
        QCOMPARE(steam.calls, (QStringList{"shutdown", "wait 90"}));
        const QMap<QString, QString> values = vdfLaunchOptions(config);
        QCOMPARE(values.value("10"), built(GameConfig()));
        QCOMPARE(values.value("20"), QStringLiteral("-windowed"));
        QCOMPARE(localConfigBackups(config).size(), 1);
        QCOMPARE(storedOriginal("10"), steamsAlpha);
        QCOMPARE(storedOriginal("20"), QStringLiteral("<none>"));
        QCOMPARE(QSettings("TarvikSurge", "TarvikSurge").value("gpu/render/pciAddress").toString(),
                 gpus[1].pciAddress);
        // Alpha's record is the user's now; Bravo's is still the defaults for new games, and stored
        // it would stand in the way of defaults set later.
        QVERIFY(GameConfigStore(library.settings()).load("10").has_value());
        QCOMPARE(GameConfigStore(library.settings()).load("20"), std::nullopt);
        QCOMPARE(library.game("20")->launchOptions, QStringLiteral("-windowed"));
        QCOMPARE(library.pendingCount(), 0);
        job.startSteam();
        QCOMPARE(steam.calls.last(), QStringLiteral("start"));
    }

    // Where a run stops, Steam's file is as it was. Alpha can be written; Bravo's block has no
    // key at all, so no entry can be inserted into it.
    void stops_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<ApplyOutcome::Result>("result");
        QTest::addColumn<int>("backups");
        QTest::addColumn<bool>("settingsSaved");
        using R = ApplyOutcome::Result;
        QTest::newRow("file unreadable") << "latin1" << R::ReadFailed << 0 << false;
        QTest::newRow("file already holds the lines") << "written" << R::AlreadyThere << 0 << false;
        QTest::newRow("no backup possible") << "no backup" << R::BackupFailed << 0 << false;
        QTest::newRow("settings store not writable") << "store" << R::SettingsNotSaved << 1 << false;
        QTest::newRow("every change refused") << "refused" << R::AllRefused << 1 << true;
        QTest::newRow("Steam started again") << "steam" << R::SteamStartedAgain << 1 << true;
        QTest::newRow("save fails") << "save" << R::SaveFailed << 1 << true;
    }

    void stops()
    {
        QFETCH(QString, fault);
        QFETCH(ApplyOutcome::Result, result);
        QFETCH(int, backups);
        QFETCH(bool, settingsSaved);
        const QList<FixtureGame> games{{"10", "Alpha", userOptions}, {"20", "Bravo", {}}};
        const QString config = writeSteamFixture(testHome(), games);
        const QString dir = QFileInfo(config).absolutePath();
        GameLibrary library;
        list(library);
        library.setManaged(fault == "refused" ? "20" : "10", true);

        QList<FixtureGame> blocks = games;
        if (fault == "no backup" || fault == "save") {
            // Apps that are not installed make the file larger than the tool's settings will be.
            for (int i = 0; i < 400; ++i)
                blocks.append({QString::number(50000 + i), QString(), QStringLiteral("%command% -windowed")});
        }
        QString text = localConfigText(blocks);
        if (fault == "latin1")
            text.replace("\"Playtime\"", "\"Spielzeit f\u00fcr\"");
        if (fault == "written")
            text = localConfigText({{"10", "Alpha", built(GameConfig())}, {"20", "Bravo", {}}});
        if (fault == "refused")
            text.replace("\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1733000000\"\n"
                         "\t\t\t\t\t\t\"Playtime\"\t\t\"42\"\n\t\t\t\t\t}\n",
                         "\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t}\n");
        const QByteArray before = fault == "latin1" ? text.toLatin1() : text.toUtf8();
        QVERIFY(writeTree(dir, {{"localconfig.vdf", before}}));
        if (fault == "store")
            QVERIFY(writeTree(testHome(), {{".config/TarvikSurge", "a plain file, not a folder\n"}}));
        FakeSteamControl steam;
        if (fault == "steam")
            steam.running = true;
        // A limit on the size of the files this process writes makes the backup fail, or only the
        // save, which writes more than the backup copies.
        std::optional<FileSizeLimit> limit;
        if (fault == "no backup")
            limit.emplace(before.size() / 2);
        if (fault == "save")
            limit.emplace(before.size() + 8);

        const ApplyOutcome outcome = ApplyJob(library, steam).apply();
        limit.reset();
        QCOMPARE(outcome.result, result);
        QCOMPARE(readFileBytes(config), before);
        QCOMPARE(localConfigBackups(config).size(), backups);
        QCOMPARE(recordOnDisk(), settingsSaved);
        QCOMPARE(outcome.applied, 0);
        if (fault == "latin1")
            QCOMPARE(outcome.error, QStringLiteral("localconfig.vdf is not valid UTF-8; refusing to write"));
        if (fault == "store")
            QCOMPARE(outcome.error, testHome() + "/.config/TarvikSurge/TarvikSurge.conf");
        if (fault == "refused")
            QCOMPARE(outcome.failures,
                     (QList<ApplyFailure>{{"20", "Bravo", QStringLiteral("cannot determine indentation")}}));
        // What stays pending is what the file still lacks.
        QCOMPARE(library.pendingCount(), fault == "written" ? 0 : 1);
        QCOMPARE(steam.calls, QStringList());
    }

    // A refused change leaves the others to go in; the count says how many did.
    void partlyRefused()
    {
        const QList<FixtureGame> games{{"10", "Alpha", {}}, {"20", "Bravo", {}}};
        const QString config = writeSteamFixture(testHome(), games);
        QString text = localConfigText(games);
        text.replace("\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1733000000\"\n"
                     "\t\t\t\t\t\t\"Playtime\"\t\t\"42\"\n\t\t\t\t\t}\n",
                     "\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t}\n");
        QVERIFY(writeTree(QFileInfo(config).absolutePath(), {{"localconfig.vdf", text}}));
        GameLibrary library;
        list(library);
        library.setManaged("10", true);
        library.setManaged("20", true);
        FakeSteamControl steam;
        const ApplyOutcome outcome = ApplyJob(library, steam).apply();
        QCOMPARE(outcome.result, ApplyOutcome::Result::Applied);
        QCOMPARE(outcome.planned, 2);
        QCOMPARE(outcome.applied, 1);
        QCOMPARE(outcome.failures.size(), 1);
        QCOMPARE(outcome.failures[0].appId, QStringLiteral("20"));
        QCOMPARE(vdfLaunchOptions(config).value("10"), built(GameConfig()));
        QCOMPARE(library.pendingChanges(), (QList<LaunchOptionsChange>{{"20", built(GameConfig())}}));
    }

    // Closing Steam: the request goes once; the wait ends when Steam goes, runs out, or is cancelled.
    void closeSteam_data()
    {
        QTest::addColumn<FakeSteamControl::OnShutdown>("onShutdown");
        QTest::addColumn<int>("cancelAtTick"); // 0: never
        QTest::addColumn<SteamShutdown>("result");
        QTest::addColumn<QStringList>("calls");
        using S = FakeSteamControl::OnShutdown;
        QTest::newRow("exits") << S::Exit << 0 << SteamShutdown::Exited << QStringList{"shutdown", "wait 3"};
        QTest::newRow("ignores the request")
            << S::Ignore << 0 << SteamShutdown::TimedOut << QStringList{"shutdown", "wait 3"};
        QTest::newRow("cancelled") << S::Ignore << 2 << SteamShutdown::Cancelled
                                   << QStringList{"shutdown", "wait 3"};
        QTest::newRow("cannot be asked: no wait")
            << S::CannotAsk << 0 << SteamShutdown::NotStarted << QStringList{};
    }

    void closeSteam()
    {
        QFETCH(FakeSteamControl::OnShutdown, onShutdown);
        QFETCH(int, cancelAtTick);
        QFETCH(SteamShutdown, result);
        QFETCH(QStringList, calls);
        GameLibrary library;
        FakeSteamControl steam(true, onShutdown);
        int ticks = 0;
        QCOMPARE(ApplyJob(library, steam).closeSteam(3, [&] { return ++ticks != cancelAtTick; }), result);
        QCOMPARE(steam.calls, calls);
        QCOMPARE(steam.running, result != SteamShutdown::Exited);
        QCOMPARE(ticks, result == SteamShutdown::TimedOut ? 6 : cancelAtTick);
    }

    // A restore puts the backup in place, keeps the file it replaces, and lists the games as the
    // restored file has them: edits not applied are gone.
    void restore_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<RestoreOutcome::Result>("result");
        QTest::newRow("restored") << "" << RestoreOutcome::Result::Restored;
        QTest::newRow("Steam started again") << "steam" << RestoreOutcome::Result::SteamStartedAgain;
        QTest::newRow("backup damaged since it was listed") << "damaged" << RestoreOutcome::Result::Failed;
    }

    void restore()
    {
        QFETCH(QString, fault);
        QFETCH(RestoreOutcome::Result, result);
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}, {"20", "Bravo", {}}});
        const QByteArray current = readFileBytes(config);
        const QByteArray backupBytes =
            localConfigText({{"10", "Alpha", {}}, {"20", "Bravo", built(GameConfig())}}).toUtf8();
        QVERIFY(writeTree(QFileInfo(config).absolutePath(),
                          {{"localconfig.vdf.bak-tarvik-1700000000", backupBytes}}));
        const QList<LocalConfigBackup> backups = listLocalConfigBackups(config);
        QCOMPARE(backups.size(), 1);
        if (fault == "damaged")
            QVERIFY(writeTree(QFileInfo(config).absolutePath(),
                              {{"localconfig.vdf.bak-tarvik-1700000000", QByteArray("\"apps\" { \xff")}}));

        GameLibrary library;
        list(library);
        library.setManaged("10", true); // not applied
        FakeSteamControl steam(fault == "steam");
        const RestoreOutcome outcome = ApplyJob(library, steam).restore(backups[0]);
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.error.isEmpty(), fault != "damaged");
        if (fault.isEmpty()) {
            QCOMPARE(readFileBytes(config), backupBytes);
            const QStringList names = localConfigBackups(config);
            QCOMPARE(names.size(), 2);
            QCOMPARE(readFileBytes(QFileInfo(config).absolutePath() + "/" + names.last()), current);
            QVERIFY(!library.isManaged("10"));
            QVERIFY(library.isManaged("20"));
            QCOMPARE(library.pendingCount(), 0);
        } else {
            QCOMPARE(readFileBytes(config), current);
            QCOMPARE(localConfigBackups(config).size(), 1);
            QVERIFY(library.isManaged("10"));
            QCOMPARE(library.pendingCount(), 1);
        }
        QCOMPARE(steam.calls, QStringList());
    }
};

TARVIK_TEST_MAIN(TestApplyJob)
#include "tst_applyjob.moc"
