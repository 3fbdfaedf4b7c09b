#include "steam/ShortcutsFile.h"
#include "support/ShortcutsFixtures.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace vdfbin;

Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// The file in several writers' spellings and orders: keys in other cases, unknown keys of every
// type among the known ones, values nested in maps that look like a shortcut's own.
QByteArray mixedWritersFile()
{
    return file({
        steamShortcut(-1234567890, "Steam's own", "/usr/bin/steam game", "-fullscreen"),
        {string("exe", "\"/home/u/Games/Emu Land/emu\""), uint64("LastPlayTime64", 0xFFFFFFFFFFFFFFF0ull),
         string("appname", "lower case"), int32("appid", 1000), int64("signed", -5), float32("scale", 1.5f),
         pointer("ptr", 0xDEADBEEF), colour("tint", 0x11223344),
         wide("wideName", QStringLiteral("w\u00e9de")), string("startdir", "/home/u/Games/Emu Land"),
         map("tags", {string("LaunchOptions", "a tag, not the options"), map("deeper", {int32("appid", 7)})}),
         string("LAUNCHOPTIONS", "--upper")},
        {int32("AppID", 2000), string("appName", "no options"), string("Exe", "/opt/x")},
        {},
    });
}

// Writes the edit for python3-vdf and lets it compare the two files.
void checkWithPython(const QByteArray &before, const QByteArray &after, const QByteArray &key,
                     const std::optional<QByteArray> &value)
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeTree(dir.path(),
                      {{QStringLiteral("before.vdf"), before}, {QStringLiteral("after.vdf"), after}}));
    const QJsonObject edit{{"before", "before.vdf"},
                           {"after", "after.vdf"},
                           {"key", QString::fromLatin1(key)},
                           {"value", value ? QJsonValue(QString::fromUtf8(*value)) : QJsonValue()}};
    QFile list(dir.filePath(QStringLiteral("cases.json")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QJsonDocument(QJsonArray{edit}).toJson());
    list.close();
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TARVIK_SOURCE_DIR "/tests/shortcuts_agreement.py"), dir.path()});
    QVERIFY2(python.waitForFinished(60000), "python3 did not finish");
    const QByteArray output = python.readAll();
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0, output.constData());
}

const Shortcut *withId(const ShortcutsFile &file, qint32 appId)
{
    for (const Shortcut &shortcut : file.shortcuts) {
        if (shortcut.hasAppId && shortcut.appId == appId)
            return &shortcut;
    }
    return nullptr;
}

} // namespace

class TestShortcutsFile : public QObject
{
    Q_OBJECT

private slots:
    void walk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint32>("appId"); // of the shortcut looked at
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QByteArray>("startDir");
        QTest::addColumn<std::optional<QByteArray>>("launchOptions");

        const QByteArray mixed = mixedWritersFile();
        QTest::newRow("Steam's spelling, negative id")
            << mixed << 4 << -1234567890 << QByteArray("Steam's own") << QByteArray("\"/usr/bin/steam game\"")
            << QByteArray("\"/usr/bin/\"") << std::optional<QByteArray>("-fullscreen");
        QTest::newRow("lower case, unknown types between, tags")
            << mixed << 4 << 1000 << QByteArray("lower case") << QByteArray("\"/home/u/Games/Emu Land/emu\"")
            << QByteArray("/home/u/Games/Emu Land") << std::optional<QByteArray>("--upper");
        QTest::newRow("no launch options")
            << mixed << 4 << 2000 << QByteArray("no options") << QByteArray("/opt/x") << QByteArray()
            << std::optional<QByteArray>();
        const QByteArray odd = file({{string("AppName", "n\xc3\xa9 \xff\xfe bad"), int32("appid", 5)}});
        QTest::newRow("UTF-8 and an invalid sequence kept as bytes")
            << odd << 1 << 5 << QByteArray("n\xc3\xa9 \xff\xfe bad") << QByteArray() << QByteArray()
            << std::optional<QByteArray>();
        QTest::newRow("bytes after the end stay unread")
            << file({{int32("appid", 6), string("LaunchOptions", "")}}) + QByteArray("\x09junk", 5) << 1 << 6
            << QByteArray() << QByteArray() << QByteArray() << std::optional<QByteArray>("");
        QTest::newRow("root key in another case")
            << file({{int32("appid", 8)}}, "Shortcuts") << 1 << 8 << QByteArray() << QByteArray()
            << QByteArray() << std::optional<QByteArray>();
        QTest::newRow("no shortcuts") << file({}) << 0 << 0 << QByteArray() << QByteArray() << QByteArray()
                                      << std::optional<QByteArray>();
        QTest::newRow("another map than shortcuts")
            << file({{int32("appid", 9)}}, "screenshots") << 0 << 0 << QByteArray() << QByteArray()
            << QByteArray() << std::optional<QByteArray>();
    }
    void walk()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(qint32, appId);
        const ShortcutsFile walked = walkShortcuts(bytes);
        QVERIFY2(walked.walked(), qPrintable(walked.error));
        QCOMPARE(walked.shortcuts.size(), count);
        if (count == 0)
            return;
        const Shortcut *shortcut = withId(walked, appId);
        QVERIFY(shortcut);
        QTEST(shortcut->name.bytes, "name");
        QTEST(shortcut->exe.bytes, "exe");
        QTEST(shortcut->startDir.bytes, "startDir");
        QFETCH(std::optional<QByteArray>, launchOptions);
        QCOMPARE(shortcut->launchOptions.present(), launchOptions.has_value());
        if (launchOptions) {
            QCOMPARE(shortcut->launchOptions.bytes, *launchOptions);
            // The range is where the bytes are, and a NUL follows them.
            const ShortcutValue &value = shortcut->launchOptions;
            QCOMPARE(bytes.mid(value.begin, value.end - value.begin), *launchOptions);
            QCOMPARE(bytes.at(value.end), '\0');
            QCOMPARE(bytes.at(value.elementBegin), '\x01');
        }
        QCOMPARE(bytes.at(shortcut->closing), '\x08');
        QCOMPARE(shortcut->gridId(), quint32(appId));
        QCOMPARE(shortcut->steamId(), (quint64(quint32(appId)) << 32) | 0x02000000u);
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("offset");
        QTest::addColumn<int>("listed"); // shortcuts met before the walk stopped

        const QByteArray one = file({{int32("appid", 1), string("AppName", "a")}});
        const QByteArray head = QByteArray("\x00shortcuts\x00", 11);
        QTest::newRow("empty file") << QByteArray() << qsizetype(0) << 0;
        QTest::newRow("last end missing") << one.chopped(1) << one.size() - 1 << 1;
        QTest::newRow("shortcut's end missing") << one.chopped(3) << one.size() - 3 << 0;
        QTest::newRow("unknown type byte") << head + QByteArray("\x09x\x00", 3) << qsizetype(11) << 0;
        QTest::newRow("key without NUL") << head + QByteArray("\x01key") << qsizetype(12) << 0;
        QTest::newRow("string without NUL") << head + QByteArray("\x01k\x00value", 8) << qsizetype(14) << 0;
        QTest::newRow("integer cut short") << head + QByteArray("\x02k\x00\x01\x02", 6) << qsizetype(14) << 0;
        QTest::newRow("64-bit cut short")
            << head + QByteArray("\x07k\x00\x01\x02\x03\x04", 8) << qsizetype(14) << 0;
        QTest::newRow("wide string without end")
            << head + QByteArray("\x05k\x00w\x00\x00", 6) << qsizetype(14) << 0;
        QTest::newRow("damage after a whole shortcut")
            << one.chopped(2) + QByteArray("\x01", 1) << one.size() - 1 << 1;
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        const ShortcutsFile walked = walkShortcuts(bytes);
        QVERIFY(!walked.walked());
        QTEST(walked.errorOffset, "offset");
        QVERIFY2(walked.error.contains(QString::number(walked.errorOffset)), qPrintable(walked.error));
        QTEST(int(walked.shortcuts.size()), "listed");
        QVERIFY(!editShortcutLaunchOptions(bytes, 1, QByteArray("x")));
    }

    // Each edit changes the one value and nothing else: checked here on the bytes, and by python3-vdf.
    void edit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint32>("appId");
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<QByteArray>("key");   // the shortcut's key in "shortcuts"
        QTest::addColumn<bool>("independent"); // whether python3-vdf reads the file (no bytes after its end)

        const QByteArray mixed = mixedWritersFile();
        const QByteArray line = "TARVIKSURGE=1 tarviksurge-gamescope -W 1920 -H 1080 -- %command% -novid";
        QTest::newRow("Steam's spelling, longer")
            << mixed << -1234567890 << std::optional(line) << QByteArray("0") << true;
        QTest::newRow("upper case key, shorter")
            << mixed << 1000 << std::optional<QByteArray>("") << QByteArray("1") << true;
        QTest::newRow("missing key inserted")
            << mixed << 2000 << std::optional(line) << QByteArray("2") << true;
        QTest::newRow("key taken out")
            << mixed << -1234567890 << std::optional<QByteArray>() << QByteArray("0") << true;
        QTest::newRow("UTF-8 value") << mixed << 1000 << std::optional<QByteArray>("--name=\xc3\xa9t\xc3\xa9")
                                     << QByteArray("1") << true;
        const QByteArray odd =
            file({{string("AppName", "n\xc3\xa9 \xff\xfe bad"), int32("appid", 5)},
                  {int32("appid", 6), string("AppName", "\xe2\x82"), string("LaunchOptions", "\xff")}});
        QTest::newRow("beside an invalid sequence")
            << odd << 5 << std::optional(line) << QByteArray("0") << true;
        QTest::newRow("over an invalid sequence")
            << odd << 6 << std::optional(line) << QByteArray("1") << true;
        QTest::newRow("last shortcut, bytes after the end")
            << file({{int32("appid", 1)}, {int32("appid", 2)}}) + QByteArray("\x00tail", 5) << 2
            << std::optional(line) << QByteArray("1") << false;
    }
    void edit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint32, appId);
        QFETCH(std::optional<QByteArray>, value);
        QString error;
        const std::optional<QByteArray> edited = editShortcutLaunchOptions(bytes, appId, value, &error);
        QVERIFY2(edited, qPrintable(error));

        // The bytes differ only inside the edited shortcut.
        qsizetype head = 0;
        while (head < bytes.size() && head < edited->size() && bytes[head] == edited->at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < bytes.size() - head && tail < edited->size() - head &&
               bytes[bytes.size() - 1 - tail] == edited->at(edited->size() - 1 - tail))
            ++tail;
        const ShortcutsFile walked = walkShortcuts(bytes);
        const Shortcut *before = withId(walked, appId);
        QVERIFY(before);
        QVERIFY(head >= before->begin);
        QVERIFY(bytes.size() - tail <= before->closing + 1);

        const ShortcutsFile after = walkShortcuts(*edited);
        QVERIFY(after.walked());
        const Shortcut *now = withId(after, appId);
        QVERIFY(now);
        QCOMPARE(now->launchOptions.present(), value.has_value());
        if (value)
            QCOMPARE(now->launchOptions.bytes, *value);
        QFETCH(QByteArray, key);
        QFETCH(bool, independent);
        if (independent)
            checkWithPython(bytes, *edited, key, value);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint32>("appId");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("why");

        const QByteArray good = file({{int32("appid", 1), string("LaunchOptions", "-a")}});
        QTest::newRow("NUL in the value") << good << 1 << QByteArray("a\0b", 3) << QStringLiteral("NUL");
        QTest::newRow("no such shortcut") << good << 2 << QByteArray("x") << QStringLiteral("no shortcut");
        QTest::newRow("id twice") << file({{int32("appid", 1)}, {int32("appid", 1)}}) << 1 << QByteArray("x")
                                  << QStringLiteral("several");
        QTest::newRow("options twice")
            << file({{int32("appid", 1), string("LaunchOptions", "-a"), string("launchoptions", "-b")}}) << 1
            << QByteArray("x") << QStringLiteral("more than once");
        QTest::newRow("options not a string") << file({{int32("appid", 1), int32("LaunchOptions", 3)}}) << 1
                                              << QByteArray("x") << QStringLiteral("not a string");
        QTest::newRow("appid not an integer")
            << file({{string("appid", "1")}}) << 1 << QByteArray("x") << QStringLiteral("no shortcut");
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint32, appId);
        QFETCH(QByteArray, value);
        QString error;
        QVERIFY(!editShortcutLaunchOptions(bytes, appId, value, &error));
        QFETCH(QString, why);
        QVERIFY2(error.contains(why), qPrintable(error));
    }

    // A key the tool inserted and takes out again leaves the file as it was, byte for byte.
    void insertedKeyGoesAgain()
    {
        const QByteArray original = mixedWritersFile();
        const std::optional<QByteArray> inserted =
            editShortcutLaunchOptions(original, 2000, QByteArray("gamescope -- %command%"));
        QVERIFY(inserted);
        QCOMPARE(editShortcutLaunchOptions(*inserted, 2000, std::nullopt), original);
        // Without the key, taking it out changes nothing.
        QCOMPARE(editShortcutLaunchOptions(original, 2000, std::nullopt), original);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint32>("appId");
        QTest::newRow("negative id") << QStringLiteral("shortcut-3000000000") << true << qint32(3000000000u);
        QTest::newRow("zero") << QStringLiteral("shortcut-0") << true << 0;
        QTest::newRow("Steam app id") << QStringLiteral("570") << false << 0;
        QTest::newRow("leading zero") << QStringLiteral("shortcut-01") << false << 0;
        QTest::newRow("too large") << QStringLiteral("shortcut-4294967296") << false << 0;
        QTest::newRow("sign") << QStringLiteral("shortcut-+1") << false << 0;
        QTest::newRow("no digits") << QStringLiteral("shortcut-") << false << 0;
    }
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(bool, valid);
        QCOMPARE(isShortcutKey(key), valid);
        if (valid) {
            QTEST(*shortcutIdOfKey(key), "appId");
            QCOMPARE(shortcutKey(*shortcutIdOfKey(key)), key);
        }
    }
};

TARVIK_TEST_MAIN(TestShortcutsFile)
#include "tst_shortcutsfile.moc"
