#pragma once

#include "probe/GpuProbe.h"
#include "records/GameConfig.h"
#include "records/GameEntry.h"
#include "records/GpuInfo.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Where the window meets the machine's hardware description; the defaults are the real places.
struct HostPaths
{
    QString drmDir = QStringLiteral("/sys/class/drm");
    QStringList pciIdsFiles = pciIdsLocations();
};

// The tool's only window: GPU panel, game list, per-game settings, Refresh and Apply.
// Handlers are connected as lambdas, so the class needs no meta-object code.
class MainWindow : public QMainWindow
{
public:
    explicit MainWindow(const HostPaths &host = HostPaths());
    ~MainWindow() override;

    // How long closing Steam waits for it to exit before giving up (90 seconds unless changed).
    void setSteamExitTimeout(int seconds);

private:
    // Layout (MainWindowLayout.cpp)
    void buildUi();

    // GPU panel (MainWindowGpu.cpp)
    void setupGpuPanel();

    // Game list and editing (MainWindowGames.cpp)
    void loadGames();
    const GameEntry *currentGame() const;
    void updateGameSettings();
    void showGameConfig();
    QString frameCapText() const;
    void onControlChanged();
    void onItemChanged(QListWidgetItem *item);
    void openAdvanced();
    QString desiredLaunchOptions(const GameEntry &game) const;
    QList<std::pair<QString, QString>> pendingChanges() const;
    void updatePendingSummary();

    // The localconfig.vdf that the list shows and Apply writes; empty when there is none.
    QString localConfigPath() const;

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
    QPushButton *refreshButton = nullptr;
    QPushButton *applyButton = nullptr;
    QLabel *statusLabel = nullptr;
};
