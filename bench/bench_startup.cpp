// Start-up time and peak memory of the tool's window against a bare Qt window (a QMainWindow with
// one label, as large as the tool's window at its first start and in the same place), both started
// as fresh processes of this binary, in alternating runs. The tool runs against the large Steam
// fixture (600 installed games with an icon each, a 4 MB localconfig.vdf) on a fake machine with two
// GPUs and an instant fake xrandr. Each mode prints both windows' sizes and places.
//
//   bench_startup [--offscreen | --x11] [--no-steam] [--no-shortcuts] [--cold-compositor] [runs]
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
// --no-shortcuts: the account without its 500 non-Steam shortcuts (shortcuts.vdf, as Steam writes
//   it, with a tags map each), which the tool otherwise lists among the games.
// --cold-compositor: the stand-in compositor gets a new modification time before each start of the
//   tool, so that every start runs its --help (the first start after installing or updating it);
//   otherwise only the warm-up start runs it and the others take its option list from the cache.
//
//   bench_startup --instructions [--no-steam] [--no-shortcuts] [--cold-compositor] [--save FILE] [--compare
//   FILE]
//                 [--keep DIR]
//
// --instructions: the instructions each window executes, counted by callgrind, a guard that a busy
//   machine does not disturb. After a warm-up start of each, the tool and the bare window start once
//   each under `valgrind --tool=callgrind --separate-threads=yes`, as X11 clients of a private Xvfb
//   (Qt's offscreen platform with a 1920x1080 screen where Xvfb does not start). The tool's child
//   takes the steps of runTarvikSurge; each child dumps the counts at the end of each phase: the
//   QApplication built, the window's constructor returned, show() (the tool's showLaidOut), the
//   window's first flush (its first expose or update request while exposed, delivered by an event
//   filter that dumps once it returns) and its last paint before it settled (2 s without one). The
//   output gives the GUI thread's and all threads' instructions up to the end of each phase, with
//   the tool's ratio to the bare window, the windows' sizes and their paints. One run is enough:
//   the counts repeat within 0.1 %, except all threads' up to the end of QApplication, which move
//   by a few per cent with how far the start-up work got while the application object was built.
//   Now and then the tool's second layout (see its paints) comes before the first expose rather
//   than after it; then it paints once instead of twice, about 1 M instructions fewer, and the
//   first flush holds what the settled phase held.
//   --save FILE writes the figures; --compare FILE reads such a file and names the phase (by its
//   own instructions, on the GUI thread and on all threads) that grew most since, with both
//   figures; without it, the phase with the largest ratio to the bare window and the one that adds
//   most to it. --keep DIR keeps callgrind's files (one per dump and thread, the GUI thread's
//   ending in -01) for callgrind_annotate.

#include "app/MainWindow.h"
#include "app/Startup.h"
#include "app/StartupChecks.h"
#include "app/StartupWork.h"
#include "config/DataDirectory.h"
#include "support/LargeSteamFixture.h"
#include "support/ShortcutsFixtures.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <tuple>
#include <unistd.h>
#include <utime.h>

// The --instructions mode asks callgrind for its counts through valgrind's client requests.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TARVIK_BENCH_CALLGRIND 1
#else
#define TARVIK_BENCH_CALLGRIND 0
#endif

#if TARVIK_BENCH_X11
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
// Xlib's event type, which would stand for QEvent::Expose too; the watcher has no use for it.
#undef Expose
#endif

namespace {

// Where the children's XDG_RUNTIME_DIR goes: a memory file system, as a desktop's /run/user/<uid>
// is, when /dev/shm is one. (The instance lock lies in the tool's data folder, in HOME.)
QString runtimeDirectoryTemplate()
{
    const QString shm = QStringLiteral("/dev/shm");
    const QFileInfo info(shm);
    return QDir(info.isDir() && info.isWritable() ? shm : QDir::tempPath())
        .filePath(QStringLiteral("bench_startup-runtime-XXXXXX"));
}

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

// The phases of a start that --instructions measures, in their order: each ends where the child
// names it in a dump of callgrind's counts.
struct Phase
{
    const char *name;  // as the child names its dump
    const char *label; // as the output names it
};
constexpr Phase phases[] = {
    {"application", "QApplication"}, // the application object built
    {"constructed", "constructor"},  // the window's constructor returned
    {"shown", "show"},               // show(), or the tool's showLaidOut
    {"flushed", "first flush"},      // the first paint reached the screen
    {"settled", "settled"},          // the last paint before the window settled
};
constexpr int phaseCount = static_cast<int>(std::size(phases));

// Under callgrind, writes every thread's counts since the previous dump, named after the phase that
// ends here, and starts them from zero again. That is callgrind's "dump" monitor command, given as
// a client request: CALLGRIND_DUMP_STATS_AT would write the calling thread's counts alone and leave
// the other threads' to the end of the process. Outside valgrind it does nothing.
void endPhase(const char *name)
{
#if TARVIK_BENCH_CALLGRIND
    const QByteArray command = QByteArray("dump ") + name;
    VALGRIND_MONITOR_COMMAND(command.constData());
#else
    Q_UNUSED(name);
#endif
}

// Watches a shown window's paints. The first expose or update request that reaches its QWindow
// while it is exposed is delivered from here (sent again, and let through this time), so that the
// first flush ends right after the first paint has gone to the screen. Every later one is delivered
// the same way and ends the settled phase once more, and so is every update request that reaches
// the window's widget (where a widget's update() or a new layout asks for the next paint). The
// window has settled when none came for `quietMs`.
class PaintWatch : public QObject
{
public:
    PaintWatch(QMainWindow *window, int quietMs)
        : top(window), handle(window->windowHandle()), central(window->centralWidget())
    {
        top->installEventFilter(this);
        handle->installEventFilter(this);
        central->installEventFilter(this);
        quiet.setSingleShot(true);
        quiet.setInterval(quietMs);
        connect(&quiet, &QTimer::timeout, this, [this] {
            settled = true;
            QCoreApplication::quit();
        });
    }

    int paints = 0;  // paint events of the central widget
    int updates = 0; // exposes and update requests handled while the window was exposed
    bool settled = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == central) {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
        const bool update =
            event->type() == QEvent::UpdateRequest || (event->type() == QEvent::Expose && watched == handle);
        if (passing || !update || !handle->isExposed())
            return false;
        passing = true;
        QCoreApplication::sendEvent(watched, event);
        passing = false;
        endPhase(++updates == 1 ? "flushed" : "settled");
        quiet.start();
        return true;
    }

private:
    QWidget *top;
    QWindow *handle;
    QWidget *central;
    QTimer quiet;
    bool passing = false;
};

// --instructions child: the steps of runTarvikSurge (without the display check, and without the
// message handler that turns Qt's fatal message about a display it cannot open into an exit), or
// the bare window's, each phase ended by a dump. Then the window is watched until it settles, and
// the child reports "measured <games listed> <x> <y> <width> <height> <paints> <updates> <settled>"
// and leaves at once.
int runInstructionsChild(int argc, char **argv, const QString &mode, const HostPaths &host)
{
    const bool tool = mode == QLatin1String("tool");
    std::optional<InstanceLock> lock;
    std::optional<StartupWork> work;
    if (tool) {
        lock.emplace(toolDataDirectory());
        if (lock->state() == InstanceLock::State::HeldElsewhere)
            return 3;
        work.emplace(startupInputs(host));
        if (work->fontsReadEnvironment())
            work->waitForFonts();
    }
    QApplication app(argc, argv);
    endPhase("application");
    QMainWindow *window = nullptr;
    if (tool) {
        prepareApplication();
        work->waitForFonts();
        window = new MainWindow(host, &*work);
    } else {
        window = bareWindow();
    }
    endPhase("constructed");
    if (tool)
        showLaidOut(*window);
    else
        window->show();
    endPhase("shown");

    PaintWatch watch(window, 2000); // a second paint from a timer comes late under callgrind
    QTimer::singleShot(std::chrono::minutes(5), &app, &QCoreApplication::quit);
    app.exec();
    const auto *list = window->findChild<QListView *>(QStringLiteral("gameList"));
    const QRect shown = window->geometry();
    std::printf("measured %d %d %d %d %d %d %d %d\n", list ? list->model()->rowCount() : 0, shown.x(),
                shown.y(), shown.width(), shown.height(), watch.paints, watch.updates, watch.settled ? 1 : 0);
    std::fflush(stdout);
    if (lock)
        lock->release(); // as the program's own exit leaves no lock behind
    _exit(0);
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

// A private Xvfb with one 1920x1080 screen on a display number of its own choice, ended with this
// object.
class PrivateXvfb
{
public:
    ~PrivateXvfb()
    {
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
        return true;
    }

    QByteArray displayName() const { return name; }

private:
    QProcess server;
    QByteArray name;
};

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
    }

    bool start()
    {
        if (!server.start())
            return false;
        name = server.displayName();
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
        // A tool that is killed leaves its instance lock behind, and the next start would take
        // over a stale lock, which a start after the window was closed does not do.
        QFile::remove(toolDataDirectory() + QStringLiteral("/TarvikSurge.lock"));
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

    PrivateXvfb server;
    QTemporaryDir runtimeDir{runtimeDirectoryTemplate()};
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

// A window's instructions up to the end of each phase: the GUI thread's and all threads'.
struct Counts
{
    qint64 gui = 0;
    qint64 all = 0;
};
using PhaseCounts = std::array<Counts, phaseCount>;

// One start measured by --instructions, as the child reported it and callgrind counted it.
struct InstructionRun
{
    bool ok = false;
    PhaseCounts upTo; // cumulative
    int listed = 0;
    QRect geometry;
    int paints = 0, updates = 0;
    bool settled = false;
};

int phaseIndex(const QByteArray &name)
{
    for (int i = 0; i < phaseCount; ++i) {
        if (name == phases[i].name)
            return i;
    }
    return -1;
}

// Adds up the dumps that callgrind wrote as `base`.N-T (N the dump, T the thread; thread 1 is the
// process's first thread, the GUI thread) into the counts up to the end of each phase. A thread
// that ran nothing since the dump before has no file. The settled phase, ended again by every paint
// after the first, counts up to its last end; with no such paint it ends with the first flush.
bool readDumps(const QString &dir, const QString &base, PhaseCounts *upTo)
{
    struct Dump
    {
        int phase = -1;
        Counts counts;
    };
    QMap<int, Dump> dumps; // by number
    const QRegularExpression fileName(
        QStringLiteral("^%1\\.(\\d+)-(\\d+)$").arg(QRegularExpression::escape(base)));
    for (const QString &entry : QDir(dir).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = fileName.match(entry);
        if (!match.hasMatch())
            continue;
        QFile file(dir + QLatin1Char('/') + entry);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        int phase = -1;
        std::optional<qint64> count;
        while (!file.atEnd() && !count) {
            const QByteArray line = file.readLine().trimmed();
            if (line.startsWith("desc: Trigger: dump "))
                phase = phaseIndex(line.mid(20));
            else if (line.startsWith("summary: ") || line.startsWith("totals: "))
                count = line.mid(line.indexOf(' ') + 1).toLongLong();
        }
        if (phase < 0 || !count)
            return false;
        Dump &dump = dumps[match.captured(1).toInt()];
        dump.phase = phase;
        dump.counts.all += *count;
        if (match.captured(2).toInt() == 1)
            dump.counts.gui += *count;
    }
    Counts sum;
    std::array<bool, phaseCount> ended{};
    for (const Dump &dump : std::as_const(dumps)) {
        sum.gui += dump.counts.gui;
        sum.all += dump.counts.all;
        (*upTo)[dump.phase] = sum;
        ended[dump.phase] = true;
    }
    if (!ended[phaseCount - 1] && ended[phaseCount - 2]) {
        (*upTo)[phaseCount - 1] = (*upTo)[phaseCount - 2];
        ended[phaseCount - 1] = true;
    }
    return std::all_of(ended.begin(), ended.end(), [](bool e) { return e; });
}

// Starts the --instructions child for `mode`, under callgrind when `callgrindBase` is given (its
// files then go there), and reads what it reports.
InstructionRun runInstructionsOnce(const QString &self, const QString &mode, const QStringList &args,
                                   const QProcessEnvironment &env, const QString &callgrindBase = QString())
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList childArgs = QStringList{QStringLiteral("--instructions-child"), mode} + args;
    if (callgrindBase.isEmpty()) {
        child.start(self, childArgs);
    } else {
        child.start(QStringLiteral("valgrind"),
                    QStringList{QStringLiteral("--tool=callgrind"), QStringLiteral("--separate-threads=yes"),
                                QStringLiteral("--callgrind-out-file=") + callgrindBase,
                                QStringLiteral("--log-file=") + callgrindBase + QStringLiteral(".log"),
                                self} +
                        childArgs);
    }
    InstructionRun run;
    if (!child.waitForStarted(10000) || !child.waitForFinished(15 * 60 * 1000))
        return run;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || parts.size() != 9 || parts[0] != "measured")
        return run;
    run.listed = parts[1].toInt();
    run.geometry = QRect(parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt());
    run.paints = parts[6].toInt();
    run.updates = parts[7].toInt();
    run.settled = parts[8] == "1";
    run.ok = true;
    return run;
}

// The figures that --save writes and --compare reads: one line per window and phase,
// "<tool|bare> <phase> <GUI thread> <all threads>", the instructions up to the phase's end, and one
// per window with its paints, "<tool|bare> paints <central widget> <exposes and update requests>".
bool saveRuns(const QString &path, const InstructionRun &tool, const InstructionRun &bare)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "# bench_startup --instructions: instructions up to the end of each phase, "
                      "GUI thread and all threads\n";
    for (const auto &[window, run] : {std::pair{"tool", &tool}, std::pair{"bare", &bare}}) {
        for (int i = 0; i < phaseCount; ++i) {
            text += QByteArray(window) + ' ' + phases[i].name + ' ' + QByteArray::number(run->upTo[i].gui) +
                    ' ' + QByteArray::number(run->upTo[i].all) + '\n';
        }
        text += QByteArray(window) + " paints " + QByteArray::number(run->paints) + ' ' +
                QByteArray::number(run->updates) + '\n';
    }
    return file.write(text) == text.size();
}

bool loadRuns(const QString &path, InstructionRun *tool, InstructionRun *bare)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    int found = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (line.startsWith('#') || parts.size() != 4)
            continue;
        InstructionRun *run = parts[0] == "tool" ? tool : parts[0] == "bare" ? bare : nullptr;
        if (!run)
            return false;
        if (parts[1] == "paints") {
            run->paints = parts[2].toInt();
            run->updates = parts[3].toInt();
            continue;
        }
        const int phase = phaseIndex(parts[1]);
        if (phase < 0)
            return false;
        run->upTo[phase] = {parts[2].toLongLong(), parts[3].toLongLong()};
        ++found;
    }
    return found == 2 * phaseCount;
}

// Each phase's own instructions, from the counts up to the end of each.
PhaseCounts ownCounts(const PhaseCounts &upTo)
{
    PhaseCounts own = upTo;
    for (int i = 1; i < phaseCount; ++i)
        own[i] = {upTo[i].gui - upTo[i - 1].gui, upTo[i].all - upTo[i - 1].all};
    return own;
}

double millions(qint64 instructions)
{
    return instructions / 1e6;
}

double ratio(qint64 a, qint64 b)
{
    return b > 0 ? static_cast<double>(a) / b : 0.0;
}

// The phase whose own instructions grew most from `before` to `after`, by the GUI thread's or all
// threads' count, named with both figures.
void printGrowth(const char *thread, qint64 Counts::*count, const PhaseCounts &before,
                 const PhaseCounts &after)
{
    const PhaseCounts was = ownCounts(before), is = ownCounts(after);
    int grown = 0;
    for (int i = 1; i < phaseCount; ++i) {
        if (is[i].*count - was[i].*count > is[grown].*count - was[grown].*count)
            grown = i;
    }
    const qint64 growth = is[grown].*count - was[grown].*count;
    if (growth <= 0) {
        std::printf("  %s: no phase grew\n", thread);
        return;
    }
    // A share of a phase that had next to nothing would be a large number that says nothing.
    const QByteArray share = was[grown].*count >= 100000
                                 ? QByteArray::number(100.0 * growth / was[grown].*count, 'f', 1) + " %"
                                 : QByteArray("new");
    // The phases trade instructions from run to run (all threads' first two with how far the
    // start-up work got while the application object was built; the first flush and the settled
    // phase with a paint more or fewer), so a growth whose total did not move is such a trade.
    const qint64 total = after[phaseCount - 1].*count - before[phaseCount - 1].*count;
    const double totalShare = 100.0 * total / std::max<qint64>(before[phaseCount - 1].*count, 1);
    std::printf("  %s: %s, %.1f M -> %.1f M (%+.1f M, %s); in all %.1f M -> %.1f M (%+.1f %%)%s\n", thread,
                phases[grown].label, millions(was[grown].*count), millions(is[grown].*count),
                millions(growth), share.constData(), millions(before[phaseCount - 1].*count),
                millions(after[phaseCount - 1].*count), totalShare,
                std::abs(totalShare) < 0.2 ? ", so the phases only traded instructions" : "");
}

// Where the tool stands furthest from the bare window: the phase with the largest ratio of the
// counts up to its end, and the phase whose own instructions exceed the bare window's same phase
// most (a ratio of a phase on its own says little where the bare window's is a few thousand).
void printAgainstBare(const char *thread, qint64 Counts::*count, const PhaseCounts &tool,
                      const PhaseCounts &bare)
{
    const PhaseCounts t = ownCounts(tool), b = ownCounts(bare);
    int largest = 0, adding = 0;
    for (int i = 1; i < phaseCount; ++i) {
        if (ratio(tool[i].*count, bare[i].*count) > ratio(tool[largest].*count, bare[largest].*count))
            largest = i;
        if (t[i].*count - b[i].*count > t[adding].*count - b[adding].*count)
            adding = i;
    }
    std::printf("  %s: largest ratio up to the end of %s (%.2f); most added in %s, %.1f M against %.1f M "
                "(%+.1f M)\n",
                thread, phases[largest].label, ratio(tool[largest].*count, bare[largest].*count),
                phases[adding].label, millions(t[adding].*count), millions(b[adding].*count),
                millions(t[adding].*count - b[adding].*count));
}

// --instructions: a warm-up start of each window outside valgrind (the font cache, the
// compositor's option list in the settings store), then one start of each under callgrind.
int measureInstructions(const QString &self, const QStringList &args, const QString &fixtures,
                        const std::function<void(const QString &mode)> &beforeStart, const QString &savePath,
                        const QString &comparePath, const QString &keepDir)
{
    if (!TARVIK_BENCH_CALLGRIND) {
        std::fprintf(
            stderr, "--instructions is unavailable: built without valgrind/callgrind.h (Debian: valgrind)\n");
        return 1;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("valgrind")).isEmpty()) {
        std::fprintf(stderr, "--instructions needs valgrind on PATH (Debian: valgrind)\n");
        return 1;
    }
    InstructionRun before[2];
    if (!comparePath.isEmpty() && !loadRuns(comparePath, &before[0], &before[1])) {
        std::fprintf(stderr, "cannot read the figures of %s\n", qPrintable(comparePath));
        return 1;
    }
    QTemporaryDir runtimeDir{runtimeDirectoryTemplate()}, dumps;
    const QString dumpDir = keepDir.isEmpty() ? dumps.path() : keepDir;
    if (!QDir().mkpath(dumpDir))
        return 1;
    // The files of an earlier run kept there would be added up with this run's.
    for (const QString &old : QDir(dumpDir).entryList({QStringLiteral("*.callgrind*")}, QDir::Files))
        QFile::remove(dumpDir + QLatin1Char('/') + old);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    PrivateXvfb server;
    const char *platform = "xcb on a private 1920x1080 Xvfb";
    if (server.start()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.displayName()));
    } else {
        platform = "Qt's offscreen platform with a 1920x1080 screen (Xvfb did not start)";
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), offscreenPlatform(fixtures));
    }

    InstructionRun runs[2];
    const QString modes[2] = {QStringLiteral("tool"), QStringLiteral("bare")};
    for (const QString &mode : modes) {
        beforeStart(mode);
        if (!runInstructionsOnce(self, mode, args, env).ok) {
            std::fprintf(stderr, "the warm-up start of the %s window failed\n", qPrintable(mode));
            return 1;
        }
    }
    for (int i = 0; i < 2; ++i) {
        beforeStart(modes[i]);
        const QString base = dumpDir + QLatin1Char('/') + modes[i] + QStringLiteral(".callgrind");
        runs[i] = runInstructionsOnce(self, modes[i], args, env, base);
        if (!runs[i].ok || !readDumps(dumpDir, QFileInfo(base).fileName(), &runs[i].upTo)) {
            std::fprintf(stderr, "the %s window's start under callgrind failed (see %s.log)\n",
                         qPrintable(modes[i]), qPrintable(base));
            if (keepDir.isEmpty())
                dumps.setAutoRemove(false);
            return 1;
        }
    }

    const InstructionRun &tool = runs[0], &bare = runs[1];
    std::printf("instructions under callgrind, %s; one start of each after a warm-up start\n", platform);
    std::printf("  window: tool %s, bare Qt window %s; games listed by the tool: %d\n",
                geometryText(tool.geometry).constData(), geometryText(bare.geometry).constData(),
                tool.listed);
    std::printf(
        "  paints of the central widget until it settled (exposes and update requests handled): tool %d "
        "(%d), bare Qt window %d (%d)%s\n",
        tool.paints, tool.updates, bare.paints, bare.updates,
        tool.settled && bare.settled ? "" : "; a window did not settle in 5 minutes");
    std::printf("  %-16s %-32s %s\n", "", "GUI thread", "all threads");
    std::printf("  %-16s %9s %9s %7s     %9s %9s %7s\n", "up to the end of", "tool", "bare", "ratio", "tool",
                "bare", "ratio");
    for (int i = 0; i < phaseCount; ++i) {
        const Counts &t = tool.upTo[i], &b = bare.upTo[i];
        std::printf("  %-16s %7.1f M %7.1f M %7.2f     %7.1f M %7.1f M %7.2f\n", phases[i].label,
                    millions(t.gui), millions(b.gui), ratio(t.gui, b.gui), millions(t.all), millions(b.all),
                    ratio(t.all, b.all));
    }
    if (comparePath.isEmpty()) {
        std::printf("the tool's phase furthest from the bare window:\n");
        printAgainstBare("GUI thread", &Counts::gui, tool.upTo, bare.upTo);
        printAgainstBare("all threads", &Counts::all, tool.upTo, bare.upTo);
    } else {
        std::printf("phase of the tool that grew most since %s, each phase on its own:\n",
                    qPrintable(comparePath));
        printGrowth("GUI thread", &Counts::gui, before[0].upTo, tool.upTo);
        printGrowth("all threads", &Counts::all, before[0].upTo, tool.upTo);
        std::printf("  the bare window in all: GUI thread %.1f M -> %.1f M, all threads %.1f M -> %.1f M "
                    "(a change there is Qt's or the machine's)\n",
                    millions(before[1].upTo[phaseCount - 1].gui), millions(bare.upTo[phaseCount - 1].gui),
                    millions(before[1].upTo[phaseCount - 1].all), millions(bare.upTo[phaseCount - 1].all));
        // Whether the layout that follows the first show comes before or after the first expose
        // depends on when the X server's expose arrives: a paint more or fewer moves instructions
        // between the first flush and the settled phase.
        for (const auto &[name, was, is] :
             {std::tuple{"tool", &before[0], &tool}, std::tuple{"bare", &before[1], &bare}}) {
            if (was->paints != is->paints)
                std::printf("  the %s window's paints: %d then, %d now; a paint more or fewer moves "
                            "instructions between the phases after show\n",
                            name, was->paints, is->paints);
        }
    }
    if (!savePath.isEmpty()) {
        if (!saveRuns(savePath, tool, bare)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(savePath));
            return 1;
        }
        std::printf("figures saved to %s\n", qPrintable(savePath));
    }
    if (!keepDir.isEmpty())
        std::printf("callgrind's files (one per dump and thread) kept in %s\n", qPrintable(keepDir));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && (qstrcmp(argv[1], "--offscreen-child") == 0 || qstrcmp(argv[1], "--x11-child") == 0 ||
                      qstrcmp(argv[1], "--instructions-child") == 0)) {
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const HostPaths host{QString::fromLocal8Bit(argv[3]), {QString::fromLocal8Bit(argv[4])}};
        int childArgc = 1; // the window sees no arguments of the benchmark
        if (qstrcmp(argv[1], "--offscreen-child") == 0)
            return runOffscreenChild(childArgc, argv, mode, host);
        if (qstrcmp(argv[1], "--instructions-child") == 0)
            return runInstructionsChild(childArgc, argv, mode, host);
        return runX11Child(childArgc, argv, mode, host);
    }

    bool offscreen = true, x11 = true, instructions = false, library = true, coldCompositor = false;
    bool shortcuts = true;
    QString savePath, comparePath, keepDir;
    int runs = 11; // medians of at least 9 runs
    for (int i = 1; i < argc; ++i) {
        const bool valued = i + 1 < argc;
        if (qstrcmp(argv[i], "--offscreen") == 0)
            x11 = false;
        else if (qstrcmp(argv[i], "--x11") == 0)
            offscreen = false;
        else if (qstrcmp(argv[i], "--instructions") == 0)
            instructions = true;
        else if (qstrcmp(argv[i], "--save") == 0 && valued)
            savePath = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--compare") == 0 && valued)
            comparePath = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--keep") == 0 && valued)
            keepDir = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--no-steam") == 0)
            library = false;
        else if (qstrcmp(argv[i], "--no-shortcuts") == 0)
            shortcuts = false;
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
        const QString config = writeLargeSteamFixture(testHome());
        writeRealIcons(testHome());
        if (shortcuts) {
            QFile file(QFileInfo(config).path() + QStringLiteral("/shortcuts.vdf"));
            if (!file.open(QIODevice::WriteOnly) || file.write(manyShortcutsFile(500)) < 0)
                return 1;
            std::printf("the account has 500 non-Steam shortcuts\n");
        }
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

    if (instructions) {
        const int status =
            measureInstructions(self, args, fixtures.path(), beforeStart, savePath, comparePath, keepDir);
        std::printf("compositor --help runs: %lld in %d starts of the tool\n",
                    static_cast<long long>(fakeCompositorRuns(compositorDir).size()), toolStarts);
        return status;
    }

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
