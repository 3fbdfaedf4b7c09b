#include "app/Startup.h"
#include "app/Translations.h"

#include "app/StartupChecks.h"
#include "app/StartupWork.h"
#include "app/ToolTips.h"
#include "config/DataDirectory.h"
#include "probe/HostEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char noWindowMessage[] =
    "TarvikSurge needs a graphical desktop session; the display could not be opened.";

QtMessageHandler previousHandler = nullptr;
InstanceLock *startingLock = nullptr;

// While the application object is built, a fatal message is Qt giving up on the display (it cannot
// connect, or no platform plugin loads), and it would abort the process. Qt's message goes out as
// usual, then a sentence, and the program ends with status 1.
void startFailureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type != QtFatalMsg)
        return;
    std::fprintf(stderr, "%s\n", noWindowMessage);
    std::fflush(stderr);
    if (startingLock)
        startingLock->release();
    std::_Exit(1);
}

// Another TarvikSurge runs: said on stderr, and in a message box where someone can see one.
void reportAlreadyRunning(int &argc, char **argv, const QByteArrayList &environment)
{
    std::fprintf(stderr, "%s\n", alreadyRunningMessage);
    std::fflush(stderr);
    if (!showsWindows(environment))
        return;
    previousHandler = qInstallMessageHandler(startFailureHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    prepareApplication();
    QMessageBox::information(nullptr, QStringLiteral("TarvikSurge"),
                             QCoreApplication::translate("Startup", "TarvikSurge is already running."));
}

} // namespace

StartupInputs startupInputs(const HostPaths &host)
{
    return {host.drmDir,
            host.pciIdsFiles,
            environmentEntries(),
            QDir::homePath(),
            rememberedSteamAccount(),
            rememberedCompositorHelp(),
            AccountMemoryFiles::defaultDirectory(),
            rememberedDefaults()};
}

void prepareApplication()
{
    installTranslations();
    installToolTipWrapping();
    QApplication::setApplicationName(QStringLiteral("TarvikSurge"));
    // Wayland compositors match the window to data/tarviksurge.desktop, its icon and menu entry.
    QApplication::setDesktopFileName(QStringLiteral("tarviksurge"));
}

void showLaidOut(QWidget &window)
{
    window.show();
    // Every widget posts itself a polish request when it is made, and a button that gets its
    // request asks for a new geometry; delivered by the event loop, they would lay the window out
    // and paint it a second time right after the first. They, and the layouts they ask for, go now,
    // before the first expose. A layout that changes a widget's size asks its parent in turn.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

int runTarvikSurge(int &argc, char **argv, const HostPaths &host, const QByteArrayList &environment)
{
    // Before anything else, so that a start that cannot go on starts no thread and touches no file.
    if (!hasDisplay(environment)) {
        std::fprintf(stderr, "%s\n", noDisplayMessage);
        return 1;
    }
    InstanceLock lock(toolDataDirectory());
    switch (lock.state()) {
    case InstanceLock::State::Held:
        break;
    case InstanceLock::State::HeldElsewhere:
        reportAlreadyRunning(argc, argv, environment);
        return 1;
    case InstanceLock::State::NotAvailable:
        // Without a place for the lock the tool still runs; it just cannot see another instance.
        std::fprintf(stderr, "TarvikSurge: cannot create %s; not checking for another instance.\n",
                     qPrintable(lock.path()));
        break;
    }

    // Fonts and the machine are read while Qt starts. What that work needs of the environment is
    // copied first, while this is the only thread.
    StartupWork work(startupInputs(host));
    if (work.fontsReadEnvironment())
        work.waitForFonts();

    startingLock = &lock;
    previousHandler = qInstallMessageHandler(startFailureHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    startingLock = nullptr;
    prepareApplication();
    work.waitForFonts();
    MainWindow window(host, &work);
    showLaidOut(window);
    const int status = app.exec();
    window.saveWindowState();
    return status;
}
