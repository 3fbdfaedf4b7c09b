#include "config/SettingsExchange.h"

#include "config/AccountMemory.h"
#include "config/LaunchOptionsCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("SettingsExchange", text);
}

const QString versionKey = QStringLiteral("tarviksurge");
const QString profilesKey = QStringLiteral("profiles");
const QString gamesKey = QStringLiteral("games");
const QString optionsKey = QStringLiteral("compositorOptions");
const QString nameKey = QStringLiteral("name");
const QString settingsKey = QStringLiteral("settings");
const QString appIdKey = QStringLiteral("appId");
const QString profileKey = QStringLiteral("profile");
const QString ownOptionsKey = QStringLiteral("ownOptions");

QJsonObject settingsJson(const GameConfig &config)
{
    QJsonObject object = gameConfigToJson(config);
    object.remove(ownOptionsKey);
    return object;
}

// Reads one file, remembering the first thing wrong with it.
class Reader
{
public:
    explicit Reader(const QString &path) : path(path) {}

    QString error;

    bool fail(const QString &field, const QString &why)
    {
        if (error.isEmpty())
            error = field.isEmpty() ? translated("%1: %2").arg(path, why)
                                    : translated("%1: %2: %3").arg(path, field, why);
        return false;
    }

    // Every member is one of `known`.
    bool onlyKnown(const QJsonObject &object, const QStringList &known, const QString &where)
    {
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!known.contains(it.key()))
                return fail(where.isEmpty() ? it.key() : where + QLatin1Char('.') + it.key(),
                            translated("unknown field"));
        }
        return true;
    }

    bool text(const QJsonObject &object, const QString &key, const QString &where, QString *out,
              bool required = true)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() && !required)
            return true;
        if (!value.isString() || value.toString().trimmed().isEmpty())
            return fail(where + QLatin1Char('.') + key, translated("must be a text that is not empty"));
        *out = value.toString().trimmed();
        return true;
    }

    // A record: the fields of an account memory's record but own options, each of its own type,
    // within the editors' ranges. Fields not given keep their defaults.
    bool settings(const QJsonValue &value, const QString &where, GameConfig *out)
    {
        if (!value.isObject())
            return fail(where, translated("must be an object of settings"));
        const QJsonObject object = value.toObject();
        const QJsonObject defaults = settingsJson(GameConfig());
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString field = where + QLatin1Char('.') + it.key();
            const QJsonValue expected = defaults.value(it.key());
            if (expected.isUndefined())
                return fail(field, translated("unknown field"));
            if (expected.isBool() && !it->isBool())
                return fail(field, translated("must be true or false"));
            if (expected.isDouble()) {
                const double number = it->toDouble(0.5);
                if (!it->isDouble() || number != std::floor(number) || std::abs(number) > 1e9)
                    return fail(field, translated("must be a whole number"));
            }
        }
        const GameConfig config = gameConfigFromJson(object);
        const QJsonObject read = settingsJson(config);
        const QJsonObject inRange = settingsJson(LaunchOptionsCodec::clampToEditorRanges(config));
        for (auto it = read.constBegin(); it != read.constEnd(); ++it) {
            if (inRange.value(it.key()) != *it)
                return fail(where + QLatin1Char('.') + it.key(),
                            translated("%1 is out of range").arg(it->toVariant().toString()));
        }
        *out = config;
        return true;
    }

    std::optional<SharedSettings> read()
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            fail({}, in.errorString());
            return std::nullopt;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
            !document.object().contains(versionKey)) {
            fail({}, translated("not a settings file of TarvikSurge"));
            return std::nullopt;
        }
        const QJsonObject root = document.object();
        const QJsonValue version = root.value(versionKey);
        if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) ||
            version.toDouble() < 1) {
            fail(versionKey, translated("not a version number"));
            return std::nullopt;
        }
        if (version.toDouble() > SettingsExchange::schemaVersion) {
            fail({}, translated("written by a newer TarvikSurge (version %1 of the file's form; this one "
                                "reads version %2)")
                         .arg(version.toInt())
                         .arg(SettingsExchange::schemaVersion));
            return std::nullopt;
        }
        if (!onlyKnown(root, {versionKey, profilesKey, gamesKey, optionsKey}, {}))
            return std::nullopt;

        SharedSettings shared;
        QSet<QString> names;
        const QJsonValue profiles = root.value(profilesKey);
        if (!profiles.isUndefined() && !profiles.isArray()) {
            fail(profilesKey, translated("must be a list"));
            return std::nullopt;
        }
        const QJsonArray profileList = profiles.toArray();
        for (qsizetype i = 0; i < profileList.size(); ++i) {
            const QString where = QStringLiteral("profiles[%1]").arg(i);
            if (!profileList[i].isObject()) {
                fail(where, translated("must be an object"));
                return std::nullopt;
            }
            const QJsonObject object = profileList[i].toObject();
            Profile profile;
            if (!onlyKnown(object, {nameKey, settingsKey}, where) ||
                !text(object, nameKey, where, &profile.name) ||
                !settings(object.value(settingsKey), where + QStringLiteral(".settings"), &profile.settings))
                return std::nullopt;
            if (names.contains(profile.name)) {
                fail(where + QStringLiteral(".name"), translated("%1 is named twice").arg(profile.name));
                return std::nullopt;
            }
            names.insert(profile.name);
            shared.profiles.append(profile);
        }

        const QJsonValue games = root.value(gamesKey);
        if (!games.isUndefined() && !games.isArray()) {
            fail(gamesKey, translated("must be a list"));
            return std::nullopt;
        }
        const QJsonArray gameList = games.toArray();
        QSet<QString> appIds;
        for (qsizetype i = 0; i < gameList.size(); ++i) {
            const QString where = QStringLiteral("games[%1]").arg(i);
            if (!gameList[i].isObject()) {
                fail(where, translated("must be an object"));
                return std::nullopt;
            }
            const QJsonObject object = gameList[i].toObject();
            SharedGame game;
            if (!onlyKnown(object, {appIdKey, nameKey, profileKey, settingsKey, ownOptionsKey}, where) ||
                !text(object, appIdKey, where, &game.appId) ||
                !text(object, nameKey, where, &game.name, false) ||
                !text(object, profileKey, where, &game.profile, false))
                return std::nullopt;
            const bool digits = std::all_of(game.appId.cbegin(), game.appId.cend(),
                                            [](QChar c) { return c >= u'0' && c <= u'9'; });
            if (!digits || game.appId.size() > 10 || appIds.contains(game.appId)) {
                fail(where + QStringLiteral(".appId"),
                     digits && game.appId.size() <= 10
                         ? translated("%1 is listed twice").arg(game.appId)
                         : translated("%1 is not a Steam app id").arg(game.appId));
                return std::nullopt;
            }
            appIds.insert(game.appId);
            const bool hasSettings = object.contains(settingsKey);
            if (game.profile.isEmpty() == !hasSettings) {
                fail(where, translated("needs either a profile or settings"));
                return std::nullopt;
            }
            if (!game.profile.isEmpty() && !names.contains(game.profile)) {
                fail(where + QStringLiteral(".profile"),
                     translated("%1 is no profile of the file").arg(game.profile));
                return std::nullopt;
            }
            if (hasSettings &&
                !settings(object.value(settingsKey), where + QStringLiteral(".settings"), &game.settings))
                return std::nullopt;
            if (object.contains(ownOptionsKey)) {
                const QJsonValue own = object.value(ownOptionsKey);
                if (!own.isString()) {
                    fail(where + QStringLiteral(".ownOptions"), translated("must be a text"));
                    return std::nullopt;
                }
                game.ownOptions = own.toString();
            }
            shared.games.append(game);
        }

        const QJsonValue options = root.value(optionsKey);
        if (!options.isUndefined() && !options.isArray()) {
            fail(optionsKey, translated("must be a list"));
            return std::nullopt;
        }
        for (const QJsonValue &option : options.toArray()) {
            if (!option.isString() || !option.toString().startsWith(QLatin1Char('-'))) {
                fail(optionsKey, translated("must list the compositor's options"));
                return std::nullopt;
            }
            shared.compositorOptions.append(option.toString());
        }
        return shared;
    }

private:
    QString path;
};

} // namespace

namespace SettingsExchange {

QByteArray toJson(const SharedSettings &shared)
{
    QJsonArray profiles;
    for (const Profile &profile : shared.profiles)
        profiles.append(QJsonObject{{nameKey, profile.name}, {settingsKey, settingsJson(profile.settings)}});
    QJsonArray games;
    for (const SharedGame &game : shared.games) {
        QJsonObject object{{appIdKey, game.appId}, {nameKey, game.name}};
        if (game.profile.isEmpty())
            object.insert(settingsKey, settingsJson(game.settings));
        else
            object.insert(profileKey, game.profile);
        if (game.ownOptions)
            object.insert(ownOptionsKey, *game.ownOptions);
        games.append(object);
    }
    const QJsonObject root{{versionKey, schemaVersion},
                           {profilesKey, profiles},
                           {gamesKey, games},
                           {optionsKey, QJsonArray::fromStringList(shared.compositorOptions)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<SharedSettings> read(const QString &path, QString *error)
{
    Reader reader(path);
    std::optional<SharedSettings> shared = reader.read();
    if (!shared && error)
        *error = reader.error;
    return shared;
}

bool write(const QString &path, const SharedSettings &shared, QString *error)
{
    QSaveFile out(path);
    const QByteArray bytes = toJson(shared);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(bytes) != bytes.size() ||
        !out.commit()) {
        if (error)
            *error = translated("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

} // namespace SettingsExchange
