#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"
#include "support/LargeSteamFixture.h"
#include "support/TestSupport.h"
#include "support/VdfFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// The value holds a backslash before each inner quote, the form in which it stands in the file.
// The writer takes it so and adds no escapes of its own; a bare quote is refused.
const QString dllOverride = QStringLiteral("WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%");

// Must name the directory writeSteamFixture() fills, because the tests list it to find stray
// files.
QString configDir()
{
    return testHome() + QStringLiteral("/.local/share/Steam/userdata/12345678/config");
}

// Names in the directory, sorted.
QStringList entries(const QString &dir)
{
    // Hidden and system entries are asked for too, so a leftover with a leading dot or a dangling
    // link cannot go unnoticed. A directory that does not exist gives an empty list.
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    // Sorting puts localconfig.vdf before its backups, whose names begin with it; names.last() in
    // the backup test relies on this.
    names.sort();
    return names;
}

// A Steam fixture whose localconfig.vdf holds three games; returns the file's path.
QString writeConfig()
{
    // The three games cover a plain value, no LaunchOptions line at all, and a value with escaped
    // quotes.
    return writeSteamFixture(testHome(), {{"570", "Dota 2", QStringLiteral("-novid")},
                                          {"730", "Counter-Strike 2", std::nullopt},
                                          {"1091500", "Cyberpunk 2077", dllOverride}});
}

// Tries it out instead of looking at permission bits, since root may write whatever the bits say.
// Opening creates the file, so it is removed again before a test lists the directory.
bool canWriteInto(const QString &dir)
{
    QFile probe(dir + QStringLiteral("/.probe"));
    const bool ok = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return ok;
}

} // namespace

class TestLocalConfigFile : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so none of them sees files of the one before.
    void init() { resetHome(); }

    void writesOneValueAndNothingElse()
    {
        const QString path = writeConfig();
        QVERIFY(!path.isEmpty());
        const QByteArray before = readFileBytes(path);
        // Filled beforehand to show that a successful write leaves the caller's message alone.
        QString error = QStringLiteral("untouched");
        QVERIFY(writeLaunchOptions(path, "570", dllOverride, false, &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        // Only game 570 has this value, so replacing it in the old bytes gives the whole expected
        // file; a change in spacing or order elsewhere would show.
        const QByteArray expected =
            QByteArray(before).replace("\"-novid\"", "\"WINEDLLOVERRIDES=\\\"dinput8=n,b\\\" %command%\"");
        QCOMPARE(readFileBytes(path), expected);
        QCOMPARE(entries(configDir()), QStringList{"localconfig.vdf"});
    }

    void successiveWritesStartFromTheLastOne()
    {
        const QString path = writeConfig();
        // Covers the kinds of edit in one chain: replace a value (570), add a line to a block
        // without one (730), add a game the file does not have (440), and empty a value (1091500).
        // A write that started from older text would lose an earlier edit.
        QVERIFY(writeLaunchOptions(path, "570", "a", false));
        QVERIFY(writeLaunchOptions(path, "730", "b", false));
        QVERIFY(writeLaunchOptions(path, "440", "c", false));
        QVERIFY(writeLaunchOptions(path, "1091500", "", false));
        const QString text = QString::fromUtf8(readFileBytes(path));
        QCOMPARE(readLaunchOptions(text, "570"), QStringLiteral("a"));
        QCOMPARE(readLaunchOptions(text, "730"), QStringLiteral("b"));
        QCOMPARE(readLaunchOptions(text, "440"), QStringLiteral("c"));
        QCOMPARE(readLaunchOptions(text, "1091500"), QStringLiteral(""));
    }

    void byteOrderMarkAndNonAsciiTextSurvive()
    {
        const QString path = writeConfig();
        // The text gets a byte order mark, a two-byte character and a four-byte one, which QString
        // holds as two units. An offset counted in one encoding and used in the other would land
        // in the wrong place.
        const QByteArray before =
            "\xEF\xBB\xBF" +
            readFileBytes(path).replace("\"Playtime\"", "\"Name\"\t\t\"Caf\xC3\xA9 \xF0\x9F\x98\x80\"");
        QVERIFY(writeTree(configDir(), {{"localconfig.vdf", before}}));
        QVERIFY(writeLaunchOptions(path, "730", "é %command%", false));
        const QByteArray after = readFileBytes(path);
        QVERIFY(after.startsWith("\xEF\xBB\xBF\"UserLocalConfigStore\""));
        // Game 730 had no options, so the write inserts one line. Taking that line out again, with
        // its six tabs and its newline, must give back the old bytes, mark included.
        QCOMPARE(QByteArray(after).replace("\t\t\t\t\t\t\"LaunchOptions\"\t\t\"\xC3\xA9 %command%\"\n", ""),
                 before);
    }

    void notUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("at"); // where in the file (-1: at the end)
        // E9 opens a three-byte sequence in UTF-8, but the closing quote follows it.
        QTest::newRow("Latin-1 byte in another app's value") << QByteArray("Caf\xE9") << 0;
        QTest::newRow("stray 0xFF in the middle") << QByteArray("\xFF") << 1;
        // C0 AF spells the slash in two bytes where one is enough, which UTF-8 forbids.
        QTest::newRow("overlong encoding") << QByteArray("\xC0\xAF") << 1;
        // ED A0 80 would decode to U+D800, half of a surrogate pair and no character by itself.
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << 1;
        // F4 90 80 80 would be U+110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 1;
        // C3 announces one more byte and the file ends there, so a decoder that merely waits for
        // more input would miss the error.
        QTest::newRow("sequence cut off at the end") << QByteArray("\xC3") << -1;
    }

    void notUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, at);
        const QString path = writeConfig();
        QByteArray before = readFileBytes(path);
        if (at == 0)
            before.replace("\"1733000000\"", "\"" + bytes + "\"");
        else if (at == 1)
            before.insert(before.size() / 2, bytes);
        else
            before.append(bytes);
        QVERIFY(writeTree(configDir(), {{"localconfig.vdf", before}}));
        QString error;
        // A backup is asked for, so the listing below proves that the decoding check comes before
        // the backup.
        QVERIFY(!writeLaunchOptions(path, "570", "x", true, &error));
        QCOMPARE(error, QStringLiteral("localconfig.vdf is not valid UTF-8; refusing to write"));
        QCOMPARE(readFileBytes(path), before);
        QCOMPARE(entries(configDir()), QStringList{"localconfig.vdf"}); // no backup either
    }

    void unstorableLineRefusedBeforeOpening()
    {
        QString error;
        // The file does not exist either, yet the error is about the options: they are checked
        // first, and a bad line never touches the disk.
        QVERIFY(!writeLaunchOptions(testHome() + "/missing.vdf", "570", "a \"b\"", true, &error));
        QCOMPARE(error, QStringLiteral("options contain characters VDF cannot store unescaped"));
        QVERIFY(!QFile::exists(testHome() + "/missing.vdf"));
    }

    void cannotOpen_data()
    {
        QTest::addColumn<QString>("relative");
        // The directories above the file are missing as well; the writer must not create them.
        QTest::newRow("missing file") << "userdata/1/config/localconfig.vdf";
        QTest::newRow("a directory") << "userdata";
    }

    void cannotOpen()
    {
        QFETCH(QString, relative);
        // The trailing slash makes an empty directory, which serves the second row as the path to
        // open.
        QVERIFY(writeTree(testHome(), {{"userdata/", ""}}));
        const QString path = testHome() + QLatin1Char('/') + relative;
        QString error;
        QVERIFY(!writeLaunchOptions(path, "570", "x", true, &error));
        QCOMPARE(error, QStringLiteral("cannot open ") + path);
        QCOMPARE(entries(testHome() + "/userdata"), QStringList());
    }

    void unreadableFile()
    {
        const QString path = writeConfig();
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        QFile probe(path);
        // Root can open the file in spite of its permissions, and then the failure under test
        // cannot be produced.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission (root)");
        QString error;
        QVERIFY(!writeLaunchOptions(path, "570", "x", true, &error));
        QCOMPARE(error, QStringLiteral("cannot open ") + path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(entries(configDir()), QStringList{"localconfig.vdf"});
    }

    void directoryNotWritable_data()
    {
        QTest::addColumn<bool>("makeBackup");
        QTest::addColumn<QString>("error");
        // Both rows fail for the same reason, and the message tells which step met it first. The
        // column holds only its beginning; the path is appended in the test.
        QTest::newRow("backup fails first") << true << "could not write backup for ";
        QTest::newRow("save fails") << false << "cannot write ";
    }

    void directoryNotWritable()
    {
        QFETCH(bool, makeBackup);
        QFETCH(QString, error);
        const QString path = writeConfig();
        const QByteArray before = readFileBytes(path);
        // Read and search permission stay, so the file can still be found and read, but no new
        // name can be created beside it. That stops the backup and also a save that goes through a
        // temporary file.
        QFile::setPermissions(configDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool writable = canWriteInto(configDir());
        QString message;
        // The write is skipped where the directory turns out to be writable. The result is kept,
        // not checked here, because a failing check returns at once and would leave a directory in
        // which nothing can be deleted.
        const bool written = !writable && writeLaunchOptions(path, "570", "x", makeBackup, &message);
        QFile::setPermissions(configDir(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (writable)
            QSKIP("this user writes into directories without write permission (root)");
        QVERIFY(!written);
        QCOMPARE(message, error + path);
        QCOMPARE(readFileBytes(path), before);
        QCOMPARE(entries(configDir()), QStringList{"localconfig.vdf"});
    }

    // A backup name longer than the file system allows makes the copy fail, for root as well.
    void backupImpossible()
    {
        const QString dir = testHome() + "/config";
        // Common file systems allow 255 bytes in a name. The file's own 240 fit, but
        // ".bak-tarvik-" adds 12 and the seconds 10, which makes 262.
        const QString path = dir + QLatin1Char('/') + QString(240, u'l');
        const QByteArray before = localConfigText({{"570", "Dota 2", QStringLiteral("-novid")}}).toUtf8();
        QVERIFY(writeTree(dir, {{QString(240, u'l'), before}}));
        // An empty string is how the backup reports failure; the writer must stop on it before it
        // saves.
        QCOMPARE(backupLocalConfig(path), QString());
        QString error;
        QVERIFY(!writeLaunchOptions(path, "570", "x", true, &error));
        QCOMPARE(error, QStringLiteral("could not write backup for ") + path);
        QCOMPARE(readFileBytes(path), before);
        QCOMPARE(entries(dir), QStringList{QString(240, u'l')});
        // Without a backup the same file is written.
        QVERIFY(writeLaunchOptions(path, "570", "x", false, &error));
    }

    // The save's temporary name does not fit either: the save fails and the file stays.
    void saveImpossible()
    {
        const QString dir = testHome() + "/config";
        // 252 characters leave room for three more, too few for the temporary name, while the 15
        // left in the test above are enough.
        const QString name(252, u's');
        const QString path = dir + QLatin1Char('/') + name;
        const QByteArray before = localConfigText({{"570", "Dota 2", QStringLiteral("-novid")}}).toUtf8();
        QVERIFY(writeTree(dir, {{name, before}}));
        QString error;
        QVERIFY(!writeLaunchOptions(path, "570", "x", false, &error));
        // Either step may be the one that reports the failure; what counts is that the old file
        // stays and no other appears.
        QVERIFY2(error == QStringLiteral("cannot write ") + path ||
                     error == QStringLiteral("commit failed for ") + path,
                 qPrintable(error));
        QCOMPARE(readFileBytes(path), before);
        QCOMPARE(entries(dir), QStringList{name});
    }

    // A write cut short by a full disk leaves the file as it was, however small it is.
    void writeCutShort()
    {
        const QString path = writeConfig();
        const QByteArray before = readFileBytes(path);
        // A text this small can sit in a write buffer in full, so the failure may show only when
        // the buffer is flushed. It must still be reported as a failed write.
        QVERIFY(before.size() < 4096);
        QString error;
        {
            // The new text is longer than the old one, so half the old size is sure to cut it
            // short. The inner block ends the limit before the checks run.
            const FileSizeLimit limit(before.size() / 2);
            QVERIFY(!writeLaunchOptions(path, "570", "-novid -console", false, &error));
        }
        QCOMPARE(error, QStringLiteral("cannot write ") + path);
        QCOMPARE(readFileBytes(path), before);
        QCOMPARE(entries(configDir()), QStringList{"localconfig.vdf"});
    }

    void backupHoldsTheBytesBeforeTheWrite()
    {
        const QString path = writeConfig();
        const QByteArray before = readFileBytes(path);
        // The backup's name carries the second it was made in. Taking the time before and after
        // the call gives bounds that hold even if the second changes in between.
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        QVERIFY(writeLaunchOptions(path, "570", "x", true));
        const qint64 end = QDateTime::currentSecsSinceEpoch();
        const QStringList names = entries(configDir());
        QCOMPARE(names.size(), 2);
        // The anchor after the digits also demands that the first backup of a second has no number
        // behind it.
        static const QRegularExpression backupName(QStringLiteral("^localconfig\\.vdf\\.bak-tarvik-(\\d+)$"));
        const QRegularExpressionMatch match = backupName.match(names.last());
        QVERIFY2(match.hasMatch(), qPrintable(names.last()));
        QVERIFY(match.captured(1).toLongLong() >= start && match.captured(1).toLongLong() <= end);
        QCOMPARE(readFileBytes(configDir() + QLatin1Char('/') + names.last()), before);
        QVERIFY(readFileBytes(path) != before);
    }

    void backupsOfTheSameSecondGetNumbers()
    {
        const QString path = writeConfig();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // For each second the call may fall in, both the plain name and the one ending in -1 are
        // taken, so the first free name ends in -2.
        TreeEntries taken;
        for (qint64 s = now; s <= now + 2; ++s) { // whatever second the call falls in
            const QString base = QStringLiteral("localconfig.vdf.bak-tarvik-%1").arg(s);
            taken.append({base, "old"});
            taken.append({base + "-1", "old"});
        }
        QVERIFY(writeTree(configDir(), taken));
        const QString backup = backupLocalConfig(path);
        QVERIFY(backup.endsWith(QStringLiteral("-2")));
        QVERIFY(backup.startsWith(path + QStringLiteral(".bak-tarvik-")));
        QCOMPARE(readFileBytes(backup), readFileBytes(path));
        // Only a different name is asked for, not -3: if the clock has moved on, -2 is free again
        // for the new second.
        const QString next = backupLocalConfig(path);
        QVERIFY(!next.isEmpty() && next != backup);
        QCOMPARE(readFileBytes(next), readFileBytes(path));
        QCOMPARE(backupLocalConfig(testHome() + "/missing.vdf"), QString());
    }

    // Apply's way on a heavy user's 4 MB file: read once, 50 games edited in one batch, saved once;
    // the same text as the games' edits one after the other, and every game reads back.
    void batchOnALargeFile()
    {
        const QString path = writeLargeSteamFixture(testHome());
        QVERIFY(!path.isEmpty());
        QString error;
        const std::optional<QString> text = readLocalConfigForEdit(path, &error);
        QVERIFY2(text, qPrintable(error));
        static const QRegularExpression appKey(QStringLiteral("\n\t\t\t\t\t\"(\\d+)\"\n"));
        QStringList ids;
        for (auto it = appKey.globalMatch(*text); it.hasNext();)
            ids.append(it.next().captured(1));
        QCOMPARE(ids.size(), largeFixtureAppBlocks);
        QList<LaunchOptionsChange> changes;
        for (int i = 0; i < 46; ++i)
            changes.append({ids[i * ids.size() / 46],
                            QStringLiteral("TARVIKSURGE=1 tarviksurge-gamescope -- %command%")});
        changes.append({ids.first(), QStringLiteral("gamemoderun %command%")}); // the first again
        for (int i = 0; i < 3; ++i)
            changes.append({QString::number(3900000 + i), QStringLiteral("-novid")}); // no block yet

        const LaunchOptionsBatch inTurn = editsInTurn(*text, changes);
        if (!inTurn.failures.isEmpty())
            QFAIL(qPrintable(inTurn.failures.first().first + QStringLiteral(": ") +
                             inTurn.failures.first().second));
        const LaunchOptionsBatch batch = editLaunchOptionsBatch(*text, changes);
        QVERIFY(batch.failures.isEmpty());
        QVERIFY(batch.text == inTurn.text);
        // Apply saves the batch's bytes.
        const LaunchOptionsBatch bytes = editLaunchOptionsBatch(*text, changes, BatchText::Utf8);
        QVERIFY(bytes.failures.isEmpty());
        QVERIFY2(saveLocalConfigUtf8(path, bytes.utf8, &error), qPrintable(error));
        QVERIFY(readFileBytes(path) == inTurn.text.toUtf8());
        const QHash<QString, QString> index = indexLaunchOptions(QString::fromUtf8(readFileBytes(path)));
        QHash<QString, QString> expected;
        for (const LaunchOptionsChange &change : std::as_const(changes))
            expected.insert(change.appId, change.launchOptions);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(index.value(it.key()), it.value());
    }

    // Generated files: a failed write leaves the file byte for byte and says why; a successful one
    // changes exactly the value and leaves no stray file behind.
    void writerInvariantsOnGeneratedFiles()
    {
        const QString dir = testHome() + "/fuzz";
        const QString path = dir + "/localconfig.vdf";
        for (quint32 seed = 1; seed <= 600; ++seed) {
            const VdfEditCase c = randomVdfEditCase(seed);
            QByteArray before = c.text.toUtf8();
            // Every tenth file gets the byte FE, which never occurs in UTF-8. The place depends on
            // the seed alone and runs from 0 to the size itself: seed 10 with 100 bytes gives
            // 79190 % 101 = 6. The added 1 also keeps an empty file from dividing by zero.
            if (seed % 10 == 0)
                before.insert(int(seed * 7919 % quint32(before.size() + 1)), "\xFE");
            QVERIFY(writeTree(dir, {{"localconfig.vdf", before}}));
            const QByteArray context = QByteArrayLiteral("seed ") + QByteArray::number(seed);
            QString error;
            if (!writeLaunchOptions(path, c.appId, c.launchOptions, false, &error)) {
                // A refusal must carry one of the known texts, so a failure with an empty or
                // unrelated message is caught too.
                QVERIFY2(writerErrorTexts(c.appId, path).contains(error),
                         qPrintable(context + ": " + error.toUtf8()));
                QVERIFY2(readFileBytes(path) == before, context);
            } else {
                // A file with the bad byte must not be written. Past this check the file was the
                // generated text unchanged, which is why c.text can serve as the old state below.
                QVERIFY2(seed % 10 != 0, context);
                const QString after = QString::fromUtf8(readFileBytes(path));
                QCOMPARE(readLaunchOptions(after, c.appId), c.launchOptions);
                // Reading the value back shows that it arrived; this looks for differences
                // anywhere else and returns an empty string if there are none.
                const QString change = unexpectedChange(c.text, after, c.appId, c.launchOptions);
                QVERIFY2(change.isEmpty(), qPrintable(context + ": " + change.toUtf8()));
            }
            // Holds after success and failure alike, as no backup is asked for in this loop.
            QCOMPARE(entries(dir), QStringList{"localconfig.vdf"});
        }
    }
};

TARVIK_TEST_MAIN(TestLocalConfigFile)
#include "tst_localconfig_file.moc"
