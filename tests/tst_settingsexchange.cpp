// Settings files (.tarviksurge.json): what a file would change, shown before anything changes;
// files refused with the file and the field named, and nothing taken from them; an export read
// back and imported elsewhere.

#include "config/LaunchOptionsCodec.h"
#include "config/ProfileFile.h"
#include "config/SettingsExchange.h"
#include "library/GameLibrary.h"
#include "probe/GpuProbe.h"
#include "steam/VdfText.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

GameConfig fast()
{
    GameConfig c;
    c.upscaling = false;
    c.framegen = false;
    return c;
}

GameConfig slow()
{
    GameConfig c;
    c.holdback = 2;
    return c;
}

SteamScan scanOf(const QList<std::pair<QString, QString>> &games)
{
    SteamScan scan;
    scan.root = QStringLiteral("/steam");
    scan.accountId = QStringLiteral("111");
    scan.localConfigPath = QStringLiteral("/steam/userdata/111/config/localconfig.vdf");
    for (const auto &[appId, name] : games)
        scan.games.append({appId, name, QString(), QString()});
    return scan;
}

QString writeFile(const QString &dir, const QByteArray &content)
{
    const QString path = dir + QStringLiteral("/shared.tarviksurge.json");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
        return {};
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsExchange : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    QList<GpuInfo> gpus;

    // Profiles "Quality" (fast) and "Same" (slow) here; Alpha (10) and Bravo (20) listed.
    void setUp(GameLibrary &library)
    {
        library.setRefreshRate(144);
        library.setGpus(gpus);
        library.load(scanOf({{"10", "Alpha"}, {"20", "Bravo"}}));
    }

private slots:
    void initTestCase()
    {
        gpus = probeFakeGpus(fixtures.path());
        QCOMPARE(gpus.size(), 2);
    }

    void init()
    {
        resetHome();
        QVERIFY(ProfileFile().write({{"q-id", "Quality", fast()}, {"s-id", "Same", slow()}}));
    }

    // A file, and what importing it would do; or why it is refused ("FILE" stands for its path).
    void preview_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QStringList>("newProfiles");
        QTest::addColumn<QStringList>("replaced");
        QTest::addColumn<QStringList>("followers");
        QTest::addColumn<QStringList>("ownSettings");
        QTest::addColumn<QStringList>("notInstalled");
        using L = QStringList;
        QTest::newRow("profiles new, replaced, unchanged; games following, own, absent")
            << QByteArray(R"({"tarviksurge": 1,
                "profiles": [{"name": "Quality", "settings": {"hdr": true}},
                             {"name": "Same", "settings": {"holdback": 2}},
                             {"name": "Night", "settings": {"pacing": 22}}],
                "games": [{"appId": "10", "name": "Alpha", "profile": "Night"},
                          {"appId": "20", "name": "Bravo", "settings": {"upscaling": false}},
                          {"appId": "99", "name": "Far Away", "profile": "Quality"}],
                "compositorOptions": ["-w", "-h"]})")
            << "" << L{"Night"} << L{"Quality"} << L{"Alpha (Night)"} << L{"Bravo"} << L{"Far Away (99)"};
        QTest::newRow("only profiles") << QByteArray(R"({"tarviksurge": 1, "profiles": [{"name": "X",
                                          "settings": {}}]})")
                                       << "" << L{"X"} << L() << L() << L() << L();
        QTest::newRow("not JSON") << QByteArray("{\"tarviksurge\": 1,")
                                  << "FILE: not a settings file of TarvikSurge" << L() << L() << L() << L()
                                  << L();
        QTest::newRow("another program's JSON")
            << QByteArray(R"({"profiles": []})") << "FILE: not a settings file of TarvikSurge" << L() << L()
            << L() << L() << L();
        QTest::newRow("a newer version")
            << QByteArray(R"({"tarviksurge": 2, "profiles": [], "future": 1})")
            << "FILE: written by a newer TarvikSurge (version 2 of the file's form; this one reads version 1)"
            << L() << L() << L() << L() << L();
        QTest::newRow("a version that is none")
            << QByteArray(R"({"tarviksurge": "1"})") << "FILE: tarviksurge: not a version number" << L()
            << L() << L() << L() << L();
        QTest::newRow("an unknown field") << QByteArray(R"({"tarviksurge": 1, "extras": []})")
                                          << "FILE: extras: unknown field" << L() << L() << L() << L() << L();
        QTest::newRow("an unknown setting")
            << QByteArray(R"({"tarviksurge": 1, "profiles": [{"name": "X", "settings": {"turbo": true}}]})")
            << "FILE: profiles[0].settings.turbo: unknown field" << L() << L() << L() << L() << L();
        QTest::newRow("own options in a profile")
            << QByteArray(
                   R"({"tarviksurge": 1, "profiles": [{"name": "X", "settings": {"ownOptions": "-novid"}}]})")
            << "FILE: profiles[0].settings.ownOptions: unknown field" << L() << L() << L() << L() << L();
        QTest::newRow("a value out of range")
            << QByteArray(
                   R"({"tarviksurge": 1, "profiles": [{"name": "X", "settings": {"renderW": 100000}}]})")
            << "FILE: profiles[0].settings.renderW: 100000 is out of range" << L() << L() << L() << L()
            << L();
        QTest::newRow("a pacing the editors do not offer")
            << QByteArray(R"({"tarviksurge": 1, "games": [{"appId": "10", "settings": {"pacing": 5}}]})")
            << "FILE: games[0].settings.pacing: 5 is out of range" << L() << L() << L() << L() << L();
        QTest::newRow("a value of another type")
            << QByteArray(R"({"tarviksurge": 1, "games": [{"appId": "10", "settings": {"hdr": 1}}]})")
            << "FILE: games[0].settings.hdr: must be true or false" << L() << L() << L() << L() << L();
        QTest::newRow("a fraction")
            << QByteArray(R"({"tarviksurge": 1, "games": [{"appId": "10", "settings": {"caphz": 60.5}}]})")
            << "FILE: games[0].settings.caphz: must be a whole number" << L() << L() << L() << L() << L();
        QTest::newRow("a profile the file does not have")
            << QByteArray(R"({"tarviksurge": 1, "games": [{"appId": "10", "profile": "Quality"}]})")
            << "FILE: games[0].profile: Quality is no profile of the file" << L() << L() << L() << L() << L();
        QTest::newRow("a game with neither")
            << QByteArray(R"({"tarviksurge": 1, "games": [{"appId": "10"}]})")
            << "FILE: games[0]: needs either a profile or settings" << L() << L() << L() << L() << L();
        QTest::newRow("an app id that is none")
            << QByteArray(R"({"tarviksurge": 1, "games": [{"appId": "../x", "settings": {}}]})")
            << "FILE: games[0].appId: ../x is not a Steam app id" << L() << L() << L() << L() << L();
        QTest::newRow("a game twice")
            << QByteArray(R"({"tarviksurge": 1, "games": [{"appId": "10", "settings": {}},
                                                           {"appId": "10", "settings": {}}]})")
            << "FILE: games[1].appId: 10 is listed twice" << L() << L() << L() << L() << L();
        QTest::newRow("a profile named twice")
            << QByteArray(R"({"tarviksurge": 1, "profiles": [{"name": "X", "settings": {}},
                                                              {"name": "X", "settings": {}}]})")
            << "FILE: profiles[1].name: X is named twice" << L() << L() << L() << L() << L();
        QTest::newRow("a refusal late in the file takes nothing before it")
            << QByteArray(R"({"tarviksurge": 1, "profiles": [{"name": "Night", "settings": {}}],
                              "games": [{"appId": "10", "profile": "Night"}], "compositorOptions": [3]})")
            << "FILE: compositorOptions: must list the compositor's options" << L() << L() << L() << L()
            << L();
    }

    void preview()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, refused);
        QFETCH(QStringList, newProfiles);
        QFETCH(QStringList, replaced);
        QFETCH(QStringList, followers);
        QFETCH(QStringList, ownSettings);
        QFETCH(QStringList, notInstalled);
        QTemporaryDir dir;
        const QString path = writeFile(dir.path(), content);
        QVERIFY(!path.isEmpty());
        GameLibrary library;
        setUp(library);
        const QByteArray profilesBefore = fileBytes(ProfileFile().path());
        QString error;
        const std::optional<SharedSettings> shared = SettingsExchange::read(path, &error);
        if (!refused.isEmpty()) {
            QVERIFY(!shared);
            QCOMPARE(error, QString(refused).replace("FILE", path));
            return;
        }
        QVERIFY2(shared, qPrintable(error));
        const ImportPreview preview = library.previewImport(*shared);
        QCOMPARE(preview.newProfiles, newProfiles);
        QCOMPARE(preview.replacedProfiles, replaced);
        QCOMPARE(preview.followers, followers);
        QCOMPARE(preview.ownSettings, ownSettings);
        QCOMPARE(preview.notInstalled, notInstalled);
        // A preview changes nothing.
        QCOMPARE(fileBytes(ProfileFile().path()), profilesBefore);
        QCOMPARE(library.pendingCount(), 0);
        QVERIFY(library.pendingEdits().isEmpty());
    }

    // What the import of the first file of the table does: the profiles in one write, the games'
    // records as edits.
    void import()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir.path(), R"({"tarviksurge": 1,
                "profiles": [{"name": "Quality", "settings": {"hdr": true}},
                             {"name": "Night", "settings": {"pacing": 22}}],
                "games": [{"appId": "10", "profile": "Night", "ownOptions": "-novid"},
                          {"appId": "20", "settings": {"upscaling": false}},
                          {"appId": "99", "profile": "Quality"}]})");
        GameLibrary library;
        setUp(library);
        library.setManaged("10", true);
        library.setManaged("20", true);
        library.followProfile("20", "q-id");
        QString error;
        const std::optional<SharedSettings> shared = SettingsExchange::read(path, &error);
        QVERIFY2(shared, qPrintable(error));
        QVERIFY(library.importSettings(*shared, &error));
        QStringList names;
        for (const Profile &p : library.profiles())
            names << p.name;
        QCOMPARE(names, (QStringList{"Quality", "Same", "Night"}));
        QCOMPARE(ProfileFile().read(), library.profiles());
        GameConfig hdr;
        hdr.hdr = true;
        QCOMPARE(library.profile("q-id")->settings, hdr);
        const Profile *night = library.profileNamed("Night");
        QCOMPARE(library.followedProfile("10"), night->id);
        GameConfig alpha = night->settings;
        alpha.ownOptions = "-novid";
        QCOMPARE(library.config("10"), alpha);
        QCOMPARE(library.followedProfile("20"), QString());
        GameConfig bravo;
        bravo.upscaling = false;
        QCOMPARE(library.config("20"), bravo);
        QCOMPARE(library.pendingEdits(), (QStringList{"10", "20"}));
    }

    // Profiles that cannot be written: nothing is taken, not even the games' settings.
    void importIsAllOrNothing()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir.path(), R"({"tarviksurge": 1,
                "profiles": [{"name": "Night", "settings": {"pacing": 22}}],
                "games": [{"appId": "20", "settings": {"upscaling": false}}]})");
        const std::optional<SharedSettings> shared = SettingsExchange::read(path, nullptr);
        QVERIFY(shared);
        QFile::remove(ProfileFile().path());
        QVERIFY(QDir().mkpath(ProfileFile().path())); // unreadable: a folder in its place
        GameLibrary library;
        setUp(library);
        QString error;
        QVERIFY(!library.importSettings(*shared, &error));
        QCOMPARE(error, library.profilesError());
        QCOMPARE(library.profiles(), QList<Profile>());
        QCOMPARE(library.config("20"), library.newGameRecord());
        QVERIFY(!library.isEdited("20"));
    }

    // An export read back is what was exported, and imported on another machine gives its games
    // the same records and profiles.
    void exportImportedElsewhere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out" + SettingsExchange::fileSuffix);
        SharedSettings shared;
        {
            GameLibrary library;
            setUp(library);
            library.setManaged("10", true);
            library.setManaged("20", true);
            library.followProfile("10", "s-id");
            GameConfig own = fast();
            own.ownOptions = "gamemoderun %command%";
            library.setConfig("20", own);
            shared = library.exportSettings({"q-id"}, {"10", "20"}, true);
            QStringList names;
            for (const Profile &p : shared.profiles)
                names << p.name;
            QCOMPARE(names, (QStringList{"Quality", "Same"})); // Same is followed by Alpha
            QCOMPARE(shared.games.size(), 2);
            QCOMPARE(shared.games[0].profile, QStringLiteral("Same"));
            QCOMPARE(shared.games[1].ownOptions, std::optional<QString>("gamemoderun %command%"));
            QVERIFY(shared.compositorOptions.contains("-W"));
            QString error;
            QVERIFY(SettingsExchange::write(path, shared, &error));
            QCOMPARE(SettingsExchange::read(path, &error), std::optional<SharedSettings>(shared));
            // Without own options they stay out of the file.
            QVERIFY(
                !SettingsExchange::toJson(library.exportSettings({}, {"20"}, false)).contains("ownOptions"));
        }
        resetHome();
        GameLibrary elsewhere;
        setUp(elsewhere);
        QVERIFY(elsewhere.importSettings(*SettingsExchange::read(path, nullptr)));
        QCOMPARE(elsewhere.profile(elsewhere.followedProfile("10"))->name, QStringLiteral("Same"));
        QCOMPARE(elsewhere.config("10"), slow());
        GameConfig own = fast();
        own.ownOptions = "gamemoderun %command%";
        QCOMPARE(elsewhere.config("20"), own);
    }
};

TARVIK_TEST_MAIN(TestSettingsExchange)
#include "tst_settingsexchange.moc"
