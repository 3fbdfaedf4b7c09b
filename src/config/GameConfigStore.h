#pragma once

#include "records/CompositorHelp.h"
#include "records/GameConfig.h"
#include "records/GpuInfo.h"
#include "steam/SteamScan.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QSettings;

// The organization and application name under which QSettings keeps the tool's store:
// ~/.config/TarvikSurge/TarvikSurge.conf.
inline const QString settingsStoreName = QStringLiteral("TarvikSurge");

// The tool's settings in its settings store: the rendering GPU, the Steam account chosen, the
// defaults for newly checked games and the compositor's option list. What the tool remembers per
// game lives with each account (AccountMemory); earlier versions kept it here, per app, and this
// reads those entries once, to hand them over.
class GameConfigStore
{
public:
    explicit GameConfigStore(QSettings &settings);

    // The rendering GPU is remembered by its PCI address and vendor:device id under "gpu/render".
    void saveRenderGpu(const GpuInfo &gpu);
    // Index in `gpus` of the remembered rendering GPU; -1 when none is remembered or it is gone.
    int findRenderGpu(const QList<GpuInfo> &gpus) const;

    // The Steam account chosen in the window, under "steam/account", and Steam's most recent login
    // at the time, under "steam/mostRecentLogin"; empty when none was chosen.
    SteamAccountChoice steamAccount() const;
    void saveSteamAccount(const SteamAccountChoice &choice);

    // The entries of earlier versions: "original/<appId>" held the user's own launch options and
    // "config/<appId>/<field>" a record, both per app for every account.
    // The app ids that have either, each once, by ascending app id text.
    QStringList legacyAppIds() const;
    // The record under "config/<appId>/", read as those versions read it; none without its
    // framegen key.
    std::optional<GameConfig> legacyRecord(const QString &appId) const;
    // The text under "original/<appId>"; none when the key is absent (an empty text is a value).
    std::optional<QString> legacyPreviousLaunchOptions(const QString &appId) const;
    // Removes every such entry (sync() writes the removal).
    void removeLegacyEntries();

    // The record that games checked from now on start from, under "defaults/record" in the form of
    // an account's memory; none when the user set none.
    std::optional<GameConfig> loadDefaults() const;
    void saveDefaults(const GameConfig &config);
    void removeDefaults();
    // The id of the profile that games checked from now on follow, under "newgames/profile"; empty
    // for the record the tool makes for the display.
    QString newGameProfile() const;
    void saveNewGameProfile(const QString &profileId);

    // The compositor's option list as last read, with the program file it was read from, under
    // "compositor"; none when nothing usable is kept.
    std::optional<CachedCompositorHelp> compositorHelp() const;
    void saveCompositorHelp(const CachedCompositorHelp &cached);

    // The display's mode (refresh rate and size) that the last Apply built its lines for, under
    // "display": a front end without a display (a terminal over SSH) builds the same lines. Zeros
    // when none is kept.
    struct DisplaySize
    {
        int refreshHz = 0;
        int width = 0;
        int height = 0;
        bool operator==(const DisplaySize &) const = default;
    };
    DisplaySize displayMode() const;
    void saveDisplayMode(const DisplaySize &mode);

    // Writes everything to disk; false when the store could not be written (QSettings::status()).
    bool sync();
    // The store's file, for telling the user which one could not be written.
    QString fileName() const;

private:
    QSettings &settings;
};
