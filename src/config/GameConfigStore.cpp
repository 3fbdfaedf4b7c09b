#include "config/GameConfigStore.h"

#include "config/LaunchOptionsCodec.h"

#include <QSettings>
#include <QVariant>

namespace {

QString configKey(const QString &appId, const char *field)
{
    return QStringLiteral("config/") + appId + QLatin1Char('/') + QLatin1String(field);
}

QString originalKey(const QString &appId)
{
    return QStringLiteral("original/") + appId;
}

const QString renderGpuAddressKey = QStringLiteral("gpu/render/pciAddress");
const QString renderGpuIdKey = QStringLiteral("gpu/render/pciId");
const QString steamAccountKey = QStringLiteral("steam/account");

} // namespace

GameConfigStore::GameConfigStore(QSettings &settings) : settings(settings) {}

std::optional<GameConfig> GameConfigStore::load(const QString &appId) const
{
    // A record without its framegen key is a leftover of something else, not a record.
    if (!settings.contains(configKey(appId, "framegen")))
        return std::nullopt;

    const auto boolean = [&](const char *field, bool fallback) {
        return settings.value(configKey(appId, field), fallback).toBool();
    };
    const auto integer = [&](const char *field, int fallback) {
        return settings.value(configKey(appId, field), fallback).toInt();
    };

    GameConfig config;
    config.upscaling = boolean("upscaling", false);
    config.renderW = integer("renderW", 0);
    config.renderH = integer("renderH", 0);
    config.outputW = integer("outputW", 0);
    config.outputH = integer("outputH", 0);
    config.framegen = boolean("framegen", false);
    config.fgbackend = integer("fgbackend", 0);
    config.holdback = integer("holdback", 0);
    config.framecap = boolean("framecap", true);
    config.caphz = integer("caphz", 0);
    config.renderres = boolean("renderres", true);
    config.pacing = integer("pacing", 0);
    config.debugoverlay = boolean("debugoverlay", false);
    config.ownOptions = settings.value(configKey(appId, "ownOptions")).toString();
    return config;
}

void GameConfigStore::save(const QString &appId, const GameConfig &config)
{
    settings.setValue(configKey(appId, "upscaling"), config.upscaling);
    settings.setValue(configKey(appId, "renderW"), config.renderW);
    settings.setValue(configKey(appId, "renderH"), config.renderH);
    settings.setValue(configKey(appId, "outputW"), config.outputW);
    settings.setValue(configKey(appId, "outputH"), config.outputH);
    settings.setValue(configKey(appId, "framegen"), config.framegen);
    settings.setValue(configKey(appId, "fgbackend"), config.fgbackend);
    settings.setValue(configKey(appId, "holdback"), config.holdback);
    settings.setValue(configKey(appId, "framecap"), config.framecap);
    settings.setValue(configKey(appId, "caphz"), config.caphz);
    settings.setValue(configKey(appId, "renderres"), config.renderres);
    settings.setValue(configKey(appId, "pacing"), config.pacing);
    settings.setValue(configKey(appId, "debugoverlay"), config.debugoverlay);
    settings.setValue(configKey(appId, "ownOptions"), config.ownOptions);
}

QString GameConfigStore::previousLaunchOptions(const QString &appId) const
{
    return settings.value(originalKey(appId)).toString();
}

void GameConfigStore::rememberPreviousLaunchOptions(const QString &appId, const QString &launchOptions)
{
    // The tool's own line is never the user's.
    if (LaunchOptionsCodec::isManaged(launchOptions))
        return;
    const QString key = originalKey(appId);
    // Options the user cleared replace an older text, so that text does not come back later; with
    // nothing recorded yet an empty line needs no record.
    if (launchOptions.isEmpty() && !settings.contains(key))
        return;
    settings.setValue(key, launchOptions);
}

void GameConfigStore::saveRenderGpu(const GpuInfo &gpu)
{
    settings.setValue(renderGpuAddressKey, gpu.pciAddress);
    settings.setValue(renderGpuIdKey, gpu.pciId);
}

int GameConfigStore::findRenderGpu(const QList<GpuInfo> &gpus) const
{
    if (!settings.contains(renderGpuAddressKey) || !settings.contains(renderGpuIdKey))
        return -1;
    // Both must match: the same model may sit in another slot, and another card in the same slot.
    const QString address = settings.value(renderGpuAddressKey).toString();
    const QString id = settings.value(renderGpuIdKey).toString();
    for (int i = 0; i < gpus.size(); ++i) {
        if (gpus[i].pciAddress == address && gpus[i].pciId == id)
            return i;
    }
    return -1;
}

QString GameConfigStore::steamAccount() const
{
    return settings.value(steamAccountKey).toString();
}

void GameConfigStore::saveSteamAccount(const QString &accountId)
{
    settings.setValue(steamAccountKey, accountId);
}

bool GameConfigStore::sync()
{
    settings.sync();
    // A FormatError only says that the file read in was malformed; it is written all the same.
    return settings.status() != QSettings::AccessError;
}

QString GameConfigStore::fileName() const
{
    return settings.fileName();
}
