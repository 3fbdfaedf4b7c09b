// How long the program stays after its window is closed, as a user closes it: the real binary as
// an X11 client of a private Xvfb, on the large Steam fixture (600 games with real images), with a
// stand-in Steam client running (a process named "steam" behind ~/.steam/steam.pid), and, when
// given, a window manager. Each run waits until the window has been shown for a second, then sends
// it WM_DELETE_WINDOW as a window manager's close button does, and times until the window is gone
// from the screen and until the process has ended.
//
//   bench_quit [--wm PROGRAM] [runs]     (default: no window manager, 11 runs)
//
// for instance `bench_quit --wm openbox` (Debian: openbox).

#include "BenchStats.h"
#include "support/LargeSteamFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <optional>

#if TARVIK_BENCH_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// The viewable window named "TarvikSurge" under `window`: the program's own top-level window,
// directly under the root or inside a window manager's frame.
std::optional<Window> findToolWindow(Display *display, Window window)
{
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool tool = std::strcmp(name, "TarvikSurge") == 0;
        XFree(name);
        XWindowAttributes attributes;
        if (tool && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i)
        found = findToolWindow(display, children[i]);
    if (children)
        XFree(children);
    return found;
}

bool viewable(Display *display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// What a window manager sends when the user clicks the window's close button.
void requestClose(Display *display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// The fixture's library-cache files hold placeholder bytes: each becomes a real image.
void writeRealIcons(const QString &home)
{
    QDirIterator it(home, {QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    int n = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QLatin1String("/appcache/librarycache/")))
            continue;
        QImage image(path.endsWith(QLatin1String("/header.jpg")) ? QSize(460, 215) : QSize(32, 32),
                     QImage::Format_RGB32);
        image.fill(QColor::fromHsv((n++ * 37) % 360, 160, 200));
        image.save(path, "JPEG");
    }
}

struct Run
{
    double closedMs = 0; // from the request until the window is off the screen
    double leftMs = 0;   // from then until the process has ended
    bool ok = false;
};

} // namespace

int main(int argc, char **argv)
{
    QString windowManager;
    int runs = 11;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--wm") == 0 && i + 1 < argc)
            windowManager = QString::fromLocal8Bit(argv[++i]);
        else
            runs = std::max(1, atoi(argv[i]));
    }
    TestEnvironment environment; // HOME in a temporary directory
    QGuiApplication app(argc, argv);
    writeLargeSteamFixture(testHome());
    writeRealIcons(testHome());

    QTemporaryDir fixtures;
    const QString bin = fixtures.path() + QStringLiteral("/bin");
    writeFakeProgram(
        bin, QStringLiteral("xrandr"),
        "echo 'Screen 0: minimum 8 x 8, current 1920 x 1080, maximum 32767 x 32767'\n"
        "echo 'DP-1 connected primary 1920x1080+0+0 (normal left inverted right x axis y axis)'\n"
        "echo '   1920x1080     60.00 + 143.98*'");
    writeFakeProgram(bin, QStringLiteral("tarviksurge-gamescope"), "exit 0");
    // The stand-in Steam: a program called steam that runs, named in Steam's pid file.
    QDir().mkpath(fixtures.path() + QStringLiteral("/client"));
    QFile::copy(QStringLiteral("/bin/sleep"), fixtures.path() + QStringLiteral("/client/steam"));
    QProcess steam;
    steam.start(fixtures.path() + QStringLiteral("/client/steam"), {QStringLiteral("3600")});
    if (!steam.waitForStarted(5000))
        return 2;
    QDir().mkpath(testHome() + QStringLiteral("/.steam"));
    QFile pid(testHome() + QStringLiteral("/.steam/steam.pid"));
    if (!pid.open(QIODevice::WriteOnly) || pid.write(QByteArray::number(steam.processId())) < 0)
        return 2;
    pid.close();

    QProcess server;
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    QByteArray number;
    while (server.waitForStarted(10000) && !number.contains('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    const QByteArray name = QByteArray(":") + number.trimmed();
    Display *display = number.trimmed().isEmpty() ? nullptr : XOpenDisplay(name.constData());
    if (!display) {
        std::printf("could not start Xvfb\n");
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess manager;
    if (!windowManager.isEmpty()) {
        manager.setProcessEnvironment(env);
        manager.start(windowManager, {});
        if (!manager.waitForStarted(5000)) {
            std::printf("could not start %s\n", qPrintable(windowManager));
            return 2;
        }
        QThread::msleep(1000);
    }
    std::printf("%s, stand-in Steam running (pid %lld), %d runs\n",
                windowManager.isEmpty() ? "no window manager" : qPrintable("window manager " + windowManager),
                steam.processId(), runs);

    QList<double> closed;
    QList<double> left;
    QList<double> total;
    for (int i = 0; i < runs; ++i) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(QStringLiteral(TARVIK_BINARY), {});
        if (!tool.waitForStarted(10000))
            return 2;
        std::optional<Window> window;
        QElapsedTimer waited;
        waited.start();
        while (!window && waited.elapsed() < 30000) {
            QThread::msleep(10);
            window = findToolWindow(display, DefaultRootWindow(display));
        }
        if (!window) {
            std::printf("run %d: no window\n", i + 1);
            tool.kill();
            tool.waitForFinished();
            continue;
        }
        QThread::msleep(1000); // shown and idle, as a user would see it
        QElapsedTimer clock;
        clock.start();
        requestClose(display, *window);
        while (viewable(display, *window) && clock.elapsed() < 10000)
            QThread::usleep(500);
        const double gone = clock.nsecsElapsed() / 1e6;
        while (tool.state() != QProcess::NotRunning && clock.elapsed() < 20000)
            tool.waitForFinished(1);
        const double ended = clock.nsecsElapsed() / 1e6;
        closed.append(gone);
        left.append(ended - gone);
        total.append(ended);
        std::printf("run %d: window gone after %.1f ms, process ended %.1f ms later (exit %d)\n", i + 1, gone,
                    ended - gone, tool.exitCode());
    }
    if (!total.isEmpty()) {
        reportSamples("close request to window gone", closed);
        reportSamples("window gone to process ended", left);
        reportSamples("close request to process ended", total);
    }

    XCloseDisplay(display);
    for (QProcess *process : {&manager, &server, &steam}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
    return 0;
}

#else

int main()
{
    std::printf("bench_quit needs Xlib (Debian: libx11-dev)\n");
    return 1;
}

#endif
