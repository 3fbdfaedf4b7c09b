#include "app/MainWindow.h"

#include "config/GamescopePrefix.h"
#include "probe/RefreshRate.h"
#include "steam/LosslessScaling.h"

MainWindow::MainWindow(const HostPaths &host)
    : QMainWindow(nullptr), host(host), settings(QStringLiteral("TarvikSurge"), QStringLiteral("TarvikSurge"))
{
    setWindowTitle(QStringLiteral("TarvikSurge"));
    resize(900, 620);
    gamescopePrefix = readGamescopePrefix();
    lsfgDllPath = findLosslessDll();
    lsfgAvailable = !lsfgDllPath.isEmpty();
    refreshHz = probeRefreshRate();
    buildUi();
    setupGpuPanel();
    loadGames();
}

MainWindow::~MainWindow() = default;
