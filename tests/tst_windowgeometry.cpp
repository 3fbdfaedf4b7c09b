// The window's size, place and split: the first start's size from the screen, and what was saved
// at the last close. The offscreen platform is given two screens, a 2560x1440 one and a 1280x720
// one to its right.

#include "app/LaunchLineView.h"
#include "app/MainWindow.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>

namespace {

// Found by object name, so renaming the splitter in the window breaks these tests; findChild()
// gives null when nothing matches.
QSplitter *splitterOf(MainWindow &window)
{
    return window.findChild<QSplitter *>(QStringLiteral("listSplitter"));
}

// saveGeometry's record holds, after its magic number, version, frame and normal rectangles, screen
// number and two state bytes, the width of the screen it was saved on.
QByteArray savedOnScreenOfWidth(QByteArray geometry, qint32 width)
{
    // Adds up to 46, so the width occupies bytes 46 to 49. Each rectangle is four 32-bit numbers,
    // 16 bytes.
    constexpr int screenWidthAt = 4 + 2 + 2 + 16 + 16 + 4 + 1 + 1;
    QByteArray field;
    // QDataStream writes big-endian by default, so 5120 becomes the bytes 00 00 14 00.
    QDataStream(&field, QIODevice::WriteOnly) << width;
    // Four bytes replace four, so the fields after them keep their places.
    return geometry.replace(screenWidthAt, int(field.size()), field);
}

} // namespace

class TestWindowGeometry : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;

private slots:
    void initTestCase()
    {
        // The sizes and positions below hold only for these screens; if the configuration was not
        // taken up, the run stops here.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 2560, 1440));
        writeFakeProgram(fixtures.path() + "/bin", "xrandr", "exit 1");
        // Put in front, so the failing xrandr is found before a real one.
        qputenv("PATH", QFile::encodeName(fixtures.path()) + "/bin:" + qgetenv("PATH"));
        host = {fixtures.path() + "/drm", {}};
    }

    void init() { resetHome(); }

    // About two thirds of the screen's area, centred on it.
    void firstStart()
    {
        MainWindow window(host);
        // Two thirds of each side: 2560 gives 1706.67, rounded to 1707, and 1440 gives 960.
        QCOMPARE(window.size(), QSize(1707, 960));
        // QRect::center() works in whole pixels, here (1279, 719), hence the small tolerance
        // below.
        const QPoint offCentre = window.geometry().center() - QRect(0, 0, 2560, 1440).center();
        QVERIFY(offCentre.manhattanLength() <= 2);
        QVERIFY(window.width() >= window.minimumSizeHint().width());
        QVERIFY(!window.isMaximized());
    }

    void savedAndRestored_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("on the large screen") << QRect(100, 80, 1500, 900) << false;
        // The small screen starts at x 2560, so this rectangle, ending at 3700 of 3840, lies
        // wholly on it.
        QTest::newRow("on the small screen") << QRect(2600, 40, 1100, 640) << false;
        QTest::newRow("maximised") << QRect(200, 150, 1200, 800) << true;
    }

    void savedAndRestored()
    {
        QFETCH(QRect, geometry);
        QFETCH(bool, maximized);
        QList<int> split;
        {
            MainWindow window(host);
            window.setGeometry(geometry);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            if (maximized) {
                window.setWindowState(Qt::WindowMaximized);
                // The window was 1200 wide, so more than 2000 shows that maximising has taken
                // effect. The split below needs that final width.
                QTRY_VERIFY(window.width() > 2000);
            }
            splitterOf(window)->setSizes({300, window.width() - 300});
            // Read back, because the splitter may adjust the sizes it was asked for.
            split = splitterOf(window)->sizes();
            window.saveWindowState();
            window.close();
        }
        QVERIFY(QSettings("TarvikSurge", "TarvikSurge").contains("window/geometry"));
        MainWindow window(host);
        // For the maximised row this is the size to return to, not the one on screen.
        QCOMPARE(window.normalGeometry(), geometry);
        QCOMPARE(window.isMaximized(), maximized);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(splitterOf(window)->sizes(), split);
        window.close();
    }

    // The place saved and put back is the client area's, at the first start too: the window opens
    // again exactly where it was, client area and frame (the offscreen platform draws a frame of
    // its own around each window, as a window manager does), however often it is reopened.
    void reopensWhereItWasClosed_data()
    {
        QTest::addColumn<QPoint>("framePlacedAt"); // where the user put the frame; null: left alone
        QTest::newRow("as the first start placed it") << QPoint();
        QTest::newRow("moved by its frame") << QPoint(300, 120);
    }

    void reopensWhereItWasClosed()
    {
        QFETCH(QPoint, framePlacedAt);
        QRect client;
        QRect frame;
        {
            MainWindow window(host);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            if (framePlacedAt.isNull()) {
                // The client area in the middle of the screen (of 0 to 2559, 1279).
                QCOMPARE(window.geometry(), QRect(QPoint(1279 - 1707 / 2, 719 - 960 / 2), QSize(1707, 960)));
            } else {
                window.windowHandle()->setFramePosition(framePlacedAt);
                QTRY_COMPARE(window.frameGeometry().topLeft(), framePlacedAt);
            }
            client = window.geometry();
            frame = window.frameGeometry();
            QVERIFY(frame.contains(client) && frame != client);
            window.saveWindowState();
            window.close();
        }
        for (int start = 0; start < 2; ++start) {
            MainWindow window(host);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.geometry(), client);
            QCOMPARE(window.frameGeometry(), frame);
            window.saveWindowState();
            window.close();
        }
    }

    // At the window's smallest size the launch line is as tall as its text at the width it gets, and
    // the settings scroll to show all of it; nothing is cut off at the side.
    void longLineAtTheSmallestSize_data()
    {
        QTest::addColumn<QString>("ownOptions");
        QStringList variables;
        for (int i = 0; i < 24; ++i)
            variables << QStringLiteral("OPTION_%1=value%1").arg(i);
        QTest::newRow("many words") << variables.join(' ') + " %command% -dx11 -skipintro";
        QTest::newRow("a word wider than the line")
            << "LD_PRELOAD=/opt/" + QString("very-long-folder-name/").repeated(12) + "libhook.so %command%";
    }

    void longLineAtTheSmallestSize()
    {
        QFETCH(QString, ownOptions);
        QTemporaryDir machine;
        writeSteamFixture(testHome(), {{"10", "Alpha", ownOptions}});
        TestWindow w(writeFakeGpus(machine.path()));
        w.setChecked("10", true);
        QVERIFY(w.note().contains(ownOptions));
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.window.resize(1, 1); // as small as its layout lets it be
        QTRY_COMPARE(w.window.size(), w.window.minimumSize());
        QVERIFY(w.window.width() < 1000 && w.window.height() < 600);

        auto *line = w.get<LaunchLineView>("noteLabel");
        auto *scroll = w.get<QScrollArea>("settingsScroll");
        QWidget *pane = w.get<QWidget>("settingsGroup");
        // Too much for the window's height: the settings scroll.
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QTRY_COMPARE(line->height(), line->heightForWidth(line->width()));
        const int rows = line->document()->firstBlock().layout()->lineCount();
        QVERIFY2(rows >= 4, qPrintable(QString::number(rows)));
        QVERIFY(line->viewport()->height() >= line->document()->size().height());
        QVERIFY(pane->width() <= scroll->viewport()->width());
        QVERIFY(line->mapTo(pane, QPoint(0, line->height())).y() <= pane->height());
        // Scrolled down, the whole line is in view.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const QRect shown(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
        w.window.hide(); // closing would ask about the checked game
    }

    // A state that cannot be used any more gives the first start's size.
    void unusableStateStartsAfresh_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("saved on a screen of another size") << "other screen";
        QTest::newRow("damaged") << "damaged";
    }

    void unusableStateStartsAfresh()
    {
        QFETCH(QString, kind);
        QByteArray geometry;
        {
            MainWindow window(host);
            window.setGeometry(100, 80, 1500, 900);
            geometry = window.saveGeometry();
        }
        // Ten bytes end inside the first rectangle, which starts at byte 8; the other kind is
        // complete but names a width of 5120 where the screen has 2560.
        geometry = kind == "damaged" ? geometry.left(10) : savedOnScreenOfWidth(geometry, 5120);
        // The temporary QSettings writes its value out when destroyed, before the next window is
        // created.
        QSettings("TarvikSurge", "TarvikSurge").setValue("window/geometry", geometry);
        MainWindow window(host);
        QCOMPARE(window.size(), QSize(1707, 960));
    }
};

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QTemporaryDir screens;
    QFile config(screens.filePath("screens.json"));
    if (!config.open(QIODevice::WriteOnly) || config.write(R"({"screens": [
            {"name": "large", "x": 0, "y": 0, "width": 2560, "height": 1440, "logicalDpi": 96, "dpr": 1},
            {"name": "small", "x": 2560, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96, "dpr": 1}
        ]})") < 0)
        return 2;
    // Closing flushes the buffered text, which must be on disk before the application reads it.
    config.close();
    // Must be set before QApplication is constructed, since that is when the platform is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
    TestWindowGeometry tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_windowgeometry.moc"
