#include "app/MainWindow.h"

#include "app/ApplyFlow.h"
#include "app/CompositorStrip.h"
#include "app/GameFilterModel.h"
#include "app/GameListModel.h"
#include "app/GameListPane.h"
#include "app/GameSettingsPane.h"
#include "app/GpuPanel.h"
#include "app/PaneScrollArea.h"
#include "app/PaneSupport.h"
#include "app/StartupWork.h"
#include "app/StatusLine.h"
#include "config/GameConfigStore.h"
#include "config/GamescopePrefix.h"
#include "library/GameLibrary.h"
#include "library/SteamControl.h"
#include "probe/CompositorProbe.h"
#include "probe/HostEnvironment.h"
#include "probe/RefreshRate.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const QString geometryKey = QStringLiteral("window/geometry");
const QString splitterKey = QStringLiteral("window/splitter");

// Whether the rectangle lies within the available area of one screen.
bool fitsAScreen(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(),
                       [&](const QScreen *screen) { return screen->availableGeometry().contains(rect); });
}

} // namespace

MainWindow::MainWindow(const HostPaths &host, StartupWork *startup)
    : QMainWindow(nullptr), library(std::make_unique<GameLibrary>()),
      steam(std::make_unique<SteamProcessControl>())
{
    setWindowTitle(QStringLiteral("TarvikSurge"));
    library->setGamescopePrefix(readGamescopePrefix());
    // Lossless Scaling is looked up by the Steam scan, with the libraries it finds anyway; until
    // the library has listed the games, the LSFG entry is not offered.
    const DisplayMode display = startup ? startup->takeDisplayMode() : probeDisplayMode();
    library->setRefreshRate(display.refreshHz);
    library->setDisplaySize(display.width, display.height);
    gameModel = std::make_unique<GameListModel>(*library);
    gameFilter = std::make_unique<GameFilterModel>();
    gameFilter->setSourceModel(gameModel.get());
    buildUi();
    library->setGpus(startup ? startup->takeGpus() : probeGpus(host.drmDir, host.pciIdsFiles));
    gpuPanel->showGpus();
    if (startup) {
        SteamScan scan = startup->takeSteamScan();
        library->load(std::move(scan), startup->takeFirstRecords());
    } else {
        library->rescan();
    }
    // What the compositor accepts is checked against the lines of the games just listed.
    library->setCompositor(startup ? startup->takeCompositor()
                                   : probeCompositor(environmentEntries(),
                                                     GameConfigStore(library->settings()).compositorHelp()));
    compositorStrip->recheckAfterFirstPaint();
    restoreWindowState();
}

MainWindow::~MainWindow()
{
    // The panes go before the models they show, and they before the library.
    delete takeCentralWidget();
}

void MainWindow::buildUi()
{
    auto *central = new QWidget;
    auto *root = new QVBoxLayout(central);
    compositorStrip = new CompositorStrip(*library, central);
    root->addWidget(compositorStrip, 0);
    gpuPanel = new GpuPanel(*library);
    root->addWidget(gpuPanel, 0);
    listPane = new GameListPane(*library, *gameModel, *gameFilter);
    root->addWidget(listPane->accountChoice(), 0);

    listSplitter = named(new QSplitter, "listSplitter");
    listSplitter->addWidget(listPane);
    settingsPane = new GameSettingsPane(*library, gpuPanel->copyBudgetView());
    // In a window too low for all of the game's settings (a small screen, a long launch line), they
    // scroll, and the line is never cut off.
    settingsScroll = named(new PaneScrollArea(settingsPane), "settingsScroll");
    listSplitter->addWidget(settingsScroll);
    listSplitter->setStretchFactor(0, 3);
    listSplitter->setStretchFactor(1, 2);
    root->addWidget(listSplitter, 1);

    flow = new ApplyFlow(*library, *steam, this);
    statusLine = new StatusLine(*library, *steam, *flow);
    root->addWidget(statusLine, 0);
    setCentralWidget(central);

    // The list's current game is the one the settings and the copy estimate are about.
    connect(listPane, &GameListPane::currentGameChanged, settingsPane, &GameSettingsPane::showGame);
    connect(listPane, &GameListPane::currentGameChanged, gpuPanel, &GpuPanel::showGame);
    connect(listPane, &GameListPane::statusMessage, statusLine, &StatusLine::showMessage);
    // Ctrl+Q quits through the same question as the window's close button. (The platform's
    // standard Quit key is Ctrl+Q on Linux desktops, but not on every platform plugin.)
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] { close(); });
    setTabOrderAsLaidOut();
}

// Top to bottom, the list's pane before the settings, the buttons at the bottom last. The warning
// strip's button comes just before those: the window is read from the GPUs down, and the strip,
// when it shows, is a note about what the settings produce. Widgets are created in another order
// (the list before the search above it), so the order is set here.
void MainWindow::setTabOrderAsLaidOut()
{
    const QList<QWidget *> order = gpuPanel->tabOrder() + listPane->tabOrder() + settingsPane->tabOrder() +
                                   compositorStrip->tabOrder() + statusLine->tabOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void MainWindow::setSteamExitTimeout(int seconds)
{
    flow->setSteamExitTimeout(seconds);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // While Apply or a restore waits for Steam, the window stays: the wait runs inside it.
    if (flow->isBusy() || !flow->mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::saveWindowState() const
{
    QSettings settings(settingsStoreName, settingsStoreName);
    settings.setValue(geometryKey, saveGeometry());
    settings.setValue(splitterKey, listSplitter->saveState());
    settings.sync();
}

void MainWindow::restoreWindowState()
{
    const QSettings settings(settingsStoreName, settingsStoreName);
    const QByteArray geometry = settings.value(geometryKey).toByteArray();
    // Qt moves a saved place that lies off the screens back onto one and refuses a geometry saved
    // on a screen of quite another size; a window that still does not fit, or that would be smaller
    // than its contents allow (a damaged record), starts afresh. The normal geometry is the one a
    // maximised window returns to.
    const auto usable = [this] {
        const QRect normal = normalGeometry();
        const QSize minimum = minimumSizeHint();
        return normal.width() >= minimum.width() && normal.height() >= minimum.height() &&
               fitsAScreen(normal);
    };
    if (geometry.isEmpty() || !restoreGeometry(geometry) || !usable())
        placeAsAtFirstStart();
    const QByteArray split = settings.value(splitterKey).toByteArray();
    if (!split.isEmpty() && listSplitter->restoreState(split))
        keepSplit(split);
}

// The saved sizes are the list's and the settings' shares of the width the window had. The window's
// first width is another (a maximised window is laid out at its normal size before the desktop
// maximises it), and a splitter gives a change of width to its panes by their stretch, so the
// shares are put back at each new width, until the user moves the split.
void MainWindow::keepSplit(const QByteArray &split)
{
    class SplitKeeper : public QObject
    {
    public:
        SplitKeeper(QSplitter *splitter, QByteArray split) : QObject(splitter), split(std::move(split))
        {
            connect(splitter, &QSplitter::splitterMoved, this, &QObject::deleteLater);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Resize) {
                static_cast<QSplitter *>(watched)->restoreState(split);
            }
            return false;
        }

    private:
        QByteArray split;
    };
    listSplitter->installEventFilter(new SplitKeeper(listSplitter, split));
}

void MainWindow::placeAsAtFirstStart()
{
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) {
        resize(minimumSizeHint());
        return;
    }
    const QRect available = shown->availableGeometry();
    // The minimum size leaves the wrapped launch line no room; the size hint is what the contents
    // need to be read.
    const QSize minimum = minimumSizeHint().expandedTo(sizeHint());
    const QSize wanted = available.size() * 2 / 3;
    const QSize size(std::min(std::max(wanted.width(), minimum.width()), available.width()),
                     std::min(std::max(wanted.height(), minimum.height()), available.height()));
    // The place is the client area's, as restoreGeometry() puts back the one saveGeometry() saved:
    // move() on a window not yet shown would place its frame instead, and a window manager that
    // honours both would then be asked for the frame's place at the first start and the client
    // area's at every start after.
    setGeometry(QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size));
}
