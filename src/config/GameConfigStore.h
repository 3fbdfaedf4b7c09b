#pragma once

#include "records/GameConfig.h"

#include <QString>

#include <optional>

class QSettings;

// Per-game records and the user's own launch options in the tool's settings store.
class GameConfigStore
{
public:
    explicit GameConfigStore(QSettings &settings);

    std::optional<GameConfig> load(const QString &appId) const;
    void save(const QString &appId, const GameConfig &config);
    QString previousLaunchOptions(const QString &appId) const;
    void rememberPreviousLaunchOptions(const QString &appId, const QString &launchOptions);
    // Writes everything to disk; false when the store could not be written (QSettings::status()).
    bool sync();
    // The store's file, for telling the user which one could not be written.
    QString fileName() const;

private:
    QSettings &settings;
};
