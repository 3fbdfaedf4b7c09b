// The tool's stores: each account's memory file (the user's own launch options and the records)
// and the settings store, with the entries earlier versions kept there.

#include "config/AccountMemory.h"
#include "config/GameConfigStore.h"
#include "config/LaunchOptionsCodec.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Some tests spell these ids out in file contents, key names and expected lists, as "570" or
// 12345678.json, so changing a value here means changing it there as well.
const QString appId = QStringLiteral("570");
const QString account = QStringLiteral("12345678");

// The tool's own store, in the test's HOME.
QSettings *newSettings()
{
    // The caller owns the object. The tests hold it in a QScopedPointer and close the writing one
    // before they open another to read.
    return new QSettings(QStringLiteral("TarvikSurge"), QStringLiteral("TarvikSurge"));
}

// The location is written out instead of being asked of AccountMemoryFiles, so a store that moved
// its files would fail the tests that read this path or expect it in an error text.
QString memoryFile(const QString &accountId = account)
{
    return testHome() + QStringLiteral("/.local/share/TarvikSurge/accounts/") + accountId +
           QStringLiteral(".json");
}

// Starts from a default GameConfig, so a row names just the fields that differ. Fields left out
// follow the defaults of the type and change along with them.
GameConfig with(const std::function<void(GameConfig &)> &change)
{
    GameConfig c;
    change(c);
    return c;
}

// Turns plain field names into the settings keys of earlier versions: "renderW" becomes
// "config/570/renderW".
QVariantMap configKeys(const QVariantMap &fields)
{
    QVariantMap keys;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        keys.insert(QStringLiteral("config/") + appId + QLatin1Char('/') + it.key(), it.value());
    return keys;
}

// Carries both signs of the tool's own line, the TARVIKSURGE=1 marker and %command%. The
// rememberPrevious rows show that a line lacking either one counts as the user's.
const QString managedLine = QStringLiteral("TARVIKSURGE=1 tarviksurge-gamescope --backend sdl -- %command%");

// One session of the tool: the account's memory read from its file, changed, written back.
void session(const std::function<void(AccountMemory &)> &work)
{
    const AccountMemoryFiles files;
    std::optional<AccountMemory> memory = files.read(account);
    QVERIFY(memory);
    work(*memory);
    QVERIFY(files.write(account, *memory));
}

// A file that cannot be read comes back as an empty memory, so the caller's comparison with an
// expected value fails instead of an empty optional being dereferenced.
AccountMemory reread()
{
    const std::optional<AccountMemory> memory = AccountMemoryFiles().read(account);
    return memory.value_or(AccountMemory());
}

} // namespace

class TestConfigStore : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetHome(); }

    // Records of earlier versions, written into the settings file by another session, then read by a
    // fresh store object, so that values arrive as the native file's text.
    void legacyRecord_data()
    {
        QTest::addColumn<QVariantMap>("keys");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<GameConfig>("expected");

        const QVariantMap firstEight{{"upscaling", true}, {"renderW", 1600}, {"renderH", 900},
                                     {"outputW", 2560},   {"outputH", 1440}, {"framegen", true},
                                     {"fgbackend", 1},    {"holdback", 2}};
        // upscaling and framegen are true in the keys but not set here, so this record relies on
        // both being true by default.
        const GameConfig firstEightRecord = with([](GameConfig &c) {
            c.renderW = 1600;
            c.renderH = 900;
            c.outputW = 2560;
            c.outputH = 1440;
            c.fgbackend = 1;
            c.holdback = 2;
        });
        QVariantMap all = firstEight;
        all.insert(QStringLiteral("framecap"), false);
        all.insert(QStringLiteral("caphz"), 72);
        all.insert(QStringLiteral("renderres"), false);
        all.insert(QStringLiteral("pacing"), 22);
        all.insert(QStringLiteral("debugoverlay"), true);
        const GameConfig allRecord = with([&](GameConfig &c) {
            c = firstEightRecord;
            c.framecap = false;
            c.caphz = 72;
            c.renderres = false;
            c.pacing = 22;
            c.debugoverlay = true;
        });
        // framegen is the key that decides whether a record exists, whatever else is stored. Its
        // value plays no part in that, as the row storing false shows.
        QVariantMap allButFramegen = all;
        allButFramegen.remove(QStringLiteral("framegen"));
        QVariantMap renderWMissing = all;
        renderWMissing.remove(QStringLiteral("renderW"));

        QTest::newRow("no keys: no record") << QVariantMap() << false << GameConfig();
        QTest::newRow("all keys") << configKeys(all) << true << allRecord;
        QTest::newRow("every key but framegen is ignored")
            << configKeys(allButFramegen) << false << GameConfig();
        // A gap inside an existing record is filled with 0 and not with the default width: the
        // first eight keys were always written together, so they have no defaults on reading.
        QTest::newRow("missing renderW reads 0")
            << configKeys(renderWMissing) << true << with([&](GameConfig &c) {
                   c = allRecord;
                   c.renderW = 0;
               });
        QTest::newRow("first eight keys: the rest take their defaults")
            << configKeys(firstEight) << true << firstEightRecord;
        // The two groups of keys differ: missing ones of the first eight read false or 0, while
        // the five later ones take the values of a fresh GameConfig. fgbackend is not named
        // because its default is 0 already.
        QTest::newRow("framegen alone: the first eight read false or 0")
            << configKeys({{"framegen", true}}) << true << with([](GameConfig &c) {
                   c.upscaling = false;
                   c.renderW = 0;
                   c.renderH = 0;
                   c.outputW = 0;
                   c.outputH = 0;
                   c.holdback = 0;
               });
        QTest::newRow("framegen stored false still makes a record")
            << configKeys({{"framegen", false}}) << true << with([](GameConfig &c) {
                   c.upscaling = false;
                   c.renderW = 0;
                   c.renderH = 0;
                   c.outputW = 0;
                   c.outputH = 0;
                   c.framegen = false;
                   c.holdback = 0;
               });
        // The text "wide" makes renderW 0. The expected record leaves caphz and pacing alone, so
        // "fast" and the empty text must give what a fresh GameConfig holds.
        QTest::newRow("values that do not convert read 0")
            << configKeys({{"framegen", true}, {"renderW", "wide"}, {"caphz", "fast"}, {"pacing", ""}})
            << true << with([](GameConfig &c) {
                   c.upscaling = false;
                   c.renderW = 0;
                   c.renderH = 0;
                   c.outputW = 0;
                   c.outputH = 0;
                   c.holdback = 0;
               });
        // In the settings file a value is text, so "false" has to become the bool false, though it
        // is a non-empty string, and "3840" a number. The five sizes and counts not given here
        // still read 0.
        QTest::newRow("text forms convert")
            << configKeys(
                   {{"framegen", "false"}, {"upscaling", "true"}, {"outputW", "3840"}, {"framecap", "false"}})
            << true << with([](GameConfig &c) {
                   c.renderW = 0;
                   c.renderH = 0;
                   c.outputW = 3840;
                   c.outputH = 0;
                   c.framegen = false;
                   c.holdback = 0;
                   c.framecap = false;
               });
        // 570 begins with 57, and 5700 begins with 570. A search by bare prefix would take one
        // game's keys for another's, so the id must match as a whole.
        QVariantMap otherGame;
        otherGame.insert(QStringLiteral("config/5700/framegen"), true);
        otherGame.insert(QStringLiteral("config/57/framegen"), true);
        QTest::newRow("another game's keys are not this one's") << otherGame << false << GameConfig();
    }

    void legacyRecord()
    {
        QFETCH(QVariantMap, keys);
        QFETCH(bool, exists);
        QFETCH(GameConfig, expected);
        {
            // The scope destroys the writer before the reader is created, and sync() with the
            // status check makes sure the keys were written before anything is concluded from
            // reading them.
            QScopedPointer<QSettings> writer(newSettings());
            for (auto it = keys.cbegin(); it != keys.cend(); ++it)
                writer->setValue(it.key(), it.value());
            writer->sync();
            QCOMPARE(writer->status(), QSettings::NoError);
        }
        QScopedPointer<QSettings> settings(newSettings());
        const GameConfigStore store(*settings);
        const std::optional<GameConfig> loaded = store.legacyRecord(appId);
        QCOMPARE(loaded.has_value(), exists);
        // Rows without a record carry GameConfig() just to fill the column, so it is not compared.
        if (exists)
            QCOMPARE(*loaded, expected);
    }

    void saveThenLoad_data()
    {
        QTest::addColumn<GameConfig>("config");
        QTest::newRow("defaults") << GameConfig();
        // Each field gets a value other than its default, so one that is forgotten on writing or
        // on reading comes back as the default and fails the comparison. A field added to
        // GameConfig belongs here too.
        QTest::newRow("every field changed") << with([](GameConfig &c) {
            c.upscaling = false;
            c.renderW = 1600;
            c.renderH = 900;
            c.outputW = 2560;
            c.outputH = 1440;
            c.framegen = false;
            c.fgbackend = 1;
            c.holdback = 2;
            c.framecap = false;
            c.caphz = 480;
            c.renderres = false;
            c.pacing = 14;
            c.debugoverlay = true;
            c.hdr = true;
            c.mangohud = true;
            c.ownOptions = R"(WINEDLLOVERRIDES="winmm,version=n,b" gamemoderun %command% -dx11 'two words')";
        });
        // Storing neither clamps nor corrects: a negative height or a pacing of 125 comes back as
        // it went in. JSON numbers are doubles, which hold each 32-bit integer exactly, so INT_MAX
        // and INT_MIN survive.
        QTest::newRow("values no editor makes") << with([](GameConfig &c) {
            c.renderW = INT_MAX;
            c.renderH = INT_MIN;
            c.outputW = 0;
            c.outputH = -1;
            c.fgbackend = 7;
            c.holdback = 12;
            c.caphz = -3;
            c.pacing = 125;
        });
    }

    void saveThenLoad()
    {
        QFETCH(GameConfig, config);
        // The conversion is tried by itself before the file is involved, so a failure here points
        // to the JSON mapping and one further down to the file.
        QCOMPARE(gameConfigFromJson(gameConfigToJson(config)), config);
        session([&](AccountMemory &memory) { memory.setRecord(appId, config); });
        // And after a restart, from the file.
        QCOMPARE(reread().record(appId), std::optional<GameConfig>(config));
        // A game whose id is the start of a stored one has no record.
        QCOMPARE(reread().record(QStringLiteral("57")), std::nullopt);
    }

    // The file is JSON a person can read: per game its previous options and its record, each field
    // under its own name as a JSON bool, number or string.
    void memoryFileLayout()
    {
        session([](AccountMemory &memory) {
            memory.setRecord(appId, GameConfig());
            memory.rememberPreviousLaunchOptions(QStringLiteral("620"), QStringLiteral("-novid %command%"));
        });
        // The file is parsed with plain Qt JSON classes and not through AccountMemoryFiles, since
        // a reader and a writer that changed together would hide a changed layout.
        QFile file(memoryFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject games = QJsonDocument::fromJson(file.readAll()).object().value("games").toObject();
        QCOMPARE(games.keys(), (QStringList{"570", "620"}));
        // A game has just the members that were set: 620 has no record and 570 no previous
        // options. Absence has to stay visible in the file, because an empty text of previous
        // options is a value of its own.
        QCOMPARE(games.value("620").toObject(),
                 (QJsonObject{{"previousLaunchOptions", QStringLiteral("-novid %command%")}}));
        const QJsonObject record = games.value("570").toObject().value("record").toObject();
        QCOMPARE(games.value("570").toObject().keys(), QStringList{"record"});
        QStringList keys = record.keys();
        QStringList expectedKeys{"upscaling",    "renderW",  "renderH",  "outputW",   "outputH",   "framegen",
                                 "fgbackend",    "holdback", "framecap", "caphz",     "renderres", "pacing",
                                 "debugoverlay", "hdr",      "mangohud", "ownOptions"};
        // Both lists are sorted, so the order of the names does not matter but the set does: a new
        // field must be entered here and in one of the type checks that follow.
        keys.sort();
        expectedKeys.sort();
        QCOMPARE(keys, expectedKeys);
        for (const char *key :
             {"upscaling", "framegen", "framecap", "renderres", "debugoverlay", "hdr", "mangohud"})
            QVERIFY2(record.value(QLatin1String(key)).isBool(), key);
        // JSON knows one kind of number, so isDouble() is the right check for whole numbers too.
        for (const char *key :
             {"renderW", "renderH", "outputW", "outputH", "fgbackend", "holdback", "caphz", "pacing"})
            QVERIFY2(record.value(QLatin1String(key)).isDouble(), key);
        QVERIFY(record.value("ownOptions").isString());
    }

    // A file of another version, or one edited by hand, gives what it can: a member missing or of
    // the wrong type reads as the field's default, and members it does not know are ignored.
    void memoryFileOfAnotherVersion()
    {
        QVERIFY(writeTree(testHome(),
                          {{".local/share/TarvikSurge/accounts/12345678.json",
                            "{\"format\": 7, \"games\": { "
                            "\"570\": {\"record\": {\"outputW\": 2560, \"caphz\": \"fast\", \"framegen\": 0, "
                            "\"holdback\": 2.5, \"colour\": true}, \"notes\": \"x\"}, "
                            "\"620\": {\"previousLaunchOptions\": \"\"}, "
                            "\"630\": {\"previousLaunchOptions\": 5}, "
                            "\"640\": []}} "}}));
        const std::optional<AccountMemory> memory = AccountMemoryFiles().read(account);
        QVERIFY(memory);
        // Of the record just outputW is usable. The text "fast", the number 0 for a bool and the
        // fraction 2.5 for a whole number fall back to their defaults, and neither the format
        // number nor the unknown members stop the reading.
        QCOMPARE(memory->record(appId), std::optional(with([](GameConfig &c) { c.outputW = 2560; })));
        QVERIFY(memory->hasPreviousLaunchOptions("620"));
        QCOMPARE(memory->previousLaunchOptions("620"), QString());
        // 620 counts although its text is empty, since empty options are something to remember.
        // 630 has a number where a text belongs and 640 is an array, so neither leaves anything
        // and neither is listed.
        QCOMPARE(memory->appIds(), (QStringList{"570", "620"}));
    }

    // An edit waiting for Apply is read only whole: its check and its record. One forgotten leaves
    // no empty entry behind.
    void pendingEdits_data()
    {
        QTest::addColumn<QByteArray>("pending");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("managed");
        QTest::newRow("checked with a record")
            << QByteArray(R"({"managed": true, "record": {"caphz": 72}})") << true << true;
        QTest::newRow("unchecked with a record")
            << QByteArray(R"({"managed": false, "record": {}})") << true << false;
        QTest::newRow("no check") << QByteArray(R"({"record": {"caphz": 72}})") << false << false;
        QTest::newRow("check not a bool") << QByteArray(R"({"managed": 1, "record": {}})") << false << false;
        QTest::newRow("no record") << QByteArray(R"({"managed": true})") << false << false;
        QTest::newRow("not an object") << QByteArray(R"(true)") << false << false;
    }

    void pendingEdits()
    {
        QFETCH(QByteArray, pending);
        QFETCH(bool, taken);
        QFETCH(bool, managed);
        QVERIFY(writeTree(testHome(), {{".local/share/TarvikSurge/accounts/12345678.json",
                                        "{\"games\": {\"570\": {\"pending\": " + pending + "}}}"}}));
        AccountMemory memory = AccountMemoryFiles().read(account).value_or(AccountMemory());
        QCOMPARE(memory.pendingEdit(appId).has_value(), taken);
        QCOMPARE(memory.hasPendingEdits(), taken);
        if (!taken) {
            QVERIFY(memory.isEmpty());
            return;
        }
        QCOMPARE(memory.pendingEdit(appId)->managed, managed);
        QCOMPARE(AccountMemory::fromJson(memory.toJson()), memory);
        memory.setPendingEdit(appId, std::nullopt);
        QVERIFY(memory.isEmpty());
    }

    // A file that is not a memory is not taken for an empty one: reading it fails, and says why. An
    // account id names a file only when it is a number.
    void unusableMemoryFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut short") << QByteArray("{\"games\": {\"570\": {\"previousLaunchOptions\": \"-x");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("games not an object") << QByteArray("{\"games\": \"570\"}");
        // The length is given because the first byte is zero, at which a plain C string would end
        // and leave the content empty.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3);
    }

    void unusableMemoryFiles()
    {
        QFETCH(QByteArray, content);
        QVERIFY(writeTree(testHome(), {{".local/share/TarvikSurge/accounts/12345678.json", content}}));
        const AccountMemoryFiles files;
        QString error;
        QCOMPARE(files.read(account, &error), std::nullopt);
        // The message must name the file. The reason after the colon differs by row and is left
        // open.
        QVERIFY2(error.startsWith("cannot read " + memoryFile() + ": "), qPrintable(error));
        // A failed read must not touch the file, whose bytes may still be of use to the user.
        QCOMPARE(readFileBytes(memoryFile()), content);
    }

    // Something other than a plain file where the memory would be: a FIFO (whose open would wait
    // for a writer for as long as none comes), a folder, a device. Each is refused at once, as a
    // memory that cannot be read, and stays as it is.
    void oddMemoryFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("device") << "device";
    }

    void oddMemoryFiles()
    {
        QFETCH(QString, kind);
        const QString file = memoryFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(file));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), file));
        // Should the read wait on the FIFO after all, a writer that comes and goes ends the wait,
        // and the test fails on what it read instead of hanging.
        std::atomic<bool> done = false;
        std::thread unblock([&] {
            for (int i = 0; i < 200 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (done || kind != "fifo")
                return;
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        QString error;
        const std::optional<AccountMemory> read = AccountMemoryFiles().read(account, &error);
        done = true;
        unblock.join();
        QCOMPARE(read, std::nullopt);
        QCOMPARE(error, "cannot read " + file + ": not a regular file");
        QVERIFY(QFileInfo::exists(file) || QFileInfo(file).isSymLink());
        QVERIFY(!QFileInfo(file).isFile());
    }

    void accountIdsNameFiles()
    {
        const AccountMemoryFiles files(testHome() + "/memories");
        QCOMPARE(files.path("12345678"), testHome() + "/memories/12345678.json");
        // The ids try an empty name, the parent directory and separators. "../12" would otherwise
        // lead out of the folder to 12.json in HOME. The last one is all digits but exceeds
        // 4294967295, the largest 32-bit number, and is refused as well.
        for (const QString &id : {QString(), QStringLiteral(".."), QStringLiteral("../12"),
                                  QStringLiteral("1/2"), QStringLiteral("12345678901")}) {
            QCOMPARE(files.path(id), QString());
            QString error;
            QVERIFY(!files.write(id, AccountMemory(), &error));
            QCOMPARE(error, id + " is not a Steam account id");
        }
        // All of HOME is listed, so a file written outside the folder would be noticed, and so
        // would the folder itself if a refused write had created it.
        QCOMPARE(QDir(testHome()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // A memory that cannot be written leaves the file there as it was.
    void memoryNotWritable()
    {
        session([](AccountMemory &memory) { memory.setPreviousLaunchOptions(appId, "-x"); });
        const QByteArray before = readFileBytes(memoryFile());
        AccountMemory changed = reread();
        changed.setRecord(appId, GameConfig());
        QString error;
        {
            // The limit is the size of the present file, and the changed memory adds a whole
            // record to it, so the new text cannot fit. The scope lifts the limit again before the
            // checks.
            const FileSizeLimit limit(before.size());
            QVERIFY(!AccountMemoryFiles().write(account, changed, &error));
        }
        QVERIFY2(error.startsWith("cannot write " + memoryFile() + ": "), qPrintable(error));
        QCOMPARE(readFileBytes(memoryFile()), before);
        // Hidden files are listed too, so a temporary file left by the failed write would show up
        // here.
        QCOMPARE(QDir(QFileInfo(memoryFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"12345678.json"});
    }

    // What earlier versions kept per app, and its removal, which leaves the settings alone.
    void legacyEntries()
    {
        {
            QScopedPointer<QSettings> writer(newSettings());
            writer->setValue("original/570", "-novid %command%");
            writer->setValue("original/620", "");
            writer->setValue("config/620/framegen", true);
            writer->setValue("config/730/renderW", 1600); // no framegen: not a record
            writer->setValue("gpu/render/pciAddress", "0000:01:00.0");
            writer->setValue("steam/account", "111");
            writer->sync();
        }
        QScopedPointer<QSettings> settings(newSettings());
        GameConfigStore store(*settings);
        // Ids are gathered from both kinds of entry and listed once each: 620 has both, 570 just
        // an original line. 730 has no usable record but is still named, so its leftover key is
        // not overlooked.
        QCOMPARE(store.legacyAppIds(), (QStringList{"570", "620", "730"}));
        QCOMPARE(store.legacyPreviousLaunchOptions("570"), std::optional<QString>("-novid %command%"));
        // An empty text means the game had no options of its own, which differs from nullopt,
        // where nothing was stored.
        QCOMPARE(store.legacyPreviousLaunchOptions("620"), std::optional<QString>(""));
        QCOMPARE(store.legacyPreviousLaunchOptions("730"), std::nullopt);
        QVERIFY(store.legacyRecord("620"));
        QCOMPARE(store.legacyRecord("730"), std::nullopt);
        store.removeLegacyEntries();
        QVERIFY(store.sync());
        // A second settings object looks at the result after sync(). The GPU and account entries
        // belong to no game and have to remain.
        QCOMPARE(QScopedPointer<QSettings>(newSettings())->allKeys(),
                 (QStringList{"gpu/render/pciAddress", "steam/account"}));
        QCOMPARE(store.legacyAppIds(), QStringList());
    }

    // The defaults for new games are a record of their own in the settings store, in the form of an
    // account's memory, kept until they are removed.
    void defaults()
    {
        const GameConfig chosen = with([](GameConfig &c) {
            c.outputW = 2560;
            c.outputH = 1440;
            c.framegen = false;
            c.hdr = true;
        });
        {
            QScopedPointer<QSettings> settings(newSettings());
            GameConfigStore store(*settings);
            // Before anything is saved the answer is nullopt and not a default GameConfig, so a
            // caller can tell that the user has chosen nothing yet.
            QCOMPARE(store.loadDefaults(), std::nullopt);
            store.saveDefaults(chosen);
            store.sync();
        }
        QScopedPointer<QSettings> settings(newSettings());
        GameConfigStore store(*settings);
        QCOMPARE(store.loadDefaults(), std::optional<GameConfig>(chosen));
        // All fields sit below one group, which lets removeDefaults() clear them without reaching
        // any other setting.
        for (const QString &key : settings->allKeys())
            QVERIFY2(key.startsWith("defaults/"), qPrintable(key));
        store.removeDefaults();
        QCOMPARE(store.loadDefaults(), std::nullopt);
        QCOMPARE(settings->allKeys(), QStringList());
    }

    // The compositor's options come back as they were saved, with the program file they came from;
    // an entry that is not whole is no entry.
    void compositorHelp_data()
    {
        QTest::addColumn<QVariantMap>("keys"); // written instead of a saved entry when not empty
        QTest::addColumn<bool>("found");
        QTest::newRow("saved entry") << QVariantMap() << true;
        // Everything but the path is there, and a list marked unknown is acceptable in itself, so
        // the missing path alone makes the entry invalid.
        QVariantMap noPath{
            {"compositor/size", "10"}, {"compositor/modified", "10"}, {"compositor/known", false}};
        QTest::newRow("without a path") << noPath << false;
        QVariantMap badSize{{"compositor/path", "/usr/bin/tarviksurge-gamescope"},
                            {"compositor/size", "large"},
                            {"compositor/modified", "10"}};
        QTest::newRow("size not a number") << badSize << false;
        // An entry marked as known has to bring options with it; the flag without them is not
        // whole, even though path, size and time can be read.
        QVariantMap knownButEmpty{{"compositor/path", "/usr/bin/tarviksurge-gamescope"},
                                  {"compositor/size", "10"},
                                  {"compositor/modified", "10"},
                                  {"compositor/known", true}};
        QTest::newRow("known without options") << knownButEmpty << false;
    }

    void compositorHelp()
    {
        QFETCH(QVariantMap, keys);
        QFETCH(bool, found);
        // Nanoseconds since 1970 pass what a 32-bit number holds, and what a double holds exactly.
        const CachedCompositorHelp saved{{"/opt/tgs/bin/gamescope", 836984, 1674400000123456789},
                                         {true, {"-w", "--backend", "-F"}, "3.16.4"}};
        {
            QScopedPointer<QSettings> settings(newSettings());
            // An empty map means the store writes the entry itself and the loop below adds
            // nothing. Other rows write raw keys, forms that saveCompositorHelp would not produce
            // from this entry.
            if (keys.isEmpty())
                GameConfigStore(*settings).saveCompositorHelp(saved);
            for (auto it = keys.cbegin(); it != keys.cend(); ++it)
                settings->setValue(it.key(), it.value());
            settings->sync();
        }
        QScopedPointer<QSettings> settings(newSettings());
        const std::optional<CachedCompositorHelp> read = GameConfigStore(*settings).compositorHelp();
        QCOMPARE(read.has_value(), found);
        if (found)
            QVERIFY(*read == saved);
    }

    // The rendering GPU saved in one session is found in the next one's GPU list by address and id.
    void renderGpu_data()
    {
        QTest::addColumn<int>("saved");           // index into the first session's GPUs; -1: nothing saved
        QTest::addColumn<QStringList>("present"); // "address id" of the GPUs at the next start
        QTest::addColumn<int>("found");
        const QStringList machine{"0000:03:00.0 1002:73bf", "0000:01:00.0 10de:2820"};
        QTest::newRow("nothing saved") << -1 << machine << -1;
        QTest::newRow("second GPU") << 1 << machine << 1;
        // Index 0 must be saved like any other and not be taken for "nothing saved", which is -1.
        QTest::newRow("the compositing GPU is remembered too") << 0 << machine << 0;
        // The result is an index into the list of the present start, not the saved one: the card
        // saved as number 1 is now first, so 0 is expected.
        QTest::newRow("found after the probe order changed") << 1 << QStringList{machine[1], machine[0]} << 0;
        QTest::newRow("gone") << 1 << QStringList{machine[0]} << -1;
        // Address and id have to match together. In this row the id 10de:2820 agrees but the slot
        // differs; in the next one the slot agrees and the id differs. Both give -1.
        QTest::newRow("same model in another slot is another GPU")
            << 1 << QStringList{machine[0], "0000:02:00.0 10de:2820"} << -1;
        QTest::newRow("another card in the same slot is another GPU")
            << 1 << QStringList{machine[0], "0000:01:00.0 10de:2860"} << -1;
        QTest::newRow("no GPUs") << 1 << QStringList() << -1;
    }

    void renderGpu()
    {
        QFETCH(int, saved);
        QFETCH(QStringList, present);
        QFETCH(int, found);
        const auto gpus = [](const QStringList &texts) {
            QList<GpuInfo> list;
            for (const QString &text : texts) {
                GpuInfo gpu;
                gpu.pciAddress = text.section(QLatin1Char(' '), 0, 0);
                gpu.pciId = text.section(QLatin1Char(' '), 1, 1);
                list << gpu;
            }
            return list;
        };
        if (saved >= 0) {
            QScopedPointer<QSettings> settings(newSettings());
            GameConfigStore store(*settings);
            // This list must stay equal to machine in renderGpu_data(), because saved is an index
            // into it while the expected results are worked out from the other.
            store.saveRenderGpu(gpus({"0000:03:00.0 1002:73bf", "0000:01:00.0 10de:2820"})[saved]);
            store.sync();
        }
        QScopedPointer<QSettings> settings(newSettings());
        const GameConfigStore store(*settings);
        QCOMPARE(store.findRenderGpu(gpus(present)), found);
        QStringList expectedKeys;
        // Looking a GPU up changes nothing in the settings: both keys are still there when the
        // card is gone, so it can be found again once it is back.
        if (saved >= 0)
            expectedKeys = QStringList{"gpu/render/pciAddress", "gpu/render/pciId"};
        QCOMPARE(settings->allKeys(), expectedKeys);
    }

    // A sequence of Apply runs, each remembering the game's line just before the tool's own replaced
    // it; afterwards the account's memory of the user's options is checked.
    void rememberPrevious_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("expected");

        // An empty line is ignored as long as nothing is recorded, but it replaces an older
        // record, as the row on cleared options shows. Otherwise undoing would bring back options
        // the user had deleted.
        QTest::newRow("empty line with nothing recorded stores nothing") << QStringList{""} << false << "";
        QTest::newRow("managed line stores nothing") << QStringList{managedLine} << false << "";
        QTest::newRow("marker-less gamescope line is the user's")
            << QStringList{"GAMESCOPE_FRAMEGEN=auto gamescope -f -- %command%"} << true
            << "GAMESCOPE_FRAMEGEN=auto gamescope -f -- %command%";
        QTest::newRow("user's line is stored")
            << QStringList{"PROTON_LOG=1 %command%"} << true << "PROTON_LOG=1 %command%";
        QTest::newRow("marker without %command% is the user's")
            << QStringList{"TARVIKSURGE=1 -novid"} << true << "TARVIKSURGE=1 -novid";
        QTest::newRow("a newer user line replaces the older")
            << QStringList{"PROTON_LOG=1 %command%", "gamemoderun %command%"} << true
            << "gamemoderun %command%";
        QTest::newRow("the tool's line keeps the user's record")
            << QStringList{"PROTON_LOG=1 %command%", managedLine} << true << "PROTON_LOG=1 %command%";
        QTest::newRow("cleared options replace the older record")
            << QStringList{"PROTON_LOG=1 %command%", ""} << true << "";
        QTest::newRow("options typed after clearing are stored")
            << QStringList{"PROTON_LOG=1 %command%", "", "-novid"} << true << "-novid";
        // A single blank is not an empty line, so it is recorded, and untrimmed.
        QTest::newRow("blank line is the user's own") << QStringList{" "} << true << " ";
    }

    void rememberPrevious()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, recorded);
        QFETCH(QString, expected);
        // The sequence runs on a memory that has not been near a file. It is then stored as a
        // whole and checked again, so the rules for remembering and the saving of their result are
        // tested apart.
        AccountMemory memory;
        for (const QString &line : lines)
            memory.rememberPreviousLaunchOptions(appId, line);
        QCOMPARE(memory.hasPreviousLaunchOptions(appId), recorded);
        QCOMPARE(memory.previousLaunchOptions(appId), expected);
        session([&](AccountMemory &stored) { stored = memory; });
        QCOMPARE(reread().hasPreviousLaunchOptions(appId), recorded);
        QCOMPARE(reread().previousLaunchOptions(appId), expected);
        QVERIFY(!reread().hasPreviousLaunchOptions(QStringLiteral("5700")));
    }

    // The user's own launch options come back byte for byte from the memory file, whatever they hold.
    void previousOptionsSurviveTheFile_data()
    {
        QTest::addColumn<QString>("line");
        // The rows hold characters with a meaning in some file format: commas, a leading @,
        // semicolons and brackets in Qt's settings files; quotes, backslashes, tabs and line
        // breaks in JSON. "true" and "0" must stay text and not turn into a bool or a number.
        QTest::newRow("escaped quotes and a comma") << R"(WINEDLLOVERRIDES=\"dinput8=n,b\" %command%)";
        QTest::newRow("comma list") << "GALLIUM_HUD=fps,GPU-load %command%";
        QTest::newRow("leading at sign") << "@Variant(foo) %command%";
        QTest::newRow("semicolon and hash") << "A=1;B=2 #x %command% ; -c";
        QTest::newRow("backslashes") << R"(%command% C:\\Games\\x \n)";
        QTest::newRow("surrounding blanks and a tab") << "  PROTON_LOG=1\t%command%  ";
        QTest::newRow("looks like a bool") << "true";
        QTest::newRow("looks like a number") << "0";
        QTest::newRow("equals signs and brackets") << "[General] key=value %command%";
        QTest::newRow("non-ASCII") << QString::fromUtf8("MANGOHUD_CONFIG=fps_text=Bildrate→ü %command%");
        QTest::newRow("line break") << "A=1\nB=2 %command%";
    }

    void previousOptionsSurviveTheFile()
    {
        QFETCH(QString, line);
        session([&](AccountMemory &memory) { memory.rememberPreviousLaunchOptions(appId, line); });
        QCOMPARE(reread().previousLaunchOptions(appId), line);
    }

    // One user, several sessions: the saved text is always what the game had right before the tool
    // last took it over.
    void userChangesOptionsBetweenManagedSpells()
    {
        // Plays the part of the options line in Steam: manage remembers it and puts the tool's
        // line in its place, and unmanage sets it back from the memory.
        QString steamLine = QStringLiteral("PROTON_LOG=1 %command%");
        const auto manage = [&](AccountMemory &memory) {
            memory.rememberPreviousLaunchOptions(appId, steamLine);
            steamLine = LaunchOptionsCodec::build(GameConfig(), GpuInfo(), GpuInfo(), {}, {}, 60);
        };
        const auto unmanage = [&](AccountMemory &memory) {
            // Reading does not delete the remembered text, so the next manage meets an older
            // record and has to replace it with what the line holds by then.
            steamLine = memory.previousLaunchOptions(appId);
        };

        session(manage);
        session(unmanage);
        QCOMPARE(steamLine, QStringLiteral("PROTON_LOG=1 %command%"));

        steamLine = QStringLiteral("gamemoderun %command%"); // edited in Steam
        session(manage);
        // This time the line is the one build() made. If it were remembered, unmanage would hand
        // the tool's own line back as the user's.
        session(manage); // a second Apply while managed keeps the user's text
        session(unmanage);
        QCOMPARE(steamLine, QStringLiteral("gamemoderun %command%"));

        // The memory still holds the gamemoderun line here. The empty line must override it, or
        // the cleared options would return.
        steamLine.clear(); // the user clears the options in Steam
        session(manage);
        session(unmanage);
        QCOMPARE(steamLine, QString());
    }

    // A restore puts back one line in place of another; what the tool remembers follows it.
    void followRestoredLine_data()
    {
        QTest::addColumn<QString>("replaced");
        QTest::addColumn<QString>("restored");
        QTest::addColumn<std::optional<QString>>("previous"); // remembered afterwards
        QTest::addColumn<std::optional<GameConfig>>("record");
        using P = std::optional<QString>;
        using C = std::optional<GameConfig>;
        // Must equal the record that followRestoredLine() puts into the memory, since the rows
        // expect C(stored) wherever that record is to be kept.
        const GameConfig stored = with([](GameConfig &c) { c.pacing = 22; }); // the memory's before
        // The third row expects this record to be recovered from its line alone, so the fields
        // changed here have to be ones that the line expresses.
        const GameConfig wide = with([](GameConfig &c) {
            c.outputW = 2560;
            c.caphz = 108;
        });
        const QString storedLine = LaunchOptionsCodec::build(stored, GpuInfo(), GpuInfo(), {}, {}, 144);
        const QString wideLine = LaunchOptionsCodec::build(wide, GpuInfo(), GpuInfo(), {}, {}, 144);
        // The line being replaced is the user's, so "-bob" takes the place of the remembered
        // "-alice". The line put back matches the stored record, which therefore stays.
        QTest::newRow("the tool's line over the user's: the user's is remembered")
            << "-bob %command%" << storedLine << P("-bob %command%") << C(stored);
        QTest::newRow("the tool's line the record agrees with keeps the record")
            << wideLine << storedLine << P("-alice %command%") << C(stored);
        // The restored line sets an output width and a cap that the stored record lacks. The line
        // wins and a record is made from it, while the user's "-alice" stays remembered because
        // both lines are the tool's.
        QTest::newRow("the tool's line the record does not agree with: a record from the line")
            << storedLine << wideLine << P("-alice %command%") << C(wide);
        // The text put back is the user's, so it becomes the remembered one. The record is not
        // dropped, although the game is no longer run by the tool's line.
        QTest::newRow("the user's own options back: remembered")
            << storedLine << "-carol %command%" << P("-carol %command%") << C(stored);
        // What was put back decides, not what was replaced: an empty text is remembered, neither
        // "-bob" nor nothing at all.
        QTest::newRow("no options back over the user's own") << "-bob %command%"
                                                             << "" << P("") << C(stored);
    }

    void followRestoredLine()
    {
        QFETCH(QString, replaced);
        QFETCH(QString, restored);
        QFETCH(std::optional<QString>, previous);
        QFETCH(std::optional<GameConfig>, record);
        AccountMemory memory;
        memory.setPreviousLaunchOptions(appId, "-alice %command%");
        memory.setRecord(appId, with([](GameConfig &c) { c.pacing = 22; }));
        memory.followRestoredLine(appId, replaced, restored);
        // Folding the two calls into one optional keeps "nothing remembered" apart from "empty
        // options remembered", as previousLaunchOptions() gives an empty string in both cases.
        QCOMPARE(memory.hasPreviousLaunchOptions(appId) ? std::optional(memory.previousLaunchOptions(appId))
                                                        : std::nullopt,
                 previous);
        QCOMPARE(memory.record(appId), record);
    }
};

TARVIK_TEST_MAIN(TestConfigStore)
#include "tst_configstore.moc"
