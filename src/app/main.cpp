#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvikSurge"));
    // Wayland compositors match the window to data/tarviksurge.desktop, its icon and menu entry.
    QApplication::setDesktopFileName(QStringLiteral("tarviksurge"));
    MainWindow window;
    window.show();
    return app.exec();
}
