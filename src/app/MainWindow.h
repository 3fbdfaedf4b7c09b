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
class LaunchLineView;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPoint;
class QListView;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class StartupWork;
class SteamControl;
struct ApplyOutcome;
struct RestoreRequest;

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

    // Saves the window's size, place and maximised state and the split between the list and the
    // settings, for the next start (MainWindowState.cpp).
    void saveWindowState() const;

protected:
    // With edits that Apply would write, asks whether to apply them, drop them or stay open.
    void closeEvent(QCloseEvent *event) override;

private:
    // The state saveWindowState saved; the first-start size when there is none, or when it no
    // longer fits any screen.
    void restoreWindowState();
    // About two thirds of the screen's available area, no smaller than the contents need and no
    // larger than the screen, centred on it.
    void placeAsAtFirstStart();
    void keepSplit(const QByteArray &split);

    // Layout and wiring (MainWindowLayout.cpp)
    void buildUi();
    void connectLibrary();
    void setTabOrderAsLaidOut();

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
    void showEmptyResult();

    // The selected game's settings (MainWindowGames.cpp)
    void loadGames(std::optional<SteamScan> scanned = std::nullopt);
    void updateGameSettings();
    void showGameConfig();
    QString frameCapText() const;
    void onControlChanged();
    void openAdvanced();
    void updatePendingSummary();
    void showLaunchPreview();
    // Under the game's own options: why they cannot be used, or what of them the line leaves out.
    void showOwnOptionsNote();
    // The caption, the line and its Copy button under the settings (built into the settings box).
    void buildLaunchLine(QVBoxLayout *settingsLayout);
    void copyLaunchLine();
    // Marks a resolution box whose text is not a valid size, and says what the line keeps.
    void showResolutionCheck();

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
    // `action` is the verb of the question's button, such as "Close Steam and apply".
    SteamStop closeSteamForWriting(ApplyJob &job, const QString &action);

    // Apply (MainWindowApply.cpp)
    void apply();
    void showApplyOutcome(ApplyJob &job, const ApplyOutcome &outcome, bool closedSteam);

    // The list's context menu, and one game's settings for all managed games (MainWindowCopy.cpp)
    void setupSettingsCopy();
    // The menu of the game in the row, at a global position; nothing for an invalid row.
    void openGameMenu(const QModelIndex &row, const QPoint &at);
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

    // Edits not applied: Discard, the question on closing, and whether the status line mentions
    // closing Steam (MainWindowPending.cpp)
    void setupPendingEdits();
    void discardEdits();
    bool mayClose();
    // Looks again whether Steam runs, and brings the status line along.
    void checkSteamRunning();
    // A message on the status line in place of the pending summary, until the next change.
    void showStatus(const QString &message);

    // Backups of localconfig.vdf (MainWindowBackups.cpp)
    void setupBackups();
    void openBackups();
    void restoreBackup(const RestoreRequest &request, QWidget *dialog);

    // The title of the window's message boxes; the grey style of the notes under the controls.
    static inline const QString boxTitle = QStringLiteral("TarvikSurge");
    static inline const QString noteStyle = QStringLiteral("color: gray; font-size: 8pt;");
    // A text the tool cannot use: the field framed and the note under it in red.
    static inline const QString invalidNoteStyle = QStringLiteral("color: rgb(218, 68, 83); font-size: 8pt;");
    static inline const QString invalidEditStyle =
        QStringLiteral("QLineEdit { border: 1px solid rgb(218, 68, 83); border-radius: 2px; padding: 1px; }");
    static inline const QString warningStyle = QStringLiteral("color: #d35400;");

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
    bool applying = false;          // an Apply or a restore is under way (its waits run the event loop)
    bool steamRunning = false;      // as last seen: at start-up, on activation, after Apply or a restore
    bool statusShowsSummary = true; // the status line shows the pending summary, not a message

    QLabel *gpuInfoLabel = nullptr;
    QComboBox *renderGpuCombo = nullptr;
    QSplitter *listSplitter = nullptr;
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
    QLineEdit *ownOptionsEdit = nullptr;
    QLabel *ownOptionsNoteLabel = nullptr;
    QPushButton *advancedButton = nullptr;
    QLabel *manageHintLabel = nullptr;
    QLabel *resolutionNoteLabel = nullptr;
    QLabel *noteCaptionLabel = nullptr;
    LaunchLineView *noteLabel = nullptr;
    QPushButton *copyLineButton = nullptr;
    QLabel *copyBudgetLabel = nullptr;
    QPushButton *refreshButton = nullptr;
    QPushButton *discardButton = nullptr;
    QPushButton *applyButton = nullptr;
    QLabel *statusLabel = nullptr;
    QComboBox *accountCombo = nullptr;
    QLabel *emptyStateLabel = nullptr;
    QLineEdit *searchEdit = nullptr;
    QCheckBox *managedOnlyCheck = nullptr;
    QFrame *compositorWarning = nullptr;
    QPushButton *backupsButton = nullptr;
};
