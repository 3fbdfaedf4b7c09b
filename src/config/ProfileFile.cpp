#include "config/ProfileFile.h"

#include "config/AccountMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

const QString profilesKey = QStringLiteral("profiles");
const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString settingsKey = QStringLiteral("settings");

QString translated(const char *text)
{
    return QCoreApplication::translate("ProfileFile", text);
}

} // namespace

QJsonObject profilesToJson(const QList<Profile> &profiles)
{
    QJsonArray list;
    for (const Profile &profile : profiles) {
        QJsonObject settings = gameConfigToJson(profile.settings);
        settings.remove(QStringLiteral("ownOptions"));
        list.append(QJsonObject{{idKey, profile.id}, {nameKey, profile.name}, {settingsKey, settings}});
    }
    return QJsonObject{{profilesKey, list}};
}

QList<Profile> profilesFromJson(const QJsonObject &object)
{
    QList<Profile> profiles;
    QSet<QString> ids;
    QSet<QString> names;
    const QJsonArray list = object.value(profilesKey).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject entry = value.toObject();
        Profile profile;
        profile.id = entry.value(idKey).toString();
        profile.name = entry.value(nameKey).toString().trimmed();
        if (profile.id.isEmpty() || profile.name.isEmpty() || ids.contains(profile.id) ||
            names.contains(profile.name))
            continue;
        profile.settings = gameConfigFromJson(entry.value(settingsKey).toObject());
        profile.settings.ownOptions.clear();
        ids.insert(profile.id);
        names.insert(profile.name);
        profiles.append(profile);
    }
    return profiles;
}

QString ProfileFile::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/TarvikSurge");
}

ProfileFile::ProfileFile(const QString &directory) : dir(directory) {}

QString ProfileFile::path() const
{
    return dir + QStringLiteral("/profiles.json");
}

std::optional<QList<Profile>> ProfileFile::read(QString *error) const
{
    const auto fail = [error](const QString &message) -> std::optional<QList<Profile>> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const QString file = path();
    QFile in(file);
    if (!in.exists())
        return QList<Profile>();
    if (!in.open(QIODevice::ReadOnly))
        return fail(translated("cannot read %1: %2").arg(file, in.errorString()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(translated("cannot read %1: %2").arg(file, parseError.errorString()));
    // A file of another shape is someone else's, not an empty list.
    if (!document.isObject() || !document.object().value(profilesKey).isArray())
        return fail(translated("cannot read %1: not the profiles of TarvikSurge").arg(file));
    return profilesFromJson(document.object());
}

bool ProfileFile::write(const QList<Profile> &profiles, QString *error) const
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QString file = path();
    if (!QDir().mkpath(dir))
        return fail(translated("cannot write %1: cannot create its folder").arg(file));
    // Unbuffered, a write cut short (a full disk) says so; commit() would put the shorter file in
    // place.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(translated("cannot write %1: %2").arg(file, out.errorString()));
    const QByteArray bytes = QJsonDocument(profilesToJson(profiles)).toJson(QJsonDocument::Indented);
    if (out.write(bytes) != bytes.size()) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return fail(translated("cannot write %1: %2").arg(file, reason));
    }
    if (!out.commit())
        return fail(translated("cannot write %1: %2").arg(file, out.errorString()));
    return true;
}
