#include "steam/LocalConfigBackups.h"
#include "steam/LocalConfigWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Keeps the order of the list, so comparing the result checks the sorting as well as which backups
// were found. The folder is cut off because its name changes from run to run.
QStringList fileNames(const QList<LocalConfigBackup> &backups)
{
    QStringList names;
    for (const LocalConfigBackup &backup : backups)
        names << QFileInfo(backup.path).fileName();
    return names;
}

// Reduces the differences to app ids, for tests where it matters which apps differ and not what
// their two values are.
QStringList differingIds(const LocalConfigBackup &backup)
{
    QStringList ids;
    for (const LaunchOptionsDifference &difference : backup.differences)
        ids << difference.appId;
    return ids;
}

// Bytes no re-encoding would leave alone by chance: a byte order mark, CRLF line ends, non-ASCII
// text, escapes and odd spacing.
const QByteArray oddBackup =
    "\xEF\xBB\xBF\"UserLocalConfigStore\"\r\n{\r\n\t\"Software\" { \"Valve\" { \"Steam\"\r\n"
    "{\r\n\"apps\"\r\n{\r\n\"10\"\r\n{\r\n\"LaunchOptions\"\t\t\"caf\xC3\xA9 \\\"q\\\" %command%\"\r\n"
    "}\r\n}\r\n} } }\r\n}\r\n";

} // namespace

class TestBackups : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set again by init() for each test, but the file itself is not created there. A test that
    // writes no localconfig.vdf therefore runs with the current file missing, which
    // restoreWithoutCurrentFile() relies on.
    QString config;

    // `name` is relative to the temporary folder and may contain a subfolder, as in
    // "other/localconfig.vdf.bak-tarvik-1700000000". A failing QVERIFY returns only from this
    // helper: the test is marked as failed, but its caller runs on.
    void write(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(writeTree(dir.path(), {{name, bytes}}));
    }

private slots:
    void init()
    {
        // This deletes the folder itself along with its contents, so it has to be made again
        // before anything can be written. Without the clearing, backups left by the previous data
        // row would be listed and counted in the next one.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        config = dir.path() + "/localconfig.vdf";
    }

    // Each rejected name expects 0 for both numbers. Several of them start with a well-formed
    // time, such as "1734512345a", so a parser that stored the seconds before checking the rest
    // would be caught.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isBackup");
        QTest::addColumn<qint64>("madeAt");
        QTest::addColumn<int>("sequence");
        QTest::newRow("seconds") << "localconfig.vdf.bak-tarvik-1734512345" << true << 1734512345LL << 0;
        // The trailing number tells apart backups made within one second. A name without it counts
        // as number 0 and so comes before "-1" in age.
        QTest::newRow("second in the same second")
            << "localconfig.vdf.bak-tarvik-1734512345-2" << true << 1734512345LL << 2;
        QTest::newRow("no seconds") << "localconfig.vdf.bak-tarvik-" << false << 0LL << 0;
        QTest::newRow("letters after the seconds")
            << "localconfig.vdf.bak-tarvik-1734512345a" << false << 0LL << 0;
        QTest::newRow("two numbers after") << "localconfig.vdf.bak-tarvik-1-2-3" << false << 0LL << 0;
        QTest::newRow("an extension after")
            << "localconfig.vdf.bak-tarvik-1734512345.tmp" << false << 0LL << 0;
        QTest::newRow("another file's backup")
            << "sharedconfig.vdf.bak-tarvik-1734512345" << false << 0LL << 0;
        QTest::newRow("the file itself") << "localconfig.vdf" << false << 0LL << 0;
        // Twenty digits pass a check for digits only, but the largest signed 64-bit value,
        // 9223372036854775807, has nineteen. The name has to be refused when the conversion
        // overflows, not given a wrapped or cut-off time.
        QTest::newRow("seconds beyond 64 bits")
            << "localconfig.vdf.bak-tarvik-99999999999999999999" << false << 0LL << 0;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, isBackup);
        QFETCH(qint64, madeAt);
        QFETCH(int, sequence);
        // Both start at 0, so a rejected name passes whether the function leaves them alone or
        // sets them to 0, but not if it stores part of what it parsed.
        qint64 seconds = 0;
        int number = 0;
        QCOMPARE(isLocalConfigBackupName("localconfig.vdf", name, &seconds, &number), isBackup);
        QCOMPARE(seconds, madeAt);
        QCOMPARE(number, sequence);
    }

    // Newest first: by the seconds in the name, then by the number after them. Other files beside
    // the backups are not listed.
    void listedNewestFirst()
    {
        // The current file and the backups share this text, so the listing should find no
        // differences, and sizes can be compared with one known length.
        const QByteArray text = localConfigText({{"10", "Alpha", std::nullopt}}).toUtf8();
        write("localconfig.vdf", text);
        // Written in no useful order, with names that sort differently as text. "-10" has to count
        // as newer than "-2", and 999999999, though its first digit is the highest, is the oldest
        // because it has one digit fewer. The ".swp" file and the sharedconfig.vdf backup must
        // drop out, which leaves six of the eight.
        for (const char *name :
             {"localconfig.vdf.bak-tarvik-1700000000", "localconfig.vdf.bak-tarvik-1700000000-1",
              "localconfig.vdf.bak-tarvik-1700000000-10", "localconfig.vdf.bak-tarvik-1700000000-2",
              "localconfig.vdf.bak-tarvik-999999999", "localconfig.vdf.bak-tarvik-1800000000",
              "localconfig.vdf.bak-tarvik-1800000000.swp", "sharedconfig.vdf.bak-tarvik-1900000000"})
            write(name, text);
        // The folder's name has the latest time of those for localconfig.vdf, so it would head the
        // list if folders were not filtered out.
        write("localconfig.vdf.bak-tarvik-1900000000/inside", text); // a folder of that name
        const QList<LocalConfigBackup> backups = listLocalConfigBackups(config);
        QCOMPARE(fileNames(backups), QStringList({
                                         "localconfig.vdf.bak-tarvik-1800000000",
                                         "localconfig.vdf.bak-tarvik-1700000000-10",
                                         "localconfig.vdf.bak-tarvik-1700000000-2",
                                         "localconfig.vdf.bak-tarvik-1700000000-1",
                                         "localconfig.vdf.bak-tarvik-1700000000",
                                         "localconfig.vdf.bak-tarvik-999999999",
                                     }));
        QCOMPARE(backups[0].madeAt, 1800000000);
        QCOMPARE(backups[1].sequence, 10);
        QCOMPARE(backups[0].size, text.size());
        QVERIFY(backups[0].usable());
        QCOMPARE(backups[0].differences, QList<LaunchOptionsDifference>());
    }

    void noBackups()
    {
        write("localconfig.vdf", localConfigText({}).toUtf8());
        QCOMPARE(listLocalConfigBackups(config), QList<LocalConfigBackup>());
        // A folder that does not exist gives an empty list, just like a folder without backups.
        QCOMPARE(listLocalConfigBackups(dir.path() + "/missing/localconfig.vdf"), QList<LocalConfigBackup>());
    }

    // What a restore would change, app by app; an absent value and an empty one are the same.
    void differences()
    {
        // Both sides together cover each case: 10 has two different values, 20 is absent here and
        // empty in the backup, 30 is set here and empty there, 40 is equal, 100 exists only here
        // and 9 only in the backup. That leaves 9, 10, 30 and 100.
        write("localconfig.vdf", localConfigText({{"10", "A", "-now %command%"},
                                                  {"20", "B", std::nullopt},
                                                  {"30", "C", "TARVIKSURGE=1 now"},
                                                  {"40", "D", "same"},
                                                  {"100", "F", "only now"}})
                                     .toUtf8());
        write("localconfig.vdf.bak-tarvik-1700000000", localConfigText({{"10", "A", "-then %command%"},
                                                                        {"20", "B", ""},
                                                                        {"30", "C", ""},
                                                                        {"40", "D", "same"},
                                                                        {"9", "E", "only then"}})
                                                           .toUtf8());
        const QList<LocalConfigBackup> backups = listLocalConfigBackups(config);
        QCOMPARE(backups.size(), 1);
        // Each entry holds the app id, the backup's value and the current value, in that order,
        // with an absent value given as an empty string. The ids are ordered as numbers; as text,
        // "10" and "100" would come before "9".
        QCOMPARE(backups[0].differences, QList<LaunchOptionsDifference>({
                                             {"9", "only then", ""},
                                             {"10", "-then %command%", "-now %command%"},
                                             {"30", "", "TARVIKSURGE=1 now"},
                                             {"100", "", "only now"},
                                         }));
    }

    // Without a usable current file, each value in a backup is a difference.
    void currentFileUnusable()
    {
        // The byte 0xFF cannot occur in UTF-8, so the current file yields no values at all. App 10
        // then differs with "x" against nothing, while app 20 has an empty value, equals nothing
        // and stays out.
        write("localconfig.vdf", "\xff\xfe not UTF-8");
        write("localconfig.vdf.bak-tarvik-1700000000",
              localConfigText({{"10", "A", "x"}, {"20", "B", ""}}).toUtf8());
        const QList<LocalConfigBackup> backups = listLocalConfigBackups(config);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(differingIds(backups[0]), QStringList{"10"});
    }

    void unusable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        // In Latin-1 the accented letter is the single byte 0xE9. UTF-8 reads that as the start of
        // a three-byte sequence, but the closing quote follows instead of a continuation byte.
        QTest::newRow("Latin-1 text")
            << localConfigText({{"10", "A", "caf\u00e9"}}).toLatin1() << "not valid UTF-8";
        // C0 AF spells "/" in two bytes where one is enough. UTF-8 forbids such longer forms, so a
        // decoder that merely did the bit arithmetic would wrongly accept this backup.
        QTest::newRow("an overlong encoding")
            << QByteArray("\"apps\" { \"10\" { \"LaunchOptions\" \"\xC0\xAF\" } }") << "not valid UTF-8";
        QTest::newRow("no apps block")
            << QByteArray("\"UserLocalConfigStore\"\n{\n\t\"friends\"\n\t{\n\t}\n}\n")
            << "no launch options block";
        // No bytes at all are still valid UTF-8, so an empty backup gets past the encoding check
        // and is turned down for lacking the block.
        QTest::newRow("empty") << QByteArray() << "no launch options block";
    }

    // Listed with the reason and without differences; a restore refuses it and changes nothing.
    void unusable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const QByteArray current = localConfigText({{"10", "A", "x"}}).toUtf8();
        write("localconfig.vdf", current);
        write("localconfig.vdf.bak-tarvik-1700000000", bytes);
        const QList<LocalConfigBackup> backups = listLocalConfigBackups(config);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(backups[0].problem, problem);
        QVERIFY(!backups[0].usable());
        QCOMPARE(backups[0].differences, QList<LaunchOptionsDifference>());

        // Given a value beforehand so that the check below can tell that a refused restore clears
        // it. A caller can then read an empty `replaced` as "no new backup was made".
        QString replaced = "untouched";
        QString error;
        QVERIFY(!restoreLocalConfigBackup(config, backups[0].path, &replaced, &error));
        // The reason shown in the listing comes back word for word after a fixed prefix, so
        // changing the text of a problem changes this error too.
        QCOMPARE(error, "the backup cannot be restored: " + problem);
        QCOMPARE(replaced, QString());
        QCOMPARE(readFileBytes(config), current);
        QCOMPARE(localConfigBackups(config).size(), 1); // no new backup either
    }

    void unreadable()
    {
        // Permission bits do not keep root from reading, so under root the backup would be read
        // normally and the expected problem would not appear.
        if (geteuid() == 0)
            QSKIP("root reads files without read permission");
        write("localconfig.vdf", localConfigText({}).toUtf8());
        write("localconfig.vdf.bak-tarvik-1700000000", localConfigText({}).toUtf8());
        // Write permission alone remains, so the file can still be found in the folder and has a
        // valid name, but opening it for reading fails. It must stay in the list with a reason and
        // not vanish from it.
        QFile::setPermissions(dir.path() + "/localconfig.vdf.bak-tarvik-1700000000", QFile::WriteOwner);
        QCOMPARE(listLocalConfigBackups(config).value(0).problem, "unreadable");
    }

    // The file gets the backup's bytes exactly, and what it held before is in a new backup.
    void restoreIsByteExact()
    {
        // Differs from oddBackup, so the checks below can tell which of the two states each file
        // holds.
        const QByteArray current = localConfigText({{"10", "A", "-now"}}).toUtf8();
        write("localconfig.vdf", current);
        write("localconfig.vdf.bak-tarvik-1700000000", oddBackup);
        const QString backup = dir.path() + "/localconfig.vdf.bak-tarvik-1700000000";
        QCOMPARE(listLocalConfigBackups(config).value(0).problem, QString());

        QString replaced;
        QString error;
        QVERIFY2(restoreLocalConfigBackup(config, backup, &replaced, &error), qPrintable(error));
        QCOMPARE(readFileBytes(config), oddBackup);
        // The backup is copied into place, not moved: after the restore it is still there under
        // its own name with the same bytes.
        QCOMPARE(readFileBytes(backup), oddBackup);
        QVERIFY(replaced != backup);
        QCOMPARE(QFileInfo(replaced).absolutePath(), QFileInfo(config).absolutePath());
        // The name of the new backup has to pass the same check as any other, or it would be
        // missing from later listings and could not be restored in its turn.
        QVERIFY(isLocalConfigBackupName("localconfig.vdf", QFileInfo(replaced).fileName()));
        QCOMPARE(readFileBytes(replaced), current);
        // The backup written above and the one made from the replaced file.
        QCOMPARE(localConfigBackups(config).size(), 2);

        // Restoring the replaced file gives back the first state, and keeps the restored one too.
        QVERIFY2(restoreLocalConfigBackup(config, replaced, nullptr, &error), qPrintable(error));
        QCOMPARE(readFileBytes(config), current);
        QCOMPARE(localConfigBackups(config).size(), 3);
    }

    // With the file gone, the backup simply becomes the file.
    void restoreWithoutCurrentFile()
    {
        // No localconfig.vdf is written first. As nothing is replaced, `replaced` must come back
        // empty and the number of backups stays at one.
        write("localconfig.vdf.bak-tarvik-1700000000", oddBackup);
        QString replaced = "untouched";
        QVERIFY(restoreLocalConfigBackup(config, dir.path() + "/localconfig.vdf.bak-tarvik-1700000000",
                                         &replaced));
        QCOMPARE(replaced, QString());
        QCOMPARE(readFileBytes(config), oddBackup);
        QCOMPARE(localConfigBackups(config).size(), 1);
    }

    // Each row breaks one condition. The backup in the "other" folder has a perfectly good name,
    // so it is refused for its folder alone.
    void onlyBackupsOfTheFile_data()
    {
        QTest::addColumn<QString>("path"); // relative to the folder
        QTest::newRow("the file itself") << "localconfig.vdf";
        QTest::newRow("another file") << "notes.txt";
        QTest::newRow("a backup in another folder") << "other/localconfig.vdf.bak-tarvik-1700000000";
        QTest::newRow("another file's backup") << "sharedconfig.vdf.bak-tarvik-1700000000";
    }

    // Restore and Remove act only on backups of the file, in its folder.
    void onlyBackupsOfTheFile()
    {
        QFETCH(QString, path);
        const QByteArray current = localConfigText({{"10", "A", "-now"}}).toUtf8();
        // Has different launch options from the current file, so a restore that went through by
        // mistake would show in the bytes compared below.
        const QByteArray other = localConfigText({{"10", "A", "-other"}}).toUtf8();
        write("localconfig.vdf", current);
        // For the row that names the file itself, this write would overwrite the current contents
        // that the test compares with later.
        if (path != "localconfig.vdf")
            write(path, other);
        const QString full = dir.path() + "/" + path;
        QString error;
        QVERIFY(!restoreLocalConfigBackup(config, full, nullptr, &error));
        // The same message is expected from restore and from remove, so both have to refuse the
        // path before they touch a file.
        QCOMPARE(error, full + " is not a backup of " + config);
        QVERIFY(!removeLocalConfigBackup(config, full, &error));
        QCOMPARE(error, full + " is not a backup of " + config);
        QCOMPARE(readFileBytes(config), current);
        QVERIFY(QFile::exists(full));
        QCOMPARE(localConfigBackups(config), QStringList());
    }

    void remove()
    {
        write("localconfig.vdf", localConfigText({}).toUtf8());
        // One-letter contents are no usable backups. Removal goes by name and folder and does not
        // depend on what the file holds.
        write("localconfig.vdf.bak-tarvik-1700000000", "x");
        write("localconfig.vdf.bak-tarvik-1700000001", "y");
        QString error;
        QVERIFY(
            removeLocalConfigBackup(config, dir.path() + "/localconfig.vdf.bak-tarvik-1700000000", &error));
        QCOMPARE(localConfigBackups(config), QStringList{"localconfig.vdf.bak-tarvik-1700000001"});
        // The file is already gone, so a second removal has to report failure. Only the start of
        // the error is compared, since the reason after the colon is not fixed here.
        QVERIFY(
            !removeLocalConfigBackup(config, dir.path() + "/localconfig.vdf.bak-tarvik-1700000000", &error));
        QVERIFY(error.startsWith("cannot remove " + dir.path() + "/localconfig.vdf.bak-tarvik-1700000000: "));
        QVERIFY(QFile::exists(config));
    }

    // Pruning keeps the original backup and the newest ones, by the time and number in their names,
    // and leaves every other file alone. The original is the one recorded, else the oldest.
    void prune_data()
    {
        QTest::addColumn<QStringList>("suffixes"); // after ".bak-tarvik-", oldest first
        QTest::addColumn<int>("keepNewest");
        QTest::addColumn<QStringList>("kept"); // oldest first
        QTest::addColumn<QString>("original"); // the suffix of the one recorded; empty for none
        QStringList many;
        for (int i = 0; i < 25; ++i)
            many << QString::number(1700000000 + i);
        QTest::newRow("within bounds") << many.mid(0, 21) << 20 << many.mid(0, 21) << QString();
        QTest::newRow("the oldest and the 20 newest of 25")
            << many << 20 << QStringList{many.first()} + many.mid(5) << QString();
        QTest::newRow("numbers within one second")
            << QStringList{"1700000000", "1700000000-1", "1700000000-2", "1700000001", "1700000001-1"} << 2
            << QStringList{"1700000000", "1700000001", "1700000001-1"} << QString();
        QTest::newRow("times, not name order") << QStringList{"999999999", "1000000000", "1000000001"} << 1
                                               << QStringList{"999999999", "1000000001"} << QString();
        QTest::newRow("only the oldest") << many.mid(0, 3) << 0 << QStringList{many.first()} << QString();
        QTest::newRow("one backup") << many.mid(0, 1) << 0 << many.mid(0, 1) << QString();
        // A backup made while the clock was behind looks older than the original.
        QTest::newRow("a recorded original that looks new") << many << 20 << many.mid(5) << many[22];
        QTest::newRow("a recorded original beyond the newest")
            << many << 20 << QStringList{many[2]} + many.mid(5) << many[2];
        QTest::newRow("a recorded original that is gone")
            << many.mid(0, 3) << 1 << QStringList{many[0], many[2]} << "1500000000";
    }

    void prune()
    {
        QFETCH(QStringList, suffixes);
        QFETCH(int, keepNewest);
        QFETCH(QStringList, kept);
        QFETCH(QString, original);
        write("localconfig.vdf", localConfigText({}).toUtf8());
        write("localconfig.vdf.bak-tarvik-old", "not one of its backups");
        write("other.vdf.bak-tarvik-1600000000", "another file's backup");
        for (const QString &suffix : suffixes)
            write("localconfig.vdf.bak-tarvik-" + suffix, suffix.toUtf8());
        QStringList expectedRemoved;
        for (const QString &suffix : suffixes) {
            if (!kept.contains(suffix))
                expectedRemoved << dir.path() + "/localconfig.vdf.bak-tarvik-" + suffix;
        }
        QStringList removed = pruneLocalConfigBackups(
            config, keepNewest, original.isEmpty() ? QString() : config + ".bak-tarvik-" + original);
        removed.sort();
        expectedRemoved.sort();
        QCOMPARE(removed, expectedRemoved);
        QStringList names;
        for (const LocalConfigBackup &backup : listLocalConfigBackups(config))
            names.prepend(
                QFileInfo(backup.path).fileName().mid(QStringLiteral("localconfig.vdf.bak-tarvik-").size()));
        QCOMPARE(names, kept);
        QVERIFY(QFile::exists(dir.path() + "/localconfig.vdf.bak-tarvik-old"));
        QVERIFY(QFile::exists(dir.path() + "/other.vdf.bak-tarvik-1600000000"));
        QVERIFY(QFile::exists(config));
    }

    // The first backup noted is recorded as the original, and stays so; with backups from before
    // the record was kept, the oldest of them is taken.
    void originalRecorded_data()
    {
        QTest::addColumn<QStringList>("before"); // backups already there, by suffix
        QTest::addColumn<QString>("original");
        QTest::newRow("the first backup") << QStringList() << "1800000000";
        QTest::newRow("backups from before the record")
            << QStringList{"1700000005", "1700000001"} << "1700000001";
    }

    void originalRecorded()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, original);
        QTemporaryDir data;
        write("localconfig.vdf", localConfigText({}).toUtf8());
        for (const QString &suffix : before)
            write("localconfig.vdf.bak-tarvik-" + suffix, "a backup");
        const OriginalBackups originals(data.path() + "/TarvikSurge");
        QCOMPARE(originals.of(config), QString());
        write("localconfig.vdf.bak-tarvik-1800000000", "the backup just made");
        QVERIFY(originals.noteBackup(config));
        QCOMPARE(originals.of(config), config + ".bak-tarvik-" + original);
        // Later backups, older by their names (the clock was behind), change nothing.
        write("localconfig.vdf.bak-tarvik-1600000000", "made with the clock behind");
        QVERIFY(originals.noteBackup(config));
        QCOMPARE(OriginalBackups(data.path() + "/TarvikSurge").of(config),
                 config + ".bak-tarvik-" + original);
        QCOMPARE(OriginalBackups(data.path() + "/TarvikSurge").of(dir.path() + "/other.vdf"), QString());
    }
};

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it is
// included below, after the class is complete.
TARVIK_TEST_MAIN(TestBackups)
#include "tst_backups.moc"
