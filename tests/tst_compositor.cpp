// The compositor strip, the question Apply asks before it writes lines the compositor will not
// start, and the Advanced options that depend on it. Stand-ins for tarviksurge-gamescope print the
// --help texts of real builds and count how often they are run.

#include "app/MainWindow.h"
#include "config/CompositorCheck.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "probe/GpuProbe.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <utime.h>

namespace {

// The strip is compared with these texts whole, so a change of wording in the window needs the
// same change here. None of them may hold a newline, because stripLines() splits the strip at
// newlines.
const QString missingText =
    QStringLiteral("tarviksurge-gamescope was not found on PATH. Games that TarvikSurge manages will not "
                   "start until it is installed.");
const QString unknownText =
    QStringLiteral("TarvikSurge could not read the options of tarviksurge-gamescope, so it cannot tell "
                   "whether the games it manages will start with it.");

// Stands for one missing folder; a path with several parts gets a line for each missing one.
// strip() recognises this line by the words "library folder" when it checks the tooltip.
QString prefixText(const QString &folder)
{
    return QStringLiteral("The gamescope library folder %1 does not exist, so managed games cannot load the "
                          "compositor's libraries from it.")
        .arg(folder);
}

// Both values go into one arg() call, so a percent sign in the prefix cannot be taken for the
// second placeholder. strip() looks for the words "library path" in this line.
QString unusableText(const QString &prefix, const QString &character)
{
    return QStringLiteral("The gamescope library path %1 holds %2, which no launch line can carry. Managed "
                          "games start without it until it is changed.")
        .arg(prefix, character);
}

// `options` is the list joined with ", " in the order of the launch line. With version "3.14.2"
// the text begins "This tarviksurge-gamescope (version 3.14.2) does not accept"; without one the
// brackets go too, leaving no double blank.
QString lacksText(const QString &options, const QString &version = QString())
{
    return QStringLiteral("This tarviksurge-gamescope%1 does not accept %2. Games that TarvikSurge manages "
                          "will not start with it; install a newer build.")
        .arg(version.isEmpty() ? QString() : " (version " + version + ")", options);
}

QString leftOutText(const QString &version = QString())
{
    return QStringLiteral("This tarviksurge-gamescope%1 does not list --force-windows-fullscreen, -g, so the "
                          "launch lines leave them out: the game's window is not forced to fullscreen; the "
                          "cursor is not grabbed.")
        .arg(version.isEmpty() ? QString() : " (version " + version + ")");
}

// What Debian's 3.11.49 makes the lines leave out, and what that costs.
const QString leftOutBy3_11 = leftOutText();

// A first line of --help that names a version, as newer builds print it.
QByteArray versionLine(const char *version)
{
    return QByteArray("echo '[gamescope] [Info]  console: gamescope version ") + version +
           " (gcc 13.2.1)' >&2";
}

// Found by object name, so "compositorWarning" has to stay the frame's name in the window. The
// helpers below use the result without a null check.
QFrame *warningOf(MainWindow &window)
{
    return window.findChild<QFrame *>(QStringLiteral("compositorWarning"));
}

// The strip's text: that of the one label in it that has any.
QString stripText(MainWindow &window)
{
    QStringList texts;
    for (QLabel *label : warningOf(window)->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    // With no text or several texts this returns a marker such as "<2 labels with text>", which
    // matches no expected line, so the failed comparison shows the count instead of picking a
    // label by chance.
    return texts.size() == 1 ? texts.first() : QStringLiteral("<%1 labels with text>").arg(texts.size());
}

// The strip's lines while it is shown; none while it is hidden.
QStringList stripLines(MainWindow &window)
{
    // isHidden() tells whether the strip itself was hidden. isVisible() would not do, since it is
    // also false while the window around the strip is not shown, as in most cases here.
    return warningOf(window)->isHidden() ? QStringList() : stripText(window).split('\n');
}

void checkAgain(MainWindow &window)
{
    // Takes the first tool button in the strip, whatever its name, so a second one added before it
    // would be clicked instead. The tests read the result straight after the click, without
    // waiting for events.
    warningOf(window)->findChild<QToolButton *>()->click();
}

// Gives the file another modification time, as a reinstall of the same bytes would.
bool touch(const QString &path, qint64 seconds)
{
    // Sets access and modification time alike, in seconds since the epoch; the content stays as it
    // was.
    const utimbuf times{seconds, seconds};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

} // namespace

class TestCompositor : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    // Names a drm folder that the tests do not create and no PCI id files, for cases in which the
    // graphics cards play no part.
    HostPaths noGpus;
    // Fake graphics cards for the cases that manage games; applyAsks() takes the first two, so
    // there must be at least two.
    HostPaths machine;
    QString bin; // the whole PATH of each case

    QString program() const { return bin + "/tarviksurge-gamescope"; }
    // One entry for each line of the log beside the program. The script adds its arguments there,
    // and a `before` text can add lines of its own through "$0.runs".
    QStringList runs() const { return fakeCompositorRuns(bin); }

    // A stand-in for `build`: a gamescope version, "plain" for a file that is not executable.
    void install(const QString &build, const QByteArray &before = {})
    {
        // An empty `build` installs nothing. `before` is shell text that the script runs after
        // logging its arguments and before printing the help, so "exit 1" there leaves a logged
        // run without a list.
        if (build == "plain") {
            writeFakeCompositor(bin, "3.16.4");
            // The script is a complete one; only the missing execute permission sets this case
            // apart from a normal install.
            QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner);
        } else if (!build.isEmpty()) {
            writeFakeCompositor(bin, build, before);
        }
    }

private slots:
    void initTestCase()
    {
        bin = fixtures.path() + "/bin";
        // Stays in `bin` for the whole run, since init() does not remove it. Its rate is the 144
        // that applyAsks() builds its managed line with.
        writeFakeXrandr(bin, "144.00");
        noGpus = {fixtures.path() + "/drm", {}};
        machine = writeFakeGpus(fixtures.path() + "/machine");
    }

    void init()
    {
        resetHome();
        // Runs before every data row too. The log has to go along with the program, or the run
        // counts would include those of the case before.
        for (const char *name : {"/tarviksurge-gamescope", "/tarviksurge-gamescope.runs", "/mangoapp"})
            QFile::remove(bin + name);
    }
    void cleanup()
    {
        // Runs after a failed case as well. A handler still waiting for a box holds references to
        // locals of the case that armed it, so it must not live on into the next one.
        stopAnsweringBoxes();
        QCOMPARE(visibleTopLevelWidgets(), QWidgetList());
    }

    // What the strip says at start-up, with no game managed yet: the line a game checked now would
    // get is what the compositor must accept.
    void strip_data()
    {
        QTest::addColumn<QString>("build"); // "" absent, "plain" not executable, else a version
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("prefix"); // "" for none
        QTest::addColumn<QStringList>("lines");
        const QString lib = fixtures.path() + "/lib";
        const QString gone = fixtures.path() + "/gone";
        const QByteArray none;
        QTest::newRow("a build that accepts every option") << "3.16.4" << none << "" << QStringList{};
        QTest::newRow("missing") << "" << none << "" << QStringList{missingText};
        QTest::newRow("not executable counts as missing")
            << "plain" << none << "" << QStringList{missingText};
        QTest::newRow("prefix folder exists") << "3.16.4" << none << lib << QStringList{};
        QTest::newRow("prefix folder missing") << "3.16.4" << none << gone << QStringList{prefixText(gone)};
        QTest::newRow("both missing") << "" << none << gone << QStringList{missingText, prefixText(gone)};
        QTest::newRow("a library path with one folder missing")
            << "3.16.4" << none << lib + ":" + gone + ":" << QStringList{prefixText(gone)};
        QTest::newRow("prefix names a file")
            << "3.16.4" << none << lib + "/libfoo.so" << QStringList{prefixText(lib + "/libfoo.so")};
        // A path that no launch line can carry is named with its character, folder or not.
        QTest::newRow("a single quote in the prefix")
            << "3.16.4" << none << "/home/o'brien/gs"
            << QStringList{unusableText("/home/o'brien/gs", "a single quote (')")};
        QTest::newRow("a double quote in the prefix")
            << "3.16.4" << none << lib + "\"x"
            << QStringList{unusableText(lib + "\"x", "a double quote (\")")};
        QTest::newRow("a backslash in the prefix")
            << "3.16.4" << none << lib + "\\x" << QStringList{unusableText(lib + "\\x", "a backslash (\\)")};
        QTest::newRow("a control character in the prefix")
            << "" << none << gone + "\x1b"
            << QStringList{missingText, unusableText(gone + "\x1b", "a control character (U+001B)")};
        QTest::newRow("blanks are quoted, not refused")
            << "3.16.4" << none << fixtures.path() + "/My Games" << QStringList{};

        // Lines are written in the words the build lists: what it lacks and the lines can do without
        // is left out, and the strip says what that costs; --backend costs nothing.
        QTest::newRow("Debian's 3.11.49") << "3.11.49" << none << "" << QStringList{leftOutBy3_11};
        QTest::newRow("3.12.5 without --backend") << "3.12.5" << none << "" << QStringList{};
        QTest::newRow("3.14.2 without --backend") << "3.14.2" << none << "" << QStringList{};
        QTest::newRow("a build that names its version")
            << "3.11.49" << versionLine("3.11.49") << "" << QStringList{leftOutText("3.11.49")};
        QTest::newRow("an empty version is no version")
            << "3.11.49" << versionLine("") << "" << QStringList{leftOutBy3_11};
        QTest::newRow("the help on standard output counts as well")
            << "3.11.49" << QByteArray("exec 2>&1") << "" << QStringList{leftOutBy3_11};
        QTest::newRow("both the list and a missing prefix folder")
            << "3.11.49" << none << gone << QStringList{leftOutBy3_11, prefixText(gone)};

        QTest::newRow("a help that fails is unknown, not everything")
            << "3.16.4" << QByteArray("cat /nonexistent-help >&2; exit 1") << "" << QStringList{unknownText};
        QTest::newRow("a help that lists nothing")
            << "3.16.4" << QByteArray("echo 'usage: gamescope [options...]' >&2; exit 0") << ""
            << QStringList{unknownText};
        QTest::newRow("a help that crashes after the list")
            << "3.16.4" << QByteArray("trap 'kill -SEGV $$' EXIT") << "" << QStringList{unknownText};
    }

    void strip()
    {
        QFETCH(QString, build);
        QFETCH(QByteArray, before);
        QFETCH(QString, prefix);
        QFETCH(QStringList, lines);
        writeTree(fixtures.path(), {{"lib/libfoo.so", "\x7f"
                                                      "ELF"},
                                    {"My Games/libfoo.so", "\x7f"
                                                           "ELF"}});
        install(build, before);
        ScopedPath path(bin, true);
        ScopedEnv env("TARVIKSURGE_GAMESCOPE_PREFIX",
                      prefix.isEmpty() ? std::nullopt : std::optional(QFile::encodeName(prefix)));
        MainWindow window(noGpus);
        QCOMPARE(stripLines(window), lines);
        if (!lines.isEmpty())
            QVERIFY(!warningOf(window)->toolTip().isEmpty());
        if (lines.contains(missingText))
            QVERIFY(warningOf(window)->toolTip().contains("PATH"));
        if (lines.filter("does not list").size() > 0)
            QVERIFY2(warningOf(window)->toolTip().contains("The games start without these options. A "
                                                           "tarviksurge-gamescope build of gamescope 3.11.52 "
                                                           "or later has them"),
                     qPrintable(warningOf(window)->toolTip()));
        if (!prefix.isEmpty() &&
            (!lines.filter("library folder").isEmpty() || !lines.filter("library path").isEmpty()))
            QVERIFY(warningOf(window)->toolTip().contains("TARVIKSURGE_GAMESCOPE_PREFIX"));
        // Run once, with --help alone, when there is a program to run.
        QCOMPARE(runs(), build.isEmpty() || build == "plain" ? QStringList() : QStringList{"--help"});
    }

    // The help is run without a display, so that no build can take it for a session to start.
    void helpRunsWithoutADisplay()
    {
        // The extra line goes into the log that runs() reads, right after the arguments, and
        // records the environment the script was given.
        install("3.16.4", "echo \"display=$DISPLAY wayland=$WAYLAND_DISPLAY\" >> \"$0.runs\"");
        ScopedPath path(bin, true);
        // Both are set here so that passing them on would show: an inherited environment would log
        // "display=:84 wayland=wayland-0" instead of two blanks.
        ScopedEnv display("DISPLAY", QByteArray(":84"));
        ScopedEnv wayland("WAYLAND_DISPLAY", QByteArray("wayland-0"));
        MainWindow window(noGpus);
        QCOMPARE(runs(), (QStringList{"--help", "display= wayland="}));
    }

    // Building the window shows no window: the strip is shown only once it is inside the window,
    // not as a window of its own for a moment.
    void noWindowWhileBuilding()
    {
        // Installed on the application, it sees the events of the widgets in this thread. It notes
        // each Show event of a widget that is a window at that moment, as a strip shown before it
        // has a parent would be.
        struct Shown : QObject
        {
            QStringList windows;
            bool eventFilter(QObject *object, QEvent *event) override
            {
                auto *widget = qobject_cast<QWidget *>(object);
                if (event->type() == QEvent::Show && widget && widget->isWindow())
                    windows << QString::fromLatin1(widget->metaObject()->className()) + ' ' +
                                   widget->objectName();
                // Lets the event through, so that watching does not change how the window is
                // built.
                return false;
            }
        } shown;
        // No compositor is installed, so there is a warning and the strip has to be shown.
        ScopedPath path(bin, true);
        qApp->installEventFilter(&shown);
        MainWindow window(noGpus);
        qApp->removeEventFilter(&shown);
        // Proves that the strip was turned on during construction; with a hidden strip the empty
        // list below would say nothing about it.
        QVERIFY(!warningOf(window)->isHidden());
        QCOMPARE(shown.windows, QStringList());
    }

    void stripAtTheTop()
    {
        ScopedPath path(bin, true);
        MainWindow window(noGpus);
        window.show();
        // Positions are settled only once the window is laid out, so the comparison of y() has to
        // wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QFrame *warning = warningOf(window);
        QVERIFY(warning->isVisible());
        // Only direct children share the strip's parent and with it the origin of y(). Hidden ones
        // are passed over, since their position means nothing.
        for (QWidget *other : window.centralWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (other != warning && other->isVisible())
                QVERIFY2(other->y() > warning->y(), qPrintable(other->objectName()));
        }
        window.close();
    }

    // The list is read once per program file: a second start and "Check again" use what was read,
    // until the file changes.
    void helpReadOncePerProgramFile()
    {
        install("3.11.49");
        ScopedPath path(bin, true);
        {
            MainWindow window(noGpus);
            QCOMPARE(stripLines(window), QStringList{leftOutBy3_11});
        }
        MainWindow window(noGpus);
        QCOMPARE(stripLines(window), QStringList{leftOutBy3_11});
        checkAgain(window);
        QCOMPARE(runs(), QStringList{"--help"});

        // A newer build installed in its place.
        install("3.16.4");
        checkAgain(window);
        QCOMPARE(stripLines(window), QStringList());
        QCOMPARE(runs(), (QStringList{"--help", "--help"}));

        // The same bytes with another modification time: read again.
        QVERIFY(touch(program(), 1700000000));
        MainWindow again(noGpus);
        QCOMPARE(runs(), (QStringList{"--help", "--help", "--help"}));
        QCOMPARE(stripLines(again), QStringList());
    }

    // A wrapper script keeps its size and time when the build behind it changes: the list kept for
    // it is read again once the window has been painted, and the strip follows.
    void wrapperReadAgainAfterTheFirstPaint()
    {
        // The build behind the wrapper: its help in a file beside it, once there is one.
        install("3.11.49", "[ -e \"$0.build\" ] && { while IFS= read -r line; do printf '%s\\n' \"$line\"; "
                           "done <\"$0.build\" >&2; exit 0; }");
        ScopedPath path(bin, true);
        {
            MainWindow window(noGpus);
            QCOMPARE(stripLines(window), QStringList{leftOutBy3_11});
        }
        QCOMPARE(runs(), QStringList{"--help"});
        QVERIFY(writeTree(bin, {{"tarviksurge-gamescope.build", compositorHelpText("3.16.4")}}));
        {
            MainWindow window(noGpus);
            QCOMPARE(stripLines(window), QStringList{leftOutBy3_11}); // the list kept
            QCOMPARE(runs(), QStringList{"--help"});
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_COMPARE(stripLines(window), QStringList());
            QCOMPARE(runs(), (QStringList{"--help", "--help"}));
            window.close();
        }
        // Kept for the next start.
        MainWindow next(noGpus);
        QCOMPARE(stripLines(next), QStringList());
    }

    // A list that could not be read is not read again at the next start, but "Check again" tries.
    void unknownListReadAgainOnCheckAgain()
    {
        // The script fails until a file named after it with ".fixed" exists. Creating that file
        // leaves the program file itself untouched, so a changed file cannot be the reason for the
        // second run.
        install("3.16.4", "[ -e \"$0.fixed\" ] || exit 1");
        ScopedPath path(bin, true);
        {
            MainWindow window(noGpus);
            QCOMPARE(stripLines(window), QStringList{unknownText});
        }
        MainWindow window(noGpus);
        // Still the one run of the first window: the failure was remembered as well.
        QCOMPARE(runs(), QStringList{"--help"});
        QVERIFY(writeTree(bin, {{"tarviksurge-gamescope.fixed", ""}}));
        checkAgain(window);
        QCOMPARE(runs(), (QStringList{"--help", "--help"}));
        QCOMPARE(stripLines(window), QStringList());
    }

    void checkAgainAfterInstalling()
    {
        ScopedPath path(bin, true);
        MainWindow window(noGpus);
        QCOMPARE(stripLines(window), QStringList{missingText});
        install("3.16.4");
        checkAgain(window);
        QCOMPARE(stripLines(window), QStringList());
        // The start without a program ran nothing; the single run belongs to "Check again".
        QCOMPARE(runs(), QStringList{"--help"});
    }

    // The strip names what the managed games' lines carry: an option only some lines have comes and
    // goes with them. (HDR has no older form to fall back on.)
    void stripFollowsTheManagedLines()
    {
        install("3.11.49");
        ScopedPath path(bin, true);
        const QList<GpuInfo> gpus = probeGpus(machine.drmDir, machine.pciIdsFiles);
        GameConfig hdr;
        hdr.hdr = true;
        writeSteamFixture(testHome(),
                          {{"10", "Alpha", LaunchOptionsCodec::build(hdr, gpus[0], gpus[1], {}, {}, 144)},
                           {"20", "Bravo", std::nullopt}});
        TestWindow w(machine);
        QVERIFY(w.checked("10"));
        QCOMPARE(stripLines(w.window), (QStringList{lacksText("--hdr-enabled"), leftOutBy3_11}));
        w.setChecked("10", false);
        QCOMPARE(stripLines(w.window), QStringList{leftOutBy3_11});
        w.setChecked("20", true);
        QCOMPARE(stripLines(w.window), QStringList{leftOutBy3_11});
        w.setChecked("10", true);
        QCOMPARE(stripLines(w.window), (QStringList{lacksText("--hdr-enabled"), leftOutBy3_11}));
    }

    // A line written for one build is written anew for the build "Check again" finds: the games
    // become pending, with the same settings.
    void linesFollowTheBuild()
    {
        install("3.16.4");
        ScopedPath path(bin, true);
        const QList<GpuInfo> gpus = probeGpus(machine.drmDir, machine.pciIdsFiles);
        const QString newest = LaunchOptionsCodec::build(GameConfig(), gpus[0], gpus[1], {}, {}, 144);
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", newest}});
        TestWindow w(machine);
        w.select("10");
        QCOMPARE(w.status(), pendingStatus(0));
        QCOMPARE(w.note(), newest);

        install("3.11.49");
        checkAgain(w.window);
        QCOMPARE(w.status(), pendingStatus(1));
        const QString older = w.note();
        QVERIFY2(older.contains(" -U ") && !older.contains("--backend") && !older.contains(" -g "),
                 qPrintable(older));
        QCOMPARE(LaunchOptionsCodec::parse(older), LaunchOptionsCodec::parse(newest));
        w.apply();
        QCOMPARE(vdfLaunchOptions(config).value("10"), older);
    }

    // Before Apply writes lines that will not start, it asks; the user's own options given back
    // need no question.
    void applyAsks_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("game"); // "check" it, "uncheck" a managed one, or its "hdr" line in Steam
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("answer"); // QMessageBox::Ok writes anyway
        const QString oneLacksHdr =
            "This tarviksurge-gamescope does not accept --hdr-enabled, so 1 game whose "
            "launch line Apply writes will not start with it.";
        const QString oneMissing = "tarviksurge-gamescope was not found on PATH, so 1 game whose launch line "
                                   "Apply writes will not start until it is installed.";
        QTest::newRow("lacking options, written anyway")
            << "3.11.49" << QByteArray() << "hdr" << oneLacksHdr << int(QMessageBox::Ok);
        QTest::newRow("lacking options, cancelled")
            << "3.11.49" << QByteArray() << "hdr" << oneLacksHdr << int(QMessageBox::Cancel);
        QTest::newRow("with the version") << "3.11.49" << versionLine("3.11.49") << "hdr"
                                          << "This tarviksurge-gamescope (version 3.11.49) does not accept "
                                             "--hdr-enabled, so 1 game whose launch "
                                             "line Apply writes will not start with it."
                                          << int(QMessageBox::Cancel);
        QTest::newRow("options left out are no reason to ask")
            << "3.11.49" << QByteArray() << "check" << QString() << int(QMessageBox::Ok);
        QTest::newRow("no compositor, written anyway")
            << "" << QByteArray() << "check" << oneMissing << int(QMessageBox::Ok);
        QTest::newRow("no compositor, cancelled")
            << "" << QByteArray() << "check" << oneMissing << int(QMessageBox::Cancel);
        QTest::newRow("everything accepted: no question")
            << "3.16.4" << QByteArray() << "check" << QString() << int(QMessageBox::Ok);
        QTest::newRow("an unknown list: no question, the strip says so")
            << "3.16.4" << QByteArray("exit 1") << "check" << QString() << int(QMessageBox::Ok);
        QTest::newRow("giving the user's options back asks nothing")
            << "3.11.49" << QByteArray() << "uncheck" << QString() << int(QMessageBox::Ok);
        QTest::newRow("nor without a compositor")
            << "" << QByteArray() << "uncheck" << QString() << int(QMessageBox::Ok);
    }

    void applyAsks()
    {
        QFETCH(QString, build);
        QFETCH(QByteArray, before);
        QFETCH(QString, game);
        QFETCH(QString, question);
        QFETCH(int, answer);
        install(build, before);
        ScopedPath path(bin, true);
        const QList<GpuInfo> gpus = probeGpus(machine.drmDir, machine.pciIdsFiles);
        GameConfig hdr;
        hdr.hdr = true;
        const QString managed =
            LaunchOptionsCodec::build(game == "hdr" ? hdr : GameConfig(), gpus[0], gpus[1], {}, {}, 144);
        const QString config = writeSteamFixture(
            testHome(), {{"10", "Alpha", game == "check" ? std::nullopt : std::optional(managed)}});
        const QByteArray original = readFileBytes(config);
        TestWindow w(machine);
        if (game == "hdr")
            w.select("10");
        else
            w.setChecked("10", game == "check");
        const bool writesLine = game != "uncheck";
        const QString written = writesLine ? w.note() : QString();
        QString writeAnyway;
        QList<SeenBox> seen;
        if (!question.isEmpty()) {
            whenModalShows<QMessageBox>(this, [&](QMessageBox *box) {
                writeAnyway = box->button(QMessageBox::Ok)->text();
                seen.append({box->windowTitle(),
                             box->text() + "|" + box->informativeText(),
                             box->icon(),
                             box->standardButtons(),
                             {}});
                box->button(QMessageBox::StandardButton(answer))->click();
            });
        }
        w.apply();
        if (question.isEmpty()) {
            QCOMPARE(seen.size(), 0);
            if (writesLine)
                QCOMPARE(vdfLaunchOptions(config).value("10"), written);
            else
                QVERIFY(!LaunchOptionsCodec::isManaged(vdfLaunchOptions(config).value("10")));
            return;
        }
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("TarvikSurge"));
        QCOMPARE(seen[0].text, question + "|Write the launch lines anyway?");
        QCOMPARE(seen[0].icon, QMessageBox::Warning);
        QCOMPARE(seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(writeAnyway, QStringLiteral("&Write anyway"));
        if (answer == QMessageBox::Ok) {
            QCOMPARE(vdfLaunchOptions(config).value("10"), written);
            QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        } else {
            QCOMPARE(readFileBytes(config), original);
            QCOMPARE(w.status(), QStringLiteral("Apply cancelled; nothing was changed."));
            QCOMPARE(storedSettingsKeys(), QStringList());
        }
    }

    // HDR and MangoHud are offered in Advanced exactly when the compositor on PATH accepts their
    // options (and, for MangoHud, mangoapp is there); "Check again" looks again, and Refresh looks
    // for mangoapp again.
    void advancedOptionsFollowTheCompositor_data()
    {
        QTest::addColumn<QString>("lookAgain"); // how mangoapp is looked for once installed
        QTest::newRow("Check again") << "check";
        QTest::newRow("Refresh") << "refresh";
    }

    void advancedOptionsFollowTheCompositor()
    {
        QFETCH(QString, lookAgain);
        install("3.12.5"); // has --hdr-enabled, not --mangoapp
        ScopedPath path(bin, true);
        writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        TestWindow w(machine);
        w.setChecked("10", true);
        const auto open = [&](bool *hdr, bool *mango, QString *mangoTip) {
            whenModalShows<AdvancedDialog>(this, [=](AdvancedDialog *dialog) {
                *hdr = dialog->findChild<QCheckBox *>("hdrCheck")->isEnabled();
                auto *check = dialog->findChild<QCheckBox *>("mangohudCheck");
                *mango = check->isEnabled();
                *mangoTip = check->toolTip();
                dialog->reject();
            });
            w.get<QPushButton>("advancedButton")->click();
        };
        bool hdr = false, mango = true;
        QString mangoTip;
        open(&hdr, &mango, &mangoTip);
        QVERIFY(hdr);
        QVERIFY(!mango);
        QCOMPARE(mangoTip, QStringLiteral("This tarviksurge-gamescope does not accept --mangoapp; install a "
                                          "newer build."));

        install("3.16.4");
        checkAgain(w.window);
        open(&hdr, &mango, &mangoTip);
        QVERIFY(!mango);
        QCOMPARE(mangoTip,
                 QStringLiteral("mangoapp was not found on PATH. Install MangoHud to use its overlay."));

        writeFakeProgram(bin, "mangoapp", "exit 0");
        if (lookAgain == "check")
            checkAgain(w.window);
        else
            w.refresh();
        open(&hdr, &mango, &mangoTip);
        QVERIFY(hdr);
        QVERIFY(mango);
        QCOMPARE(runs(), (QStringList{"--help", "--help"}));
    }

    void missingPrefixFolders_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("root") << "/" << QStringList{};
        QTest::newRow("missing") << "/nonexistent-tarvik" << QStringList{"/nonexistent-tarvik"};
        QTest::newRow("empty parts are skipped")
            << ":/:/nonexistent-tarvik::" << QStringList{"/nonexistent-tarvik"};
        // The line gives the shell a folder's leading ~/ as the home directory.
        QTest::newRow("in the home directory") << "~/gs/lib:~" << QStringList{};
        QTest::newRow("missing in the home directory, named as given")
            << "~/gone/lib:/" << QStringList{"~/gone/lib"};
        QTest::newRow("another user's home is no home directory") << "~gs/lib" << QStringList{"~gs/lib"};
    }

    void missingPrefixFolders()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, missing);
        const QString home = fixtures.path() + "/home";
        QVERIFY(QDir().mkpath(home + "/gs/lib"));
        QCOMPARE(::missingPrefixFolders(prefix, home), missing);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below
// it; without that its meta-object code would not be built.
TARVIK_TEST_MAIN(TestCompositor)
#include "tst_compositor.moc"
