#pragma once

#include "records/Profile.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The profiles as a JSON object: {"profiles": [{"id", "name", "settings": {record}}]}. Reading
// skips entries without an id or a name, or with one met before; a record's members read as in an
// account's memory, without own options.
QJsonObject profilesToJson(const QList<Profile> &profiles);
QList<Profile> profilesFromJson(const QJsonObject &object);

// The desktop user's profiles, one JSON file in the tool's data directory:
// <directory>/profiles.json. Keeps nothing.
class ProfileFile
{
public:
    // ~/.local/share/TarvikSurge, or below $XDG_DATA_HOME when that is set.
    static QString defaultDirectory();

    explicit ProfileFile(const QString &directory = defaultDirectory());

    QString path() const;

    // The profiles the file holds; none when there is no file. std::nullopt, with *error saying
    // why, when a file is there but cannot be read as profiles: it must then not be written over.
    std::optional<QList<Profile>> read(QString *error = nullptr) const;
    // Replaces the file atomically, creating the directory; false, with *error saying why and the
    // file as it was, when it could not be written.
    bool write(const QList<Profile> &profiles, QString *error = nullptr) const;

private:
    QString dir;
};
