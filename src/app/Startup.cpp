#include "app/Startup.h"

#include <QApplication>

int runTarvikSurge(int &argc, char **argv, const HostPaths &host)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvikSurge"));
    MainWindow window(host);
    window.show();
    return app.exec();
}
