#pragma once

#include "probe/GpuProbe.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class ApplyFlow;
class CompositorStrip;
class GameFilterModel;
class GameLibrary;
class GameListModel;
class GameListPane;
class GameSettingsPane;
class GpuPanel;
class PaneScrollArea;
class QCloseEvent;
class QSplitter;
class StartupWork;
class StatusLine;
class SteamControl;

// Where the window meets the machine's hardware description; the defaults are the real places.
struct HostPaths
{
    QString drmDir = QStringLiteral("/sys/class/drm");
    QStringList pciIdsFiles = pciIdsLocations();
};

// The tool's only window. It owns the GameLibrary (one Steam account's games, their records and
// checks, and what is pending), the list's models over it and the Steam client's control, and
// composes the panes that show them: the compositor strip, the GPU panel, the game list, the
// settings of the current game and the status line with its buttons, with Apply run through an
// ApplyFlow. Each pane owns its widgets and talks to the library; the window connects the list's
// current game to the panes that show it, and keeps its own size, place and split.
class MainWindow : public QMainWindow
{
public:
    // With `startup`, the display's mode, the GPUs, the compositor and the first Steam scan (with
    // each game's first record) are taken from the work that started before the window; without,
    // the constructor probes and scans itself.
    explicit MainWindow(const HostPaths &host = HostPaths(), StartupWork *startup = nullptr);
    ~MainWindow() override;

    // How long closing Steam waits for it to exit before giving up (90 seconds unless changed).
    void setSteamExitTimeout(int seconds);

    // Saves the window's size, place and maximised state and the split between the list and the
    // settings, for the next start.
    void saveWindowState() const;

protected:
    // With edits that Apply would write (of any account), asks whether to apply them, drop them or
    // stay open.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    // Tab goes through the panes as they are laid out, each pane's controls in its own order.
    void setTabOrderAsLaidOut();
    // The state saveWindowState saved; the first-start size when there is none, or when it no
    // longer fits any screen.
    void restoreWindowState();
    // About two thirds of the screen's available area, no smaller than the contents need and no
    // larger than the screen, centred on it.
    void placeAsAtFirstStart();
    void keepSplit(const QByteArray &split);

    // The games and their state; the list's model over it; the rows the search and "Managed only"
    // let through. The destructor removes the widgets first, then these.
    std::unique_ptr<GameLibrary> library;
    std::unique_ptr<GameListModel> gameModel;
    std::unique_ptr<GameFilterModel> gameFilter;
    std::unique_ptr<SteamControl> steam;
    ApplyFlow *flow = nullptr;

    CompositorStrip *compositorStrip = nullptr;
    GpuPanel *gpuPanel = nullptr;
    QSplitter *listSplitter = nullptr;
    GameListPane *listPane = nullptr;
    PaneScrollArea *settingsScroll = nullptr;
    GameSettingsPane *settingsPane = nullptr;
    StatusLine *statusLine = nullptr;
};
