// Start-up time and peak memory of the tool's window against a bare Qt window (a QMainWindow with
// one label, as large as the tool's window at its first start and in the same place), both started
// as fresh processes of this binary, in alternating runs. The tool runs against the large Steam
// fixture (600 installed games with an icon each, a 4 MB localconfig.vdf) on a fake machine with two
// GPUs and an instant fake xrandr. Each mode prints both windows' sizes and places.
//
//   bench_startup [--offscreen | --x11] [--no-steam] [--cold-compositor] [runs]
//                                                          (default: both, 11 runs of each)
//
// --offscreen: from process start until the window is exposed with its list filled, on Qt's
//   offscreen platform with a 1920x1080 screen, built as runTarvikSurge builds it (the process
//   measures itself and reports).
// --x11: as a real X11 client of a private Xvfb, from the exec of the process to the window's last
//   paint: an XDamage watcher on the new top-level window takes the last damage that is followed by
//   250 ms without any. Peak memory is read from /proc while the window sits idle. It also counts
//   the top-level windows each start maps and its paints (bursts of damage more than 5 ms apart):
//   a window that appears once, laid out and painted once, maps one and paints once.
//   Run it under `taskset -c 0,1` to see two cores (the output says how many it runs on).
// --no-steam: the same machine without a Steam installation, for the window's own cost.
// --cold-compositor: the stand-in compositor gets a new modification time before each start of the
//   tool, so that every start runs its --help (the first start after installing or updating it);
//   otherwise only the warm-up start runs it and the others take its option list from the cache.

#include "app/MainWindow.h"
#include "app/Startup.h"
#include "app/StartupWork.h"
#include "support/LargeSteamFixture.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <unistd.h>
#include <utime.h>

#if TARVIK_BENCH_X11
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#endif

namespace {

long peakResidentKb(const QString &statusFile)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The size and place MainWindow::placeAsAtFirstStart gives the tool's window at its first start,
// computed the same way for `window` on its own screen: two thirds of the screen's available area,
// no smaller than the window's contents need (its minimum size and its size hint), no larger than
// the screen, centred on it. A bare window any smaller would be a ratio of pixels painted.
void placeAsTheToolAtFirstStart(QWidget *window)
{
    const QScreen *shown = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!shown) {
        window->resize(window->minimumSizeHint());
        return;
    }
    const QRect available = shown->availableGeometry();
    const QSize minimum = window->minimumSizeHint().expandedTo(window->sizeHint());
    const QSize wanted = available.size() * 2 / 3;
    const QSize size(std::min(std::max(wanted.width(), minimum.width()), available.width()),
                     std::min(std::max(wanted.height(), minimum.height()), available.height()));
    window->resize(size);
    window->move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

QMainWindow *bareWindow()
{
    auto *window = new QMainWindow;
    window->setCentralWidget(new QLabel(QStringLiteral("Hello")));
    placeAsTheToolAtFirstStart(window);
    return window;
}

// "1280x720 at 320,180"
QByteArray geometryText(const QRect &rect)
{
    return QStringLiteral("%1x%2 at %3,%4")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y())
        .toLatin1();
}

// Offscreen child: build the window as runTarvikSurge does, wait until it is exposed, report, and
// leave at once.
int runOffscreenChild(int argc, char **argv, const QString &mode, const HostPaths &host)
{
    std::optional<StartupWork> work;
    if (mode == QLatin1String("tool")) {
        work.emplace(startupInputs(host));
        if (work->fontsReadEnvironment())
            work->waitForFonts();
    }
    QApplication app(argc, argv);
    QMainWindow *window = nullptr;
    int listed = 0;
    if (work) {
        prepareApplication();
        work->waitForFonts();
        auto *tool = new MainWindow(host, &*work);
        listed = tool->findChild<QListView *>(QStringLiteral("gameList"))->model()->rowCount();
        window = tool;
        showLaidOut(*window);
    } else {
        window = bareWindow();
        window->show();
    }
    if (!QTest::qWaitForWindowExposed(window, 10000))
        return 2;
    QCoreApplication::processEvents();
    const QRect shown = window->geometry();
    std::printf("ready %d %ld %d %d %d %d\n", listed, peakResidentKb(QStringLiteral("/proc/self/status")),
                shown.x(), shown.y(), shown.width(), shown.height());
    std::fflush(stdout);
    _exit(0);
}

// X11 child: the program as it runs for a user, until it is killed.
int runX11Child(int argc, char **argv, const QString &mode, const HostPaths &host)
{
    if (mode == QLatin1String("tool"))
        return runTarvikSurge(argc, argv, host);
    QApplication app(argc, argv);
    QMainWindow *window = bareWindow();
    window->show();
    return app.exec();
}

struct Sample
{
    double ms = 0;
    long peakKb = 0;
    int listed = 0;
    int windows = 0; // top-level windows mapped
    int paints = 0;  // bursts of damage
    QRect geometry;  // of the window, as it was shown
    bool ok = false;
};

// Qt's offscreen platform with one screen of the private Xvfb's size (its own default is 800x800,
// too small for the tool's window, which its minimum size then makes wider than the screen).
QString offscreenPlatform(const QString &dir)
{
    const QString file = dir + QStringLiteral("/offscreen-screen.json");
    QFile config(file);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return QStringLiteral("offscreen");
    return QStringLiteral("offscreen:configfile=") + file;
}

Sample runOffscreenOnce(const QString &self, const QString &mode, const QStringList &args,
                        const QString &platform)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(self, QStringList{QStringLiteral("--offscreen-child"), mode} + args);
    if (!child.waitForStarted(10000) || !child.waitForReadyRead(60000))
        return {};
    QByteArray line = child.readLine();
    while (!line.endsWith('\n') && child.waitForReadyRead(1000))
        line += child.readLine();
    Sample sample;
    sample.ms = clock.nsecsElapsed() / 1e6;
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() == 7) {
        sample.listed = parts[1].toInt();
        sample.peakKb = parts[2].toLong();
        sample.geometry = QRect(parts[3].toInt(), parts[4].toInt(), parts[5].toInt(), parts[6].toInt());
        sample.ok = true;
    }
    child.waitForFinished(10000);
    return sample;
}

template <typename T>
T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? T() : values[values.size() / 2];
}

// The samples of alternating runs of the tool and the bare window.
struct Figures
{
    QList<Sample> tool, bare;
};

template <typename T>
QList<T> each(const QList<Sample> &samples, T Sample::*field)
{
    QList<T> values;
    for (const Sample &sample : samples)
        values.append(sample.*field);
    return values;
}

// One warm-up run of each (the page cache for both windows' libraries, the font cache), then `runs`
// runs of the tool and the bare window in turn; false when a run fails.
bool alternate(int runs, const std::function<Sample(const QString &mode)> &measure, Figures *figures)
{
    const QString tool = QStringLiteral("tool"), bare = QStringLiteral("bare");
    measure(tool);
    measure(bare);
    for (int i = 0; i < runs; ++i) {
        const Sample t = measure(tool);
        const Sample b = measure(bare);
        if (!t.ok || !b.ok)
            return false;
        figures->tool << t;
        figures->bare << b;
    }
    return true;
}

// With `windows`, also the windows mapped and the paints of each start.
void printFigures(const char *what, const Figures &f, bool windows)
{
    const QList<double> toolMs = each(f.tool, &Sample::ms);
    const QList<double> bareMs = each(f.bare, &Sample::ms);
    const double tool = median(toolMs);
    const double bare = median(bareMs);
    const auto [toolMin, toolMax] = std::minmax_element(toolMs.begin(), toolMs.end());
    const auto [bareMin, bareMax] = std::minmax_element(bareMs.begin(), bareMs.end());
    std::printf("%s, median of %lld: tool %.1f ms (%.1f to %.1f), bare Qt window %.1f ms (%.1f to %.1f), "
                "ratio %.2f\n",
                what, static_cast<long long>(toolMs.size()), tool, *toolMin, *toolMax, bare, *bareMin,
                *bareMax, tool / bare);
    std::printf("  window: tool %s, bare Qt window %s\n", geometryText(f.tool.first().geometry).constData(),
                geometryText(f.bare.first().geometry).constData());
    const double toolMiB = median(each(f.tool, &Sample::peakKb)) / 1024.0;
    const double bareMiB = median(each(f.bare, &Sample::peakKb)) / 1024.0;
    std::printf("  peak resident memory, median: tool %.1f MiB, bare Qt window %.1f MiB, ratio %.2f\n",
                toolMiB, bareMiB, toolMiB / bareMiB);
    if (windows) {
        const QList<int> toolPaints = each(f.tool, &Sample::paints);
        const auto [fewest, most] = std::minmax_element(toolPaints.begin(), toolPaints.end());
        std::printf(
            "  windows mapped per start: tool %d, bare Qt window %d; paints per start: tool %d (%d to %d), "
            "bare Qt window %d\n",
            median(each(f.tool, &Sample::windows)), median(each(f.bare, &Sample::windows)),
            median(toolPaints), *fewest, *most, median(each(f.bare, &Sample::paints)));
    }
}

#if TARVIK_BENCH_X11

using Clock = std::chrono::steady_clock;

int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0; // windows come and go between a notification and our request about them
}

// A private Xvfb and a watcher connection to it that sees every new top-level window's damage.
class X11Watch
{
public:
    ~X11Watch()
    {
        if (display)
            XCloseDisplay(display);
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
    }

    bool start()
    {
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
        if (!server.waitForStarted(10000))
            return false;
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(10000))
            number += server.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return false;
        name = QByteArray(":") + number.trimmed();
        display = XOpenDisplay(name.constData());
        if (!display)
            return false;
        XSetErrorHandler(ignoreXErrors);
        int damageError = 0;
        if (!XDamageQueryExtension(display, &damageEvent, &damageError))
            return false;
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
        return true;
    }

    QByteArray displayName() const { return name; }

    // Starts the child, waits for its last paint, reads its peak memory and ends it.
    Sample measure(const QString &program, const QStringList &args)
    {
        drain();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const Clock::time_point exec = Clock::now();
        child.start(program, args);
        if (!child.waitForStarted(10000))
            return {};

        QList<Damage> damages;
        std::optional<Clock::time_point> lastDamage;
        Window mapped = 0; // the last top-level window mapped
        Sample sample;
        const int fd = ConnectionNumber(display);
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (now - exec > std::chrono::seconds(30))
                break;
            if (lastDamage && now - *lastDamage >= std::chrono::milliseconds(250))
                break;
            if (XPending(display) == 0) {
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, 5);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display)) {
                // Watched from creation on, so that no paint between mapping and watching is missed.
                damages.append(
                    XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles));
            } else if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display)) {
                ++sample.windows;
                mapped = event.xmap.window;
            } else if (event.type == damageEvent + XDamageNotify) {
                const Clock::time_point now = Clock::now();
                if (!lastDamage || now - *lastDamage > std::chrono::milliseconds(5))
                    ++sample.paints;
                lastDamage = now;
            }
        }

        if (lastDamage) {
            sample.ms = std::chrono::duration<double, std::milli>(*lastDamage - exec).count();
            sample.peakKb = peakResidentKb(QStringLiteral("/proc/%1/status").arg(child.processId()));
            sample.ok = true;
        }
        // Without a window manager a top-level window is a child of the root, placed where it asked.
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (mapped && XGetGeometry(display, mapped, &root, &x, &y, &width, &height, &border, &depth)) {
            sample.geometry = QRect(x, y, static_cast<int>(width), static_cast<int>(height));
        }
        child.kill();
        child.waitForFinished(10000);
        for (Damage damage : damages)
            XDamageDestroy(display, damage);
        XSync(display, False);
        drain();
        return sample;
    }

private:
    void drain()
    {
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    QProcess server;
    QTemporaryDir runtimeDir;
    QByteArray name;
    Display *display = nullptr;
    int damageEvent = 0;
};

#endif

// The fixture's library-cache files hold placeholder bytes; a user's hold real images. Each game's
// icon becomes a real small image and each header a real 460x215 one, as Steam stores them.
void writeRealIcons(const QString &home)
{
    // Hidden too: the Steam root is ~/.local/share/Steam.
    QDirIterator it(home, {QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    int n = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QLatin1String("/appcache/librarycache/")))
            continue;
        const bool header = path.endsWith(QLatin1String("/header.jpg")) ||
                            path.endsWith(QLatin1String("/library_600x900.jpg"));
        QImage image(header ? QSize(460, 215) : QSize(32, 32), QImage::Format_RGB32);
        image.fill(QColor::fromHsv((n++ * 37) % 360, 160, 200));
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.drawEllipse(image.rect().adjusted(4, 4, -4, -4));
        painter.end();
        image.save(path, path.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG");
    }
    std::printf("library-cache images written: %d\n", n);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && (qstrcmp(argv[1], "--offscreen-child") == 0 || qstrcmp(argv[1], "--x11-child") == 0)) {
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const HostPaths host{QString::fromLocal8Bit(argv[3]), {QString::fromLocal8Bit(argv[4])}};
        int childArgc = 1; // the window sees no arguments of the benchmark
        if (qstrcmp(argv[1], "--offscreen-child") == 0)
            return runOffscreenChild(childArgc, argv, mode, host);
        return runX11Child(childArgc, argv, mode, host);
    }

    bool offscreen = true, x11 = true, library = true, coldCompositor = false;
    int runs = 11; // medians of at least 9 runs
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--offscreen") == 0)
            x11 = false;
        else if (qstrcmp(argv[i], "--x11") == 0)
            offscreen = false;
        else if (qstrcmp(argv[i], "--no-steam") == 0)
            library = false;
        else if (qstrcmp(argv[i], "--cold-compositor") == 0)
            coldCompositor = true;
        else
            runs = std::max(9, atoi(argv[i]));
    }
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        std::printf("running on %d CPUs\n", CPU_COUNT(&cpus));

    TestEnvironment environment; // HOME in a temporary directory, offscreen platform
    QGuiApplication app(argc, argv);

    QTemporaryDir fixtures;
    if (library) {
        writeLargeSteamFixture(testHome());
        writeRealIcons(testHome());
    } else {
        std::printf("the tool runs without Steam: what its window costs by itself\n");
    }
    const HostPaths host = writeFakeMachine(fixtures.path());
    // The machine's compositor stand-in accepts every option, as on a user's machine, so the window
    // shows no warning strip.
    const QString compositorDir = fixtures.path() + QStringLiteral("/compositor");
    const QByteArray compositor = QFile::encodeName(compositorDir + QStringLiteral("/tarviksurge-gamescope"));
    std::printf("compositor option list: %s\n",
                coldCompositor ? "cold (read by every start)" : "warm (read by the warm-up start only)");
    const QStringList args{host.drmDir, host.pciIdsFiles.first()};
    const QString self = QCoreApplication::applicationFilePath();
    int toolStarts = 0;
    qint64 stamp = 1600000000;
    // Every start of the tool goes through here.
    const auto beforeStart = [&](const QString &mode) {
        if (mode != QLatin1String("tool"))
            return;
        ++toolStarts;
        if (coldCompositor) {
            const utimbuf times{++stamp, stamp};
            ::utime(compositor.constData(), &times);
        }
    };

    if (offscreen) {
        const QString platform = offscreenPlatform(fixtures.path());
        Figures f;
        if (!alternate(
                runs,
                [&](const QString &mode) {
                    beforeStart(mode);
                    return runOffscreenOnce(self, mode, args, platform);
                },
                &f)) {
            std::fprintf(stderr, "an offscreen run failed\n");
            return 1;
        }
        std::printf("games listed by the tool: %d\n", f.tool.last().listed);
        printFigures("offscreen, start to window exposed", f, false);
    }

    if (x11) {
#if TARVIK_BENCH_X11
        X11Watch watch;
        if (!watch.start()) {
            std::fprintf(stderr, "cannot start Xvfb with the DAMAGE extension\n");
            return 1;
        }
        Figures f;
        const auto measure = [&](const QString &mode) {
            beforeStart(mode);
            return watch.measure(self, QStringList{QStringLiteral("--x11-child"), mode} + args);
        };
        if (!alternate(runs, measure, &f)) {
            std::fprintf(stderr, "an X11 run saw no paint\n");
            return 1;
        }
        printFigures("Xvfb, exec to last paint", f, true);
#else
        std::fprintf(stderr, "built without Xlib and XDamage: no X11 measurement\n");
#endif
    }
    std::printf("compositor --help runs: %lld in %d starts of the tool\n",
                static_cast<long long>(fakeCompositorRuns(compositorDir).size()), toolStarts);
    return 0;
}
