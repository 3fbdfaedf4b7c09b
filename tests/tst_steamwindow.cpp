// The window against the Steam installations users really have: several accounts, sandboxed
// Steam, nothing installed yet, and what Refresh finds when that changes.

#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "probe/GpuProbe.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace {

// Relative to the test home. This one has no slash at its end and flatpakDir has one, which
// matters when paths are joined to them.
const QString steamDir = QStringLiteral(".local/share/Steam");
const QString flatpakDir = QStringLiteral(".var/app/com.valvesoftware.Steam/");
// Compared letter for letter with the tooltip of the disabled entry.
const QString lsfgMissing =
    QStringLiteral("Lossless Scaling not found. Install it on Steam to enable LSFG frame generation.");

// Entry 1 of the combo is the LSFG method. Whether a single entry is enabled is known to the
// model's item and not to the combo, hence the cast. The item belongs to the model, so it is
// looked up anew at each use and not kept across a refresh.
QStandardItem *lsfgItem(TestWindow &w)
{
    return qobject_cast<QStandardItemModel *>(w.get<QComboBox>("fgMethodCombo")->model())->item(1);
}

// Two accounts on one Steam: Alice logged in last, Bob's localconfig.vdf changed later. Each has
// launch options of its own for Alpha. Returns Alice's and Bob's files.
QStringList writeTwoAccounts()
{
    if (!writeTree(testHome(), {{steamDir + "/steamapps/appmanifest_10.acf", appManifestText("10", "Alpha")},
                                {steamDir + "/steamapps/appmanifest_20.acf", appManifestText("20", "Beta")}}))
        return {};
    // The true marks the last login. The returned files follow the order of the accounts, so
    // files[0] is Alice's and files[1] is Bob's. Beta has no launch options under either account.
    const QStringList files = writeSteamAccounts(
        steamFixtureRoot(),
        {{"111", "Alice", true, {{"10", "Alpha", QStringLiteral("-alice")}, {"20", "Beta", {}}}},
         {"222", "Bob", false, {{"10", "Alpha", QStringLiteral("-bob")}, {"20", "Beta", {}}}}});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An hour between the two times makes the rules disagree: the newest file points to Bob, the
    // last login to Alice. With equal times a window that went by file age could pass by luck. An
    // empty list means failure, so callers check for two files.
    if (files.size() != 2 || !setModified(files[0], now.addSecs(-3600)) || !setModified(files[1], now))
        return {};
    return files;
}

} // namespace

class TestSteamWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    // Filled once in initTestCase, so the GPUs the window sees are those of the fake machine and
    // not of the computer running the tests.
    HostPaths host;
    QList<GpuInfo> probed;

    // The launch line expected for a config. Both sides of such a comparison can go through the
    // codec, so it shows that the window passed on the right settings; the cases add literal
    // checks, such as the ending " %command% -bob", to pin the text itself. The fixed arguments
    // must match the window's own state.
    QString built(const GameConfig &config, const QString &lsfgDll = QString())
    {
        return LaunchOptionsCodec::build(config, probed[0], probed[1], QString(), lsfgDll, 144);
    }

private slots:
    void initTestCase()
    {
        host = writeFakeMachine(fixtures.path());
        probed = probeGpus(host.drmDir, host.pciIdsFiles);
        // built() reads entries 0 and 1 without a check, so it relies on this count.
        QCOMPARE(probed.size(), 2);
    }

    void init() { resetHome(); }
    // A dialog or message box left open fails the case that left it, and cannot disturb the next
    // one.
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    // Other cases look these widgets up by object name, so a second one of the same name would
    // make the lookup ambiguous. Plain text matters because the label shows paths from the disk,
    // which must not be read as markup.
    void newWidgets()
    {
        TestWindow w(host);
        QCOMPARE(w.window.findChildren<QComboBox *>("accountCombo").size(), 1);
        QCOMPARE(w.window.findChildren<QLabel *>("emptyStateLabel").size(), 1);
        QCOMPARE(w.get<QLabel>("emptyStateLabel")->textFormat(), Qt::PlainText);
    }

    // The account that logged in last is shown first, however new the other file is; choosing the
    // other shows its launch options, and Apply then writes its file and no other.
    void choosingAnAccount()
    {
        const QStringList files = writeTwoAccounts();
        QCOMPARE(files.size(), 2);
        // Kept to prove at the end that applying Bob's edit left Alice's file the same byte for
        // byte.
        const QByteArray aliceBefore = readFileBytes(files[0]);
        TestWindow w(host);
        auto *combo = w.get<QComboBox>("accountCombo");
        QVERIFY(combo->isVisibleTo(&w.window));
        QCOMPARE(comboTexts(combo), (QStringList{"Alice (111)", "Bob (222)"}));
        QCOMPARE(combo->currentText(), QStringLiteral("Alice (111)"));
        // The launch options form the last line of a game's tooltip, so the ending tells whose
        // file is being shown.
        QVERIFY(w.toolTip("10").endsWith("\n-alice"));
        QCOMPARE(w.get<QLabel>("statusLabel")->toolTip(),
                 QStringLiteral("Steam account: Alice (111)\n") + files[0]);

        // An edit left unapplied on purpose, to see what switching accounts does with it.
        w.setChecked("20", true);
        QCOMPARE(w.status(), pendingStatus(1));

        combo->setCurrentIndex(1);
        QVERIFY(w.toolTip("10").endsWith("\n-bob"));
        QCOMPARE(w.checkState("20"), Qt::Unchecked); // Alice's edit is not Bob's
        QCOMPARE(w.status(), pendingStatus(0));
        QCOMPARE(w.get<QLabel>("statusLabel")->toolTip(),
                 QStringLiteral("Steam account: Bob (222)\n") + files[1]);
        // The choice is stored as soon as it is made, before anything is applied, and as the
        // account's id, since names can repeat.
        QCOMPARE(QSettings("TarvikSurge", "TarvikSurge").value("steam/account").toString(), "222");

        w.setChecked("10", true);
        w.apply(); // Steam is not running: no question
        // Bob's own options for the game stay in its line, after %command%.
        GameConfig bobs;
        // "-bob" was in the file before the game was managed, so it counts as the user's own text
        // and must survive.
        bobs.ownOptions = QStringLiteral("-bob");
        // The fallback text keeps a missing entry from passing for an empty one.
        QCOMPARE(vdfLaunchOptions(files[1]).value("10", "<unreadable>"), built(bobs));
        QVERIFY(built(bobs).endsWith(QStringLiteral(" %command% -bob")));
        // One backup for the one file written. Alice's file, which was not touched, must have
        // none.
        QCOMPARE(localConfigBackups(files[1]).size(), 1);
        QCOMPARE(readFileBytes(files[0]), aliceBefore);
        QCOMPARE(localConfigBackups(files[0]), QStringList());
        QCOMPARE(w.status(), "Changes applied.");

        // Back to Alice: her unapplied edit is still there, and Bob's file stays as written.
        combo->setCurrentIndex(0);
        // Pending edits are held per account: Beta is still checked for Alice, while Alpha,
        // checked and applied for Bob, is not checked here.
        QCOMPARE(w.checkState("20"), Qt::Checked);
        QCOMPARE(w.checkState("10"), Qt::Unchecked);
        QCOMPARE(w.status(), pendingStatus(1));
        combo->setCurrentIndex(1);
        // Checked with nothing pending: Alpha now counts as managed in Bob's file, and the applied
        // edit is not counted again.
        QCOMPARE(w.checkState("10"), Qt::Checked);
        QCOMPARE(w.status(), pendingStatus(0));
    }

    // Alice's edit waits while Bob is shown; closing (the close button or Ctrl+Q) counts it, never
    // drops it unasked, applies only Bob's (and says so, the window staying open), or shows Alice.
    void closingWithAnotherAccountsEdits_data()
    {
        QTest::addColumn<bool>("bobEdits");
        QTest::addColumn<bool>("byKey"); // Ctrl+Q instead of the close button
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("shown"); // the account shown after, when the window stays
        QTest::addColumn<QString>("status");

        const QString applied = QStringLiteral("Changes applied to the account shown; other accounts still "
                                               "have changes to 1 game that are not applied.");
        QTest::newRow("only Alice's, stay")
            << false << false << QMessageBox::Cancel << false << "Bob (222)" << pendingStatus(0);
        QTest::newRow("only Alice's, by Ctrl+Q, stay")
            << false << true << QMessageBox::Cancel << false << "Bob (222)" << pendingStatus(0);
        QTest::newRow("only Alice's, show her")
            << false << false << QMessageBox::Open << false << "Alice (111)" << pendingStatus(1);
        QTest::newRow("only Alice's, discarded") << false << false << QMessageBox::Discard << true << ""
                                                 << "";
        QTest::newRow("both, Bob's applied")
            << true << false << QMessageBox::Save << false << "Bob (222)" << applied;
        QTest::newRow("both, show Alice")
            << true << true << QMessageBox::Open << false << "Alice (111)" << pendingStatus(1);
    }

    void closingWithAnotherAccountsEdits()
    {
        QFETCH(bool, bobEdits);
        QFETCH(bool, byKey);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, closed);
        QFETCH(QString, shown);
        QFETCH(QString, status);
        const QStringList files = writeTwoAccounts();
        QCOMPARE(files.size(), 2);
        const QByteArray aliceBefore = readFileBytes(files[0]);
        const QByteArray bobBefore = readFileBytes(files[1]);
        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto *combo = w.get<QComboBox>("accountCombo");
        w.setChecked("20", true); // Alice's
        combo->setCurrentIndex(1);
        if (bobEdits)
            w.setChecked("10", true);

        QList<SeenBox> seen;
        answerNextBox(answer, &seen);
        if (byKey)
            QTest::keyClick(&w.window, Qt::Key_Q, Qt::ControlModifier);
        else
            w.window.close();
        QTRY_COMPARE(seen.size(), 1);
        QTRY_COMPARE(w.window.isVisible(), !closed);
        const QString question =
            bobEdits
                ? QStringLiteral("Apply the changes to 1 game before closing?\n\u2026 and 1 game of Alice\n\n"
                                 "Apply writes the changes of the account shown only; the window then "
                                 "stays open for the others.")
                : QStringLiteral("The changes to 1 game of Alice are not applied.\n\nShow the account to "
                                 "apply them, or close and discard them.");
        QCOMPARE(seen[0].text, question);
        QMap<QMessageBox::StandardButton, QString> buttons{{QMessageBox::Open, QStringLiteral("&Show Alice")},
                                                           {QMessageBox::Discard, QStringLiteral("&Discard")},
                                                           {QMessageBox::Cancel, QStringLiteral("&Cancel")}};
        if (bobEdits)
            buttons.insert(QMessageBox::Save, QStringLiteral("&Apply"));
        QCOMPARE(seen[0].buttonTexts, buttons);

        QCOMPARE(readFileBytes(files[0]), aliceBefore); // Alice's edit is never written unshown
        if (answer == QMessageBox::Save) {
            GameConfig bobs;
            bobs.ownOptions = QStringLiteral("-bob");
            QCOMPARE(vdfLaunchOptions(files[1]).value("10"), built(bobs));
        } else {
            QCOMPARE(readFileBytes(files[1]), bobBefore);
        }
        if (!closed) {
            QCOMPARE(combo->currentText(), shown);
            QCOMPARE(w.status(), status);
            if (shown == QStringLiteral("Alice (111)"))
                QVERIFY(w.checked("20"));
        }
        w.window.hide();
    }

    void choiceIsRemembered()
    {
        // The first window is closed before the second opens, so only the stored setting can carry
        // the choice from one to the other.
        const QStringList files = writeTwoAccounts();
        QCOMPARE(files.size(), 2);
        {
            TestWindow w(host);
            auto *combo = w.get<QComboBox>("accountCombo");
            combo->setCurrentIndex(combo->findText("Bob (222)"));
        }
        TestWindow w(host);
        auto *combo = w.get<QComboBox>("accountCombo");
        QCOMPARE(combo->currentText(), QStringLiteral("Bob (222)"));
        QVERIFY(w.toolTip("10").endsWith("\n-bob"));

        // Bob's settings file is gone: Alice's is shown, and the choice is no longer offered.
        QVERIFY(QDir(QFileInfo(files[1]).absolutePath()).removeRecursively());
        // The combo hides because one account is left. The stored choice of Bob must not keep the
        // window from falling back to Alice.
        w.refresh();
        QVERIFY(!combo->isVisibleTo(&w.window));
        QVERIFY(w.toolTip("10").endsWith("\n-alice"));
        QCOMPARE(w.get<QLabel>("statusLabel")->toolTip(),
                 QStringLiteral("Steam account: Alice (111)\n") + files[0]);
    }

    // The account chosen holds while Steam's most recent login stays the one of the time; a new
    // login is followed, and the old choice does not come back with a later login.
    void followsSteamsLogin()
    {
        const QStringList files = writeTwoAccounts();
        QCOMPARE(files.size(), 2);
        // Rewrites loginusers.vdf so that exactly one of the three accounts is marked as the last
        // login. Carol is listed from the start, so that later only the mark moves.
        const auto loggedIn = [](const QString &id) {
            return writeTree(steamFixtureRoot(), {{"config/loginusers.vdf",
                                                   loginUsersText({{"111", "Alice", id == "111", {}},
                                                                   {"222", "Bob", id == "222", {}},
                                                                   {"333", "Carol", id == "333", {}}})}});
        };
        // Carol needs a settings file of her own, since an account without one is not offered.
        QVERIFY(
            writeTree(steamFixtureRoot(), {{"userdata/333/config/localconfig.vdf",
                                            localConfigText({{"10", "Alpha", QStringLiteral("-carol")}})}}));
        QVERIFY(loggedIn("111"));
        // Opens a new window each time, so the answer comes from the files and the stored choice
        // and not from what an open window remembers.
        const auto shown = [this] {
            TestWindow w(host);
            return w.get<QComboBox>("accountCombo")->currentText();
        };
        {
            TestWindow w(host);
            auto *combo = w.get<QComboBox>("accountCombo");
            // Looked up by item data, which holds the account id, and not by the text shown.
            combo->setCurrentIndex(combo->findData("222"));
        }
        // Alice is still the last login, as when Bob was chosen, so the choice of Bob holds.
        QCOMPARE(shown(), QStringLiteral("Bob (222)"));
        QVERIFY(loggedIn("333"));
        QCOMPARE(shown(), QStringLiteral("Carol (333)"));
        // The login is again the one under which Bob was chosen. Alice is shown all the same,
        // because Carol's login had already ended that choice; the empty stored value below
        // confirms it.
        QVERIFY(loggedIn("111"));
        QCOMPARE(shown(), QStringLiteral("Alice (111)"));
        QCOMPARE(QSettings("TarvikSurge", "TarvikSurge").value("steam/account").toString(), QString());
    }

    void sameNamesAreTold()
    {
        QVERIFY(writeTree(testHome(), {{steamDir + "/steamapps/", ""}}));
        // An empty list means that writing failed. The third account has no name, so its entry is
        // the bare id without brackets.
        QVERIFY(
            !writeSteamAccounts(steamFixtureRoot(),
                                {{"111", "Sam", true, {}}, {"222", "Sam", false, {}}, {"333", "", false, {}}})
                 .isEmpty());
        TestWindow w(host);
        QCOMPARE(comboTexts(w.get<QComboBox>("accountCombo")),
                 (QStringList{"Sam (111)", "Sam (222)", "333"}));
        QCOMPARE(w.get<QComboBox>("accountCombo")->currentText(), QStringLiteral("Sam (111)"));
    }

    // With one account there is nothing to choose; the status line's tooltip names it.
    void oneAccount_data()
    {
        QTest::addColumn<QString>("persona");
        QTest::addColumn<QString>("named");
        QTest::newRow("named in loginusers.vdf") << "Carol"
                                                 << "Carol (12345678)";
        QTest::newRow("not named") << ""
                                   << "12345678";
    }

    void oneAccount()
    {
        QFETCH(QString, persona);
        QFETCH(QString, named);
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        // The row without a name writes no loginusers.vdf here, so the account can be told only by
        // its id.
        if (!persona.isEmpty()) {
            QVERIFY(writeTree(steamFixtureRoot(), {{"config/loginusers.vdf",
                                                    loginUsersText({{"12345678", persona, true, {}}})}}));
        }
        TestWindow w(host);
        QVERIFY(!w.get<QComboBox>("accountCombo")->isVisibleTo(&w.window));
        QCOMPARE(w.get<QLabel>("statusLabel")->toolTip(),
                 QStringLiteral("Steam account: ") + named + QLatin1Char('\n') + config);
        QVERIFY(!w.get<QLabel>("emptyStateLabel")->isVisibleTo(&w.window));
    }

    void emptyStates_data()
    {
        QTest::addColumn<TreeEntries>("tree"); // %HOME% in file contents is filled in
        QTest::addColumn<QString>("text");     // empty: games are listed and the label is hidden
        // The text lists every place searched, in this order, so a place added to the search must
        // be added here too.
        const QString places = "~/.steam/steam\n~/.local/share/Steam\n"
                               "~/.var/app/com.valvesoftware.Steam/.local/share/Steam\n"
                               "~/.var/app/com.valvesoftware.Steam/data/Steam\n"
                               "~/snap/steam/common/.local/share/Steam\n~/snap/steam/common/.steam/root";
        // The two-argument arg() fills both markers in one pass and replaces each %1, so the kind
        // is given once although the text uses it twice.
        const auto sandboxed = [](const QString &kind, const QString &where) {
            return QStringLiteral(
                       "Only a %1 version of Steam was found, in %2.\n\nGames that it starts run inside the "
                       "%1 "
                       "sandbox, which cannot start tarviksurge-gamescope from your system, so TarvikSurge "
                       "cannot manage them. TarvikSurge needs Steam installed from your distribution's "
                       "packages: install it, start it and log in once, then press Refresh.")
                .arg(kind, where);
        };
        // A complete installation with a game and a saved account, so that only its place can be
        // the reason for turning it down.
        const auto sandboxTree = [](const QString &dir) {
            return TreeEntries{{dir + "/steamapps/appmanifest_10.acf", appManifestText("10", "Alpha")},
                               {dir + "/userdata/5/config/localconfig.vdf", localConfigText({})}};
        };
        const QString then = "\n\nInstall a game in Steam, then press Refresh.";

        // The home holds a bare .steam directory, which must not be taken for an installation.
        QTest::newRow("no Steam") << TreeEntries{{".steam/", ""}}
                                  << "Steam was not found.\n\nTarvikSurge looked for it in:\n" + places +
                                         "\n\nInstall Steam from your distribution's packages, start it and "
                                         "log in once, then press Refresh.";
        QTest::newRow("Flatpak only") << sandboxTree(flatpakDir + ".local/share/Steam")
                                      << sandboxed("Flatpak", "~/" + flatpakDir + ".local/share/Steam");
        QTest::newRow("Flatpak only, data directory")
            << sandboxTree(flatpakDir + "data/Steam")
            << sandboxed("Flatpak", "~/" + flatpakDir + "data/Steam");
        QTest::newRow("Snap only") << sandboxTree("snap/steam/common/.local/share/Steam")
                                   << sandboxed("Snap", "~/snap/steam/common/.local/share/Steam");
        TreeEntries snapLink = sandboxTree("snap/steam/common/SteamData");
        // The link is relative to .steam, so it leads to snap/steam/common/SteamData. The message
        // must name that directory and not the link.
        snapLink.append({"snap/steam/common/.steam/root", Link{"../SteamData"}});
        QTest::newRow("Snap only, through its root link")
            << snapLink << sandboxed("Snap", "~/snap/steam/common/SteamData");
        // Both trees hold the same game. The empty text means that the native installation is used
        // and its one game listed, with no word about the sandboxed one.
        TreeEntries both = sandboxTree(flatpakDir + ".local/share/Steam");
        both += sandboxTree(steamDir);
        QTest::newRow("Flatpak and native: the native one") << both << "";
        const QString noAccount =
            "Steam was found in ~/.local/share/Steam, but it has not saved the settings of any Steam account "
            "there yet, so TarvikSurge has nowhere to write launch options.\n\n"
            "Start Steam, log in, and quit Steam once, then press Refresh.";
        // There is a localconfig.vdf, but an empty one under the id 0, and that does not count as
        // an account's saved settings.
        QTest::newRow("no localconfig.vdf yet")
            << TreeEntries{{steamDir + "/steamapps/", ""},
                           {steamDir + "/userdata/0/config/localconfig.vdf", ""}}
            << noAccount;
        // Neither an installed game nor a login known by name is enough: without the settings file
        // there is nowhere to write.
        QTest::newRow("games installed, no localconfig.vdf yet")
            << TreeEntries{{steamDir + "/steamapps/appmanifest_10.acf", appManifestText("10", "Alpha")},
                           {steamDir + "/userdata/5/config/", ""},
                           {steamDir + "/config/loginusers.vdf", loginUsersText({{"5", "Eve", true, {}}})}}
            << noAccount;
        // The second library holds only Proton, whose toolmanifest.vdf marks it as a tool, so it
        // is not counted as a game. The library itself still counts, which gives 2 together with
        // Steam's own directory.
        QTest::newRow("no installed game in two libraries")
            << TreeEntries{{steamDir + "/steamapps/libraryfolders.vdf",
                            libraryFoldersText({"%HOME%/" + steamDir, "%HOME%/hdd/Games"})},
                           {steamDir + "/userdata/5/config/localconfig.vdf", localConfigText({})},
                           {"hdd/Games/steamapps/appmanifest_1493710.acf",
                            appManifestText("1493710", "Proton Experimental")},
                           {"hdd/Games/steamapps/common/Proton Experimental/toolmanifest.vdf",
                            "\"manifest\" { }"}}
            << "No installed games were found in 2 Steam libraries." + then;
        // Without a libraryfolders.vdf Steam's own directory is the one library, and the text must
        // use the singular.
        QTest::newRow("no installed game in one library")
            << TreeEntries{{steamDir + "/steamapps/", ""},
                           {steamDir + "/userdata/5/config/localconfig.vdf", localConfigText({})}}
            << "No installed games were found in 1 Steam library." + then;
    }

    void emptyStates()
    {
        QFETCH(TreeEntries, tree);
        QFETCH(QString, text);
        for (auto &[path, node] : tree) {
            // Only file contents carry the marker; links hold no bytes and are left alone. The
            // home path is encoded as a file name because it goes into raw bytes.
            if (auto *bytes = std::get_if<QByteArray>(&node.value))
                bytes->replace("%HOME%", QFile::encodeName(testHome()));
        }
        QVERIFY(writeTree(testHome(), tree));
        TestWindow w(host);
        auto *label = w.get<QLabel>("emptyStateLabel");
        QCOMPARE(label->isVisibleTo(&w.window), !text.isEmpty());
        // Only the row with both installations gets here; the checks after it are for a window
        // with nothing to manage.
        if (text.isEmpty()) {
            QCOMPARE(w.rows(), 1);
            return;
        }
        QCOMPARE(label->text(), text);
        QCOMPARE(w.rows(), 0);
        QVERIFY(!w.get<QPushButton>("applyButton")->isEnabled());
        QVERIFY(!w.get<QGroupBox>("settingsGroup")->isEnabled());
        // Backups lie beside a localconfig.vdf: without one there are none to offer.
        QCOMPARE(w.get<QPushButton>("backupsButton")->isEnabled(), text.startsWith("No installed games"));
        QVERIFY(!w.get<QComboBox>("accountCombo")->isVisibleTo(&w.window));
    }

    // Until Steam has saved an account's localconfig.vdf nothing can be written, so nothing is
    // offered; once it has, Refresh lists the games.
    void nothingOfferedUntilSteamSavedAnAccount()
    {
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        // Saved before the file is removed, so that the very same settings can be put back later.
        const QByteArray text = readFileBytes(config);
        QVERIFY(QFile::remove(config));
        TestWindow w(host);
        QCOMPARE(w.rows(), 0);
        QVERIFY(w.get<QLabel>("emptyStateLabel")->isVisibleTo(&w.window));
        // No account is in use yet, so the tooltip has none to name.
        QCOMPARE(w.get<QLabel>("statusLabel")->toolTip(), QString());
        QVERIFY(!w.get<QPushButton>("backupsButton")->isEnabled());
        QVERIFY(!w.get<QPushButton>("applyButton")->isEnabled());

        QVERIFY(writeTree(QFileInfo(config).absolutePath(), {{"localconfig.vdf", text}}));
        w.refresh();
        QCOMPARE(w.rows(), 1);
        QVERIFY(!w.get<QLabel>("emptyStateLabel")->isVisibleTo(&w.window));
        QVERIFY(w.get<QPushButton>("backupsButton")->isEnabled());
        // Shows that the new row can really be edited, not just seen.
        w.setChecked("10", true);
        QCOMPARE(w.status(), pendingStatus(1));
        QVERIFY(w.get<QLabel>("statusLabel")->toolTip().endsWith(config));
    }

    // Steam, a game and Lossless Scaling installed while the window is open are found by Refresh,
    // and Lossless Scaling removed again is missed by the next one.
    void refreshFindsWhatChanged()
    {
        // Opened on an empty home, so everything checked later must come from refresh().
        TestWindow w(host);
        auto *label = w.get<QLabel>("emptyStateLabel");
        QVERIFY(label->isVisibleTo(&w.window));
        QVERIFY(!lsfgItem(w)->isEnabled());

        writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        // The path has to match the one the window finds, since the expected launch line is built
        // with it.
        const QString dll = steamFixtureRoot() + "/steamapps/common/Lossless Scaling/Lossless.dll";
        // Two bytes do for the dll: the file must be there, but it is not loaded.
        QVERIFY(writeTree(steamFixtureRoot(), {{"steamapps/appmanifest_993090.acf",
                                                appManifestText("993090", "Lossless Scaling")},
                                               {"steamapps/common/Lossless Scaling/Lossless.dll", "MZ"}}));
        w.refresh();
        QVERIFY(!label->isVisibleTo(&w.window));
        // Two manifests are installed but one row is shown: Lossless Scaling serves frame
        // generation and is not listed as a game.
        QCOMPARE(w.rows(), 1);
        QVERIFY(lsfgItem(w)->isEnabled());
        QCOMPARE(lsfgItem(w)->toolTip(), QString());

        w.setChecked("10", true);
        w.get<QCheckBox>("frameGenCheck")->setChecked(true);
        w.get<QComboBox>("fgMethodCombo")->setCurrentIndex(1);
        // Mirrors the clicks above: frame generation on, method 1.
        GameConfig lsfg;
        lsfg.framegen = true;
        lsfg.fgbackend = 1;
        QCOMPARE(w.note(), built(lsfg, dll));
        // A literal check, as the comparison before it would also hold if both sides lacked the
        // LSFG setting.
        QVERIFY(built(lsfg, dll).contains("GAMESCOPE_FRAMEGEN_BACKEND=lsfg"));

        // The manifest stays behind, so it is the missing dll alone that disables the entry.
        QVERIFY(QFile::remove(dll));
        w.refresh();
        QVERIFY(!lsfgItem(w)->isEnabled());
        QCOMPARE(lsfgItem(w)->toolTip(), lsfgMissing);
        // A disabled entry must not stay selected, so the combo goes back to the first method.
        QCOMPARE(w.get<QComboBox>("fgMethodCombo")->currentIndex(), 0);
        // The config still asks for method 1, but without a dll path the codec must give the same
        // line as the window after its fallback.
        QCOMPARE(w.note(), built(lsfg)); // no LSFG without its dll
    }
};

TARVIK_TEST_MAIN(TestSteamWindow)
#include "tst_steamwindow.moc"
