#pragma once

#include "records/CompositorHelp.h"
#include "records/GameConfig.h"
#include "records/GpuInfo.h"

#include <QList>
#include <QString>

#include <optional>

class QSettings;

// The organization and application name under which QSettings keeps the tool's store:
// ~/.config/TarvikSurge/TarvikSurge.conf.
inline const QString settingsStoreName = QStringLiteral("TarvikSurge");

// Per-game records, the defaults for new games, the user's own launch options, the rendering GPU
// and the compositor's option list in the tool's settings store.
class GameConfigStore
{
public:
    explicit GameConfigStore(QSettings &settings);

    std::optional<GameConfig> load(const QString &appId) const;
    void save(const QString &appId, const GameConfig &config);

    // The record that games checked from now on start from, under "defaults"; none when the user
    // set none.
    std::optional<GameConfig> loadDefaults() const;
    void saveDefaults(const GameConfig &config);
    void removeDefaults();

    QString previousLaunchOptions(const QString &appId) const;
    void rememberPreviousLaunchOptions(const QString &appId, const QString &launchOptions);

    // The rendering GPU is remembered by its PCI address and vendor:device id under "gpu/render".
    void saveRenderGpu(const GpuInfo &gpu);
    // Index in `gpus` of the remembered rendering GPU; -1 when none is remembered or it is gone.
    int findRenderGpu(const QList<GpuInfo> &gpus) const;

    // The Steam account chosen in the window, under "steam/account"; empty when none was chosen.
    QString steamAccount() const;
    void saveSteamAccount(const QString &accountId);

    // The compositor's option list as --help printed it, with the program file it came from, under
    // "compositor"; none when none was read yet.
    std::optional<CachedCompositorHelp> compositorHelp() const;
    void saveCompositorHelp(const CachedCompositorHelp &cached);

    // Writes everything to disk; false when the store could not be written (QSettings::status()).
    bool sync();
    // The store's file, for telling the user which one could not be written.
    QString fileName() const;

private:
    std::optional<GameConfig> loadRecord(const QString &group) const;
    void saveRecord(const QString &group, const GameConfig &config);

    QSettings &settings;
};
