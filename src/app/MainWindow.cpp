#include "app/MainWindow.h"

#include "app/StartupWork.h"
#include "config/GameConfigStore.h"
#include "config/GamescopePrefix.h"
#include "probe/RefreshRate.h"

MainWindow::MainWindow(const HostPaths &host, StartupWork *startup)
    : QMainWindow(nullptr), host(host), settings(settingsStoreName, settingsStoreName)
{
    setWindowTitle(QStringLiteral("TarvikSurge"));
    resize(900, 620);
    gamescopePrefix = readGamescopePrefix();
    // Lossless Scaling is looked up by the Steam scan, with the libraries it finds anyway;
    // loadGames takes its path from there. Until then the LSFG entry is not offered.
    refreshHz = startup ? startup->takeRefreshRate() : probeRefreshRate();
    buildUi();
    setupGpuPanel(startup ? startup->takeGpus() : probeGpus(host.drmDir, host.pciIdsFiles));
    loadGames(startup ? std::optional(startup->takeSteamScan()) : std::nullopt);
}

MainWindow::~MainWindow() = default;
