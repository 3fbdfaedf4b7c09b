#pragma once

#include "probe/GpuProbe.h"
#include "records/GameEntry.h"
#include "steam/SteamScan.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ApplyJob;
class GameFilterModel;
class GameLibrary;
class GameListModel;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class StartupWork;
class SteamControl;
struct ApplyOutcome;
struct LocalConfigBackup;

// Where the window meets the machine's hardware description; the defaults are the real places.
struct HostPaths
{
    QString drmDir = QStringLiteral("/sys/class/drm");
    QStringList pciIdsFiles = pciIdsLocations();
};

// The tool's only window: GPU panel, game list, per-game settings, Refresh and Apply. It shows a
// GameLibrary, which holds the games, their records and checks and decides what is pending; the
// window lays out the widgets, wires them to the library, asks the user's questions and shows
// what Apply did. Handlers are connected as lambdas, so the class needs no meta-object code; its
// texts are translated in the context "MainWindow" all the same.
class MainWindow : public QMainWindow
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // With `startup`, the refresh rate, the GPUs and the first Steam scan are taken from the work
    // that started before the window; without, the constructor probes and scans itself.
    explicit MainWindow(const HostPaths &host = HostPaths(), StartupWork *startup = nullptr);
    ~MainWindow() override;

    // How long closing Steam waits for it to exit before giving up (90 seconds unless changed).
    void setSteamExitTimeout(int seconds);

private:
    // Layout and wiring (MainWindowLayout.cpp)
    void buildUi();
    void connectLibrary();

    // GPU panel (MainWindowGpu.cpp)
    void setupGpuPanel(QList<GpuInfo> found);
    // The note on GPUs of the same model, which only their PCI addresses tell apart.
    void updateGpuNote();
    // The cost of copying the selected game's frames between the two GPUs, under the launch line.
    void updateCopyBudget();

    // The list and the current game (MainWindowList.cpp)
    QWidget *buildGameListPane();
    void setupSearch();
    QString currentAppId() const;
    const GameEntry *currentGame() const;
    // Makes the game current when the list shows it, else the first row shown; none without rows.
    void showCurrentOrFirst(const QString &appId);
    void applyGameFilter();
    void onCheckEdited(const QString &appId);
    void onGamesReset();

    // The selected game's settings (MainWindowGames.cpp)
    void loadGames(std::optional<SteamScan> scanned = std::nullopt);
    void updateGameSettings();
    void showGameConfig();
    QString frameCapText() const;
    void onControlChanged();
    void openAdvanced();
    void updatePendingSummary();
    void showLaunchPreview();

    // Which Steam and which account the list shows, and what an empty list means
    // (MainWindowAccounts.cpp)
    QWidget *buildAccountRow();
    void buildEmptyState();
    void showLsfgAvailability();
    void showSteamScan();
    void chooseAccount(int index);

    // Closing Steam before its files are written (MainWindowSteam.cpp)
    enum class SteamStop {
        NotRunning, // Steam was not running
        Closed,     // this call closed it
        Declined,   // the user chose not to close it
        Cancelled,  // the user cancelled the wait
        Failed,     // it could not be closed; the user has been told
    };
    SteamStop closeSteamForWriting(ApplyJob &job);

    // Apply (MainWindowApply.cpp)
    void apply();
    void showApplyOutcome(ApplyJob &job, const ApplyOutcome &outcome, bool closedSteam);

    // One game's settings for all managed games (MainWindowCopy.cpp)
    void setupSettingsCopy();
    void copySettingsToManagedGames(const QString &appId);
    // The record as the defaults for games checked from now on, and forgetting them.
    void useAsDefaults(const QString &appId);

    // Whether the compositor that managed games start is there, and accepts what their lines ask
    // (MainWindowCompositor.cpp)
    QWidget *buildCompositorWarning();
    // Looks for the compositor again ("Check again"), then shows what was found.
    void checkCompositor();
    void showCompositorState();
    // Before Apply writes lines that will not start (the compositor is missing, or lacks options
    // they use): asks whether to write them anyway. True to go on.
    bool confirmLinesThatWillNotStart();

    // Backups of localconfig.vdf (MainWindowBackups.cpp)
    void setupBackups();
    void openBackups();
    void restoreBackup(const LocalConfigBackup &backup, QWidget *dialog);

    // The title of the window's message boxes; the grey style of the notes under the controls.
    static inline const QString boxTitle = QStringLiteral("TarvikSurge");
    static inline const QString noteStyle = QStringLiteral("color: gray; font-size: 8pt;");

    HostPaths host;
    // The games and their state; the list's model over it; the rows the search and "Managed only"
    // let through, which gameList shows. The destructor removes the widgets first, then these.
    std::unique_ptr<GameLibrary> library;
    std::unique_ptr<GameListModel> gameModel;
    std::unique_ptr<GameFilterModel> gameFilter;
    std::unique_ptr<SteamControl> steam;
    bool updatingControls = false; // the window itself fills the controls
    bool followingFilter = false;  // the list's rows change under the current game
    QString currentBeforeReset;    // the current game while the library lists its games anew
    int steamExitTimeoutSeconds = 90;
    bool applying = false; // an Apply or a restore is under way (its waits run the event loop)

    QLabel *gpuInfoLabel = nullptr;
    QComboBox *renderGpuCombo = nullptr;
    QLabel *gpuNoteLabel = nullptr;
    QListView *gameList = nullptr;
    QGroupBox *settingsGroup = nullptr;
    QCheckBox *upscaleCheck = nullptr;
    QComboBox *renderResCombo = nullptr;
    QComboBox *outputResCombo = nullptr;
    QCheckBox *frameGenCheck = nullptr;
    QComboBox *fgMethodCombo = nullptr;
    QComboBox *holdBackCombo = nullptr;
    QCheckBox *frameCapCheck = nullptr;
    QPushButton *advancedButton = nullptr;
    QLabel *noteLabel = nullptr;
    QLabel *copyBudgetLabel = nullptr;
    QPushButton *refreshButton = nullptr;
    QPushButton *applyButton = nullptr;
    QLabel *statusLabel = nullptr;
    QComboBox *accountCombo = nullptr;
    QLabel *emptyStateLabel = nullptr;
    QLineEdit *searchEdit = nullptr;
    QCheckBox *managedOnlyCheck = nullptr;
    QFrame *compositorWarning = nullptr;
    QPushButton *backupsButton = nullptr;
};
