// The command line as a process of its own: each command as a table of invocations on fixture
// homes, with the exit status, what it printed and what the files hold afterwards. Apply and
// restore run against a stand-in Steam client, as the window's tests do.

#include "config/AccountMemory.h"
#include "library/GameLibrary.h"
#include "steam/LocalConfigReader.h"
#include "support/SteamClientFixture.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

struct Outcome
{
    int status = -1;
    QString out;
    QString err;
};

const QList<FixtureGame> fixtureGames = {
    {"10", "Alpha", std::nullopt},
    {"20", "Alpha Centauri", QStringLiteral("-dx11")},
    {"30", "Pok\u00e9mon Crystal", std::nullopt},
};

QHash<QString, QString> launchOptionsIn(const QString &config)
{
    return indexLaunchOptions(readLocalConfigForEdit(config).value_or(QString()));
}

QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir machine;
    QTemporaryDir runtime;
    HostPaths host;
    QString config;

    // Runs a command on the fixture machine; with `real`, the installed program itself, which
    // sees no GPU there, in an environment without any display.
    Outcome run(const QStringList &arguments, bool real = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess tool;
        if (real) {
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QString::fromLatin1(name));
            tool.setProgram(QStringLiteral(TARVIK_BINARY));
            tool.setArguments(arguments);
        } else {
            tool.setProgram(QStringLiteral(TARVIK_CLI_HOST));
            tool.setArguments(QStringList{host.drmDir, host.pciIdsFiles.value(0)} + arguments);
        }
        tool.setProcessEnvironment(env);
        tool.start();
        tool.closeWriteChannel();
        if (!tool.waitForFinished(30000))
            return {};
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }

    // Runs each command in turn, each expected to succeed.
    bool runAll(const QList<QStringList> &commands)
    {
        for (const QStringList &arguments : commands) {
            const Outcome outcome = run(arguments);
            if (outcome.status != 0) {
                qWarning("%s: %d\n%s", qPrintable(arguments.join(' ')), outcome.status,
                         qPrintable(outcome.err));
                return false;
            }
        }
        return true;
    }

    QJsonObject shown(const QString &game) { return json(run({"show", game, "--json"}).out); }

private slots:
    void initTestCase()
    {
        QVERIFY(machine.isValid());
        QVERIFY(runtime.isValid());
        host = writeFakeMachine(machine.path());
    }

    void init()
    {
        resetHome();
        config = writeSteamFixture(testHome(), fixtureGames);
        QVERIFY(!config.isEmpty());
    }

    // Commands that read, and command lines that are wrong: what each prints and ends with.
    void readingAndUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // a line the output holds; empty for no output at all
        QTest::addColumn<QString>("err"); // a part of what it says on stderr

        QTest::newRow("list") << QStringList{"list"} << 0
                              << "30          -        -        Pok\u00e9mon Crystal"
                              << "";
        QTest::newRow("list of managed games, none") << QStringList{"list", "--managed"} << 0 << ""
                                                     << "";
        QTest::newRow("show by app id") << QStringList{"show", "20"} << 0 << "In Steam now: -dx11"
                                        << "";
        QTest::newRow("show by name without accents and case")
            << QStringList{"show", "POKEMON"} << 0 << "Pok\u00e9mon Crystal (30)"
            << "";
        QTest::newRow("show by a whole name that is part of another")
            << QStringList{"show", "alpha"} << 0 << "Alpha (10)"
            << "";
        QTest::newRow("show by an ambiguous name lists the candidates")
            << QStringList{"show", "alp"} << 2 << ""
            << "20\tAlpha Centauri";
        QTest::newRow("show of no game") << QStringList{"show", "zelda"} << 2 << ""
                                         << "No game is called";
        QTest::newRow("show without a game") << QStringList{"show"} << 2 << ""
                                             << "Usage: tarviksurge show GAME";
        QTest::newRow("show of two games") << QStringList{"show", "10", "20"} << 2 << ""
                                           << "does not take";
        QTest::newRow("unknown command") << QStringList{"frob"} << 2 << ""
                                         << "no command \u201Cfrob\u201D";
        QTest::newRow("unknown option") << QStringList{"list", "--frob"} << 2 << ""
                                        << "frob";
        QTest::newRow("an option of another command") << QStringList{"list", "--yes"} << 2 << ""
                                                      << "list does not take --yes";
        QTest::newRow("options but no command") << QStringList{"--json"} << 2 << ""
                                                << "Name a command";
        QTest::newRow("unknown account") << QStringList{"list", "--account", "999"} << 2 << ""
                                         << "no account 999";
        QTest::newRow("known account") << QStringList{"list", "--account", fixtureAccountId} << 0
                                       << "10          -        -        Alpha"
                                       << "";
        QTest::newRow("set on a game not managed") << QStringList{"set", "10", "upscaling=off"} << 1 << ""
                                                   << "Alpha (10) is not managed";
        QTest::newRow("help") << QStringList{"--help"} << 0
                              << "  restore BACKUP [GAME...] [--yes] [--no-restart]"
                              << "";
        QTest::newRow("backups, none") << QStringList{"backups"} << 0 << "No backups of /"
                                       << "";
        QTest::newRow("restore of no backup") << QStringList{"restore", "123"} << 2 << ""
                                              << "There is no backup 123";
    }

    void readingAndUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QByteArray before = readFileBytes(config);
        const Outcome outcome = run(arguments);
        QVERIFY2(outcome.status == status, qPrintable(outcome.err));
        if (out.isEmpty())
            QCOMPARE(outcome.out, QString());
        else
            QVERIFY2(outcome.out.contains(out), qPrintable(outcome.out));
        QVERIFY2(outcome.err.contains(err), qPrintable(outcome.err));
        QCOMPARE(readFileBytes(config), before);
        QVERIFY(!QFile::exists(AccountMemoryFiles().path(fixtureAccountId)));
    }

    void noSteam()
    {
        QDir(testHome() + "/.local/share/Steam").removeRecursively();
        const Outcome outcome = run({"list"});
        QCOMPARE(outcome.status, 1);
        QCOMPARE(outcome.err, QStringLiteral("Could not find Steam's localconfig.vdf.\n"));
    }

    // The JSON forms scripts read.
    void listJson()
    {
        QVERIFY(runAll({{"manage", "10"}}));
        const QString text = run({"list", "--json"}).out;
        const QJsonObject list = json(text);
        // Printed as QJsonDocument prints it.
        QCOMPARE(text, QJsonDocument(list).toJson(QJsonDocument::Indented));
        QCOMPARE(list.value("account").toString(), fixtureAccountId);
        const QJsonArray games = list.value("games").toArray();
        QCOMPARE(games.size(), 3);
        QCOMPARE(games[0].toObject(),
                 (QJsonObject{{"appId", "10"}, {"name", "Alpha"}, {"managed", true}, {"pending", true}}));
        QCOMPARE(games[1].toObject(),
                 (QJsonObject{
                     {"appId", "20"}, {"name", "Alpha Centauri"}, {"managed", false}, {"pending", false}}));
        QCOMPARE(run({"list", "--managed", "--account", "99", "--json"}).status, 2);
        const QJsonArray managed = json(run({"list", "--managed", "--json"}).out).value("games").toArray();
        QCOMPARE(managed.size(), 1);
        QCOMPARE(managed[0].toObject().value("appId").toString(), "10");
    }

    // `set` on a managed game: what it accepts, what it refuses with which status and words, and
    // the setting afterwards. The machine has no Lossless Scaling and a compositor that accepts
    // every option, but no mangoapp.
    void set_data()
    {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("name");  // the setting shown afterwards
        QTest::addColumn<QString>("value"); // its value then

        QTest::newRow("render size") << "render=1706x960" << 0 << ""
                                     << "render"
                                     << "1706x960";
        QTest::newRow("render size with blanks") << "render= 1706x960 " << 0 << ""
                                                 << "render"
                                                 << "1706x960";
        QTest::newRow("capital X") << "render=1706X960" << 2 << "Type the size as WIDTHxHEIGHT"
                                   << "render"
                                   << "1280x720";
        QTest::newRow("width below 320") << "output=319x720" << 2 << "from 320x200 to 7680x4320"
                                         << "output"
                                         << "1920x1080";
        QTest::newRow("render larger than output warns")
            << "render=2560x1440" << 0 << "FSR would scale the picture down"
            << "render"
            << "2560x1440";
        QTest::newRow("upscaling off") << "upscaling=off" << 0 << ""
                                       << "upscaling"
                                       << "off";
        QTest::newRow("on or off only") << "upscaling=yes" << 2 << "upscaling is on or off"
                                        << "upscaling"
                                        << "on";
        QTest::newRow("fixed cap") << "cap=72" << 0 << ""
                                   << "cap"
                                   << "72";
        QTest::newRow("lowest fixed cap") << "cap=20" << 0 << ""
                                          << "cap"
                                          << "20";
        QTest::newRow("cap below the lowest") << "cap=19" << 2 << "from 20 to 480 fps"
                                              << "cap"
                                              << "auto";
        QTest::newRow("cap above the highest") << "cap=481" << 2 << "from 20 to 480 fps"
                                               << "cap"
                                               << "auto";
        QTest::newRow("no cap") << "cap=off" << 0 << ""
                                << "cap"
                                << "off";
        QTest::newRow("hold-back 2") << "holdback=2" << 0 << ""
                                     << "holdback"
                                     << "2";
        QTest::newRow("hold-back 3") << "holdback=3" << 2 << "holdback is 1 or 2"
                                     << "holdback"
                                     << "1";
        QTest::newRow("pacing") << "pacing=balanced" << 0 << ""
                                << "pacing"
                                << "balanced";
        QTest::newRow("unknown pacing") << "pacing=fast" << 2 << "pacing is off, balanced or aggressive"
                                        << "pacing"
                                        << "off";
        QTest::newRow("LSFG without Lossless Scaling") << "method=lsfg" << 1 << "Lossless Scaling not found."
                                                       << "method"
                                                       << "mcfi";
        QTest::newRow("HDR the compositor accepts") << "hdr=on" << 0 << ""
                                                    << "hdr"
                                                    << "on";
        QTest::newRow("MangoHud without mangoapp") << "mangohud=on" << 1 << "mangoapp was not found on PATH"
                                                   << "mangohud"
                                                   << "off";
        QTest::newRow("own options") << "own=gamemoderun %command% -dx11" << 0 << ""
                                     << "own"
                                     << "gamemoderun %command% -dx11";
        QTest::newRow("own options the line cannot carry") << "own=%command%; rm -rf ~" << 2 << ""
                                                           << "own"
                                                           << "";
        QTest::newRow("unknown setting") << "frob=1" << 2 << "There is no setting frob"
                                         << "cap"
                                         << "auto";
        QTest::newRow("no value") << "upscaling" << 2 << "write NAME=VALUE"
                                  << "upscaling"
                                  << "on";
    }

    void set()
    {
        QFETCH(QString, assignment);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QVERIFY(runAll({{"manage", "10"}, {"set", "10", "render=1280x720", "output=1920x1080"}}));
        const Outcome outcome = run({"set", "10", assignment});
        QVERIFY2(outcome.status == status, qPrintable(outcome.err));
        QVERIFY2(outcome.err.contains(err), qPrintable(outcome.err));
        QCOMPARE(shown("10").value("settings").toObject().value(name).toString(), value);
    }

    // A refused assignment refuses the whole command: none of its settings are kept.
    void setIsAllOrNothing()
    {
        QVERIFY(runAll({{"manage", "10"}}));
        QCOMPARE(run({"set", "10", "cap=72", "holdback=9"}).status, 2);
        QCOMPARE(shown("10").value("settings").toObject().value("cap").toString(), "auto");
    }

    // The commands' edits wait in the account's memory, where the window takes them up as its own
    // unapplied edits, and its Discard drops them.
    void editsWaitForApply()
    {
        QVERIFY(runAll({{"manage", "Alpha"}, {"set", "10", "cap=72"}, {"unmanage", "20"}}));
        QCOMPARE(launchOptionsIn(config).value("10"), QString()); // nothing written
        const std::optional<AccountMemory> memory = rememberedForAccount();
        QVERIFY(memory && memory->pendingEdit("10"));
        QVERIFY(memory->pendingEdit("10")->managed);
        QCOMPARE(memory->pendingEdit("10")->config.caphz, 72);
        QVERIFY(!memory->pendingEdit("20")); // unmanaged already: no edit

        GameLibrary library;
        fillLibrary(library, host);
        QVERIFY(library.isManaged("10"));
        QVERIFY(library.isEdited("10"));
        QCOMPARE(library.pendingEdits(), QStringList{"10"});
        library.discardEdits();
        QVERIFY(!rememberedForAccount()->pendingEdit("10"));
        QCOMPARE(run({"list", "--managed"}).out, QString());
    }

    // Apply through the command: with Steam not running, running and closed with --yes, running
    // without a terminal to ask on; and what Steam's file, the backups and the memory hold after.
    void apply_data()
    {
        QTest::addColumn<bool>("steamRunning");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QStringList>("steamCalls"); // the stand-in `steam`'s arguments, call by call
        QTest::addColumn<QString>("err");

        QTest::newRow("Steam not running") << false << QStringList{} << 0 << true << QStringList{} << "";
        QTest::newRow("Steam running, no terminal, no --yes")
            << true << QStringList{} << 3 << false << QStringList{} << "give --yes";
        QTest::newRow("Steam closed with --yes, started again")
            << true << QStringList{"--yes"} << 0 << true << QStringList{"-shutdown", ""} << "";
        QTest::newRow("Steam closed with --yes, left closed")
            << true << QStringList{"--yes", "--no-restart"} << 0 << true << QStringList{"-shutdown"} << "";
    }

    void apply()
    {
        QFETCH(bool, steamRunning);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(bool, written);
        QFETCH(QStringList, steamCalls);
        QFETCH(QString, err);

        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        if (steamRunning)
            QVERIFY(steam.start());
        QVERIFY(runAll({{"manage", "10", "20"}, {"set", "20", "cap=72"}}));
        const QString desired = shown("10").value("desiredLine").toString();
        QVERIFY(desired.startsWith("TARVIKSURGE=1 "));

        const Outcome outcome = run(QStringList{"apply"} + options);
        QVERIFY2(outcome.status == status, qPrintable(outcome.err));
        QVERIFY2(outcome.err.contains(err), qPrintable(outcome.err));
        QCOMPARE(steam.calls(), steamCalls);
        const QHash<QString, QString> now = launchOptionsIn(config);
        if (!written) {
            QCOMPARE(now.value("10"), QString());
            QCOMPARE(localConfigBackups(config), QStringList());
            QCOMPARE(run({"list", "--managed"}).out.count("pending"), 2); // still waiting
            return;
        }
        QCOMPARE(now.value("10"), desired);
        QVERIFY(now.value("20").contains(" -r 72 "));
        QVERIFY(now.value("20").endsWith("%command% -dx11"));
        const QStringList backups = localConfigBackups(config);
        QCOMPARE(backups.size(), 1);
        QVERIFY2(outcome.out.contains("Alpha (10): " + desired + "\n"), qPrintable(outcome.out));
        QVERIFY2(outcome.out.contains("Backup: " + backups.first() + "\nChanges applied.\n"),
                 qPrintable(outcome.out));
        const AccountMemory memory = rememberedForAccount().value_or(AccountMemory());
        QVERIFY2(!memory.hasPendingEdits(),
                 QJsonDocument::fromJson(readFileBytes(AccountMemoryFiles().path(fixtureAccountId)))
                     .toJson(QJsonDocument::Compact)
                     .constData());
        QCOMPARE(memory.previousLaunchOptions("20"), "-dx11");
        // The window starts from what was written: both games managed, nothing pending.
        GameLibrary library;
        fillLibrary(library, host);
        QVERIFY(library.isManaged("10") && library.isManaged("20"));
        QCOMPARE(library.pendingCount(), 0);
        QCOMPARE(library.config("20").caphz, 72);
        QCOMPARE(run({"apply"}).out, QStringLiteral("No pending changes.\n"));

        // Unmanaged and applied again, the game gets the user's own options back.
        QVERIFY(runAll({{"unmanage", "20"}, {"apply"}}));
        QCOMPARE(launchOptionsIn(config).value("20"), "-dx11");
    }

    // Lines that the compositor on PATH would not start are written only when told to.
    void applyWithAnOlderCompositor_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("written");
        QTest::newRow("refused without a terminal") << QStringList{} << 1 << false;
        QTest::newRow("written with --yes") << QStringList{"--yes"} << 0 << true;
    }

    void applyWithAnOlderCompositor()
    {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(bool, written);
        // HDR was chosen while a newer build was on PATH; 3.11.49 has no --hdr-enabled.
        QVERIFY(runAll({{"manage", "10"}, {"set", "10", "hdr=on"}}));
        QTemporaryDir older;
        writeFakeCompositor(older.path(), QStringLiteral("3.11.49"));
        ScopedEnv path("PATH", QFile::encodeName(older.path()) + ':' + qgetenv("PATH"));
        const Outcome outcome = run(QStringList{"apply"} + options);
        QVERIFY2(outcome.status == status, qPrintable(outcome.err));
        QVERIFY2(outcome.err.contains("This tarviksurge-gamescope does not accept ") &&
                     outcome.err.contains("--hdr-enabled"),
                 qPrintable(outcome.err));
        QCOMPARE(launchOptionsIn(config).value("10").startsWith("TARVIK"), written);
    }

    // Own options that a line cannot carry (added in Steam's box) are left out only when told to,
    // and the games are named with why.
    void applyLeavingOutOwnOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("written");
        QTest::newRow("refused without a terminal") << QStringList{} << 1 << false;
        QTest::newRow("written with --yes") << QStringList{"--yes"} << 0 << true;
    }

    void applyLeavingOutOwnOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(bool, written);
        QVERIFY(runAll({{"manage", "10"}, {"apply"}}));
        const QString line = launchOptionsIn(config).value("10");
        QVERIFY(line.startsWith("TARVIKSURGE=1 "));
        QList<FixtureGame> edited = fixtureGames;
        edited[0].launchOptions = line + " 2>~/game.log";
        QVERIFY(writeTree(QFileInfo(config).absolutePath(), {{"localconfig.vdf", localConfigText(edited)}}));

        const Outcome outcome = run(QStringList{"apply"} + options);
        QVERIFY2(outcome.status == status, qPrintable(outcome.err));
        QVERIFY2(outcome.err.contains("cannot carry their own options") &&
                     outcome.err.contains("Alpha: Not used: > outside quotes"),
                 qPrintable(outcome.err));
        QCOMPARE(launchOptionsIn(config).value("10") == line, written);
    }

    // Apply on a terminal asks before it closes Steam, and whether to start it again.
    void applyOnTerminal_data()
    {
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QStringList>("steamCalls");
        QTest::newRow("close, then start again")
            << QByteArray("y\ny\n") << 0 << true << QStringList{"-shutdown", ""};
        QTest::newRow("close, then leave closed")
            << QByteArray("y\nn\n") << 0 << true << QStringList{"-shutdown"};
        QTest::newRow("keep Steam open") << QByteArray("n\n") << 3 << false << QStringList{};
    }

    void applyOnTerminal()
    {
        QFETCH(QByteArray, answers);
        QFETCH(int, status);
        QFETCH(bool, written);
        QFETCH(QStringList, steamCalls);
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("script (util-linux) is not installed");
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        QVERIFY(steam.start());
        QVERIFY(runAll({{"manage", "10"}}));

        // script gives the command a terminal, and types the answers into it.
        QStringList words{QStringLiteral(TARVIK_CLI_HOST), host.drmDir, host.pciIdsFiles.value(0), "apply"};
        for (QString &word : words)
            word = "'" + word.replace("'", "'\\''") + "'";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess terminal;
        terminal.setProcessEnvironment(env);
        terminal.start("script", {"-qefc", words.join(' '), "/dev/null"});
        QVERIFY(terminal.waitForStarted(5000));
        terminal.write(answers);
        QVERIFY(terminal.waitForFinished(30000));
        const QString shownThere = QString::fromUtf8(terminal.readAll());
        QVERIFY2(terminal.exitCode() == status, qPrintable(shownThere));
        QVERIFY2(shownThere.contains("Close Steam and apply? [y/N]"), qPrintable(shownThere));
        QCOMPARE(shownThere.contains("Restart Steam now? [y/N]"), written);
        QCOMPARE(steam.calls(), steamCalls);
        QCOMPARE(launchOptionsIn(config).value("10").startsWith("TARVIKSURGE=1 "), written);
    }

    // A restore through the command: the backup named by its number, of one game.
    void restore()
    {
        QVERIFY(runAll({{"manage", "10", "20"}, {"apply"}}));
        const QString backup = localConfigBackups(config).value(0);
        const QJsonArray listed = json(run({"backups", "--json"}).out).value("backups").toArray();
        QCOMPARE(listed.size(), 1);
        const QJsonObject first = listed[0].toObject();
        QCOMPARE(first.value("name").toString(), backup);
        QCOMPARE(first.value("oldest").toBool(), true);
        QCOMPARE(first.value("differences").toArray().size(), 2);

        const QString number = backup.mid(backup.indexOf(".bak-tarvik-") + 12);
        const Outcome outcome = run({"restore", number, "Centauri"});
        QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
        QVERIFY2(outcome.out.contains("Alpha Centauri (20): -dx11\n"), qPrintable(outcome.out));
        const QHash<QString, QString> now = launchOptionsIn(config);
        QCOMPARE(now.value("20"), "-dx11");
        QVERIFY(now.value("10").startsWith("TARVIKSURGE=1 "));
        QCOMPARE(localConfigBackups(config).size(), 2);
        QCOMPARE(run({"list", "--managed"}).out.split('\n', Qt::SkipEmptyParts).size(), 1);
    }

    // While the window holds the lock, what changes something refuses and what reads still works.
    void windowRunning_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::newRow("manage") << QStringList{"manage", "10"} << 1;
        QTest::newRow("apply") << QStringList{"apply"} << 1;
        QTest::newRow("restore") << QStringList{"restore", "1"} << 1;
        QTest::newRow("list") << QStringList{"list"} << 0;
        QTest::newRow("show") << QStringList{"show", "10"} << 0;
        QTest::newRow("backups") << QStringList{"backups"} << 0;
    }

    void windowRunning()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess window;
        window.setProcessEnvironment(env);
        window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        window.start(QStringLiteral(TARVIK_BINARY), {});
        QVERIFY(window.waitForStarted(5000));
        // Until the lock names the window (an earlier window's may still lie there).
        QLockFile lock(testHome() + "/.local/share/TarvikSurge/TarvikSurge.lock");
        qint64 holder = 0;
        for (int i = 0;
             i < 200 && !(lock.getLockInfo(&holder, nullptr, nullptr) && holder == window.processId()); ++i)
            QTest::qWait(25);
        QCOMPARE(holder, window.processId());
        const Outcome outcome = run(arguments);
        window.terminate();
        window.waitForFinished(5000);
        QCOMPARE(outcome.status, status);
        if (status == 1)
            QCOMPARE(outcome.err, QStringLiteral("TarvikSurge is already running.\n"));
        QVERIFY(!QFile::exists(AccountMemoryFiles().path(fixtureAccountId)));
    }

    // The program itself takes the command line without any display and opens none.
    void realProgramWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::newRow("version") << QStringList{"--version"} << 0 << "TarvikSurge " TARVIK_VERSION_TEXT "\n";
        QTest::newRow("list") << QStringList{"list", "--managed"} << 0 << "";
        QTest::newRow("wrong") << QStringList{"list", "extra"} << 2 << "";
    }

    void realProgramWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        const Outcome outcome = run(arguments, true);
        QVERIFY2(outcome.status == status, qPrintable(outcome.err));
        QCOMPARE(outcome.out, out);
        QVERIFY2(!outcome.err.contains("display"), qPrintable(outcome.err));
    }
};

TARVIK_TEST_MAIN(TestCli)
#include "tst_cli.moc"
