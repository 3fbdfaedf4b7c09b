#include "app/Startup.h"
#include "app/Translations.h"

#include "app/StartupWork.h"
#include "probe/HostEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QEvent>

int runTarvikSurge(int &argc, char **argv, const HostPaths &host)
{
    // Fonts and the machine are read while Qt starts. What that work needs of the environment is
    // copied first, while this is the only thread.
    StartupWork work(
        {host.drmDir, host.pciIdsFiles, environmentEntries(), QDir::homePath(), rememberedSteamAccount()});
    if (work.fontsReadEnvironment())
        work.waitForFonts();

    QApplication app(argc, argv);
    installTranslations();
    QApplication::setApplicationName(QStringLiteral("TarvikSurge"));
    // Wayland compositors match the window to data/tarviksurge.desktop, its icon and menu entry.
    QApplication::setDesktopFileName(QStringLiteral("tarviksurge"));
    work.waitForFonts();
    MainWindow window(host, &work);
    window.show();
    // Showing the window makes widgets ask for their layouts again. Settled now, before the event
    // loop handles the first expose, the window is laid out once and painted once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return app.exec();
}
