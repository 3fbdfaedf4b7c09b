// A non-Steam shortcut's line run as Steam runs it: %command% replaced by the shortcut's Exe as
// stored (quoted, a path with blanks), then `sh -c`. Stand-ins for the compositor and the program
// record what each one gets. Managed, the compositor starts around the program with the user's own
// arguments; unchecked again, shortcuts.vdf is as it was byte for byte, and the program runs as
// before.

#include "library/ApplyJob.h"
#include "library/GameLibrary.h"
#include "probe/GpuProbe.h"
#include "steam/ShortcutsFile.h"
#include "support/FakeSteamControl.h"
#include "support/ShortcutsFixtures.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace vdfbin;

Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// The arguments a stand-in recorded, or std::nullopt when it did not run.
std::optional<QStringList> argumentsSeen(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList arguments;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        arguments << line.mid(1, line.size() - 2);
    return arguments;
}

} // namespace

class TestShortcutShell : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    QList<GpuInfo> gpus;
    QString bin;
    QString seen;
    QString program; // the shortcut's program, in a folder with blanks

    // Steam's part: the shortcut's launch options with %command% replaced by its Exe as stored
    // (without a %command%, the options follow it), run by sh.
    void runAsSteam(const QByteArray &exe, const std::optional<QByteArray> &launchOptions)
    {
        QDir(seen).removeRecursively();
        QVERIFY(QDir().mkpath(seen));
        QByteArray script = launchOptions.value_or(QByteArray());
        if (script.contains("%command%"))
            script.replace("%command%", exe);
        else
            script = exe + (script.isEmpty() ? "" : " " + script);
        QProcess sh;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", bin + ":/usr/bin:/bin");
        environment.insert("SEEN_DIR", seen);
        sh.setProcessEnvironment(environment);
        sh.start("/bin/sh", {"-c", QString::fromUtf8(script)});
        QVERIFY(sh.waitForFinished(10000));
        QVERIFY2(sh.exitCode() == 0, sh.readAllStandardError().constData());
    }

    static QByteArray storedOptions(const QString &path)
    {
        const ShortcutsFile walked = readShortcutsFile(path);
        if (walked.shortcuts.isEmpty() || !walked.shortcuts[0].launchOptions.present())
            return "<no key>";
        return walked.shortcuts[0].launchOptions.bytes;
    }

private slots:
    void initTestCase()
    {
        gpus = probeFakeGpus(fixtures.path());
        bin = fixtures.path() + "/bin";
        seen = fixtures.path() + "/seen";
        const QByteArray record =
            "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$SEEN_DIR/$(basename \"$0\")\"\n";
        QVERIFY(!writeFakeProgram(bin, "tarviksurge-gamescope",
                                  record + "while [ $# -gt 0 ] && [ \"$1\" != -- ]; do shift; done\n"
                                           "shift\nexec \"$@\"\n")
                     .isEmpty());
        QVERIFY(!writeFakeProgram(bin, "env", record + "exec /usr/bin/env \"$@\"\n").isEmpty());
        program = writeFakeProgram(fixtures.path() + "/My Games/Emu Land", "run game", record);
        QVERIFY(!program.isEmpty());
    }

    void init() { resetHome(); }

    void compositorAroundTheProgram_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("own"); // the shortcut's launch options; none: no key
        QTest::addColumn<QStringList>("arguments");         // what the program gets
        QTest::newRow("no key") << std::optional<QByteArray>() << QStringList();
        QTest::newRow("empty") << std::optional<QByteArray>("") << QStringList();
        QTest::newRow("arguments only, quoted")
            << std::optional<QByteArray>("-fullscreen --rom \"Two  Words.bin\"")
            << QStringList{"-fullscreen", "--rom", "Two  Words.bin"};
        QTest::newRow("%command% and a variable")
            << std::optional<QByteArray>("EMU_FAST=1 %command% -x 'a b'") << QStringList{"-x", "a b"};
    }
    void compositorAroundTheProgram()
    {
        QFETCH(std::optional<QByteArray>, own);
        QFETCH(QStringList, arguments);
        const QByteArray exe = '"' + program.toUtf8() + '"';
        QByteArrayList elements{int32("appid", -77), string("AppName", "Emu Land"), string("Exe", exe),
                                string("StartDir", '"' + QFileInfo(program).path().toUtf8() + '"')};
        if (own)
            elements.append(string("LaunchOptions", *own));
        elements.append(map("tags", {}));
        const QByteArray original = file({elements});
        const QString config = writeSteamFixture(testHome(), {});
        const QString shortcuts = QFileInfo(config).path() + "/shortcuts.vdf";
        QVERIFY(writeTree(QFileInfo(config).path(), {{"shortcuts.vdf", original}}));

        // As the user had it: the program alone, with the user's arguments.
        runAsSteam(exe, own);
        QCOMPARE(argumentsSeen(seen + "/run game"), arguments);
        QCOMPARE(argumentsSeen(seen + "/tarviksurge-gamescope"), std::nullopt);

        const QString key = shortcutKey(-77);
        GameLibrary library;
        library.setRefreshRate(144);
        library.setGpus(gpus);
        library.load(scanSteam({}, testHome()));
        library.setManaged(key, true);
        FakeSteamControl steam;
        QCOMPARE(ApplyJob(library, steam).apply().result, ApplyOutcome::Result::Applied);
        const QByteArray managed = storedOptions(shortcuts);
        QVERIFY2(managed.startsWith("TARVIKSURGE=1 "), managed.constData());
        runAsSteam(exe, managed);
        const std::optional<QStringList> compositor = argumentsSeen(seen + "/tarviksurge-gamescope");
        QVERIFY(compositor);
        QVERIFY(compositor->contains("--"));
        QCOMPARE(argumentsSeen(seen + "/run game"), arguments);

        // Unchecked: the file as it was, and the program as before.
        library.setManaged(key, false);
        QCOMPARE(ApplyJob(library, steam).apply().result, ApplyOutcome::Result::Applied);
        QCOMPARE(readFileBytes(shortcuts), original);
        runAsSteam(exe, own);
        QCOMPARE(argumentsSeen(seen + "/run game"), arguments);
        QCOMPARE(argumentsSeen(seen + "/tarviksurge-gamescope"), std::nullopt);
    }
};

TARVIK_TEST_MAIN(TestShortcutShell)
#include "tst_shortcutshell.moc"
