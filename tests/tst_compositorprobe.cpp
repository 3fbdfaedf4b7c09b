// Reading the compositor's option list: the --help texts of real builds, how the program is run
// (once, with --help only, no display, stdin on /dev/null, both outputs read, at most three
// seconds), and when a kept list stands for the program file on PATH.

#include "probe/CompositorProbe.h"
#include "probe/HostEnvironment.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <signal.h>
#include <utime.h>

// The helpTextForms rows hand this type to addColumn and QFETCH, which carry it inside a QVariant.
// The macro specialises a Qt template, so it stands in the global namespace and ahead of the first
// use.
Q_DECLARE_METATYPE(CompositorHelp)

namespace {

// The order counts: lacking() walks this list and helpTexts compares its result as a list, so each
// "lacks" column must name its options in the order used here. For 3.11.49 that is --backend, -F,
// --hdr-enabled, --mangoapp, --force-windows-fullscreen, -g.
const QStringList lineOptions{"--backend",
                              "--prefer-vk-device",
                              "-w",
                              "-h",
                              "-W",
                              "-H",
                              "-F",
                              "-r",
                              "--hdr-enabled",
                              "--mangoapp",
                              "-f",
                              "--force-windows-fullscreen",
                              "-g"};

// Of the options the managed lines use, those the help does not list.
QStringList lacking(const CompositorHelp &help)
{
    QStringList missing;
    // Names are compared whole and by case, so -w and -W, -h and -H, or -f and -F are separate
    // options, and one being listed says nothing about the other.
    for (const QString &option : lineOptions) {
        if (!help.options.contains(option))
            missing << option;
    }
    return missing;
}

} // namespace

class TestCompositorProbe : public QObject
{
    Q_OBJECT

    QTemporaryDir bin;

    QString program() const { return bin.path() + "/tarviksurge-gamescope"; }

    // The compositor as start-up finds it with only `bin` on PATH.
    CompositorFacts probe(const std::optional<CachedCompositorHelp> &cached = std::nullopt,
                          bool rereadUnknown = false)
    {
        // PATH has to be changed before environmentEntries() reads the environment, since the
        // probe looks programs up in the entries it is handed. The guard lives until the probe has
        // returned.
        ScopedPath path(bin.path(), true);
        return probeCompositor(environmentEntries(), cached, rereadUnknown);
    }

private slots:
    void init()
    {
        // Qt Test calls this before each data row too. A run log left behind would spoil the
        // counts in cache(), and a leftover mangoapp would be found by the next test. Removing a
        // file that is not there merely returns false.
        for (const char *name : {"/tarviksurge-gamescope", "/tarviksurge-gamescope.runs", "/mangoapp"})
            QFile::remove(bin.path() + name);
    }

    // Each build's list as its --help prints it, and what of the lines' options it lacks.
    void helpTexts_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("lacks");
        QTest::addColumn<QStringList>("alsoListed"); // beyond the lines' options: long names, old ones
        QTest::newRow("Debian's 3.11.49")
            << "3.11.49"
            << ""
            << QStringList{"--backend", "-F", "--hdr-enabled", "--mangoapp", "--force-windows-fullscreen",
                           "-g"}
            << QStringList{
                   "-U",          "--fsr-upscaling", "--nested-width", "-o", "--nested-unfocused-refresh",
                   "--sharpness", "--fsr-sharpness", "--help"};
        QTest::newRow("3.12.5") << "3.12.5"
                                << "" << QStringList{"--backend", "--mangoapp"}
                                << QStringList{"--filter", "--grab", "-S"};
        QTest::newRow("3.14.2, which names its version")
            << "3.14.2"
            << "3.14.2" << QStringList{"--backend"} << QStringList{"--filter"};
        QTest::newRow("3.16.4") << "3.16.4"
                                << "3.16.4" << QStringList{} << QStringList{"--version"};
    }

    void helpTexts()
    {
        QFETCH(QString, build);
        QFETCH(QString, version);
        QFETCH(QStringList, lacks);
        QFETCH(QStringList, alsoListed);
        const CompositorHelp help = compositorHelpFromText(QString::fromUtf8(compositorHelpText(build)));
        QVERIFY(help.known);
        QCOMPARE(help.version, version);
        QCOMPARE(lacking(help), lacks);
        for (const QString &option : alsoListed)
            QVERIFY2(help.options.contains(option), qPrintable(option));
        // Only option names: no usage line, no keyboard shortcut, no description word.
        for (const QString &option : help.options)
            QVERIFY2(option.startsWith('-') && !option.contains(' '), qPrintable(option));
        // The bare separator of the usage line would pass the loop above, as it starts with a dash
        // and holds no blank, so it needs a check of its own.
        QVERIFY(!help.options.contains("--"));
        // removeDuplicates() returns how many entries it dropped, so 0 means no name was listed
        // twice. It works on a copy because help is const.
        QCOMPARE(QStringList(help.options).removeDuplicates(), 0);
    }

    void helpTextForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CompositorHelp>("expected");
        QTest::newRow("nothing") << "" << CompositorHelp{};
        QTest::newRow("a usage line alone") << "usage: gamescope [options...] -- [command...]\n"
                                            << CompositorHelp{};
        // The expected value is empty in all three fields: without an option, even the 3.16.4 that
        // was read is not reported.
        QTest::newRow("a version but no option is unknown") << "gamescope version 3.16.4\nusage: gamescope\n"
                                                            << CompositorHelp{};
        QTest::newRow("names after one blank, then the description")
            << "  -o, --nested-unfocused-refresh game refresh rate\n"
            << CompositorHelp{true, {"-o", "--nested-unfocused-refresh"}, ""};
        // Tabs separate names as blanks do, and an option needs no indentation to count:
        // --mangoapp starts its line here and is still listed.
        QTest::newRow("tabs and a line at the first column")
            << "\t-w,\t--nested-width\tgame width\n--mangoapp\n"
            << CompositorHelp{true, {"-w", "--nested-width", "--mangoapp"}, ""};
        QTest::newRow("a version after the usage line is a description's")
            << "usage: gamescope\n  --backend   added in version 3.14.18\n"
            << CompositorHelp{true, {"--backend"}, ""};
        // The leading v is dropped and the suffix kept, while the compiler's 14.2.1 in brackets
        // stays out of the version.
        QTest::newRow("a version with a suffix")
            << "gamescope version v3.16.14-2-g1ab2c3d (gcc 14.2.1)\n  -F, --filter  filter\n"
            << CompositorHelp{true, {"-F", "--filter"}, "3.16.14-2-g1ab2c3d"};
        // None of these may be cut down to a valid name: "-F=" does not count as -F, nor "--x!y"
        // as --x. With nothing left over, the whole list is unknown.
        QTest::newRow("words that only look like options")
            << "  -- separates the command\n  - nothing\n  -F= filter\n  --x!y odd\n"
            << CompositorHelp{};
        QTest::newRow("crlf line ends") << "  -w, --nested-width   game width\r\n"
                                        << CompositorHelp{true, {"-w", "--nested-width"}, ""};
    }

    void helpTextForms()
    {
        QFETCH(QString, text);
        QFETCH(CompositorHelp, expected);
        const CompositorHelp help = compositorHelpFromText(text);
        QCOMPARE(help.known, expected.known);
        QCOMPARE(help.options, expected.options);
        QCOMPARE(help.version, expected.version);
    }

    // How the program is run: its arguments, its standard input, its outputs, its environment.
    void howItRuns()
    {
        // Half of the list on standard output, the rest (the stand-in's own) on standard error.
        writeFakeCompositor(bin.path(), "3.11.49",
                            "echo \"display=$DISPLAY wayland=$WAYLAND_DISPLAY socket=$WAYLAND_SOCKET "
                            "kept=$TARVIK_KEPT\" >> \"$0.runs\"\n"
                            "echo '  --backend  from standard output'");
        // The first three variables must reach the program empty, so that it cannot connect to a
        // running display. TARVIK_KEPT shows that the rest of the environment is passed on. They
        // are set before probe(), which reads the environment when called.
        ScopedEnv display("DISPLAY", QByteArray(":84"));
        ScopedEnv wayland("WAYLAND_DISPLAY", QByteArray("wayland-0"));
        ScopedEnv socket("WAYLAND_SOCKET", QByteArray("5"));
        ScopedEnv kept("TARVIK_KEPT", QByteArray("yes"));
        const CompositorFacts facts = probe();
        QCOMPARE(facts.program, program());
        QVERIFY(facts.helpRan);
        QVERIFY(facts.help.known);
        // The 3.11.49 text has no --backend of its own, as its row in helpTexts says, so finding
        // it proves standard output was read. The -U below comes from the text on standard error.
        QVERIFY(facts.help.options.contains("--backend"));
        QVERIFY(facts.help.options.contains("-U"));
        // A single --help entry shows one run with that one argument, and the second entry is what
        // the script's echo saw of the environment.
        QCOMPARE(fakeCompositorRuns(bin.path()),
                 (QStringList{"--help", "display= wayland= socket= kept=yes"}));
    }

    void standardInputIsDevNull()
    {
        // read fails at once at end of file, which triggers the echo. On an input left open it
        // would wait until the program is killed, and "stdin ended" would be absent from the log.
        writeFakeCompositor(bin.path(), "3.16.4", "read -r first || echo 'stdin ended' >> \"$0.runs\"");
        const CompositorFacts facts = probe();
        QVERIFY(facts.help.known);
        QCOMPARE(fakeCompositorRuns(bin.path()), (QStringList{"--help", "stdin ended"}));
    }

    void aHangingHelpIsKilledAfterThreeSeconds()
    {
        // The loop uses shell built-ins alone, so there is no child process that could outlive the
        // killed shell and hold its outputs open.
        writeFakeCompositor(bin.path(), "3.16.4", "while :; do :; done");
        QElapsedTimer timer;
        timer.start();
        const CompositorFacts facts = probe();
        // The lower bound leaves half a second below the three-second limit for timer differences,
        // the upper one leaves room for a slow machine.
        QVERIFY2(timer.elapsed() >= 2500 && timer.elapsed() < 15000,
                 qPrintable(QString::number(timer.elapsed())));
        // helpRan says that the program was started, not that it answered: a killed run sets it
        // and leaves the list unknown.
        QVERIFY(facts.helpRan);
        QVERIFY(!facts.help.known);
    }

    // A build whose --help starts a process that stays behind with the output open, quiet or writing
    // on and on: the probe ends within its time all the same, with the list, and leaves nothing it
    // started running.
    void processLeftBehind_data()
    {
        QTest::addColumn<QByteArray>("rest"); // what the process left behind does
        QTest::newRow("quiet") << QByteArray("exec /bin/sleep 600");
        QTest::newRow("writing on and on")
            << QByteArray("trap \"\" PIPE; i=0; while [ $i -lt 2000000 ]; do echo \"  --more  $i\"; "
                          "i=$((i+1)); done; exec /bin/sleep 600");
    }

    void processLeftBehind()
    {
        QFETCH(QByteArray, rest);
        const QString pidFile = program() + ".writer";
        QFile::remove(pidFile);
        writeFakeCompositor(bin.path(), "3.16.4",
                            "/bin/sh -c 'echo $$ > \"$0\"; " + rest +
                                "' \"$0.writer\" &\n"
                                "while [ ! -s \"$0.writer\" ]; do :; done");
        const CompositorFacts facts = probe();
        QVERIFY(facts.help.known);
        QVERIFY(facts.help.options.contains("--backend"));
        bool ok = false;
        const pid_t left = pid_t(readFileBytes(pidFile).trimmed().toInt(&ok));
        QVERIFY(ok && left > 0);
        // Gone, or a zombie until its new parent reaps it.
        const auto running = [left] {
            const QByteArray stat = readFileBytes(QStringLiteral("/proc/%1/stat").arg(left));
            const qsizetype end = stat.lastIndexOf(')');
            return end > 0 && stat.size() > end + 2 && stat[end + 2] != 'Z';
        };
        const auto endIt = qScopeGuard([&] {
            if (running())
                ::kill(left, SIGKILL);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 5000);
    }

    // A kept list stands for the program as long as its resolved path, size and modification time
    // are those it was read from.
    void cache_data()
    {
        QTest::addColumn<QString>("change"); // what happens to the program after the first read
        QTest::addColumn<bool>("rereadUnknown");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("runsAgain");
        QTest::newRow("unchanged") << "" << false << false << false;
        // Asking to read again has an effect on an unknown list alone. Here the kept list is
        // known, so the program is not run, unlike in the last row, where the same flag meets a
        // failed first read.
        QTest::newRow("unchanged, with Check again") << "" << true << false << false;
        QTest::newRow("new modification time") << "touch" << false << false << true;
        QTest::newRow("another size") << "rewrite" << false << false << true;
        QTest::newRow("found elsewhere on PATH") << "move" << false << false << true;
        QTest::newRow("an unknown list is kept") << "" << false << true << false;
        QTest::newRow("an unknown list with Check again") << "" << true << true << true;
    }

    void cache()
    {
        QFETCH(QString, change);
        QFETCH(bool, rereadUnknown);
        QFETCH(bool, failing);
        QFETCH(bool, runsAgain);
        writeFakeCompositor(bin.path(), "3.12.5", failing ? "exit 1" : "");
        const CompositorFacts first = probe();
        QVERIFY(first.helpRan);
        QCOMPARE(first.help.known, !failing);
        const CachedCompositorHelp kept{first.stamp, first.help};

        QTemporaryDir other;
        std::unique_ptr<ScopedPath> elsewhere;
        if (change == "touch") {
            // A fixed time years in the past differs from that of the file just written, while the
            // size and path stay as they were.
            const utimbuf times{1600000000, 1600000000};
            QCOMPARE(::utime(QFile::encodeName(program()).constData(), &times), 0);
        } else if (change == "rewrite") {
            writeFakeCompositor(bin.path(), "3.12.5", "true # a byte more");
        } else if (change == "move") {
            // After the move a symbolic link stands at the old place, so the lookup on PATH gives
            // the same name as before and the difference lies in the path the link resolves to.
            QVERIFY(QFile::rename(program(), other.path() + "/tarviksurge-gamescope"));
            QVERIFY(QFile::link(other.path() + "/tarviksurge-gamescope", program()));
        }
        const CompositorFacts second = probe(kept, rereadUnknown);
        QCOMPARE(second.helpRan, runsAgain);
        // The first probe always adds one entry to the log that init() cleared, so a total of 1
        // means the second probe answered from the kept list.
        QCOMPARE(fakeCompositorRuns(bin.path()).size(), runsAgain ? 2 : 1);
        if (!runsAgain)
            QCOMPARE(second.help, first.help);
        if (change == "move")
            QCOMPARE(second.stamp.path, other.path() + "/tarviksurge-gamescope"); // the link resolved
    }

    void notOnPath()
    {
        // mangoapp is looked up independently of the compositor: it is found here although there
        // is no program to run and no file to stamp.
        writeFakeProgram(bin.path(), "mangoapp", "exit 0");
        const CompositorFacts facts = probe();
        QVERIFY(facts.program.isEmpty());
        QVERIFY(facts.stamp.isNull());
        QVERIFY(!facts.helpRan);
        QVERIFY(!facts.help.known);
        QVERIFY(facts.mangoapp);
    }

    void mangoappLookedUpToo()
    {
        // The steps build on each other: no mangoapp, then a file of that name without the
        // executable bit, which must not count, then a program that can be run.
        writeFakeCompositor(bin.path(), "3.16.4");
        QVERIFY(!probe().mangoapp);
        QVERIFY(writeTree(bin.path(), {{"mangoapp", "#!/bin/sh\n"}})); // not executable
        QVERIFY(!probe().mangoapp);
        writeFakeProgram(bin.path(), "mangoapp", "exit 0");
        QVERIFY(probe().mangoapp);
    }
};

TARVIK_TEST_MAIN(TestCompositorProbe)
#include "tst_compositorprobe.moc"
