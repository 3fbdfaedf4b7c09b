// Times `tarviksurge list --json` on a large Steam installation (600 installed games, a 4 MB
// localconfig.vdf) as a process of its own, from its start to its end, against the library scan
// alone in this process. The command runs on a machine with two fake GPUs, a fake xrandr and the
// stand-in compositor of the tests, through the tests' host program of the command line (it hands
// it the fake GPUs); the real program, which sees this machine's GPUs, is timed as well, and its
// `--version` as the floor of starting it at all. Usage: bench_cli [runs]

#include "steam/SteamScan.h"
#include "support/LargeSteamFixture.h"
#include "support/WindowDriver.h"

#include "BenchStats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// One run of a program to its end; its wall time in ms, or -1 when it failed.
double timeProcess(const QString &program, const QStringList &arguments, qsizetype *outputBytes = nullptr)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    if (outputBytes)
        *outputBytes = process.readAllStandardOutput().size();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarvik-bench-cli-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary HOME\n");
        return 1;
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TARVIKSURGE_GAMESCOPE_PREFIX"})
        qunsetenv(name);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 21;

    if (writeLargeSteamFixture(home.path()).isEmpty()) {
        std::fprintf(stderr, "cannot write the fixture\n");
        return 1;
    }
    const HostPaths host = writeFakeMachine(home.path() + QStringLiteral("/machine"));
    const QString self = QStringLiteral(TARVIK_CLI_HOST);
    const QStringList list = {host.drmDir, host.pciIdsFiles.value(0), QStringLiteral("list"),
                              QStringLiteral("--json")};

    // The first run reads the compositor's options, as the first start after an update does; the
    // later ones take them from the settings store. It also warms the page cache.
    qsizetype bytes = 0;
    if (timeProcess(self, list, &bytes) < 0 ||
        timeProcess(QStringLiteral(TARVIK_BINARY), {"list", "--json"}) < 0) {
        std::fprintf(stderr, "the command failed\n");
        return 1;
    }
    scanSteam({}, home.path(), IconLookup::WhenShown);

    QList<double> command, real, version, scan;
    qsizetype sink = 0;
    for (int i = 0; i < runs; ++i) {
        command << timeProcess(self, list);
        real << timeProcess(QStringLiteral(TARVIK_BINARY), {"list", "--json"});
        version << timeProcess(QStringLiteral(TARVIK_BINARY), {"--version"});
        QElapsedTimer timer;
        timer.start();
        sink += scanSteam({}, home.path(), IconLookup::WhenShown).games.size();
        scan << timer.nsecsElapsed() / 1e6;
    }
    if (std::any_of(command.cbegin(), command.cend(), [](double ms) { return ms < 0; })) {
        std::fprintf(stderr, "a command failed\n");
        return 1;
    }
    const double commandMs = median(command);
    const double scanMs = median(scan);
    std::printf("list --json: %lld bytes of JSON for %d games\n", static_cast<long long>(bytes),
                largeFixtureGames);
    std::printf("list --json on two fake GPUs, start to end: median %.2f ms over %d runs\n", commandMs, runs);
    std::printf("  the real program (this machine's GPUs): median %.2f ms\n", median(real));
    std::printf("  the real program's --version (starting at all): median %.2f ms\n", median(version));
    std::printf("scanSteam alone, in this process: median %.2f ms\n", scanMs);
    std::printf("ratio list --json / scan: %.2f (goal: at most 2)\n", commandMs / scanMs);
    return sink > 0 ? 0 : 1;
}
