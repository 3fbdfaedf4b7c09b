#include "app/Startup.h"
#include "app/Translations.h"

#include "app/StartupWork.h"
#include "probe/HostEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QEvent>

StartupInputs startupInputs(const HostPaths &host)
{
    return {host.drmDir,      host.pciIdsFiles,         environmentEntries(),
            QDir::homePath(), rememberedSteamAccount(), rememberedCompositorHelp()};
}

void prepareApplication()
{
    installTranslations();
    QApplication::setApplicationName(QStringLiteral("TarvikSurge"));
    // Wayland compositors match the window to data/tarviksurge.desktop, its icon and menu entry.
    QApplication::setDesktopFileName(QStringLiteral("tarviksurge"));
}

void showLaidOut(QWidget &window)
{
    window.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

int runTarvikSurge(int &argc, char **argv, const HostPaths &host)
{
    // Fonts and the machine are read while Qt starts. What that work needs of the environment is
    // copied first, while this is the only thread.
    StartupWork work(startupInputs(host));
    if (work.fontsReadEnvironment())
        work.waitForFonts();

    QApplication app(argc, argv);
    prepareApplication();
    work.waitForFonts();
    MainWindow window(host, &work);
    showLaidOut(window);
    return app.exec();
}
