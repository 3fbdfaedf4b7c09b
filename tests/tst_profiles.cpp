// Profiles: settings that games follow. The profile file (its form, its atomic write, a file that
// cannot be read and is never written over), the library's rules for following, leaving, editing
// and deleting a profile and what becomes pending, and what a follower is when it is listed again.

#include "config/GameConfigStore.h"
#include "config/LaunchOptionsCodec.h"
#include "config/ProfileFile.h"
#include "library/ApplyJob.h"
#include "library/GameLibrary.h"
#include "library/SteamControl.h"
#include "probe/GpuProbe.h"
#include "steam/VdfText.h"
#include "support/FakeSteamControl.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

namespace {

const QString account = QStringLiteral("111");

// The records the cases speak of, by name. Their cap is fixed: a line read back cannot tell an
// automatic cap from the one it carries.
GameConfig named(const QString &name)
{
    GameConfig c;
    c.caphz = 60;
    if (name == "fast") {
        c.upscaling = false;
        c.framegen = false;
        c.outputW = 2560;
        c.outputH = 1440;
    } else if (name == "slow") {
        c.holdback = 2;
        c.renderW = 960;
        c.renderH = 540;
    } else if (name == "hdr") {
        c.hdr = true;
    } else {
        Q_ASSERT(name == "default");
    }
    return c;
}

GameConfig withOwn(GameConfig config, const QString &own)
{
    config.ownOptions = own;
    return config;
}

SteamScan scanOf(const QList<std::pair<QString, QString>> &games)
{
    SteamScan scan;
    scan.root = QStringLiteral("/steam");
    scan.accountId = account;
    scan.localConfigPath = QStringLiteral("/steam/userdata/111/config/localconfig.vdf");
    for (const auto &[appId, line] : games)
        scan.games.append({appId, QStringLiteral("Game ") + appId, QString(), line});
    return scan;
}

QString profileDirectory()
{
    return testHome() + QStringLiteral("/.local/share/TarvikSurge");
}

void writeProfiles(const QList<Profile> &profiles)
{
    QVERIFY(ProfileFile(profileDirectory()).write(profiles));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    QList<GpuInfo> gpus;

    QString built(const GameConfig &config)
    {
        return escapedVdfValue(
            LaunchOptionsCodec::build(config, gpus[0], gpus[1], QString(), QString(), 144));
    }

    void setUp(GameLibrary &library)
    {
        library.setRefreshRate(144);
        library.setGpus(gpus);
    }

    // "10=P 20= 30=Q": which profile (by name) each game follows, empty for its own settings.
    static QString followingText(const GameLibrary &library, const QStringList &appIds)
    {
        QStringList parts;
        for (const QString &appId : appIds) {
            const Profile *followed = library.profile(library.followedProfile(appId));
            parts << appId + QLatin1Char('=') + (followed ? followed->name : QString());
        }
        return parts.join(QLatin1Char(' '));
    }

private slots:
    void initTestCase()
    {
        gpus = probeFakeGpus(fixtures.path());
        QCOMPARE(gpus.size(), 2);
    }

    void init() { resetHome(); }

    void fileRoundTrip()
    {
        const QList<Profile> profiles{{"a1", "Quality", withOwn(named("slow"), QString())},
                                      {"b2", "Fast & light", named("fast")}};
        const ProfileFile file(profileDirectory());
        QCOMPARE(file.path(), profileDirectory() + "/profiles.json");
        QCOMPARE(file.read(), QList<Profile>()); // no file: no profiles
        QVERIFY(file.write(profiles));
        QCOMPARE(file.read(), profiles);
        // Replaced whole, with nothing left beside it.
        QVERIFY(file.write({profiles[1]}));
        QCOMPARE(file.read(), QList<Profile>{profiles[1]});
        QCOMPARE(QDir(profileDirectory()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"profiles.json"});
        // Own options never get into the file.
        QVERIFY(!fileBytes(file.path()).contains("ownOptions"));
    }

    // A file that is there but is no list of profiles: nothing is known, nothing can be saved, and
    // the file stays byte for byte.
    void unreadableFileIsNotWrittenOver_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("directory"); // the path is a directory
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("{\"profiles\": [") << false << "unterminated";
        QTest::newRow("an array") << QByteArray("[]") << false << "not the profiles of TarvikSurge";
        QTest::newRow("no list") << QByteArray("{\"games\": {}}") << false
                                 << "not the profiles of TarvikSurge";
        QTest::newRow("a list of another kind")
            << QByteArray("{\"profiles\": {}}") << false << "not the profiles of TarvikSurge";
        QTest::newRow("a directory") << QByteArray() << true << "cannot read";
    }

    void unreadableFileIsNotWrittenOver()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, directory);
        QFETCH(QString, reason);
        const QString path = ProfileFile(profileDirectory()).path();
        if (directory) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(QDir().mkpath(profileDirectory()));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", QString()}}));
        QVERIFY2(library.profilesError().contains(path), qPrintable(library.profilesError()));
        QVERIFY2(library.profilesError().contains(reason, Qt::CaseInsensitive),
                 qPrintable(library.profilesError()));
        QCOMPARE(library.profiles(), QList<Profile>());
        QString error;
        QCOMPARE(library.saveProfileFrom("10", "Mine", &error), QString());
        QCOMPARE(error, library.profilesError());
        QCOMPARE(library.followedProfile("10"), QString());
        if (!directory)
            QCOMPARE(fileBytes(path), content);
        else
            QVERIFY(QFileInfo(path).isDir());
    }

    void entriesThatCannotBeProfilesAreSkipped()
    {
        const QByteArray text = R"({"profiles": [
            {"id": "a", "name": "One", "settings": {"hdr": true, "ownOptions": "-novid"}},
            {"id": "", "name": "No id"},
            {"id": "b", "name": "  "},
            {"id": "a", "name": "Same id"},
            {"id": "c", "name": "One"},
            {"id": "d", "name": " Two ", "settings": {"renderW": "wide"}}
        ]})";
        QVERIFY(QDir().mkpath(profileDirectory()));
        QFile out(ProfileFile(profileDirectory()).path());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        const std::optional<QList<Profile>> read = ProfileFile(profileDirectory()).read();
        QVERIFY(read);
        GameConfig hdr;
        hdr.hdr = true;
        QCOMPARE(*read, (QList<Profile>{{"a", "One", hdr}, {"d", "Two", GameConfig()}}));
    }

    // Three managed games whose lines are built from the default record, and a profile P with
    // the "fast" record. Each case takes steps, then says what each game follows, what record it
    // has (with "+own" for the own options "-novid") and which lines are pending.
    void rules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("following");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("pending");
        QTest::newRow("nothing done")
            << QStringList() << "10= 20= 30=" << QStringList{"default", "default", "default"}
            << QStringList();
        QTest::newRow("follow: the profile's settings, pending")
            << QStringList{"follow 10 P"} << "10=P 20= 30=" << QStringList{"fast", "default", "default"}
            << QStringList{"10"};
        QTest::newRow("follow keeps the game's own options")
            << QStringList{"own 10", "follow 10 P"}
            << "10=P 20= 30=" << QStringList{"fast+own", "default", "default"} << QStringList{"10"};
        QTest::newRow("own options edited while following: still follows")
            << QStringList{"follow 10 P", "own 10"}
            << "10=P 20= 30=" << QStringList{"fast+own", "default", "default"} << QStringList{"10"};
        QTest::newRow("this game only keeps the profile's values")
            << QStringList{"follow 10 P", "detach 10"}
            << "10= 20= 30=" << QStringList{"fast", "default", "default"} << QStringList{"10"};
        QTest::newRow("edit: every follower's line changes")
            << QStringList{"follow 10 P", "follow 30 P", "edit P slow"} << "10=P 20= 30=P"
            << QStringList{"slow", "default", "slow"} << QStringList{"10", "30"};
        QTest::newRow("edit back to what the lines say: nothing pending")
            << QStringList{"follow 10 P", "follow 30 P", "edit P default"} << "10=P 20= 30=P"
            << QStringList{"default", "default", "default"} << QStringList();
        QTest::newRow("edit leaves a game that left")
            << QStringList{"follow 10 P", "follow 30 P", "detach 30", "edit P slow"}
            << "10=P 20= 30=" << QStringList{"slow", "default", "fast"} << QStringList{"10", "30"};
        QTest::newRow("delete: the followers keep the values as their own")
            << QStringList{"follow 10 P", "follow 20 P", "delete P"}
            << "10= 20= 30=" << QStringList{"fast", "fast", "default"} << QStringList{"10", "20"};
        QTest::newRow("a setting changed on a follower makes it the game's own")
            << QStringList{"follow 10 P", "set 10 hdr"}
            << "10= 20= 30=" << QStringList{"hdr", "default", "default"} << QStringList{"10"};
        QTest::newRow("a copy onto followers of other settings leaves them theirs")
            << QStringList{"follow 10 P", "follow 20 P", "set 30 slow", "copy 30"}
            << "10= 20= 30=" << QStringList{"slow", "slow", "slow"} << QStringList{"10", "20", "30"};
        QTest::newRow("a copy of the profile's own values keeps them following")
            << QStringList{"follow 10 P", "follow 20 P", "copy 10"}
            << "10=P 20=P 30=" << QStringList{"fast", "fast", "fast"} << QStringList{"10", "20", "30"};
        QTest::newRow("saved as a new profile: the game follows it")
            << QStringList{"set 20 slow", "own 20", "save Q from 20"}
            << "10= 20=Q 30=" << QStringList{"default", "slow+own", "default"} << QStringList{"20"};
        QTest::newRow("saved under a name in use: its followers take the settings")
            << QStringList{"follow 10 P", "set 20 hdr", "save P from 20"}
            << "10=P 20=P 30=" << QStringList{"hdr", "hdr", "default"} << QStringList{"10", "20"};
        QTest::newRow("renamed: the followers stay")
            << QStringList{"follow 10 P", "rename P R"}
            << "10=R 20= 30=" << QStringList{"fast", "default", "default"} << QStringList{"10"};
    }

    void rules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, following);
        QFETCH(QStringList, records);
        QFETCH(QStringList, pending);
        writeProfiles({{"p-id", "P", named("fast")}});
        const QString line = built(named("default"));
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", line}, {"20", line}, {"30", line}}));
        const QStringList games{"10", "20", "30"};
        const auto profileId = [&](const QString &name) {
            const Profile *p = library.profileNamed(name);
            return p ? p->id : QString();
        };
        for (const QString &step : steps) {
            const QStringList w = step.split(' ');
            QString error;
            if (w[0] == "follow")
                library.followProfile(w[1], profileId(w[2]));
            else if (w[0] == "detach")
                library.followNoProfile(w[1]);
            else if (w[0] == "own")
                library.setConfig(w[1], withOwn(library.config(w[1]), "-novid"));
            else if (w[0] == "set")
                library.setConfig(w[1], withOwn(named(w[2]), library.config(w[1]).ownOptions));
            else if (w[0] == "copy")
                library.copySettings(w[1]);
            else if (w[0] == "edit")
                QVERIFY2(library.editProfile(profileId(w[1]), named(w[2]), &error), qPrintable(error));
            else if (w[0] == "delete")
                QVERIFY2(library.deleteProfile(profileId(w[1]), &error), qPrintable(error));
            else if (w[0] == "rename")
                QVERIFY2(library.renameProfile(profileId(w[1]), w[2], &error), qPrintable(error));
            else if (w[0] == "save")
                QVERIFY2(!library.saveProfileFrom(w[3], w[1], &error).isEmpty(), qPrintable(error));
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        QCOMPARE(followingText(library, games), following);
        for (int i = 0; i < games.size(); ++i) {
            QString name = records[i];
            const bool own = name.endsWith("+own");
            name.remove("+own");
            QCOMPARE(library.config(games[i]), withOwn(named(name), own ? "-novid" : QString()));
        }
        QStringList pendingIds;
        for (const LaunchOptionsChange &change : library.pendingChanges())
            pendingIds << change.appId;
        QCOMPARE(pendingIds, pending);
        // A follower's line is the line of the same values as a record of its own.
        for (const QString &appId : games) {
            if (const Profile *followed = library.profile(library.followedProfile(appId))) {
                const GameConfig same = withOwn(followed->settings, library.config(appId).ownOptions);
                QCOMPARE(library.desiredLine(appId), built(same));
            }
        }
        // What the profiles file holds is what the library knows.
        QCOMPARE(ProfileFile(profileDirectory()).read(), library.profiles());
    }

    // Editing a profile says which listed games' lines may differ, in list order.
    void editTellsListeners()
    {
        writeProfiles({{"p-id", "P", named("fast")}});
        const QString line = built(named("default"));
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"30", line}, {"10", line}, {"20", line}}));
        library.followProfile("10", "p-id");
        library.followProfile("30", "p-id");
        QSignalSpy changed(&library, &GameLibrary::gamesChanged);
        QSignalSpy profiles(&library, &GameLibrary::profilesChanged);
        QVERIFY(library.editProfile("p-id", named("slow")));
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toStringList(), (QStringList{"30", "10"}));
        QCOMPARE(library.followers("p-id"), (QStringList{"30", "10"}));
    }

    // A game listed again: its memory says it follows a profile, with the record Apply stored
    // beside its line. The line in Steam and the profile may have changed since.
    void listedAgain_data()
    {
        QTest::addColumn<QString>("line");    // record the line is built from, "none" for no line
        QTest::addColumn<QString>("stored");  // the record stored in the memory
        QTest::addColumn<QString>("profile"); // the profile's settings now; "gone" when deleted
        QTest::addColumn<bool>("follows");
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("pending");
        QTest::newRow("as applied") << "fast"
                                    << "fast"
                                    << "fast" << true << "fast" << false;
        QTest::newRow("profile edited since: follows, pending") << "fast"
                                                                << "fast"
                                                                << "slow" << true << "slow" << true;
        QTest::newRow("line edited in Steam: this game only with the line's values")
            << "hdr"
            << "fast"
            << "fast" << false << "hdr" << false;
        QTest::newRow("line edited in Steam, profile edited too") << "hdr"
                                                                  << "fast"
                                                                  << "slow" << false << "hdr" << false;
        QTest::newRow("profile gone: its values as the game's own") << "fast"
                                                                    << "fast"
                                                                    << "gone" << false << "fast" << false;
        QTest::newRow("not checked: follows, nothing pending") << "none"
                                                               << "fast"
                                                               << "slow" << true << "slow" << false;
    }

    void listedAgain()
    {
        QFETCH(QString, line);
        QFETCH(QString, stored);
        QFETCH(QString, profile);
        QFETCH(bool, follows);
        QFETCH(QString, record);
        QFETCH(bool, pending);
        if (profile != "gone")
            writeProfiles({{"p-id", "P", named(profile)}});
        QVERIFY(rememberForAccount(
            [&](AccountMemory &m) {
                m.setRecord("10", named(stored));
                m.setProfile("10", "p-id");
            },
            account));
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"10", line == "none" ? QString() : built(named(line))}}));
        QCOMPARE(library.followedProfile("10"), follows ? QStringLiteral("p-id") : QString());
        QCOMPARE(library.config("10"), named(record));
        QCOMPARE(library.isManaged("10"), line != "none");
        QCOMPARE(library.pendingCount(), pending ? 1 : 0);
        // What the memory and Steam give is no edit of the user's.
        QVERIFY(!library.isEdited("10"));
    }

    // Apply keeps which game follows which profile in the account's memory; Discard puts back
    // what the memory gives; another start follows again.
    void applyRemembersFollowing()
    {
        writeProfiles({{"p-id", "P", named("fast")}});
        writeSteamFixture(testHome(), {{"10", "Alpha", {}}, {"20", "Bravo", {}}});
        const HostPaths host = writeFakeMachine(fixtures.path() + "/machine");
        FakeSteamControl steam;
        {
            GameLibrary library;
            fillLibrary(library, host);
            library.setManaged("10", true);
            library.setManaged("20", true);
            library.followProfile("10", "p-id");
            QCOMPARE(ApplyJob(library, steam).apply().result, ApplyOutcome::Result::Applied);
            QCOMPARE(rememberedForAccount()->profile("10"), QStringLiteral("p-id"));
            QCOMPARE(rememberedForAccount()->profile("20"), QString());
            QVERIFY(!library.isEdited("10"));
            library.followNoProfile("10");
            QVERIFY(library.isEdited("10"));
            library.discardEdits();
            QCOMPARE(library.followedProfile("10"), QStringLiteral("p-id"));
        }
        GameLibrary library;
        fillLibrary(library, host);
        QCOMPARE(library.followedProfile("10"), QStringLiteral("p-id"));
        QCOMPARE(library.config("10"), named("fast"));
        QCOMPARE(library.pendingCount(), 0);
        // Edited after a restart: the follower becomes pending, and the next Apply writes it.
        QVERIFY(library.editProfile("p-id", named("slow")));
        QCOMPARE(library.pendingCount(), 1);
        QCOMPARE(ApplyJob(library, steam).apply().applied, 1);
        QCOMPARE(rememberedForAccount()->record("10"), named("slow"));
    }

    // While the profiles cannot be read, Apply leaves what the memory says the games follow.
    void applyWithUnreadableProfilesKeepsFollowing()
    {
        QVERIFY(QDir().mkpath(ProfileFile(profileDirectory()).path()));
        writeSteamFixture(testHome(), {{"10", "Alpha", {}}});
        QVERIFY(rememberForAccount([](AccountMemory &m) { m.setProfile("10", "p-id"); }));
        const HostPaths host = writeFakeMachine(fixtures.path() + "/machine");
        FakeSteamControl steam;
        GameLibrary library;
        fillLibrary(library, host);
        QVERIFY(!library.profilesError().isEmpty());
        library.setManaged("10", true);
        QCOMPARE(ApplyJob(library, steam).apply().result, ApplyOutcome::Result::Applied);
        QCOMPARE(rememberedForAccount()->profile("10"), QStringLiteral("p-id"));
    }

    // What games checked from now on follow. Game 40 has no line and nothing stored; game 10 is
    // managed with the default line. `stored` is a defaults record left by earlier versions.
    void newGameProfile_data()
    {
        QTest::addColumn<QString>("stored");     // "none" or a record's name
        QTest::addColumn<bool>("defaultsTaken"); // a profile "Defaults" with the "slow" record exists
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("chosen");  // the profile's name; empty for the built-in record
        QTest::addColumn<QString>("record");  // game 40's record; "display" for the display's
        QTest::addColumn<QString>("follows"); // what 40 follows once checked
        QTest::newRow("nothing chosen") << "none" << false << QStringList() << ""
                                        << "display"
                                        << "";
        QTest::newRow("stored defaults become the profile Defaults")
            << "hdr" << false << QStringList() << "Defaults"
            << "hdr"
            << "Defaults";
        QTest::newRow("beside a Defaults of other settings") << "hdr" << true << QStringList() << "Defaults 2"
                                                             << "hdr"
                                                             << "Defaults 2";
        QTest::newRow("a profile chosen") << "none" << false << QStringList{"choose P"} << "P"
                                          << "fast"
                                          << "P";
        QTest::newRow("back to the built-in record") << "hdr" << false << QStringList{"choose -"} << ""
                                                     << "display"
                                                     << "";
        QTest::newRow("the chosen profile edited")
            << "none" << false << QStringList{"choose P", "edit P slow"} << "P"
            << "slow"
            << "P";
        QTest::newRow("the chosen profile deleted")
            << "none" << false << QStringList{"choose P", "delete P"} << ""
            << "display"
            << "";
        QTest::newRow("from a follower: its profile")
            << "none" << false << QStringList{"follow 10 P", "defaults from 10"} << "P"
            << "fast"
            << "P";
        QTest::newRow("from a game's own settings: the profile Defaults")
            << "none" << false << QStringList{"set 10 slow", "defaults from 10"} << "Defaults"
            << "slow"
            << "Defaults";
        QTest::newRow("reset") << "hdr" << false << QStringList{"reset"} << ""
                               << "display"
                               << "";
    }

    void newGameProfile()
    {
        QFETCH(QString, stored);
        QFETCH(bool, defaultsTaken);
        QFETCH(QStringList, steps);
        QFETCH(QString, chosen);
        QFETCH(QString, record);
        QFETCH(QString, follows);
        QList<Profile> profiles{{"p-id", "P", named("fast")}};
        if (defaultsTaken)
            profiles.append({"d-id", "Defaults", named("slow")});
        writeProfiles(profiles);
        if (stored != "none") {
            QSettings settings("TarvikSurge", "TarvikSurge");
            GameConfigStore(settings).saveDefaults(named(stored));
        }
        GameLibrary library;
        library.setDisplaySize(2560, 1440);
        setUp(library);
        library.load(scanOf({{"10", built(named("default"))}, {"40", QString()}}));
        const auto id = [&](const QString &name) {
            const Profile *p = library.profileNamed(name);
            return p ? p->id : QString();
        };
        for (const QString &step : steps) {
            const QStringList w = step.split(' ');
            if (w[0] == "choose")
                library.setNewGameProfile(id(w[1]));
            else if (w[0] == "edit")
                QVERIFY(library.editProfile(id(w[1]), named(w[2])));
            else if (w[0] == "delete")
                QVERIFY(library.deleteProfile(id(w[1])));
            else if (w[0] == "follow")
                library.followProfile(w[1], id(w[2]));
            else if (w[0] == "set")
                library.setConfig(w[1], named(w[2]));
            else if (w[0] == "defaults")
                library.setDefaultsFrom(w[2]);
            else if (w[0] == "reset")
                library.resetDefaults();
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        const Profile *newGames = library.profile(library.newGameProfile());
        QCOMPARE(newGames ? newGames->name : QString(), chosen);
        QCOMPARE(library.hasDefaults(), !chosen.isEmpty());
        const GameConfig expected = record == "display" ? recordForDisplay(2560, 1440) : named(record);
        QCOMPARE(library.config("40"), expected);
        QVERIFY(!library.isEdited("40"));
        library.setManaged("40", true);
        const Profile *followed = library.profile(library.followedProfile("40"));
        QCOMPARE(followed ? followed->name : QString(), follows);
        // The store holds the choice, and no record of its own beside a profile.
        QSettings settings("TarvikSurge", "TarvikSurge");
        QCOMPARE(GameConfigStore(settings).loadDefaults(), std::nullopt);
        GameLibrary next;
        QCOMPARE(next.newGameProfile(), library.newGameProfile());
    }

    // While the profiles cannot be read, stored defaults stay a record of their own.
    void storedDefaultsWithoutProfiles()
    {
        QVERIFY(QDir().mkpath(ProfileFile(profileDirectory()).path()));
        {
            QSettings settings("TarvikSurge", "TarvikSurge");
            GameConfigStore(settings).saveDefaults(named("hdr"));
        }
        GameLibrary library;
        setUp(library);
        library.load(scanOf({{"40", QString()}}));
        QVERIFY(library.hasDefaults());
        QCOMPARE(library.newGameProfile(), QString());
        QCOMPARE(library.config("40"), named("hdr"));
        QSettings settings("TarvikSurge", "TarvikSurge");
        QCOMPARE(GameConfigStore(settings).loadDefaults(), named("hdr"));
    }

    void namesAreChecked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank") << "   " << false << "a profile needs a name";
        QTest::newRow("another's") << "Other" << false << "another profile is called Other";
        QTest::newRow("its own") << "P" << true << "";
        QTest::newRow("trimmed") << "  New " << true << "";
    }

    void namesAreChecked()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, error);
        writeProfiles({{"p-id", "P", named("fast")}, {"o-id", "Other", named("slow")}});
        GameLibrary library;
        QString why;
        QCOMPARE(library.renameProfile("p-id", name, &why), accepted);
        QCOMPARE(why, error);
        QCOMPARE(library.profile("p-id")->name, accepted ? name.trimmed() : QStringLiteral("P"));
    }
};

TARVIK_TEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
