#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvikSurge"));
    MainWindow window;
    window.show();
    return app.exec();
}
