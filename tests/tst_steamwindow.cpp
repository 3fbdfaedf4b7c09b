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
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace {

const QString steamDir = QStringLiteral(".local/share/Steam");
const QString flatpakDir = QStringLiteral(".var/app/com.valvesoftware.Steam/");
const QString lsfgMissing =
    QStringLiteral("Lossless Scaling not found. Install it on Steam to enable LSFG frame generation.");

template <typename T>
T *get(MainWindow &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

void check(MainWindow &window, const QString &appId, bool on)
{
    gameItem(window, appId)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QString status(MainWindow &window)
{
    return get<QLabel>(window, "statusLabel")->text();
}

void refresh(MainWindow &window)
{
    get<QPushButton>(window, "refreshButton")->click();
}

QStringList comboTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QStandardItem *lsfgItem(MainWindow &window)
{
    return qobject_cast<QStandardItemModel *>(get<QComboBox>(window, "fgMethodCombo")->model())->item(1);
}

bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

QString steamRootPath()
{
    return QFileInfo(testHome() + QLatin1Char('/') + steamDir).canonicalFilePath();
}

// Two accounts on one Steam: Alice logged in last, Bob's localconfig.vdf changed later. Each has
// launch options of its own for Alpha. Returns Alice's and Bob's files.
QStringList writeTwoAccounts()
{
    if (!writeTree(testHome(), {{steamDir + "/steamapps/appmanifest_10.acf", appManifestText("10", "Alpha")},
                                {steamDir + "/steamapps/appmanifest_20.acf", appManifestText("20", "Beta")}}))
        return {};
    const QStringList files = writeSteamAccounts(
        steamRootPath(),
        {{"111", "Alice", true, {{"10", "Alpha", QStringLiteral("-alice")}, {"20", "Beta", {}}}},
         {"222", "Bob", false, {{"10", "Alpha", QStringLiteral("-bob")}, {"20", "Beta", {}}}}});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (files.size() != 2 || !setModified(files[0], now.addSecs(-3600)) || !setModified(files[1], now))
        return {};
    return files;
}

} // namespace

class TestSteamWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QList<GpuInfo> probed;

    QString built(const GameConfig &config, const QString &lsfgDll = QString())
    {
        return LaunchOptionsCodec::build(config, probed[0], probed[1], QString(), lsfgDll, 144);
    }

private slots:
    void initTestCase()
    {
        host = writeFakeMachine(fixtures.path());
        probed = probeGpus(host.drmDir, host.pciIdsFiles);
        QCOMPARE(probed.size(), 2);
    }

    void init() { resetHome(); }
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    void newWidgets()
    {
        MainWindow window(host);
        QCOMPARE(window.findChildren<QComboBox *>("accountCombo").size(), 1);
        QCOMPARE(window.findChildren<QLabel *>("emptyStateLabel").size(), 1);
        QCOMPARE(get<QLabel>(window, "emptyStateLabel")->textFormat(), Qt::PlainText);
    }

    // The account that logged in last is shown first, however new the other file is; choosing the
    // other shows its launch options, and Apply then writes its file and no other.
    void choosingAnAccount()
    {
        const QStringList files = writeTwoAccounts();
        QCOMPARE(files.size(), 2);
        const QByteArray aliceBefore = readFileBytes(files[0]);
        MainWindow window(host);
        auto *combo = get<QComboBox>(window, "accountCombo");
        QVERIFY(combo->isVisibleTo(&window));
        QCOMPARE(comboTexts(combo), (QStringList{"Alice", "Bob"}));
        QCOMPARE(combo->currentText(), QStringLiteral("Alice"));
        QVERIFY(gameItem(window, "10")->toolTip().endsWith("\n-alice"));
        QCOMPARE(get<QLabel>(window, "statusLabel")->toolTip(),
                 QStringLiteral("Steam account: Alice (111)\n") + files[0]);

        check(window, "20", true);
        QCOMPARE(status(window), "1 game with pending changes. Steam must close briefly to apply.");

        combo->setCurrentIndex(1);
        QVERIFY(gameItem(window, "10")->toolTip().endsWith("\n-bob"));
        QCOMPARE(gameItem(window, "20")->checkState(), Qt::Unchecked); // Alice's edit is not Bob's
        QCOMPARE(status(window), "No pending changes.");
        QCOMPARE(get<QLabel>(window, "statusLabel")->toolTip(),
                 QStringLiteral("Steam account: Bob (222)\n") + files[1]);
        QCOMPARE(QSettings("TarvikSurge", "TarvikSurge").value("steam/account").toString(), "222");

        check(window, "10", true);
        get<QPushButton>(window, "applyButton")->click(); // Steam is not running: no question
        QCOMPARE(vdfLaunchOptions(files[1]).value("10", "<unreadable>"), built(GameConfig()));
        QCOMPARE(localConfigBackups(files[1]).size(), 1);
        QCOMPARE(readFileBytes(files[0]), aliceBefore);
        QCOMPARE(localConfigBackups(files[0]), QStringList());
        QCOMPARE(status(window), "Changes applied.");

        // Back to Alice: her unapplied edit is still there, and Bob's file stays as written.
        combo->setCurrentIndex(0);
        QCOMPARE(gameItem(window, "20")->checkState(), Qt::Checked);
        QCOMPARE(gameItem(window, "10")->checkState(), Qt::Unchecked);
        QCOMPARE(status(window), "1 game with pending changes. Steam must close briefly to apply.");
        combo->setCurrentIndex(1);
        QCOMPARE(gameItem(window, "10")->checkState(), Qt::Checked);
        QCOMPARE(status(window), "No pending changes.");
    }

    void choiceIsRemembered()
    {
        const QStringList files = writeTwoAccounts();
        QCOMPARE(files.size(), 2);
        {
            MainWindow window(host);
            auto *combo = get<QComboBox>(window, "accountCombo");
            combo->setCurrentIndex(combo->findText("Bob"));
        }
        MainWindow window(host);
        auto *combo = get<QComboBox>(window, "accountCombo");
        QCOMPARE(combo->currentText(), QStringLiteral("Bob"));
        QVERIFY(gameItem(window, "10")->toolTip().endsWith("\n-bob"));

        // Bob's settings file is gone: Alice's is shown, and the choice is no longer offered.
        QVERIFY(QDir(QFileInfo(files[1]).absolutePath()).removeRecursively());
        refresh(window);
        QVERIFY(!combo->isVisibleTo(&window));
        QVERIFY(gameItem(window, "10")->toolTip().endsWith("\n-alice"));
        QCOMPARE(get<QLabel>(window, "statusLabel")->toolTip(),
                 QStringLiteral("Steam account: Alice (111)\n") + files[0]);
    }

    void sameNamesAreTold()
    {
        QVERIFY(writeTree(testHome(), {{steamDir + "/steamapps/", ""}}));
        QVERIFY(
            !writeSteamAccounts(steamRootPath(),
                                {{"111", "Sam", true, {}}, {"222", "Sam", false, {}}, {"333", "", false, {}}})
                 .isEmpty());
        MainWindow window(host);
        QCOMPARE(comboTexts(get<QComboBox>(window, "accountCombo")),
                 (QStringList{"Sam (111)", "Sam (222)", "333"}));
        QCOMPARE(get<QComboBox>(window, "accountCombo")->currentText(), QStringLiteral("Sam (111)"));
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
        if (!persona.isEmpty()) {
            QVERIFY(writeTree(steamRootPath(), {{"config/loginusers.vdf",
                                                 loginUsersText({{"12345678", persona, true, {}}})}}));
        }
        MainWindow window(host);
        QVERIFY(!get<QComboBox>(window, "accountCombo")->isVisibleTo(&window));
        QCOMPARE(get<QLabel>(window, "statusLabel")->toolTip(),
                 QStringLiteral("Steam account: ") + named + QLatin1Char('\n') + config);
        QVERIFY(!get<QLabel>(window, "emptyStateLabel")->isVisibleTo(&window));
    }

    void emptyStates_data()
    {
        QTest::addColumn<TreeEntries>("tree"); // %HOME% in file contents is filled in
        QTest::addColumn<QString>("text");     // empty: games are listed and the label is hidden
        const QString places = "~/.steam/steam\n~/.local/share/Steam\n"
                               "~/.var/app/com.valvesoftware.Steam/.local/share/Steam\n"
                               "~/.var/app/com.valvesoftware.Steam/data/Steam\n"
                               "~/snap/steam/common/.local/share/Steam\n~/snap/steam/common/.steam/root";
        const auto sandboxed = [](const QString &kind, const QString &where) {
            return QStringLiteral(
                       "Only a %1 version of Steam was found, in %2.\n\nGames that it starts run inside the "
                       "%1 "
                       "sandbox, which cannot start tarviksurge-gamescope from your system, so TarvikSurge "
                       "cannot manage them. TarvikSurge needs Steam installed from your distribution's "
                       "packages: install it, start it and log in once, then press Refresh.")
                .arg(kind, where);
        };
        const auto sandboxTree = [](const QString &dir) {
            return TreeEntries{{dir + "/steamapps/appmanifest_10.acf", appManifestText("10", "Alpha")},
                               {dir + "/userdata/5/config/localconfig.vdf", localConfigText({})}};
        };
        const QString then = "\n\nInstall a game in Steam, then press Refresh.";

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
        snapLink.append({"snap/steam/common/.steam/root", Link{"../SteamData"}});
        QTest::newRow("Snap only, through its root link")
            << snapLink << sandboxed("Snap", "~/snap/steam/common/SteamData");
        TreeEntries both = sandboxTree(flatpakDir + ".local/share/Steam");
        both += sandboxTree(steamDir);
        QTest::newRow("Flatpak and native: the native one") << both << "";
        QTest::newRow("no localconfig.vdf yet")
            << TreeEntries{{steamDir + "/steamapps/", ""},
                           {steamDir + "/userdata/0/config/localconfig.vdf", ""}}
            << "Steam was found in ~/.local/share/Steam, but no Steam account has logged in there yet.\n\n"
               "Start Steam and log in once, then press Refresh.";
        QTest::newRow("no installed game in two libraries")
            << TreeEntries{{steamDir + "/steamapps/libraryfolders.vdf",
                            libraryFoldersText({"%HOME%/" + steamDir, "%HOME%/hdd/Games"})},
                           {steamDir + "/userdata/5/config/localconfig.vdf", localConfigText({})},
                           {"hdd/Games/steamapps/appmanifest_1493710.acf",
                            appManifestText("1493710", "Proton Experimental")}}
            << "No installed games were found in 2 Steam libraries." + then;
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
            if (auto *bytes = std::get_if<QByteArray>(&node.value))
                bytes->replace("%HOME%", QFile::encodeName(testHome()));
        }
        QVERIFY(writeTree(testHome(), tree));
        MainWindow window(host);
        auto *label = get<QLabel>(window, "emptyStateLabel");
        auto *list = get<QListWidget>(window, "gameList");
        QCOMPARE(label->isVisibleTo(&window), !text.isEmpty());
        if (text.isEmpty()) {
            QCOMPARE(list->count(), 1);
            return;
        }
        QCOMPARE(label->text(), text);
        QCOMPARE(list->count(), 0);
        QVERIFY(!get<QPushButton>(window, "applyButton")->isEnabled());
        QVERIFY(!get<QComboBox>(window, "accountCombo")->isVisibleTo(&window));
    }

    // Games listed before anyone logged in to Steam: what was checked then is kept for the account
    // that appears.
    void editsBeforeTheFirstLoginStay()
    {
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        const QByteArray text = readFileBytes(config);
        QVERIFY(QFile::remove(config));
        MainWindow window(host);
        QCOMPARE(get<QLabel>(window, "statusLabel")->toolTip(), QString());
        check(window, "10", true);
        QVERIFY(writeTree(QFileInfo(config).absolutePath(), {{"localconfig.vdf", text}}));
        refresh(window);
        QCOMPARE(gameItem(window, "10")->checkState(), Qt::Checked);
        QCOMPARE(status(window), "1 game with pending changes. Steam must close briefly to apply.");
        QVERIFY(get<QLabel>(window, "statusLabel")->toolTip().endsWith(config));
    }

    // Steam, a game and Lossless Scaling installed while the window is open are found by Refresh,
    // and Lossless Scaling removed again is missed by the next one.
    void refreshFindsWhatChanged()
    {
        MainWindow window(host);
        auto *label = get<QLabel>(window, "emptyStateLabel");
        QVERIFY(label->isVisibleTo(&window));
        QVERIFY(!lsfgItem(window)->isEnabled());

        writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        const QString dll = steamRootPath() + "/steamapps/common/Lossless Scaling/Lossless.dll";
        QVERIFY(writeTree(steamRootPath(), {{"steamapps/appmanifest_993090.acf",
                                             appManifestText("993090", "Lossless Scaling")},
                                            {"steamapps/common/Lossless Scaling/Lossless.dll", "MZ"}}));
        refresh(window);
        QVERIFY(!label->isVisibleTo(&window));
        QCOMPARE(get<QListWidget>(window, "gameList")->count(), 1);
        QVERIFY(lsfgItem(window)->isEnabled());
        QCOMPARE(lsfgItem(window)->toolTip(), QString());

        check(window, "10", true);
        get<QCheckBox>(window, "frameGenCheck")->setChecked(true);
        get<QComboBox>(window, "fgMethodCombo")->setCurrentIndex(1);
        GameConfig lsfg;
        lsfg.framegen = true;
        lsfg.fgbackend = 1;
        QCOMPARE(get<QLabel>(window, "noteLabel")->text(), built(lsfg, dll));
        QVERIFY(built(lsfg, dll).contains("GAMESCOPE_FRAMEGEN_BACKEND=lsfg"));

        QVERIFY(QFile::remove(dll));
        refresh(window);
        QVERIFY(!lsfgItem(window)->isEnabled());
        QCOMPARE(lsfgItem(window)->toolTip(), lsfgMissing);
        QCOMPARE(get<QComboBox>(window, "fgMethodCombo")->currentIndex(), 0);
        QCOMPARE(get<QLabel>(window, "noteLabel")->text(), built(lsfg)); // no LSFG without its dll
    }
};

TARVIK_TEST_MAIN(TestSteamWindow)
#include "tst_steamwindow.moc"
