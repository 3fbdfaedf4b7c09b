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
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>

namespace {

const QString userOptions = QStringLiteral("-novid %command%");

// Whether the account's memory file holds a game's record: what was written, not what the
// process keeps.
bool recordOnDisk(const QString &accountId = fixtureAccountId)
{
    const std::optional<AccountMemory> memory = rememberedForAccount(accountId);
    return memory && !memory->isEmpty() && memory->record(memory->appIds().first());
}

QString storedOriginal(const QString &appId, const QString &accountId = fixtureAccountId)
{
    const AccountMemory memory = rememberedForAccount(accountId).value_or(AccountMemory());
    return memory.hasPreviousLaunchOptions(appId) ? memory.previousLaunchOptions(appId) : "<none>";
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
        library.load(scanSteam({}, testHome()));
    }

private slots:
    void initTestCase()
    {
        gpus = probeFakeGpus(fixtures.path());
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
        // The options Steam wrote as it exited are the ones the game's line keeps.
        GameConfig alpha;
        alpha.ownOptions = steamsAlpha;
        QCOMPARE(values.value("10"), built(alpha));
        QCOMPARE(values.value("20"), QStringLiteral("-windowed"));
        QCOMPARE(localConfigBackups(config).size(), 1);
        QCOMPARE(storedOriginal("10"), steamsAlpha);
        QCOMPARE(storedOriginal("20"), QStringLiteral("<none>"));
        QCOMPARE(QSettings("TarvikSurge", "TarvikSurge").value("gpu/render/pciAddress").toString(),
                 gpus[1].pciAddress);
        // Alpha's record is the user's now; Bravo's is still the defaults for new games, and stored
        // it would stand in the way of defaults set later.
        QVERIFY(rememberedForAccount()->record("10").has_value());
        QCOMPARE(rememberedForAccount()->record("20"), std::nullopt);
        QCOMPARE(library.game("20")->launchOptions, QStringLiteral("-windowed"));
        QCOMPARE(library.pendingCount(), 0);
        job.startSteam();
        QCOMPARE(steam.calls.last(), QStringLiteral("start"));
    }

    // A record change that reaches no line (pacing while frame generation is off) makes nothing
    // pending, but the next Apply saves it with every record, and the next start keeps it.
    void recordChangeThatReachesNoLine()
    {
        writeSteamFixture(testHome(), {{"10", "Alpha", {}}, {"20", "Bravo", {}}});
        GameConfig quiet;
        quiet.framegen = false;
        FakeSteamControl steam;
        {
            GameLibrary library;
            list(library);
            library.setManaged("10", true);
            library.setConfig("10", quiet);
            QCOMPARE(ApplyJob(library, steam).apply().result, ApplyOutcome::Result::Applied);
            quiet.pacing = 22;
            library.setConfig("10", quiet);
            QCOMPARE(library.pendingCount(), 0);
            library.setManaged("20", true);
            QCOMPARE(ApplyJob(library, steam).apply().result, ApplyOutcome::Result::Applied);
        }
        QCOMPARE(rememberedForAccount()->record("10"), std::optional(quiet));
        GameLibrary library;
        list(library);
        QCOMPARE(library.config("10"), quiet);
        QCOMPARE(library.pendingCount(), 0);
    }

    // Two accounts manage the same game in turn; each keeps its own options and its own record.
    void eachAccountKeepsItsOwn()
    {
        QVERIFY(writeTree(testHome(), {{".local/share/Steam/steamapps/appmanifest_10.acf",
                                        appManifestText("10", "Alpha")}}));
        const QStringList files =
            writeSteamAccounts(steamFixtureRoot(),
                               {{"111", "Alice", true, {{"10", "Alpha", QStringLiteral("-alice %command%")}}},
                                {"222", "Bob", false, {{"10", "Alpha", QStringLiteral("-bob %command%")}}}});
        QCOMPARE(files.size(), 2);
        GameConfig fixed;
        fixed.caphz = 72;
        FakeSteamControl steam;
        {
            GameLibrary library;
            list(library);
            QCOMPARE(library.steam().accountId, QStringLiteral("111"));
            ApplyJob job(library, steam);
            library.setManaged("10", true);
            QCOMPARE(job.apply().result, ApplyOutcome::Result::Applied);

            QVERIFY(library.chooseAccount("222"));
            library.setManaged("10", true);
            library.setConfig("10", fixed);
            QCOMPARE(job.apply().result, ApplyOutcome::Result::Applied);
            QCOMPARE(vdfLaunchOptions(files[1]).value("10"), built(fixed));

            QVERIFY(library.chooseAccount("111"));
            QVERIFY(library.isManaged("10"));
            // Alice's automatic cap, not Bob's 72, and her own options.
            GameConfig alices;
            alices.ownOptions = QStringLiteral("-alice %command%");
            QCOMPARE(library.config("10"), alices);
            library.setManaged("10", false);
            QCOMPARE(job.apply().result, ApplyOutcome::Result::Applied);
        }
        QCOMPARE(vdfLaunchOptions(files[0]).value("10"), QStringLiteral("-alice %command%"));
        QCOMPARE(vdfLaunchOptions(files[1]).value("10"), built(fixed));
        QCOMPARE(storedOriginal("10", "111"), QStringLiteral("-alice %command%"));
        QCOMPARE(storedOriginal("10", "222"), QStringLiteral("-bob %command%"));
        QCOMPARE(rememberedForAccount("222")->record("10"), std::optional(fixed));

        // After a restart, Bob unchecks the game and gets his own options back.
        GameLibrary library;
        list(library);
        QVERIFY(library.chooseAccount("222"));
        QCOMPARE(library.config("10"), fixed);
        library.setManaged("10", false);
        QCOMPARE(ApplyJob(library, steam).apply().result, ApplyOutcome::Result::Applied);
        QCOMPARE(vdfLaunchOptions(files[1]).value("10"), QStringLiteral("-bob %command%"));
    }

    // Own options the line cannot carry, typed in the tool or found in the file Steam wrote as it
    // closed for Apply: Apply stops before writing anything and names the game and why; agreed to,
    // it writes the line without them, and the typed text stays the record's, after a restart too.
    // Words before the tool's line that the game's command can carry are simply kept.
    void ownOptionsLeftOut_data()
    {
        QTest::addColumn<std::optional<QString>>("typed"); // own options typed in the tool
        QTest::addColumn<QString>("steamAdds"); // put before (ending in a blank) or after the line in Steam
        QTest::addColumn<QString>("reason");    // the question's; empty: none asked
        QTest::addColumn<QString>("kept");      // the record's own options after
        QTest::addColumn<QString>("written");   // the own options the written line carries
        using O = std::optional<QString>;
        QTest::newRow("a quote never closed, typed") << O("FOO=\"unterminated %command%") << ""
                                                     << "Not used: a quote is not closed."
                                                     << "FOO=\"unterminated %command%"
                                                     << "";
        QTest::newRow("a second command, typed")
            << O("%command% ; echo hi") << ""
            << "Not used: ; outside quotes would end the compositor's command. Put it in quotes if it "
               "belongs to a value."
            << "%command% ; echo hi"
            << "";
        QTest::newRow("output redirected in Steam")
            << O() << " 2>~/game.log"
            << "Not used: > outside quotes would end the compositor's command. Put it in quotes if it "
               "belongs to a value."
            << "%command% -novid 2>~/game.log"
            << "";
        QTest::newRow("a wrapper before the line in Steam") << O() << "gamemoderun "
                                                            << ""
                                                            << "gamemoderun %command% -novid"
                                                            << "gamemoderun %command% -novid";
        QTest::newRow("a second command before the line in Steam")
            << O() << "ionice -c3 ; "
            << "Not used: ; outside quotes would end the compositor's command. Put it in quotes if it "
               "belongs to a value."
            << "ionice -c3 ; %command% -novid"
            << "";
    }

    void ownOptionsLeftOut()
    {
        QFETCH(std::optional<QString>, typed);
        QFETCH(QString, steamAdds);
        QFETCH(QString, reason);
        QFETCH(QString, kept);
        QFETCH(QString, written);
        GameConfig taken;
        taken.ownOptions = QStringLiteral("%command% -novid");
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", built(taken)}});
        QVERIFY(rememberForAccount([&](AccountMemory &m) {
            m.setPreviousLaunchOptions("10", "-novid");
            m.setRecord("10", taken);
        }));
        GameLibrary library;
        list(library);
        if (typed) {
            GameConfig edited = library.config("10");
            edited.ownOptions = *typed;
            library.setConfig("10", edited);
        }
        FakeSteamControl steam(true);
        const QString inSteam = steamAdds.endsWith(' ') ? steamAdds + built(taken) : built(taken) + steamAdds;
        if (!steamAdds.isEmpty()) {
            steam.onExit = [&] {
                QVERIFY(writeTree(QFileInfo(config).absolutePath(),
                                  {{"localconfig.vdf", localConfigText({{"10", "Alpha", inSteam}})}}));
            };
        }
        ApplyJob job(library, steam);
        QCOMPARE(job.closeSteam(90, [] { return true; }), SteamShutdown::Exited);
        const QByteArray before = readFileBytes(config);

        ApplyOutcome outcome = job.apply();
        if (!reason.isEmpty()) {
            QCOMPARE(outcome.result, ApplyOutcome::Result::OwnOptionsLeftOut);
            QCOMPARE(outcome.leftOut, (QList<LeftOutOwnOptions>{{"10", "Alpha", kept, reason}}));
            QCOMPARE(readFileBytes(config), before);
            QCOMPARE(localConfigBackups(config), QStringList());
            QCOMPARE(rememberedForAccount()->record("10"), std::optional(taken));
            outcome = job.apply(outcome.leftOut);
        }
        QCOMPARE(outcome.result, ApplyOutcome::Result::Applied);
        QCOMPARE(outcome.leftOut, QList<LeftOutOwnOptions>());
        GameConfig line = taken;
        line.ownOptions = written;
        QCOMPARE(vdfLaunchOptions(config).value("10"), built(line));
        QCOMPARE(library.config("10").ownOptions, kept);
        QCOMPARE(library.pendingCount(), 0);
        // Never the "previous options": unchecked, the game gets back the line from before.
        library.setManaged("10", false);
        QCOMPARE(library.desiredLine("10"), reason.isEmpty() ? kept : QStringLiteral("-novid"));

        GameLibrary restarted;
        list(restarted);
        QCOMPARE(restarted.config("10").ownOptions, kept);
        QCOMPARE(restarted.pendingCount(), 0);
    }

    // Where a run stops, Steam's file is as it was, and a run that writes nothing leaves no backup. Alpha can
    // be written; Bravo's block has no key at all, so no entry can be inserted into it.
    void stops_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<ApplyOutcome::Result>("result");
        QTest::addColumn<int>("backups");
        QTest::addColumn<bool>("settingsSaved"); // the account's memory file was written
        using R = ApplyOutcome::Result;
        QTest::newRow("file unreadable") << "latin1" << R::ReadFailed << 0 << false;
        QTest::newRow("file already holds the lines") << "written" << R::AlreadyThere << 0 << false;
        QTest::newRow("account memory not writable") << "memory" << R::SettingsNotSaved << 0 << false;
        QTest::newRow("account memory unreadable") << "damaged memory" << R::SettingsNotSaved << 0 << false;
        QTest::newRow("settings store not writable") << "store" << R::SettingsNotSaved << 0 << true;
        QTest::newRow("Steam started again") << "steam" << R::SteamStartedAgain << 0 << true;
        QTest::newRow("every change refused") << "refused" << R::AllRefused << 0 << true;
        QTest::newRow("no backup possible") << "no backup" << R::BackupFailed << 0 << true;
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
        // A memory file damaged by hand: what it holds is not known, so it must not be replaced.
        const QByteArray damaged("{\"games\": {\"10\": {\"previousLaunchOptions\": ");
        if (fault == "damaged memory")
            QVERIFY(writeTree(testHome(), {{".local/share/TarvikSurge/accounts/12345678.json", damaged}}));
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
            text = localConfigText({{"10", "Alpha", library.desiredLine("10")}, {"20", "Bravo", {}}});
        if (fault == "refused")
            text.replace("\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1733000000\"\n"
                         "\t\t\t\t\t\t\"Playtime\"\t\t\"42\"\n\t\t\t\t\t}\n",
                         "\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t}\n");
        const QByteArray before = fault == "latin1" ? text.toLatin1() : text.toUtf8();
        QVERIFY(writeTree(dir, {{"localconfig.vdf", before}}));
        if (fault == "store")
            QVERIFY(writeTree(testHome(), {{".config/TarvikSurge", "a plain file, not a folder\n"}}));
        if (fault == "memory")
            QVERIFY(writeTree(testHome(), {{".local/share/TarvikSurge/accounts", "a plain file\n"}}));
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
        if (fault == "memory")
            QCOMPARE(outcome.error,
                     "cannot write " + testHome() +
                         "/.local/share/TarvikSurge/accounts/12345678.json: cannot create its folder");
        if (fault == "damaged memory") {
            QVERIFY2(outcome.error.startsWith("cannot read " + testHome() +
                                              "/.local/share/TarvikSurge/accounts/12345678.json: "),
                     qPrintable(outcome.error));
            QCOMPARE(readFileBytes(testHome() + "/.local/share/TarvikSurge/accounts/12345678.json"), damaged);
        }
        if (fault == "refused")
            QCOMPARE(outcome.failures,
                     (QList<ApplyFailure>{{"20", "Bravo", QStringLiteral("cannot determine indentation")}}));
        // What stays pending is what the file still lacks, and the check stays an edit.
        QCOMPARE(library.pendingCount(), fault == "written" ? 0 : 1);
        QCOMPARE(library.pendingEdits(),
                 fault == "written" ? QStringList() : QStringList{fault == "refused" ? "20" : "10"});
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
        // What went in is no longer an edit: Discard keeps it, and closing loses nothing of it.
        QCOMPARE(library.pendingEdits(), QStringList{"20"});
        library.discardEdits();
        QVERIFY(library.isManaged("10"));
        QVERIFY(!library.isManaged("20"));
        QCOMPARE(library.pendingCount(), 0);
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

    // After an Apply or a restore that wrote, the oldest backup and the 20 newest stay; a run that
    // wrote nothing removes none.
    void backupsArePrunedAfterWriting_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<bool>("pruned");
        QTest::newRow("Apply") << "apply" << true;
        QTest::newRow("restore") << "restore" << true;
        QTest::newRow("Apply with Steam started again") << "apply, steam" << false;
    }

    void backupsArePrunedAfterWriting()
    {
        QFETCH(QString, run);
        QFETCH(bool, pruned);
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}, {"20", "Bravo", {}}});
        const QString folder = QFileInfo(config).absolutePath();
        const QByteArray current = readFileBytes(config);
        TreeEntries old;
        for (int i = 0; i < 25; ++i)
            old.append({QStringLiteral("localconfig.vdf.bak-tarvik-%1").arg(1700000000 + i), current});
        QVERIFY(writeTree(folder, old));
        GameLibrary library;
        list(library);
        library.setManaged("10", true);
        FakeSteamControl steam(false);
        ApplyJob job(library, steam);
        if (run == "restore") {
            const QList<LocalConfigBackup> backups = listLocalConfigBackups(config);
            QCOMPARE(job.restoreWholeFile(backups.last()).result, RestoreOutcome::Result::Restored);
        } else {
            steam.running = run.endsWith("steam"); // started again since it was closed
            QCOMPARE(job.apply().result,
                     pruned ? ApplyOutcome::Result::Applied : ApplyOutcome::Result::SteamStartedAgain);
        }
        const QStringList names = localConfigBackups(config);
        if (!pruned) {
            QCOMPARE(names.size(), 25); // a run that writes nothing makes no backup either
            return;
        }
        QCOMPARE(names.size(), 21);
        QVERIFY(names.contains("localconfig.vdf.bak-tarvik-1700000000"));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(!names.contains(QStringLiteral("localconfig.vdf.bak-tarvik-%1").arg(1700000000 + i)));
        QVERIFY(names.contains("localconfig.vdf.bak-tarvik-1700000024"));
    }

    // The first Apply's backup is the original, and stays however the clock stood when later ones
    // were made: one made while it was behind looks older, and 21 made since look newer.
    void originalBackupOutlivesAClockBehind()
    {
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}, {"20", "Bravo", {}}});
        GameLibrary library;
        list(library);
        library.setManaged("10", true);
        FakeSteamControl steam;
        QCOMPARE(ApplyJob(library, steam).apply().result, ApplyOutcome::Result::Applied);
        const QStringList first = localConfigBackups(config);
        QCOMPARE(first.size(), 1);
        qint64 madeAt = 0;
        QVERIFY(isLocalConfigBackupName("localconfig.vdf", first[0], &madeAt));
        const QByteArray bytes = readFileBytes(config);
        const auto named = [](qint64 seconds) {
            return "localconfig.vdf.bak-tarvik-" + QString::number(seconds);
        };
        TreeEntries later{{named(madeAt - 400 * 86400), bytes}};
        for (int i = 1; i <= 21; ++i)
            later.append({named(madeAt + 3600 * i), bytes});
        QVERIFY(writeTree(QFileInfo(config).absolutePath(), later));
        library.setManaged("20", true);
        QCOMPARE(ApplyJob(library, steam).apply().result, ApplyOutcome::Result::Applied);
        const QStringList kept = localConfigBackups(config);
        QVERIFY2(kept.contains(first[0]), qPrintable(kept.join(", ")));
        QCOMPARE(kept.size(), 21);
        QVERIFY(!kept.contains(named(madeAt - 400 * 86400)));
    }

    // A restore writes the launch options the backup holds for the games chosen, and nothing else
    // of it: Steam's play time and the games left out stay as they are now. The whole file can be
    // restored too. What the tool remembers follows the restored lines; a restore that writes
    // nothing leaves no backup.
    void restore_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("wholeFile");
        QTest::addColumn<RestoreOutcome::Result>("result");
        using R = RestoreOutcome::Result;
        QTest::newRow("launch options of two games") << "" << false << R::Restored;
        QTest::newRow("the whole file") << "" << true << R::Restored;
        QTest::newRow("Steam started again") << "steam" << false << R::SteamStartedAgain;
        QTest::newRow("backup damaged since it was listed") << "damaged" << false << R::Failed;
        QTest::newRow("whole file, backup damaged since") << "damaged" << true << R::Failed;
        QTest::newRow("the file holds them already") << "there" << false << R::AlreadyThere;
        QTest::newRow("the account's memory cannot be written") << "memory" << false << R::SettingsNotSaved;
        QTest::newRow("whole file, memory cannot be written") << "memory" << true << R::SettingsNotSaved;
    }

    void restore()
    {
        QFETCH(QString, fault);
        QFETCH(bool, wholeFile);
        QFETCH(RestoreOutcome::Result, result);
        GameConfig earlier; // Alpha's record when the backup was made
        earlier.upscaling = false;
        earlier.caphz = 90;
        QList<FixtureGame> then{{"10", "Alpha", built(earlier)},
                                {"20", "Beta", QStringLiteral("-beta-then %command%")},
                                {"30", "Gamma", QStringLiteral("-gamma-then")}};
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", QStringLiteral("-alice %command%")},
                                           {"20", "Beta", built(GameConfig())},
                                           {"30", "Gamma", QStringLiteral("-gamma-now")}});
        const QString dir = QFileInfo(config).absolutePath();
        // Steam has counted play time since the backup.
        QString now = QString::fromUtf8(readFileBytes(config))
                          .replace("\"Playtime\"\t\t\"42\"", "\"Playtime\"\t\t\"99\"");
        if (fault == "there")
            now = localConfigText(then).replace("\"Playtime\"\t\t\"42\"", "\"Playtime\"\t\t\"99\"");
        QVERIFY(writeTree(dir, {{"localconfig.vdf", now}}));
        const QByteArray current = readFileBytes(config);
        QVERIFY(current.contains("\"Playtime\"\t\t\"99\""));
        const QByteArray backupBytes = localConfigText(then).toUtf8();
        QVERIFY(writeTree(dir, {{"localconfig.vdf.bak-tarvik-1700000000", backupBytes}}));
        const QList<LocalConfigBackup> backups = listLocalConfigBackups(config);
        QCOMPARE(backups.size(), 1);
        if (fault == "damaged")
            QVERIFY(
                writeTree(dir, {{"localconfig.vdf.bak-tarvik-1700000000", QByteArray("\"apps\" { \xff")}}));
        if (fault == "memory")
            QVERIFY(writeTree(testHome(), {{".local/share/TarvikSurge", "a plain file\n"}}));

        GameLibrary library;
        list(library);
        library.setManaged("30", true); // not applied
        FakeSteamControl steam(fault == "steam");
        ApplyJob job(library, steam);
        const RestoreOutcome outcome =
            wholeFile ? job.restoreWholeFile(backups[0]) : job.restore(backups[0], {"10", "20"});
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.failures, QList<ApplyFailure>());
        QCOMPARE(steam.calls, QStringList());
        if (result != RestoreOutcome::Result::Restored) {
            QCOMPARE(readFileBytes(config), current);
            QCOMPARE(localConfigBackups(config), QStringList{"localconfig.vdf.bak-tarvik-1700000000"});
            QVERIFY(library.isManaged("30"));
            QCOMPARE(outcome.error.isEmpty(), fault != "damaged" && fault != "memory");
            if (fault != "memory")
                QCOMPARE(rememberedForAccount(), std::optional(AccountMemory()));
            return;
        }
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.restored, wholeFile ? 3 : 2);
        const QStringList names = localConfigBackups(config);
        QCOMPARE(names.size(), 2);
        QCOMPARE(readFileBytes(dir + "/" + names.last()), current);
        const QMap<QString, QString> values = vdfLaunchOptions(config);
        QCOMPARE(values.value("10"), built(earlier));
        QCOMPARE(values.value("20"), QStringLiteral("-beta-then %command%"));
        if (wholeFile) {
            QCOMPARE(readFileBytes(config), backupBytes);
        } else {
            // Only the two lines changed: Gamma's line and the play time are as Steam has them now.
            QCOMPARE(values.value("30"), QStringLiteral("-gamma-now"));
            QString expected = QString::fromUtf8(current);
            expected.replace("-alice %command%", built(earlier))
                .replace(built(GameConfig()), "-beta-then %command%");
            QCOMPARE(QString::fromUtf8(readFileBytes(config)), expected);
        }

        // What the tool remembers follows: Alice's own options, which the restored line replaced,
        // come back when she unchecks Alpha; Alpha's record is the restored line's.
        const AccountMemory memory = rememberedForAccount().value_or(AccountMemory());
        QCOMPARE(memory.previousLaunchOptions("10"), QStringLiteral("-alice %command%"));
        QCOMPARE(memory.record("10"), std::optional(earlier));
        QCOMPARE(memory.previousLaunchOptions("20"), QStringLiteral("-beta-then %command%"));
        QCOMPARE(memory.hasPreviousLaunchOptions("30"), wholeFile);
        // The library lists the games as the file now has them; the edit not applied is gone.
        QVERIFY(library.isManaged("10"));
        QCOMPARE(library.config("10"), earlier);
        QVERIFY(!library.isManaged("20"));
        QVERIFY(!library.isManaged("30"));
        QCOMPARE(library.pendingCount(), 0);
        library.setManaged("10", false);
        QCOMPARE(library.desiredLine("10"), QStringLiteral("-alice %command%"));
    }

    // What the tool remembers changes only with a restore that writes, and only by lines it can
    // follow: a current file that is not UTF-8 or has no apps block (when users restore a whole
    // file) has none, and a run that refuses every change or cannot write leaves it untouched.
    void restoreKeepsTheMemory_data()
    {
        QTest::addColumn<QString>("current"); // "latin1", "no apps", "large", "refused"
        QTest::addColumn<bool>("wholeFile");
        QTest::addColumn<RestoreOutcome::Result>("result");
        using R = RestoreOutcome::Result;
        QTest::newRow("whole file over one not valid UTF-8") << "latin1" << true << R::Restored;
        QTest::newRow("whole file over one without apps block") << "no apps" << true << R::Restored;
        QTest::newRow("whole file, no backup possible") << "large" << true << R::Failed;
        QTest::newRow("two games, no backup possible") << "large" << false << R::Failed;
        QTest::newRow("two games, every change refused") << "refused" << false << R::AllRefused;
    }

    void restoreKeepsTheMemory()
    {
        QFETCH(QString, current);
        QFETCH(bool, wholeFile);
        QFETCH(RestoreOutcome::Result, result);
        GameConfig earlier;
        earlier.caphz = 90;
        QList<FixtureGame> then{{"10", "Alpha", built(earlier)},
                                {"20", "Beta", QStringLiteral("-beta-then %command%")},
                                {"30", "Gamma", QStringLiteral("-gamma-then")}};
        QList<FixtureGame> now{{"10", "Alpha", QStringLiteral("-alice %command%")},
                               {"20", "Beta", built(GameConfig())},
                               {"30", "Gamma", QStringLiteral("-gamma-now")}};
        if (current == "large") {
            // Apps that are not installed, alike in both: a file much larger than the memory.
            for (int i = 0; i < 400; ++i) {
                now.append({QString::number(50000 + i), QString(), QStringLiteral("%command% -windowed")});
                then.append(now.last());
            }
        }
        const QString config = writeSteamFixture(testHome(), now);
        const QString dir = QFileInfo(config).absolutePath();
        QString text = localConfigText(now);
        if (current == "refused")
            text.replace(QRegularExpression(R"((\t+"[12]0"\n\t+\{\n)[^}]*(\t+\}))"),
                         QStringLiteral("\\1\\2"));
        QByteArray bytes = text.toUtf8();
        if (current == "latin1")
            bytes = text.replace("\"Playtime\"", "\"Spielzeit f\u00fcr\"").toLatin1();
        if (current == "no apps")
            bytes = "\"UserLocalConfigStore\"\n{\n\t\"friends\"\n\t{\n\t}\n}\n";
        QVERIFY(writeTree(dir, {{"localconfig.vdf", bytes},
                                {"localconfig.vdf.bak-tarvik-1700000000", localConfigText(then).toUtf8()}}));
        const QList<LocalConfigBackup> backups = listLocalConfigBackups(config);
        QCOMPARE(backups.size(), 1);
        QVERIFY(rememberForAccount([](AccountMemory &memory) {
            memory.setPreviousLaunchOptions("20", QStringLiteral("-beta-own %command%"));
            memory.setRecord("20", GameConfig());
            memory.setPreviousLaunchOptions("30", QStringLiteral("-gamma-old"));
        }));
        const std::optional<AccountMemory> remembered = rememberedForAccount();
        QVERIFY(remembered);

        GameLibrary library;
        list(library);
        FakeSteamControl steam;
        ApplyJob job(library, steam);
        std::optional<FileSizeLimit> limit;
        if (current == "large")
            limit.emplace(bytes.size() / 2); // room for the memory, none for a copy of the file
        const RestoreOutcome outcome =
            wholeFile ? job.restoreWholeFile(backups[0]) : job.restore(backups[0], {"10", "20"});
        limit.reset();
        QCOMPARE(outcome.result, result);
        QCOMPARE(rememberedForAccount(), remembered);
        QCOMPARE(library.memory(), *remembered);
        QCOMPARE(readFileBytes(config),
                 result == RestoreOutcome::Result::Restored ? localConfigText(then).toUtf8() : bytes);
    }
};

TARVIK_TEST_MAIN(TestApplyJob)
#include "tst_applyjob.moc"
