#include "app/Startup.h"

#include "app/StartupWork.h"
#include "host/HostEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QEvent>

#include <utility>

int runTarvikSurge(int &argc, char **argv, const HostPaths &host)
{
    // Fonts and the machine are read while Qt starts. What the work needs of the environment is
    // copied first, while this is the only thread.
    QByteArrayList environment = environmentEntries();
    FontWarmUp fonts(environment);
    if (!fonts.overlapsApplication())
        fonts.wait();
    StartupWork work(
        {host.drmDir, host.pciIdsFiles, std::move(environment), QDir::homePath(), rememberedSteamAccount()});

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvikSurge"));
    // Wayland compositors match the window to data/tarviksurge.desktop, its icon and menu entry.
    QApplication::setDesktopFileName(QStringLiteral("tarviksurge"));
    fonts.wait();
    MainWindow window(host, &work);
    window.show();
    // Showing the window makes widgets ask for their layouts again. Settled now, before the event
    // loop handles the first expose, the window is laid out once and painted once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return app.exec();
}
