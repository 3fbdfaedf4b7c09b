// Apply with non-Steam shortcuts, through a Steam in memory: shortcuts.vdf is written in the same
// Apply as localconfig.vdf, one value per shortcut, both files backed up before either is written,
// and unchecking gives each shortcut its own launch options back byte for byte.

#include "config/LaunchOptionsCodec.h"
#include "dialogs/BackupsDialog.h"
#include "library/ApplyJob.h"
#include "library/GameLibrary.h"
#include "probe/GpuProbe.h"
#include "steam/ShortcutGames.h"
#include "steam/ShortcutsBackups.h"
#include "steam/ShortcutsFile.h"
#include "support/FakeSteamControl.h"
#include "support/ShortcutsFixtures.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace vdfbin;

namespace {

// -5 as the list keys it: its unsigned value.
const QString charlie = QStringLiteral("shortcut-4294967291");
const QString emu = QStringLiteral("shortcut-77");

QByteArray storedLaunchOptions(const QString &path, qint32 appId)
{
    for (const Shortcut &shortcut : readShortcutsFile(path).shortcuts) {
        if (shortcut.hasAppId && shortcut.appId == appId)
            return shortcut.launchOptions.present() ? shortcut.launchOptions.bytes : QByteArray("<no key>");
    }
    return "<no shortcut>";
}

} // namespace

class TestShortcutApply : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    QList<GpuInfo> gpus;
    QString config;
    QString shortcutsPath;
    QByteArray original;

    // A game and two shortcuts: Charlie with launch options of its own, Emu without the key, and
    // as many more as `more` makes the file larger.
    void writeFixture(int more = 0)
    {
        config = writeSteamFixture(testHome(), {{"10", "Alpha", {}}});
        QVERIFY(!config.isEmpty());
        QList<QByteArrayList> shortcuts{
            steamShortcut(-5, "Charlie", "/opt/My Games/charlie/run game", "-user \"own\" options"),
            {string("appname", "Emu"), int32("appid", 77), string("exe", "/usr/bin/emu"),
             map("tags", {string("0", "retro")}), uint64("LastPlayTime", 1ull << 40)}};
        for (int i = 0; i < more; ++i)
            shortcuts.append(steamShortcut(1000 + i, "Filler " + QByteArray::number(i), "/opt/f", "-f"));
        original = file(shortcuts);
        shortcutsPath = QFileInfo(config).path() + "/shortcuts.vdf";
        QVERIFY(writeTree(QFileInfo(config).path(), {{"shortcuts.vdf", original}}));
    }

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

    // Checked, applied with Steam closed by the job, then unchecked and applied again: the file is
    // as it was, byte for byte, the added key taken out again.
    void writtenAndGivenBack()
    {
        writeFixture();
        const QByteArray localBefore = readFileBytes(config);
        GameLibrary library;
        list(library);
        for (const QString &key : {QStringLiteral("10"), charlie, emu})
            library.setManaged(key, true);
        FakeSteamControl steam(true);
        ApplyJob job(library, steam);
        QCOMPARE(job.closeSteam(90, [] { return true; }), SteamShutdown::Exited);
        ApplyOutcome outcome = job.apply();
        QCOMPARE(outcome.result, ApplyOutcome::Result::Applied);
        QCOMPARE(outcome.failures, QList<ApplyFailure>());
        QCOMPARE(outcome.applied, 3);
        QCOMPARE(storedLaunchOptions(shortcutsPath, -5),
                 shortcutLaunchOptionsBytes(library.desiredLine(charlie)));
        QCOMPARE(storedLaunchOptions(shortcutsPath, 77),
                 shortcutLaunchOptionsBytes(library.desiredLine(emu)));
        QVERIFY(vdfLaunchOptions(config).value("10").contains("%command%"));
        // One backup of each file, each as it was.
        const QStringList shortcutBackups = localConfigBackups(shortcutsPath);
        QCOMPARE(shortcutBackups.size(), 1);
        QCOMPARE(readFileBytes(QFileInfo(config).path() + "/" + shortcutBackups[0]), original);
        QCOMPARE(localConfigBackups(config).size(), 1);
        QCOMPARE(readFileBytes(QFileInfo(config).path() + "/" + localConfigBackups(config)[0]), localBefore);
        // The memory holds Charlie's own options, and that Emu had no key.
        const AccountMemory memory = rememberedForAccount().value();
        QCOMPARE(memory.previousLaunchOptions(charlie), QStringLiteral("-user \\\"own\\\" options"));
        QVERIFY(memory.addedLaunchOptionsKey(emu));
        QVERIFY(!memory.addedLaunchOptionsKey(charlie));
        QCOMPARE(library.pendingCount(), 0);

        // A new start, as after Steam ran: the lines are the tool's, and the shortcuts start managed.
        GameLibrary again;
        list(again);
        QVERIFY(again.isManaged(charlie));
        QVERIFY(again.isManaged(emu));
        for (const QString &key : {QStringLiteral("10"), charlie, emu})
            again.setManaged(key, false);
        outcome = ApplyJob(again, steam).apply();
        QCOMPARE(outcome.result, ApplyOutcome::Result::Applied);
        QCOMPARE(outcome.applied, 3);
        QCOMPARE(readFileBytes(shortcutsPath), original);
        QVERIFY(!rememberedForAccount()->addedLaunchOptionsKey(emu));
    }

    // Where an Apply stops, what each file holds and which backups lie beside them.
    void stops_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<ApplyOutcome::Result>("result");
        QTest::addColumn<bool>("localWritten");
        QTest::addColumn<int>("localBackups");
        QTest::addColumn<int>("shortcutBackups");
        using R = ApplyOutcome::Result;
        QTest::newRow("Steam started again") << "steam" << R::SteamStartedAgain << false << 0 << 0;
        QTest::newRow("shortcuts.vdf damaged since") << "damaged" << R::Applied << true << 1 << 0;
        QTest::newRow("shortcuts.vdf cannot be saved") << "save" << R::Applied << true << 1 << 1;
        QTest::newRow("only shortcuts, save fails") << "save alone" << R::SaveFailed << false << 0 << 1;
        QTest::newRow("no backup of shortcuts.vdf") << "no backup" << R::BackupFailed << false << 1 << 0;
    }
    void stops()
    {
        QFETCH(QString, fault);
        writeFixture(fault.startsWith("save") || fault == "no backup" ? 400 : 0);
        const QByteArray localBefore = readFileBytes(config);
        GameLibrary library;
        list(library);
        if (fault != "save alone")
            library.setManaged("10", true);
        library.setManaged(charlie, true);
        library.setManaged(emu, true);
        QByteArray shortcutsBefore = original;
        if (fault == "damaged") {
            shortcutsBefore.chop(1);
            QVERIFY(writeTree(QFileInfo(config).path(), {{"shortcuts.vdf", shortcutsBefore}}));
        }
        FakeSteamControl steam(fault == "steam");
        std::optional<FileSizeLimit> limit;
        if (fault.startsWith("save"))
            limit.emplace(original.size() + 8); // the backup fits, the edited file does not
        if (fault == "no backup")
            limit.emplace(original.size() / 2);
        const ApplyOutcome outcome = ApplyJob(library, steam).apply();
        limit.reset();

        QTEST(outcome.result, "result");
        QFETCH(bool, localWritten);
        QCOMPARE(readFileBytes(config) != localBefore, localWritten);
        QCOMPARE(readFileBytes(shortcutsPath), shortcutsBefore);
        QTEST(int(localConfigBackups(config).size()), "localBackups");
        QTEST(int(localConfigBackups(shortcutsPath).size()), "shortcutBackups");
        if (outcome.result == ApplyOutcome::Result::Applied) {
            // Never "every change applied" for a partial write: each shortcut is named, with why.
            QCOMPARE(outcome.applied, 1);
            QCOMPARE(outcome.failures.size(), 2);
            QCOMPARE(outcome.failures[0].name, QStringLiteral("Charlie"));
            QCOMPARE(outcome.failures[1].name, QStringLiteral("Emu"));
            QVERIFY(!outcome.failures[0].reason.isEmpty());
            // The shortcuts stay pending: the file does not hold their lines.
            QVERIFY(library.isPending(*library.game(charlie)));
            QVERIFY(!library.isPending(*library.game("10")));
        }
        if (fault == "damaged")
            QCOMPARE(outcome.failures[0].reason, walkShortcuts(shortcutsBefore).error);
    }

    // A backup of shortcuts.vdf lists the shortcuts whose launch options differ; restoring puts back
    // only the checked ones (an absent key taken out again), and the whole file comes back byte
    // for byte behind the other button.
    void restoreFromABackup_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("wholeFile");
        QTest::addColumn<QByteArray>("charlieAfter");
        QTest::addColumn<QByteArray>("emuAfter");
        QTest::newRow("Charlie only") << QStringList{charlie} << false << QByteArray("-user \"own\" options")
                                      << QByteArray("<managed>");
        QTest::newRow("Emu only, its key taken out")
            << QStringList{emu} << false << QByteArray("<managed>") << QByteArray("<no key>");
        QTest::newRow("whole file") << QStringList() << true << QByteArray("-user \"own\" options")
                                    << QByteArray("<no key>");
    }
    void restoreFromABackup()
    {
        QFETCH(QStringList, chosen);
        QFETCH(bool, wholeFile);
        writeFixture();
        GameLibrary library;
        list(library);
        library.setManaged(charlie, true);
        library.setManaged(emu, true);
        FakeSteamControl steam;
        ApplyJob job(library, steam);
        QCOMPARE(job.apply().result, ApplyOutcome::Result::Applied);
        const QByteArray applied = readFileBytes(shortcutsPath);

        const QList<LocalConfigBackup> backups = listShortcutsBackups(shortcutsPath);
        QCOMPARE(backups.size(), 1);
        QVERIFY(backups[0].usable());
        QStringList differing;
        for (const LaunchOptionsDifference &difference : backups[0].differences)
            differing << difference.appId;
        QCOMPARE(differing, (QStringList{emu, charlie}));

        const RestoreOutcome outcome =
            wholeFile ? job.restoreWholeFile(backups[0]) : job.restore(backups[0], chosen);
        QCOMPARE(outcome.result, RestoreOutcome::Result::Restored);
        QCOMPARE(outcome.restored, wholeFile ? 2 : 1);
        QVERIFY(isShortcutsBackupOf(shortcutsPath, outcome.backup)); // the file as it was before
        if (wholeFile)
            QCOMPARE(readFileBytes(shortcutsPath), original);
        const auto shown = [&](qint32 id) {
            const QByteArray now = storedLaunchOptions(shortcutsPath, id);
            return now.startsWith("TARVIKSURGE=1") ? QByteArray("<managed>") : now;
        };
        QTEST(shown(-5), "charlieAfter");
        QTEST(shown(77), "emuAfter");
        // The file before the restore is a backup too, and the library lists what the file holds.
        QCOMPARE(listShortcutsBackups(shortcutsPath).size(), 2);
        QCOMPARE(library.isManaged(charlie), shown(-5) == "<managed>");
        QVERIFY(applied != readFileBytes(shortcutsPath));
    }

    // The Backups dialog shows shortcuts.vdf's backups behind its file choice, with the shortcuts'
    // names, and asks to restore only the checked ones.
    void backupsDialogChoosesTheFile()
    {
        writeFixture();
        GameLibrary library;
        list(library);
        library.setManaged(charlie, true);
        library.setManaged(emu, true);
        FakeSteamControl steam;
        QCOMPARE(ApplyJob(library, steam).apply().result, ApplyOutcome::Result::Applied);
        QHash<QString, QString> names;
        for (const GameEntry &game : library.games())
            names.insert(game.appId, game.name);
        QList<RestoreRequest> requests;
        BackupsDialog dialog(
            config, names, [&](const RestoreRequest &request) { requests.append(request); }, nullptr,
            library.steam().shortcutsPath);
        auto *choice = dialog.findChild<QComboBox *>("fileChoice");
        auto *games = dialog.findChild<QTreeWidget *>("restoreGamesList");
        QVERIFY(choice && games);
        QCOMPARE(games->topLevelItemCount(), 0); // localconfig.vdf first: Alpha was not changed
        choice->setCurrentIndex(1);
        QCOMPARE(games->topLevelItemCount(), 2);
        QCOMPARE(games->topLevelItem(0)->text(0), QStringLiteral("Charlie"));
        QCOMPARE(games->topLevelItem(0)->text(1), QStringLiteral("-user \"own\" options"));
        QCOMPARE(games->topLevelItem(1)->text(0), QStringLiteral("Emu"));
        QCOMPARE(games->topLevelItem(1)->text(1), QStringLiteral("(none)"));
        games->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        dialog.findChild<QPushButton *>("restoreButton")->click();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].appIds, QStringList{charlie});
        QVERIFY(!requests[0].wholeFile);
        QVERIFY(isShortcutsBackupOf(shortcutsPath, requests[0].backup.path));
    }

    // A value the user gave in Steam while the window was open is what the shortcut has now, and
    // what unchecking gives back later.
    void steamWroteTheFileAsItExited()
    {
        writeFixture();
        GameLibrary library;
        list(library);
        library.setManaged(charlie, true);
        FakeSteamControl steam(true);
        steam.onExit = [&] {
            const std::optional<QByteArray> changed =
                editShortcutLaunchOptions(original, -5, QByteArray("-steams"));
            QVERIFY(changed);
            QVERIFY(writeTree(QFileInfo(config).path(), {{"shortcuts.vdf", *changed}}));
        };
        ApplyJob job(library, steam);
        job.closeSteam(90, [] { return true; });
        QCOMPARE(job.apply().result, ApplyOutcome::Result::Applied);
        QCOMPARE(rememberedForAccount()->previousLaunchOptions(charlie), QStringLiteral("-steams"));
        QVERIFY(LaunchOptionsCodec::isManaged(QString::fromUtf8(storedLaunchOptions(shortcutsPath, -5))));
    }
};

TARVIK_TEST_MAIN(TestShortcutApply)
#include "tst_shortcutapply.moc"
