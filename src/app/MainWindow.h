#pragma once

#include "probe/GpuProbe.h"
#include "records/GameConfig.h"
#include "records/GameEntry.h"
#include "records/GpuInfo.h"
#include "steam/SteamScan.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class GameConfigStore;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class StartupWork;
struct LocalConfigBackup;

// Where the window meets the machine's hardware description; the defaults are the real places.
struct HostPaths
{
    QString drmDir = QStringLiteral("/sys/class/drm");
    QStringList pciIdsFiles = pciIdsLocations();
};

// The tool's only window: GPU panel, game list, per-game settings, Refresh and Apply.
// Handlers are connected as lambdas, so the class needs no meta-object code; its texts are
// translated in the context "MainWindow" all the same.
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
    // Layout (MainWindowLayout.cpp)
    void buildUi();

    // GPU panel (MainWindowGpu.cpp)
    void setupGpuPanel(QList<GpuInfo> found);
    int initialRenderGpu() const;
    int renderGpuIndex() const;
    void rememberRenderGpu(GameConfigStore &store);
    // The cost of copying the selected game's frames between the two GPUs, under the launch line.
    void updateCopyBudget();

    // Game list and editing (MainWindowGames.cpp)
    // Lists the games of `scanned`, or of a scan made now.
    void loadGames(std::optional<SteamScan> scanned = std::nullopt);
    const GameEntry *currentGame() const;
    const GameEntry *gameById(const QString &appId) const; // null when it is not listed
    void updateGameSettings();
    void showGameConfig();
    QString frameCapText() const;
    void onControlChanged();
    void onItemChanged(QListWidgetItem *item);
    void openAdvanced();
    QString desiredLaunchOptions(const GameEntry &game) const;
    QList<std::pair<QString, QString>> pendingChanges() const;
    void updatePendingSummary();
    std::pair<GameConfig, bool> firstRecord(const GameEntry &game) const;
    bool builtFromStoredRecord(const GameConfig &stored, const QString &line) const;
    QString buildLine(const GameConfig &config) const;
    void showLaunchPreview();

    // The localconfig.vdf that the list shows and Apply writes; empty when there is none.
    QString localConfigPath() const;

    // Which Steam and which account the list shows, and what an empty list means
    // (MainWindowAccounts.cpp)
    QWidget *buildAccountRow();
    void buildEmptyState();
    void showLsfgAvailability();
    QList<GameEntry> scanSteamGames(std::optional<SteamScan> scanned);
    void chooseAccount(int index);

    // Closing Steam before its files are written (MainWindowSteam.cpp)
    enum class SteamStop {
        NotRunning, // Steam was not running
        Closed,     // this call closed it
        Declined,   // the user chose not to close it
        Cancelled,  // the user cancelled the wait
        Failed,     // it could not be closed; the user has been told
    };
    SteamStop closeSteamForWriting();

    // Apply (MainWindowApply.cpp)
    void apply();
    void applyToFreshFile(const QString &path, bool closedSteam);

    // Search and "Managed only" above the game list (MainWindowSearch.cpp)
    QWidget *buildGameListPane();
    void setupSearch();
    void applyGameFilter();

    // One game's settings for all managed games (MainWindowCopy.cpp)
    void setupSettingsCopy();
    void copySettingsToManagedGames(const QString &appId);

    // Whether the compositor that managed games start is there (MainWindowCompositor.cpp)
    QWidget *buildCompositorWarning();
    void checkCompositor();

    // Backups of localconfig.vdf (MainWindowBackups.cpp)
    void setupBackups();
    void openBackups();
    void restoreBackup(const QString &path, const LocalConfigBackup &backup, QWidget *dialog);

    // The title of the window's message boxes; the grey style of the notes under the controls.
    static inline const QString boxTitle = QStringLiteral("TarvikSurge");
    static inline const QString noteStyle = QStringLiteral("color: gray; font-size: 8pt;");

    HostPaths host;
    QList<GpuInfo> gpus;
    int compositingGpu = -1;
    QList<GameEntry> games;
    QMap<QString, GameConfig> configs;
    QSet<QString> enabledGames;
    QString gamescopePrefix;
    QString lsfgDllPath;
    bool lsfgAvailable = false;
    int refreshHz = 0;
    mutable QSettings settings;
    bool updatingControls = false;
    SteamScan steam; // the last scan, its games moved into `games`
    // Edits not applied for the accounts other than steam.accountId: records and check marks.
    QHash<QString, std::pair<QMap<QString, GameConfig>, QSet<QString>>> otherAccountEdits;
    QHash<QString, QString> searchKeys; // game name -> the form the search compares
    int steamExitTimeoutSeconds = 90;
    bool applying = false; // an Apply is under way (its waits run the event loop)

    QLabel *gpuInfoLabel = nullptr;
    QComboBox *renderGpuCombo = nullptr;
    QListWidget *gameList = nullptr;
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
