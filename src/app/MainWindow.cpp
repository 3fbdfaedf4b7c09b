// The window's construction and destruction, and what it does when the library changes.

#include "app/MainWindow.h"

#include "app/GameFilterModel.h"
#include "app/GameListModel.h"
#include "app/StartupWork.h"
#include "config/GameConfigStore.h"
#include "config/GamescopePrefix.h"
#include "library/GameLibrary.h"
#include "library/SteamControl.h"
#include "probe/CompositorProbe.h"
#include "probe/HostEnvironment.h"
#include "probe/RefreshRate.h"

MainWindow::MainWindow(const HostPaths &host, StartupWork *startup)
    : QMainWindow(nullptr), host(host), library(std::make_unique<GameLibrary>()),
      steam(std::make_unique<SteamProcessControl>())
{
    setWindowTitle(QStringLiteral("TarvikSurge"));
    library->setGamescopePrefix(readGamescopePrefix());
    // Lossless Scaling is looked up by the Steam scan, with the libraries it finds anyway; until
    // the library has listed the games, the LSFG entry is not offered.
    const DisplayMode display = startup ? startup->takeDisplayMode() : probeDisplayMode();
    library->setRefreshRate(display.refreshHz);
    library->setDisplaySize(display.width, display.height);
    connectLibrary();
    buildUi();
    setupGpuPanel(startup ? startup->takeGpus() : probeGpus(host.drmDir, host.pciIdsFiles));
    loadGames(startup ? std::optional(startup->takeSteamScan()) : std::nullopt);
    // What the compositor accepts is checked against the lines of the games just listed.
    library->setCompositor(startup ? startup->takeCompositor()
                                   : probeCompositor(environmentEntries(),
                                                     GameConfigStore(library->settings()).compositorHelp()));
    showCompositorState();
    restoreWindowState();
}

MainWindow::~MainWindow()
{
    // The list goes before the models it shows, and they before the library.
    delete takeCentralWidget();
}

// The library tells what changed; the window shows it. The current game is noted before the list
// is replaced, ahead of the models' own handlers, and found again once they have the new rows.
void MainWindow::connectLibrary()
{
    connect(library.get(), &GameLibrary::gamesAboutToBeReset, this,
            [this] { currentBeforeReset = currentAppId(); });
    gameModel = std::make_unique<GameListModel>(*library);
    gameFilter = std::make_unique<GameFilterModel>();
    gameFilter->setSourceModel(gameModel.get());
    connect(library.get(), &GameLibrary::gamesReset, this, [this] { onGamesReset(); });
    connect(library.get(), &GameLibrary::gamesChanged, this, [this] {
        updatePendingSummary();
        showEmptyResult();
        showCompositorState();
    });
    connect(gameModel.get(), &GameListModel::checkEdited, this,
            [this](const QString &appId) { onCheckEdited(appId); });
}
