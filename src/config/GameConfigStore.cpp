#include "config/GameConfigStore.h"

#include "config/LaunchOptionsCodec.h"

#include <QSettings>
#include <QVariant>

namespace {

QString originalKey(const QString &appId)
{
    return QStringLiteral("original/") + appId;
}

const QString renderGpuAddressKey = QStringLiteral("gpu/render/pciAddress");
const QString renderGpuIdKey = QStringLiteral("gpu/render/pciId");
const QString steamAccountKey = QStringLiteral("steam/account");
// The record that games checked from now on start from.
const QString defaultsGroup = QStringLiteral("defaults/");
// The compositor's option list, with the program file it was read from.
const QString compositorGroup = QStringLiteral("compositor/");

} // namespace

GameConfigStore::GameConfigStore(QSettings &settings) : settings(settings) {}

std::optional<GameConfig> GameConfigStore::load(const QString &appId) const
{
    return loadRecord(QStringLiteral("config/") + appId + QLatin1Char('/'));
}

void GameConfigStore::save(const QString &appId, const GameConfig &config)
{
    saveRecord(QStringLiteral("config/") + appId + QLatin1Char('/'), config);
}

std::optional<GameConfig> GameConfigStore::loadDefaults() const
{
    return loadRecord(defaultsGroup);
}

void GameConfigStore::saveDefaults(const GameConfig &config)
{
    saveRecord(defaultsGroup, config);
}

void GameConfigStore::removeDefaults()
{
    settings.remove(defaultsGroup.chopped(1));
}

// Every field of a record is read and written here, under keys that are the group followed by the
// field's name.
std::optional<GameConfig> GameConfigStore::loadRecord(const QString &group) const
{
    // A record without its framegen key is a leftover of something else, not a record.
    if (!settings.contains(group + QStringLiteral("framegen")))
        return std::nullopt;

    const auto boolean = [&](const char *field, bool fallback) {
        return settings.value(group + QLatin1String(field), fallback).toBool();
    };
    const auto integer = [&](const char *field, int fallback) {
        return settings.value(group + QLatin1String(field), fallback).toInt();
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
    config.hdr = boolean("hdr", false);
    config.mangohud = boolean("mangohud", false);
    return config;
}

void GameConfigStore::saveRecord(const QString &group, const GameConfig &config)
{
    const auto set = [&](const char *field, const QVariant &value) {
        settings.setValue(group + QLatin1String(field), value);
    };
    set("upscaling", config.upscaling);
    set("renderW", config.renderW);
    set("renderH", config.renderH);
    set("outputW", config.outputW);
    set("outputH", config.outputH);
    set("framegen", config.framegen);
    set("fgbackend", config.fgbackend);
    set("holdback", config.holdback);
    set("framecap", config.framecap);
    set("caphz", config.caphz);
    set("renderres", config.renderres);
    set("pacing", config.pacing);
    set("debugoverlay", config.debugoverlay);
    set("hdr", config.hdr);
    set("mangohud", config.mangohud);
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

std::optional<CachedCompositorHelp> GameConfigStore::compositorHelp() const
{
    const auto value = [&](const char *key) {
        return settings.value(compositorGroup + QLatin1String(key));
    };
    if (!settings.contains(compositorGroup + QStringLiteral("path")))
        return std::nullopt;
    CachedCompositorHelp cached;
    cached.program.path = value("path").toString();
    bool sizeOk = false;
    bool modifiedOk = false;
    cached.program.size = value("size").toLongLong(&sizeOk);
    cached.program.modified = value("modified").toLongLong(&modifiedOk);
    if (cached.program.path.isEmpty() || !sizeOk || !modifiedOk)
        return std::nullopt;
    cached.help.known = value("known").toBool();
    cached.help.options = value("options").toStringList();
    cached.help.version = value("version").toString();
    if (cached.help.known && cached.help.options.isEmpty())
        return std::nullopt;
    return cached;
}

void GameConfigStore::saveCompositorHelp(const CachedCompositorHelp &cached)
{
    const auto set = [&](const char *key, const QVariant &value) {
        settings.setValue(compositorGroup + QLatin1String(key), value);
    };
    set("path", cached.program.path);
    // As text: an ini file keeps a 64-bit number as its digits either way, and reads it back as text.
    set("size", QString::number(cached.program.size));
    set("modified", QString::number(cached.program.modified));
    set("known", cached.help.known);
    set("options", cached.help.options);
    set("version", cached.help.version);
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
