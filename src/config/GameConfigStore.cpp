#include "config/GameConfigStore.h"

#include "config/AccountMemory.h"

#include <QJsonDocument>
#include <QSettings>
#include <QVariant>

namespace {

const QString configGroup = QStringLiteral("config");
const QString originalGroup = QStringLiteral("original");

// For app 620 and "framegen" this gives "config/620/framegen"; each game is a group of its own.
QString configKey(const QString &appId, const char *field)
{
    return configGroup + QLatin1Char('/') + appId + QLatin1Char('/') + QLatin1String(field);
}

QString originalKey(const QString &appId)
{
    return originalGroup + QLatin1Char('/') + appId;
}

const QString renderGpuAddressKey = QStringLiteral("gpu/render/pciAddress");
const QString renderGpuIdKey = QStringLiteral("gpu/render/pciId");
const QString steamAccountKey = QStringLiteral("steam/account");
const QString mostRecentLoginKey = QStringLiteral("steam/mostRecentLogin");
// The record that games checked from now on start from.
const QString defaultsGroup = QStringLiteral("defaults");
const QString defaultsKey = QStringLiteral("defaults/record");
const QString newGameProfileKey = QStringLiteral("newgames/profile");
// The compositor's option list, with the program file it was read from.
const QString compositorGroup = QStringLiteral("compositor/");
// The display's mode the last Apply built its lines for.
const QString displayGroup = QStringLiteral("display/");

} // namespace

GameConfigStore::GameConfigStore(QSettings &settings) : settings(settings) {}

std::optional<GameConfig> GameConfigStore::legacyRecord(const QString &appId) const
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

    // Each key has its own fallback, so a record with some keys absent still loads: framecap and
    // renderres then read as on, the others as off or 0. hdr, mangohud and ownOptions are not read
    // here and keep GameConfig's defaults.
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
    return config;
}

std::optional<QString> GameConfigStore::legacyPreviousLaunchOptions(const QString &appId) const
{
    const QString key = originalKey(appId);
    // Tells a stored empty text, which is returned, from no entry at all.
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key).toString();
}

QStringList GameConfigStore::legacyAppIds() const
{
    QStringList ids;
    for (const QString &group : {originalGroup, configGroup}) {
        settings.beginGroup(group);
        // Under "original" an app id is a key, under "config" a group: "original/620" and
        // "config/620/framegen" both yield 620.
        ids += group == originalGroup ? settings.childKeys() : settings.childGroups();
        // The group prefix applies to every later access to the shared settings object, so it must
        // be closed before the next round and before returning.
        settings.endGroup();
    }
    // A game present in both groups is listed twice until here. The order is that of text, so
    // "1000" comes before "620".
    ids.sort();
    ids.removeDuplicates();
    return ids;
}

// Deletes both groups with everything below them; whatever is still wanted must be read through
// the legacy methods first.
void GameConfigStore::removeLegacyEntries()
{
    settings.remove(originalGroup);
    settings.remove(configGroup);
}

void GameConfigStore::saveRenderGpu(const GpuInfo &gpu)
{
    settings.setValue(renderGpuAddressKey, gpu.pciAddress);
    settings.setValue(renderGpuIdKey, gpu.pciId);
}

// Returns the position in the list passed in, which is valid for that list only, or -1 when no GPU
// was saved or none matches.
int GameConfigStore::findRenderGpu(const QList<GpuInfo> &gpus) const
{
    // Without this test, the empty texts read for absent keys would match a GPU whose address and
    // id are both empty.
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

SteamAccountChoice GameConfigStore::steamAccount() const
{
    // A key never saved reads as an empty string.
    return {settings.value(steamAccountKey).toString(), settings.value(mostRecentLoginKey).toString()};
}

void GameConfigStore::saveSteamAccount(const SteamAccountChoice &choice)
{
    settings.setValue(steamAccountKey, choice.accountId);
    settings.setValue(mostRecentLoginKey, choice.mostRecentLogin);
}

std::optional<GameConfig> GameConfigStore::loadDefaults() const
{
    if (!settings.contains(defaultsKey))
        return std::nullopt;
    const QJsonDocument json = QJsonDocument::fromJson(settings.value(defaultsKey).toString().toUtf8());
    // Text that is not JSON gives a null document and ends here too, as if no defaults had been
    // saved.
    if (!json.isObject())
        return std::nullopt;
    return gameConfigFromJson(json.object());
}

void GameConfigStore::saveDefaults(const GameConfig &config)
{
    // The whole record is one JSON text under one key, so a new field in the table needs no key of
    // its own here.
    settings.setValue(
        defaultsKey,
        QString::fromUtf8(QJsonDocument(gameConfigToJson(config)).toJson(QJsonDocument::Compact)));
}

void GameConfigStore::removeDefaults()
{
    settings.remove(defaultsGroup);
}

QString GameConfigStore::newGameProfile() const
{
    return settings.value(newGameProfileKey).toString();
}

void GameConfigStore::saveNewGameProfile(const QString &profileId)
{
    if (profileId.isEmpty())
        settings.remove(newGameProfileKey);
    else
        settings.setValue(newGameProfileKey, profileId);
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
    // An absent key gives an invalid QVariant, whose conversion reports failure; an entry lacking
    // its size or time is therefore dropped whole.
    cached.program.size = value("size").toLongLong(&sizeOk);
    cached.program.modified = value("modified").toLongLong(&modifiedOk);
    if (cached.program.path.isEmpty() || !sizeOk || !modifiedOk)
        return std::nullopt;
    cached.help.known = value("known").toBool();
    cached.help.options = value("options").toStringList();
    cached.help.version = value("version").toString();
    // A list marked as known but empty contradicts itself and counts as nothing stored; an empty
    // list marked as not known is returned.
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

GameConfigStore::DisplaySize GameConfigStore::displayMode() const
{
    const auto number = [&](const char *key) {
        bool ok = false;
        const int value = settings.value(displayGroup + QLatin1String(key)).toInt(&ok);
        return ok && value > 0 ? value : 0;
    };
    return {number("refreshHz"), number("width"), number("height")};
}

void GameConfigStore::saveDisplayMode(const DisplaySize &mode)
{
    settings.setValue(displayGroup + QStringLiteral("refreshHz"), mode.refreshHz);
    settings.setValue(displayGroup + QStringLiteral("width"), mode.width);
    settings.setValue(displayGroup + QStringLiteral("height"), mode.height);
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
