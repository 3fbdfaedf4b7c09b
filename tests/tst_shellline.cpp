// Built lines run as Steam runs them: through `sh -c`, with %command% replaced by the game's command.
// Stand-ins for the compositor, `env`, a wrapper and the game print what each one gets, so the
// test sees that the compositor gets its options and the game exactly the user's variables and
// arguments.

#include "config/LaunchOptionsCodec.h"
#include "library/MachineFacts.h"
#include "probe/CompositorProbe.h"
#include "probe/GpuProbe.h"
#include "steam/VdfText.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <optional>

namespace {

GpuInfo gpu(const QString &pciId, const QString &pciAddress)
{
    GpuInfo info;
    info.pciId = pciId;
    info.pciAddress = pciAddress;
    info.pciTag = pciTagFor(pciAddress);
    return info;
}

const GpuInfo radeon = gpu(QStringLiteral("1002:73bf"), QStringLiteral("0000:03:00.0"));
const GpuInfo nvidia = gpu(QStringLiteral("10de:2820"), QStringLiteral("0000:01:00.0"));

// What a stand-in wrote: its arguments, one per line in brackets, then "--env--" and its
// environment as `env` prints it.
struct Seen
{
    QStringList arguments;
    QStringList environment;
    bool ran = false;
};

Seen readSeen(const QString &path)
{
    Seen seen;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return seen;
    seen.ran = true;
    bool inEnvironment = false;
    for (const QString &line :
         QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line == u"--env--")
            inEnvironment = true;
        else if (inEnvironment)
            seen.environment << line;
        else
            seen.arguments << line.mid(1, line.size() - 2);
    }
    seen.environment.sort();
    return seen;
}

// The lines of `after` that `before` does not hold.
QStringList added(const QStringList &before, const QStringList &after)
{
    QStringList result;
    for (const QString &line : after) {
        if (!before.contains(line))
            result << line;
    }
    return result;
}

} // namespace

class TestShellLine : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    QString bin;
    QString out;
    QString game;

    // Runs the script with sh as Steam does, the stand-ins first on PATH.
    void run(const QString &script)
    {
        QDir(out).removeRecursively();
        QVERIFY(QDir().mkpath(out));
        QProcess sh;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("SEEN_DIR"), out);
        sh.setProcessEnvironment(environment);
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        QVERIFY(sh.waitForFinished(10000));
        QVERIFY2(sh.exitCode() == 0, sh.readAllStandardError().constData());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixtures.isValid());
        bin = fixtures.path() + QStringLiteral("/bin");
        out = fixtures.path() + QStringLiteral("/seen");
        // Each stand-in records what it got, then runs the rest as the real one would.
        const QByteArray record = "{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo --env--; "
                                  "/usr/bin/env; } > \"$SEEN_DIR/$(basename \"$0\")\"\n";
        // With STRICT_OPTIONS set, it refuses every option that its .options file does not list, as a
        // build refuses the options it does not know.
        QVERIFY(!writeFakeProgram(bin, QStringLiteral("tarviksurge-gamescope"),
                                  record + "while [ $# -gt 0 ] && [ \"$1\" != -- ]; do\n"
                                           "  case \"$1\" in -*) if [ -n \"$STRICT_OPTIONS\" ] && "
                                           "! grep -qxF -e \"$1\" \"$0.options\"; then\n"
                                           "    echo \"unknown option $1\" >&2; exit 1; fi;; esac\n"
                                           "  shift\ndone\n"
                                           "shift\nexec \"$@\"\n")
                     .isEmpty());
        QVERIFY(
            !writeFakeProgram(bin, QStringLiteral("env"), record + "exec /usr/bin/env \"$@\"\n").isEmpty());
        QVERIFY(!writeFakeProgram(bin, QStringLiteral("gamemoderun"), record + "exec \"$@\"\n").isEmpty());
        game = writeFakeProgram(fixtures.path() + QStringLiteral("/steamapps/common/Game"),
                                QStringLiteral("game"), record);
        QVERIFY(!game.isEmpty());
    }

    void lineRuns_data()
    {
        QTest::addColumn<QString>("ownOptions");
        QTest::addColumn<bool>("twoGpus");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("compositorEnvironment"); // what it gets beyond sh's own
        QTest::addColumn<QStringList>("gameEnvironment");       // beyond the compositor's
        QTest::addColumn<QStringList>("gameArguments");
        QTest::addColumn<bool>("wrapped"); // the game ran under gamemoderun
        const QStringList tools{"GAMESCOPE_FRAMEGEN=auto", "GAMESCOPE_FRAMEGEN_HOLDBACK=1", "TARVIKSURGE=1",
                                "TARVIKSURGE_FG_RENDER_RES=1"};
        const QStringList renderGpu{"DRI_PRIME=pci-0000_01_00_0", "MESA_VK_DEVICE_SELECT=10de:2820!"};

        QTest::newRow("no options of the user's")
            << "" << false << "" << tools << QStringList() << QStringList() << false;
        QTest::newRow("a variable and an argument")
            << "PROTON_ENABLE_NVAPI=1 %command% --launcher-skip" << false << "" << tools
            << QStringList{"PROTON_ENABLE_NVAPI=1"} << QStringList{"--launcher-skip"} << false;
        QTest::newRow("quoted values, a wrapper, the tool's GPU winning, a prefix with blanks")
            << R"(WINEDLLOVERRIDES="winmm,version=n,b" FOO='a  b' DRI_PRIME=1 gamemoderun %command% -dx11 -name "Two  Words")"
            << true << fixtures.path() + "/My Games/gs/lib"
            << QStringList{"GAMESCOPE_FRAMEGEN=auto", "GAMESCOPE_FRAMEGEN_HOLDBACK=1",
                           "LD_LIBRARY_PATH=" + fixtures.path() + "/My Games/gs/lib", "TARVIKSURGE=1",
                           "TARVIKSURGE_FG_RENDER_RES=1"}
            << (QStringList{"FOO=a  b", "WINEDLLOVERRIDES=winmm,version=n,b"} + renderGpu)
            << QStringList{"-dx11", "-name", "Two  Words"} << true;
        QTest::newRow("arguments only, the rendering GPU's variables")
            << "-skipintro -novid" << true << "/opt/tgs/lib"
            << QStringList{"GAMESCOPE_FRAMEGEN=auto", "GAMESCOPE_FRAMEGEN_HOLDBACK=1",
                           "LD_LIBRARY_PATH=/opt/tgs/lib", "TARVIKSURGE=1", "TARVIKSURGE_FG_RENDER_RES=1"}
            << renderGpu << QStringList{"-skipintro", "-novid"} << false;
        // Behind the compositor the variables are env's words: "~" is written as "$HOME" there.
        QTest::newRow("a value from the home directory")
            << "DXVK_CONFIG_FILE=~/dxvk.conf %command%" << false << "" << tools
            << QStringList{"DXVK_CONFIG_FILE=" + qEnvironmentVariable("HOME") + "/dxvk.conf"} << QStringList()
            << false;
        QTest::newRow("a refused text is not run") << "%command% ; touch \"$SEEN_DIR/ran\"" << false << ""
                                                   << tools << QStringList() << QStringList() << false;
    }

    void lineRuns()
    {
        QFETCH(QString, ownOptions);
        QFETCH(bool, twoGpus);
        QFETCH(QString, prefix);
        QFETCH(QStringList, compositorEnvironment);
        QFETCH(QStringList, gameEnvironment);
        QFETCH(QStringList, gameArguments);
        QFETCH(bool, wrapped);
        GameConfig config;
        config.ownOptions = ownOptions;
        const QString line =
            LaunchOptionsCodec::build(config, radeon, twoGpus ? nvidia : radeon, prefix, QString(), 144);

        // What sh itself hands to a program, to compare the others with.
        run(game);
        const QStringList shell = readSeen(out + "/game").environment;

        // Steam puts the game's command where %command% stands.
        QString script = line;
        script.replace(QStringLiteral("%command%"), game);
        run(script);
        const Seen compositor = readSeen(out + "/tarviksurge-gamescope");
        const Seen played = readSeen(out + "/game");
        QVERIFY2(compositor.ran && played.ran, qPrintable(script));

        const qsizetype separator = compositor.arguments.indexOf(QStringLiteral("--"));
        QVERIFY(separator > 0);
        QCOMPARE(compositor.arguments.first(separator),
                 (QStringList{"--backend", "sdl", "--prefer-vk-device", "1002:73bf", "-w", "1280", "-h",
                              "720", "-W", "1920", "-H", "1080", "-F", "fsr", "-r", "108", "-f",
                              "--force-windows-fullscreen", "-g"}));
        compositorEnvironment.sort();
        QCOMPARE(added(shell, compositor.environment), compositorEnvironment);

        gameEnvironment.sort();
        QCOMPARE(added(compositor.environment, played.environment), gameEnvironment);
        QCOMPARE(played.arguments, gameArguments);
        const Seen wrapper = readSeen(out + "/gamemoderun");
        QCOMPARE(wrapper.ran, wrapped);
        if (wrapped)
            QCOMPARE(wrapper.arguments, QStringList{game} + gameArguments);
        // An env runs only when the game has variables to get.
        QCOMPARE(readSeen(out + "/env").ran, !gameEnvironment.isEmpty());
        QVERIFY(!QFile::exists(out + "/ran"));
    }

    // The prefix goes in front of the LD_LIBRARY_PATH that Steam set, for the compositor; the game
    // gets Steam's own back, set, empty or unset as Steam left it.
    void libraryPathReachesEach_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("prefixFolders"); // the prefix as the programs get it
        QTest::addColumn<std::optional<QString>>("steams");
        const std::optional<QString> unset;
        const QString runtime = QStringLiteral("/steam/ubuntu12_32/steam-runtime/lib:/steam/My Lib");
        const QString home = QStringLiteral("/home/player");
        const QStringList prefixes{"/opt/gs/lib", "/opt/My Games/gs/lib", "~/gs/lib:/opt/gs/lib"};
        const QStringList folders{"/opt/gs/lib", "/opt/My Games/gs/lib", home + "/gs/lib:/opt/gs/lib"};
        const QStringList names{"a plain prefix", "a prefix with blanks", "a prefix from the home directory"};
        for (int i = 0; i < prefixes.size(); ++i) {
            QTest::addRow("%s, Steam's set", qPrintable(names[i]))
                << prefixes[i] << folders[i] << std::optional(runtime);
            QTest::addRow("%s, Steam's empty", qPrintable(names[i]))
                << prefixes[i] << folders[i] << std::optional(QString(""));
            QTest::addRow("%s, Steam's unset", qPrintable(names[i])) << prefixes[i] << folders[i] << unset;
        }
    }

    void libraryPathReachesEach()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, prefixFolders);
        QFETCH(std::optional<QString>, steams);
        GameConfig config;
        config.ownOptions = QStringLiteral("PROTON_LOG=1 gamemoderun %command% -dx11");
        const QString line = LaunchOptionsCodec::build(config, radeon, nvidia, prefix, QString(), 144);
        // The record reads back as it does from the line without the prefix.
        QCOMPARE(LaunchOptionsCodec::parse(line),
                 LaunchOptionsCodec::parse(LaunchOptionsCodec::build(config, radeon, nvidia, {}, {}, 144)));

        QString script = line;
        script.replace(QStringLiteral("%command%"), game);
        QDir(out).removeRecursively();
        QVERIFY(QDir().mkpath(out));
        QProcess sh;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("SEEN_DIR"), out);
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/player"));
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        if (steams)
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"), *steams);
        sh.setProcessEnvironment(environment);
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        QVERIFY(sh.waitForFinished(10000));
        QVERIFY2(sh.exitCode() == 0, sh.readAllStandardError().constData());

        const auto libraryPath = [](const Seen &seen) -> std::optional<QString> {
            for (const QString &variable : seen.environment) {
                if (variable.startsWith(QStringLiteral("LD_LIBRARY_PATH=")))
                    return variable.mid(16);
            }
            return std::nullopt;
        };
        const Seen compositor = readSeen(out + "/tarviksurge-gamescope");
        const Seen wrapper = readSeen(out + "/gamemoderun");
        const Seen played = readSeen(out + "/game");
        QVERIFY2(compositor.ran && wrapper.ran && played.ran, qPrintable(script));
        QCOMPARE(libraryPath(compositor),
                 std::optional(steams && !steams->isEmpty() ? prefixFolders + ':' + *steams : prefixFolders));
        QCOMPARE(libraryPath(wrapper), steams);
        QCOMPARE(libraryPath(played), steams);
        QVERIFY(played.environment.contains(QStringLiteral("PROTON_LOG=1")));
        QCOMPARE(played.arguments, QStringList{"-dx11"});
    }

    // Each build gets a line it starts: a stand-in that accepts exactly the options the build's
    // --help lists (the real texts the project keeps) and refuses to start with any other, as
    // gamescope does. A line that still holds an option the build lacks (HDR, MangoHud) is one
    // that Apply asks about: it is the only kind that does not start.
    void lineStartsTheBuild_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<GameConfig>("config");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("newestStarts"); // the line as written for the newest builds
        GameConfig plain;
        plain.upscaling = false;
        plain.framegen = false;
        GameConfig hdr = plain;
        hdr.hdr = true;
        GameConfig mangohud;
        mangohud.mangohud = true;
        QTest::newRow("3.11.49, upscaled") << "3.11.49" << GameConfig() << true << false;
        QTest::newRow("3.11.49, no upscaling") << "3.11.49" << plain << true << false;
        QTest::newRow("3.11.49, HDR") << "3.11.49" << hdr << false << false;
        QTest::newRow("3.12.5, upscaled") << "3.12.5" << GameConfig() << true << false;
        QTest::newRow("3.12.5, HDR") << "3.12.5" << hdr << true << false;
        QTest::newRow("3.12.5, MangoHud") << "3.12.5" << mangohud << false << false;
        QTest::newRow("3.14.2, MangoHud") << "3.14.2" << mangohud << true << false;
        QTest::newRow("3.16.4, MangoHud") << "3.16.4" << mangohud << true << true;
    }

    void lineStartsTheBuild()
    {
        QFETCH(QString, build);
        QFETCH(GameConfig, config);
        QFETCH(bool, starts);
        QFETCH(bool, newestStarts);
        const CompositorHelp help = compositorHelpFromText(QString::fromUtf8(compositorHelpText(build)));
        QVERIFY(help.known);
        QVERIFY(writeTree(bin, {{"tarviksurge-gamescope.options", help.options.join('\n').toUtf8() + '\n'}}));
        config.ownOptions = QStringLiteral("%command% -dx11");

        MachineFacts facts;
        facts.takeGpus({radeon, nvidia}, 1);
        facts.refreshHz = 144;
        facts.compositor.program = bin + QStringLiteral("/tarviksurge-gamescope");
        facts.compositor.help = help;
        QCOMPARE(facts.lacking(facts.lineOptions(config)).isEmpty(), starts);
        const QString line = unescapedVdfValue(facts.buildLine(config, {}));
        QCOMPARE(LaunchOptionsCodec::parse(line),
                 LaunchOptionsCodec::parse(LaunchOptionsCodec::build(config, radeon, nvidia, {}, {}, 144)));

        const auto runs = [&](QString script) {
            script.replace(QStringLiteral("%command%"), game);
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            QProcess sh;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
            environment.insert(QStringLiteral("SEEN_DIR"), out);
            environment.insert(QStringLiteral("STRICT_OPTIONS"), QStringLiteral("1"));
            sh.setProcessEnvironment(environment);
            sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
            if (!sh.waitForFinished(10000))
                return false;
            const Seen played = readSeen(out + "/game");
            return sh.exitCode() == 0 && played.ran && played.arguments == QStringList{"-dx11"};
        };
        QVERIFY2(runs(line) == starts, qPrintable(line));
        QCOMPARE(runs(LaunchOptionsCodec::build(config, radeon, nvidia, {}, {}, 144)), newestStarts);
        QFile::remove(bin + "/tarviksurge-gamescope.options");
    }
};

TARVIK_TEST_MAIN(TestShellLine)
#include "tst_shellline.moc"
