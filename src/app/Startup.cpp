#include "app/Startup.h"
#include "app/Translations.h"

#include <QApplication>

int runTarvikSurge(int &argc, char **argv, const HostPaths &host)
{
    QApplication app(argc, argv);
    installTranslations();
    QApplication::setApplicationName(QStringLiteral("TarvikSurge"));
    // Wayland compositors match the window to data/tarviksurge.desktop, its icon and menu entry.
    QApplication::setDesktopFileName(QStringLiteral("tarviksurge"));
    MainWindow window(host);
    window.show();
    return app.exec();
}
