// Start-up time and peak memory of the tool's window against a bare Qt window, both started as
// fresh processes on this machine. The tool's window counts as ready when it is exposed with its
// game list filled from the large Steam fixture (600 installed games, a 4 MB localconfig.vdf).
//
//   bench_startup [runs]        (default 15 runs of each)

#include "app/MainWindow.h"
#include "support/LargeSteamFixture.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Child side: build the window, wait until it is exposed, report, and leave at once.
int runChild(int argc, char **argv, const QString &mode, const QString &drmDir, const QString &pciIds)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvikSurge"));
    QMainWindow *window = nullptr;
    int listed = 0;
    if (mode == QLatin1String("tool")) {
        auto *tool = new MainWindow(HostPaths{drmDir, {pciIds}});
        listed = tool->findChild<QListWidget *>(QStringLiteral("gameList"))->count();
        window = tool;
    } else {
        window = new QMainWindow;
        window->setCentralWidget(new QLabel(QStringLiteral("Hello")));
        window->resize(900, 620);
    }
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 10000))
        return 2;
    QCoreApplication::processEvents();
    std::printf("ready %d %ld\n", listed, peakResidentKb());
    std::fflush(stdout);
    _exit(0);
}

struct Sample
{
    double ms = 0;
    long peakKb = 0;
    int listed = 0;
};

Sample runOnce(const QString &self, const QString &mode, const QStringList &args)
{
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(self, QStringList{QStringLiteral("--child"), mode} + args);
    if (!child.waitForStarted(10000) || !child.waitForReadyRead(60000))
        return {};
    QByteArray line = child.readLine();
    while (!line.endsWith('\n') && child.waitForReadyRead(1000))
        line += child.readLine();
    Sample sample;
    sample.ms = clock.nsecsElapsed() / 1e6;
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() == 3) {
        sample.listed = parts[1].toInt();
        sample.peakKb = parts[2].toLong();
    }
    child.waitForFinished(10000);
    return sample;
}

template <typename T>
T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        QString::fromLocal8Bit(argv[4]));

    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    TestEnvironment environment; // HOME in a temporary directory, offscreen platform
    QCoreApplication app(argc, argv);

    QTemporaryDir fixtures;
    writeLargeSteamFixture(testHome());
    writeFakeXrandr(fixtures.path() + QStringLiteral("/bin"), QStringLiteral("144.00"));
    ScopedPath path(fixtures.path() + QStringLiteral("/bin"));
    const QString drmDir = writeDrmTree(fixtures.path() + QStringLiteral("/sys"), twoGpus());
    const QStringList args{drmDir, writePciIds(fixtures.path())};
    const QString self = QCoreApplication::applicationFilePath();

    QList<double> toolMs, bareMs;
    QList<long> toolKb, bareKb;
    int listed = 0;
    runOnce(self, QStringLiteral("tool"), args); // warm the page cache for both binaries' libraries
    runOnce(self, QStringLiteral("bare"), args);
    for (int i = 0; i < runs; ++i) {
        const Sample tool = runOnce(self, QStringLiteral("tool"), args);
        const Sample bare = runOnce(self, QStringLiteral("bare"), args);
        toolMs << tool.ms;
        toolKb << tool.peakKb;
        bareMs << bare.ms;
        bareKb << bare.peakKb;
        listed = tool.listed;
    }
    const double tool = median(toolMs);
    const double bare = median(bareMs);
    std::printf("games listed by the tool: %d\n", listed);
    std::printf("start to window shown, median of %d: tool %.1f ms, bare Qt window %.1f ms, ratio %.2f\n",
                runs, tool, bare, tool / bare);
    std::printf("peak resident memory, median: tool %.1f MiB, bare Qt window %.1f MiB\n",
                median(toolKb) / 1024.0, median(bareKb) / 1024.0);
    return 0;
}
