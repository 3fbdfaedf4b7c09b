#include "app/MainWindow.h"

#include "config/GamescopePrefix.h"

MainWindow::MainWindow(const HostPaths &host)
    : QMainWindow(nullptr), host(host), settings(QStringLiteral("TarvikSurge"), QStringLiteral("TarvikSurge"))
{
    setWindowTitle(QStringLiteral("TarvikSurge"));
    resize(900, 620);
    gamescopePrefix = readGamescopePrefix();
    buildUi();
}

MainWindow::~MainWindow() = default;
