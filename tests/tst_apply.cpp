#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "probe/GpuProbe.h"
#include "support/SteamClientFixture.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString userOptions = QStringLiteral("WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%");
// The same options as Steam's box shows them, and as a managed line keeps them for the game.
const QString shownUserOptions = QStringLiteral("WINEDLLOVERRIDES=\"dinput8=n,b\" %command%");

GameConfig withOwnOptions(const QString &ownOptions)
{
    GameConfig config;
    config.ownOptions = ownOptions;
    return config;
}
const QString restartQuestion = QStringLiteral("Changes applied. Restart Steam now?");
const QString nothingLeft =
    QStringLiteral("Steam's file already holds these launch options; nothing was changed.");

// What the tool has saved of its own: the settings store's keys, and the account's memory file.
QStringList settingsKeys()
{
    QStringList saved = storedSettingsKeys();
    if (QFile::exists(AccountMemoryFiles().path(fixtureAccountId)))
        saved << QStringLiteral("<account memory>");
    return saved;
}

QString storedOriginal(const QString &appId)
{
    const AccountMemory memory = rememberedForAccount().value_or(AccountMemory());
    return memory.hasPreviousLaunchOptions(appId) ? memory.previousLaunchOptions(appId) : "<none>";
}

// Whether the account's memory file holds a record for the game.
bool recordStored(const QString &appId)
{
    return rememberedForAccount().value_or(AccountMemory()).record(appId).has_value();
}

QString vdfValue(const QString &path, const QString &appId)
{
    return vdfLaunchOptions(path).value(appId, "<unreadable>");
}

ino_t inodeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// What happens to the files of one directory, from inotify: how often a file was renamed into
// place under a name, and how often it was written in place.
class DirectoryEvents
{
public:
    explicit DirectoryEvents(const QString &dir) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            inotify_add_watch(fd, QFile::encodeName(dir).constData(), IN_MOVED_TO | IN_MODIFY);
    }
    ~DirectoryEvents()
    {
        if (fd >= 0)
            ::close(fd);
    }
    DirectoryEvents(const DirectoryEvents &) = delete;
    DirectoryEvents &operator=(const DirectoryEvents &) = delete;

    bool valid() const { return fd >= 0; }

    // Reads what has happened since the last call.
    void collect()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (event->mask & IN_MOVED_TO)
                    ++renamedTo[name];
                if (event->mask & IN_MODIFY)
                    ++modified[name];
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
    }

    QMap<QString, int> renamedTo;
    QMap<QString, int> modified;

private:
    int fd;
};

// App 20's block has no key at all, so no entry can be inserted into it: "cannot determine
// indentation".
void makeBlockWithoutKeys(const QString &config, const QList<FixtureGame> &games)
{
    QString text = localConfigText(games);
    text.replace("\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"LastPlayed\"\t\t\"1733000000\"\n"
                 "\t\t\t\t\t\t\"Playtime\"\t\t\"42\"\n\t\t\t\t\t}\n",
                 "\t\t\t\t\t\"20\"\n\t\t\t\t\t{\n\t\t\t\t\t}\n");
    QVERIFY(writeTree(QFileInfo(config).absolutePath(), {{QFileInfo(config).fileName(), text}}));
}

} // namespace

class TestApply : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QList<GpuInfo> probed;

    QString built(const GameConfig &config)
    {
        return LaunchOptionsCodec::build(config, probed[0], probed[1], QString(), QString(), 144);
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

    // Without a localconfig.vdf nothing is listed and Apply is not offered; were it run all the
    // same, it would say why it writes nothing.
    void withoutLocalConfig()
    {
        QFile::remove(writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}}));
        TestWindow w(host);
        QCOMPARE(w.rows(), 0);
        QVERIFY(!w.get<QPushButton>("applyButton")->isEnabled());
        w.get<QPushButton>("applyButton")->setEnabled(true);
        QList<SeenBox> seen;
        answerNextBox(QMessageBox::Ok, &seen);
        w.apply();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("TarvikSurge"));
        QCOMPARE(seen[0].text, QStringLiteral("Could not find Steam's localconfig.vdf."));
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(settingsKeys(), QStringList());
    }

    void nothingPendingDoesNothing()
    {
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}});
        const QByteArray before = readFileBytes(config);
        TestWindow w(host);
        QList<SeenBox> seen;
        answerNextBox(QMessageBox::Ok, &seen);
        w.get<QPushButton>("applyButton")->setEnabled(true);
        w.apply();
        QTest::qWait(100);
        QCOMPARE(seen.size(), 0);
        QCOMPARE(readFileBytes(config), before);
        QCOMPARE(localConfigBackups(config), QStringList());
        QCOMPARE(settingsKeys(), QStringList());
    }

    // Steam not running: no question at all; the status line tells what happened.
    void steamNotRunning()
    {
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}, {"20", "Beta", userOptions}});
        const QByteArray before = readFileBytes(config);
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit); // installed, not started
        TestWindow w(host);
        w.setChecked("10", true);
        w.setChecked("20", true);
        QCOMPARE(w.status(), pendingStatus(2));
        QList<SeenBox> seen;
        answerNextBox(QMessageBox::No, &seen);
        w.apply();

        QCOMPARE(boxTexts(seen), QStringList());
        QCOMPARE(steam.calls(), QStringList());
        QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        QVERIFY(!w.get<QPushButton>("applyButton")->isEnabled());

        const QStringList copies = localConfigBackups(config);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFileBytes(QFileInfo(config).absolutePath() + "/" + copies[0]), before);
        const QMap<QString, QString> values = vdfLaunchOptions(config);
        QCOMPARE(values.value("10", "<unreadable>"), built(GameConfig()));
        QCOMPARE(values.value("20", "<unreadable>"), built(withOwnOptions(shownUserOptions)));

        QCOMPARE(storedOriginal("20"), userOptions);
        QCOMPARE(storedOriginal("10"), "<none>"); // it had no options of its own
        QCOMPARE(rememberedForAccount()->record("10"), std::optional(GameConfig()));
        QCOMPARE(rememberedForAccount()->record("20"), std::optional(withOwnOptions(shownUserOptions)));
    }

    void steamRunning_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("restart");
        QTest::newRow("closed and restarted") << true << true;
        QTest::newRow("closed, not restarted") << true << false;
        QTest::newRow("user keeps Steam open") << false << false;
    }

    void steamRunning()
    {
        QFETCH(bool, close);
        QFETCH(bool, restart);
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}});
        const QByteArray before = readFileBytes(config);
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit, 1000);
        QVERIFY(steam.start());
        TestWindow w(host);
        w.setChecked("10", true);

        QString progressLabel;
        bool progressWindowModal = false;
        QStringList progressButtons;
        whenProgressDialogShows(&w.window, [&](QProgressDialog *progress) {
            progressLabel = progress->labelText();
            progressWindowModal = progress->windowModality() == Qt::WindowModal;
            for (const QPushButton *button : progress->findChildren<QPushButton *>())
                progressButtons << button->text();
        });

        QList<SeenBox> seen;
        if (close)
            answerBoxes({QMessageBox::Yes, restart ? QMessageBox::Yes : QMessageBox::No}, &seen);
        else
            answerNextBox(QMessageBox::No, &seen);
        w.apply();

        QVERIFY(seen.size() >= 1);
        QCOMPARE(seen[0].text, closeSteamQuestion());
        QCOMPARE(seen[0].icon, QMessageBox::Question);
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen[0].buttonTexts.value(QMessageBox::Yes), QStringLiteral("Close Steam and &apply"));
        QCOMPARE(seen[0].buttonTexts.value(QMessageBox::No), QStringLiteral("&Cancel"));
        if (!close) {
            QCOMPARE(seen.size(), 1);
            QCOMPARE(readFileBytes(config), before);
            QCOMPARE(localConfigBackups(config), QStringList());
            QCOMPARE(settingsKeys(), QStringList());
            QCOMPARE(steam.calls(), QStringList());
            QVERIFY(steam.running());
            QCOMPARE(w.status(), pendingStatus(1, true));
            return;
        }
        // The wait counts down from its limit.
        QCOMPARE(progressLabel, QStringLiteral("Waiting for Steam to close\u2026\nGiving up in 90 seconds."));
        QVERIFY(progressWindowModal);
        QCOMPARE(progressButtons, QStringList{"Cancel"});
        QCOMPARE(boxTexts(seen), (QStringList{closeSteamQuestion(), restartQuestion}));
        QCOMPARE(seen[1].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen[1].buttonTexts.value(QMessageBox::Yes), QStringLiteral("&Restart Steam"));
        QCOMPARE(seen[1].buttonTexts.value(QMessageBox::No), QStringLiteral("&Cancel"));
        QCOMPARE(vdfValue(config, "10"), built(withOwnOptions(shownUserOptions)));
        QCOMPARE(localConfigBackups(config).size(), 1);
        QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        const QStringList expectedCalls = restart ? QStringList{"-shutdown", ""} : QStringList{"-shutdown"};
        QTRY_COMPARE(steam.calls(), expectedCalls);
    }

    // While the window is open, the summary says whether Steam must close as Steam starts and ends,
    // whatever the window's focus does: a crashed or killed client leaves its pid file behind.
    void summaryFollowsSteam()
    {
        writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}});
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        TestWindow w(host);
        w.setChecked("10", true);
        QCOMPARE(w.status(), pendingStatus(1, false));
        QVERIFY(steam.start());
        QTRY_COMPARE(w.status(), pendingStatus(1, true));
        steam.kill();
        QVERIFY(QFile::exists(testHome() + "/.steam/steam.pid"));
        QTRY_COMPARE(w.status(), pendingStatus(1, false));
        QVERIFY(steam.start()); // the same pid file, another process
        QTRY_COMPARE(w.status(), pendingStatus(1, true));
        QVERIFY(QFile::remove(testHome() + "/.steam/steam.pid"));
        QTRY_COMPARE(w.status(), pendingStatus(1, false));
    }

    // Steam writes localconfig.vdf as it exits, with whatever the user changed in Steam while the
    // window was open. Apply must plan from that file, not from the scan it started with.
    void plansFromTheFileSteamLeft()
    {
        const QString managed = built(GameConfig());
        const QString config = writeSteamFixture(
            testHome(),
            {{"10", "Alpha", userOptions}, {"20", "Bravo", std::nullopt}, {"30", "Charlie", managed}});
        // While the window is open the user changes Alpha's options in Steam, and replaces the
        // tool's line of Charlie by one of their own.
        const QString steamsAlpha = QStringLiteral("gamemoderun %command% -novid");
        const QString steamsCharlie = QStringLiteral("mangohud %command%");
        const QString leftBySteam = fixtures.path() + "/left-by-steam.vdf";
        QVERIFY(writeTree(fixtures.path(),
                          {{"left-by-steam.vdf", localConfigText({{"10", "Alpha", steamsAlpha},
                                                                  {"20", "Bravo", std::nullopt},
                                                                  {"30", "Charlie", steamsCharlie}})}}));
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        steam.setShutdownCommands("cp '" + QFile::encodeName(leftBySteam) + "' '" +
                                  QFile::encodeName(config) + "'");
        QVERIFY(steam.start());

        TestWindow w(host);
        QCOMPARE(w.checkState("30"), Qt::Checked);
        w.setChecked("10", true);  // Alpha: the tool's line instead of the user's options
        w.setChecked("30", false); // Charlie: give the user's options back (none were saved)
        QCOMPARE(w.status(), pendingStatus(2, true));

        QList<SeenBox> seen;
        answerBoxes({QMessageBox::Yes, QMessageBox::No}, &seen);
        w.apply();

        QCOMPARE(boxTexts(seen), (QStringList{closeSteamQuestion(), restartQuestion}));
        // Only Alpha's value changed; Charlie keeps what Steam wrote, byte for byte.
        // Alpha's own options in its line are the ones Steam wrote.
        QCOMPARE(readFileBytes(config), localConfigText({{"10", "Alpha", built(withOwnOptions(steamsAlpha))},
                                                         {"20", "Bravo", std::nullopt},
                                                         {"30", "Charlie", steamsCharlie}})
                                            .toUtf8());
        // The backup is the file as Steam left it.
        QCOMPARE(readFileBytes(QFileInfo(config).absolutePath() + "/" + localConfigBackups(config).value(0)),
                 readFileBytes(leftBySteam));
        QCOMPARE(storedOriginal("10"), steamsAlpha);
        QCOMPARE(storedOriginal("30"), QStringLiteral("<none>"));
        QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        // The list now holds what the file holds: unchecking Alpha would give Steam's new options back.
        w.setChecked("10", false);
        QCOMPARE(w.note(), steamsAlpha);
        QCOMPARE(w.status(), pendingStatus(1));
    }

    // Own options the line cannot carry are never dropped unasked: typed in the pane, or found in
    // the file Steam wrote as it closed, Apply names the game and why before writing.
    void ownOptionsLeftOutAreAskedAbout_data()
    {
        QTest::addColumn<bool>("inSteam"); // added in Steam's box while the window is open
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("typed, written without them") << false << QMessageBox::Ok;
        QTest::newRow("typed, cancelled") << false << QMessageBox::Cancel;
        QTest::newRow("in Steam, written without them") << true << QMessageBox::Ok;
        QTest::newRow("in Steam, cancelled") << true << QMessageBox::Cancel;
    }

    void ownOptionsLeftOutAreAskedAbout()
    {
        QFETCH(bool, inSteam);
        QFETCH(QMessageBox::StandardButton, answer);
        const QString managed = built(withOwnOptions("%command% -novid"));
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", managed}, {"20", "Bravo", std::nullopt}});
        const QString refused = QStringLiteral("%command% -novid 2>~/game.log");
        const QString leftBySteam = fixtures.path() + "/refused-by-steam.vdf";
        QVERIFY(writeTree(fixtures.path(), {{"refused-by-steam.vdf",
                                             localConfigText({{"10", "Alpha", managed + " 2>~/game.log"},
                                                              {"20", "Bravo", std::nullopt}})}}));
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        if (inSteam) {
            steam.setShutdownCommands("cp '" + QFile::encodeName(leftBySteam) + "' '" +
                                      QFile::encodeName(config) + "'");
            QVERIFY(steam.start());
        }
        TestWindow w(host);
        w.setChecked("20", true); // something to apply either way
        w.select("10");
        if (!inSteam) {
            w.get<QLineEdit>("ownOptionsEdit")->setText(refused);
            QCOMPARE(w.note(), built(GameConfig()));
        }
        const QByteArray before = readFileBytes(inSteam ? leftBySteam : config);

        QList<SeenBox> seen;
        QList<QMessageBox::StandardButton> answers{answer};
        if (inSteam)
            answers = {QMessageBox::Yes, answer, QMessageBox::No}; // close Steam, this, no restart
        answerBoxes(answers, &seen);
        w.apply();
        QCOMPARE(seen.size(), answers.size());
        const SeenBox &asked = seen[inSteam ? 1 : 0];
        QCOMPARE(asked.text,
                 QStringLiteral("The launch line of 1 game cannot carry its own options, so Apply "
                                "would write it without any:\nAlpha: Not used: > outside quotes "
                                "would end the compositor's command. Put it in quotes if it belongs "
                                "to a value."));
        QCOMPARE(asked.buttonTexts, (QMap<QMessageBox::StandardButton, QString>{
                                        {QMessageBox::Ok, QStringLiteral("&Write without them")},
                                        {QMessageBox::Cancel, QStringLiteral("&Cancel")}}));
        if (answer == QMessageBox::Cancel) {
            QCOMPARE(readFileBytes(config), before);
            QCOMPARE(localConfigBackups(config), QStringList());
            QCOMPARE(w.status(), QStringLiteral("Apply cancelled; nothing was changed."));
        } else {
            QCOMPARE(vdfValue(config, "10"), built(GameConfig()));
            QCOMPARE(vdfValue(config, "20"), built(GameConfig()));
            QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        }
        // The text stays as typed, with its red note.
        QCOMPARE(w.get<QLineEdit>("ownOptionsEdit")->text(), refused);
        QVERIFY(w.get<QLabel>("ownOptionsNoteLabel")->text().startsWith(QStringLiteral("Not used: >")));
    }

    // A line edited in Steam while the window is open is what Apply keeps, and the pane shows what
    // was written: the next edit carries the new own options.
    void paneShowsWhatWasWritten()
    {
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", built(withOwnOptions("%command% -dx11"))}});
        const QString inSteam = built(withOwnOptions("%command% -dx12"));
        const QString leftBySteam = fixtures.path() + "/edited-in-steam.vdf";
        QVERIFY(writeTree(fixtures.path(),
                          {{"edited-in-steam.vdf", localConfigText({{"10", "Alpha", inSteam}})}}));
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        steam.setShutdownCommands("cp '" + QFile::encodeName(leftBySteam) + "' '" +
                                  QFile::encodeName(config) + "'");
        QVERIFY(steam.start());
        TestWindow w(host);
        w.select("10");
        w.get<QCheckBox>("frameGenCheck")->setChecked(false);
        GameConfig edited = withOwnOptions("%command% -dx12");
        edited.framegen = false;

        QList<SeenBox> seen;
        answerBoxes({QMessageBox::Yes, QMessageBox::No}, &seen);
        w.apply();
        QCOMPARE(boxTexts(seen), (QStringList{closeSteamQuestion(), restartQuestion}));
        QCOMPARE(vdfValue(config, "10"), built(edited));
        QCOMPARE(w.get<QLineEdit>("ownOptionsEdit")->text(), QStringLiteral("%command% -dx12"));
        QCOMPARE(w.note(), built(edited));
        w.get<QCheckBox>("frameGenCheck")->setChecked(true);
        QCOMPARE(w.note(), inSteam);
        QCOMPARE(w.status(), pendingStatus(1));
    }

    // The file as it is now may already hold every line the window wanted to write.
    void nothingLeftToChange_data()
    {
        QTest::addColumn<bool>("steamRunning");
        QTest::newRow("Steam closed by Apply") << true;
        QTest::newRow("Steam not running") << false;
    }

    void nothingLeftToChange()
    {
        QFETCH(bool, steamRunning);
        const QString config = writeSteamFixture(testHome(), {{"30", "Charlie", built(GameConfig())}});
        // The user takes the tool's line off Charlie in Steam, as the window would on Apply.
        const QByteArray cleared = localConfigText({{"30", "Charlie", QString()}}).toUtf8();
        const QString clearedFile = fixtures.path() + "/cleared.vdf";
        QVERIFY(writeTree(fixtures.path(), {{"cleared.vdf", cleared}}));
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        steam.setShutdownCommands("cp '" + QFile::encodeName(clearedFile) + "' '" +
                                  QFile::encodeName(config) + "'");
        if (steamRunning)
            QVERIFY(steam.start());

        TestWindow w(host);
        w.setChecked("30", false);
        QCOMPARE(w.status(), pendingStatus(1, steamRunning));
        if (!steamRunning)
            QVERIFY(writeTree(QFileInfo(config).absolutePath(), {{"localconfig.vdf", cleared}}));
        QList<SeenBox> seen;
        answerBoxes({QMessageBox::Yes, QMessageBox::Yes}, &seen);
        w.apply();

        if (steamRunning) {
            QCOMPARE(boxTexts(seen),
                     (QStringList{closeSteamQuestion(), nothingLeft + " Restart Steam now?"}));
            QTRY_COMPARE(steam.calls(), (QStringList{"-shutdown", ""}));
        } else {
            QCOMPARE(boxTexts(seen), QStringList());
        }
        QCOMPARE(readFileBytes(config), cleared);
        QCOMPARE(localConfigBackups(config), QStringList());
        QCOMPARE(settingsKeys(), QStringList());
        QCOMPARE(w.status(), nothingLeft);
        QVERIFY(!w.get<QPushButton>("applyButton")->isEnabled());
    }

    // When the tool's own settings or the account's memory cannot be saved, the user's launch
    // options would have nowhere to go back from: Steam's file is not touched. Once the cause is
    // gone, Apply works again.
    void settingsStoreNotWritable_data()
    {
        QTest::addColumn<QString>("blocked"); // made a plain file, below HOME
        QTest::addColumn<QString>("said");    // %HOME% stands for HOME
        QTest::newRow("settings store") << ".config/TarvikSurge"
                                        << "%HOME%/.config/TarvikSurge/TarvikSurge.conf";
        QTest::newRow("account memory")
            << ".local/share/TarvikSurge"
            << "cannot write %HOME%/.local/share/TarvikSurge/accounts/12345678.json: cannot create its "
               "folder";
    }

    void settingsStoreNotWritable()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, said);
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}, {"20", "Bravo", std::nullopt}});
        const QByteArray before = readFileBytes(config);
        const QString storeDir = testHome() + "/.config/TarvikSurge";
        QVERIFY(writeTree(testHome(), {{blocked, "a plain file, not a folder\n"}}));
        TestWindow w(host);
        w.setChecked("10", true);
        w.setChecked("20", true);

        QList<SeenBox> seen;
        answerNextBox(QMessageBox::Ok, &seen);
        w.apply();
        QCOMPARE(boxTexts(seen), QStringList{"Could not save TarvikSurge's settings; nothing was changed.\n" +
                                             said.replace("%HOME%", testHome())});
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        QCOMPARE(readFileBytes(config), before);
        QCOMPARE(localConfigBackups(config), QStringList());
        QCOMPARE(w.status(), pendingStatus(2));

        QVERIFY(QFile::remove(testHome() + "/" + blocked));
        seen.clear();
        answerNextBox(QMessageBox::Ok, &seen);
        w.apply();
        QCOMPARE(boxTexts(seen), QStringList());
        QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        QCOMPARE(vdfValue(config, "10"), built(withOwnOptions(shownUserOptions)));
        QCOMPARE(storedOriginal("10"), userOptions);
        QVERIFY(QFileInfo(storeDir + "/TarvikSurge.conf").isFile());
    }

    // Steam, closed by this Apply, is started again before the file is saved: its next exit would
    // write its own copy over the edits, so nothing is written. Here Steam comes back while Apply
    // reads the file, which is a pipe that the fake `steam -shutdown` feeds only once the new
    // client runs.
    void steamStartedAgainBeforeTheSave()
    {
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", userOptions}});
        const QByteArray content = readFileBytes(config);
        TestWindow w(host);
        w.setChecked("10", true);

        // The shell opens the pipe, and so waits for Apply's read, before it starts the client and
        // hands over the content. Before it lets the read end, a plain copy takes the pipe's
        // place, for the backup to read and for the save to replace.
        const QString fed = fixtures.path() + "/fed.vdf";
        const QString replacement = testHome() + "/replacement.vdf";
        QVERIFY(writeTree(fixtures.path(), {{"fed.vdf", content}}));
        QVERIFY(writeTree(testHome(), {{"replacement.vdf", content}}));
        const ino_t replacementInode = inodeOf(replacement);
        QVERIFY(QFile::remove(config));
        QCOMPARE(::mkfifo(QFile::encodeName(config).constData(), 0600), 0);
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        const QByteArray pipe = "'" + QFile::encodeName(config) + "'";
        const QString again = writeFakeProgram(
            fixtures.path() + "/again", "steam-again",
            "{\n" + steam.startAgainCommand() + "cat '" + QFile::encodeName(fed) + "'\nmv '" +
                QFile::encodeName(replacement) + "' " + pipe + "\n} > " + pipe + "\n");
        steam.setShutdownCommands({}, "timeout 20 '" + QFile::encodeName(again) + "'");
        QVERIFY(steam.start());

        QList<SeenBox> seen;
        answerBoxes({QMessageBox::Yes, QMessageBox::Ok}, &seen);
        w.apply();

        QCOMPARE(boxTexts(seen),
                 (QStringList{closeSteamQuestion(), "Steam was started again; nothing was changed."}));
        QCOMPARE(seen[1].icon, QMessageBox::Warning);
        QCOMPARE(steam.calls(), QStringList{"-shutdown"});
        QCOMPARE(inodeOf(config), replacementInode);
        QCOMPARE(readFileBytes(config), content);
        QCOMPARE(w.status(), pendingStatus(1, true)); // Steam runs again
    }

    // Where the file cannot be read for editing, nothing can be planned.
    void unreadableFile_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("reason"); // after the config path
        QTest::newRow("a directory in its place") << "directory"
                                                  << "cannot open %1";
        QTest::newRow("not UTF-8") << "latin1"
                                   << "localconfig.vdf is not valid UTF-8; refusing to write";
    }

    void unreadableFile()
    {
        QFETCH(QString, problem);
        QFETCH(QString, reason);
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        QByteArray before;
        if (problem == "directory") {
            QFile::remove(config);
            QDir().mkpath(config);
        } else {
            before = readFileBytes(config).replace("\"Playtime\"", "\"Spielzeit f\xfcr\"");
            QVERIFY(writeTree(QFileInfo(config).absolutePath(), {{"localconfig.vdf", before}}));
        }
        TestWindow w(host);
        w.setChecked("10", true);
        QList<SeenBox> seen;
        answerNextBox(QMessageBox::Ok, &seen);
        w.apply();
        QCOMPARE(boxTexts(seen),
                 QStringList{"Could not read Steam's localconfig.vdf; nothing was changed.\n" +
                             QString(reason).replace("%1", config)});
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        if (!before.isNull())
            QCOMPARE(readFileBytes(config), before);
        QCOMPARE(localConfigBackups(config), QStringList());
        QCOMPARE(settingsKeys(), QStringList());
        QCOMPARE(w.status(), pendingStatus(1));
    }

    // A limit on the size of the files this process writes (root is bound by it too) makes the
    // backup fail, or only the save, which writes more than the backup copies.
    void writesRefused_data()
    {
        QTest::addColumn<bool>("backupFits");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup") << false
                                << "Could not write a backup of Steam's config; nothing was changed.";
        QTest::newRow("save") << true << "Could not write Steam's localconfig.vdf; nothing was changed.\n";
    }

    void writesRefused()
    {
        QFETCH(bool, backupFits);
        QFETCH(QString, message);
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        // Apps that are not installed make the file larger than the tool's settings will be.
        QList<FixtureGame> blocks{{"10", "Alpha", std::nullopt}};
        for (int i = 0; i < 400; ++i)
            blocks.append({QString::number(50000 + i), QString(), QStringLiteral("%command% -windowed")});
        QVERIFY(writeTree(QFileInfo(config).absolutePath(), {{"localconfig.vdf", localConfigText(blocks)}}));
        const QByteArray before = readFileBytes(config);
        QVERIFY(before.size() > 20000);
        TestWindow w(host);
        w.setChecked("10", true);

        QList<SeenBox> seen;
        answerNextBox(QMessageBox::Ok, &seen);
        {
            FileSizeLimit limit(backupFits ? before.size() + 8 : before.size() / 2);
            w.apply();
        }
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].text.startsWith(message), qPrintable(seen[0].text));
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        QCOMPARE(readFileBytes(config), before);
        QCOMPARE(localConfigBackups(config).size(), backupFits ? 1 : 0);
        QCOMPARE(w.status(), pendingStatus(1));
    }

    // Failure lines name the game; the count of what went in is given only when something did, in
    // the restart question when this Apply closed Steam, else in the status line.
    void refusedEdits_data()
    {
        QTest::addColumn<bool>("steamRunning");
        QTest::addColumn<bool>("withAlpha"); // Alpha can be written, Bravo cannot
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("statusLine");
        const QString failed =
            QStringLiteral("Some changes failed:\nBravo (20): cannot determine indentation");
        QTest::newRow("one of two, Steam not running")
            << false << true << QStringList{failed} << "Changes applied to 1 of 2 games.";
        QTest::newRow("one of two, Steam closed")
            << true << true
            << QStringList{closeSteamQuestion(), failed,
                           "Changes applied to 1 of 2 games. Restart Steam now?"}
            << "Changes applied to 1 of 2 games.";
        QTest::newRow("every change refused, Steam not running")
            << false << false << QStringList{failed} << pendingStatus(1);
        QTest::newRow("every change refused, Steam closed")
            << true << false << QStringList{closeSteamQuestion(), failed} << pendingStatus(1);
    }

    void refusedEdits()
    {
        QFETCH(bool, steamRunning);
        QFETCH(bool, withAlpha);
        QFETCH(QStringList, boxes);
        QFETCH(QString, statusLine);
        const QList<FixtureGame> games{{"10", "Alpha", std::nullopt}, {"20", "Bravo", std::nullopt}};
        const QString config = writeSteamFixture(testHome(), games);
        makeBlockWithoutKeys(config, games);
        const QByteArray before = readFileBytes(config);
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        if (steamRunning)
            QVERIFY(steam.start());
        TestWindow w(host);
        if (withAlpha)
            w.setChecked("10", true);
        w.setChecked("20", true);

        QList<SeenBox> seen;
        if (steamRunning)
            answerBoxes({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No}, &seen);
        else
            answerNextBox(QMessageBox::Ok, &seen);
        w.apply();
        QCOMPARE(boxTexts(seen), boxes);
        QCOMPARE(w.status(), statusLine);
        QCOMPARE(localConfigBackups(config).size(), withAlpha ? 1 : 0); // a backup only of a file written
        QVERIFY(recordStored("20"));
        if (withAlpha) {
            QCOMPARE(vdfValue(config, "10"), built(GameConfig()));
            QVERIFY(recordStored("10"));
        } else {
            QCOMPARE(readFileBytes(config), before);
        }
        if (steamRunning)
            QTRY_COMPARE(steam.calls(), QStringList{"-shutdown"});
    }

    // Fifty games go in with one backup and one replacement of the file, readable by another parser.
    void fiftyGamesOneSave()
    {
        QList<FixtureGame> games;
        for (int i = 1; i <= 50; ++i)
            games.append({QString::number(1000 + i), QStringLiteral("Game %1").arg(i),
                          i % 3 == 0 ? std::optional(userOptions) : std::nullopt});
        const QString config = writeSteamFixture(testHome(), games);
        const ino_t inodeBefore = inodeOf(config);
        TestWindow w(host);
        for (const FixtureGame &game : games)
            w.setChecked(game.appId, true);
        QCOMPARE(w.status(), pendingStatus(50));

        DirectoryEvents events(QFileInfo(config).absolutePath());
        QVERIFY(events.valid());
        QList<SeenBox> seen;
        answerNextBox(QMessageBox::Ok, &seen);
        w.apply();
        events.collect();

        QCOMPARE(boxTexts(seen), QStringList());
        QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        QCOMPARE(localConfigBackups(config).size(), 1);
        QCOMPARE(events.renamedTo.value("localconfig.vdf"), 1);
        QCOMPARE(events.modified.value("localconfig.vdf"), 0);
        QVERIFY(inodeOf(config) != inodeBefore);
        const QMap<QString, QString> values = vdfLaunchOptions(config);
        QCOMPARE(values.size(), 50);
        for (const FixtureGame &game : games)
            QCOMPARE(values.value(game.appId),
                     built(withOwnOptions(game.launchOptions ? shownUserOptions : "")));
        QCOMPARE(storedOriginal("1003"), userOptions);
    }

    // One user's whole story: their own options go in, the tool's line replaces them, comes back
    // checked after a restart, and unchecking puts Steam's file back byte for byte.
    void userStory()
    {
        const QString config = writeSteamFixture(
            testHome(), {{"440", "Team Fortress 2", userOptions}, {"570", "Dota 2", std::nullopt}});
        const QByteArray original = readFileBytes(config);
        {
            TestWindow w(host);
            w.setChecked("440", true);
            w.apply();
            const QMap<QString, QString> values = vdfLaunchOptions(config);
            QCOMPARE(values.value("440", "<unreadable>"), built(withOwnOptions(shownUserOptions)));
            QCOMPARE(values.value("570", "<unreadable>"), QStringLiteral("<none>"));
        }
        {
            TestWindow w(host);
            QCOMPARE(w.checkState("440"), Qt::Checked);
            QCOMPARE(w.status(), pendingStatus(0));
            w.setChecked("440", false);
            QCOMPARE(w.note(), shownUserOptions);
            w.apply();
            QCOMPARE(w.status(), "Changes applied.");
        }
        QCOMPARE(readFileBytes(config), original);
        QCOMPARE(vdfValue(config, "440"), QStringLiteral("WINEDLLOVERRIDES=\"dinput8=n,b\" %command%"));
        QCOMPARE(localConfigBackups(config).size(), 2);
    }
};

TARVIK_TEST_MAIN(TestApply)
#include "tst_apply.moc"
