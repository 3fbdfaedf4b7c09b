#pragma once

#include "records/GameConfig.h"
#include "records/Profile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One game in a settings file: which profile it follows (by the profile's name in the file), or
// its settings; its own options only when the user chose to share them.
struct SharedGame
{
    QString appId;
    QString name;                      // as the exporting machine listed it
    QString profile;                   // a profile of the file; empty for settings of its own
    GameConfig settings;               // without own options
    std::optional<QString> ownOptions; // absent when not shared

    bool operator==(const SharedGame &) const = default;
};

// What a settings file (.tarviksurge.json) holds: profiles (their ids stay on the machine that
// made them; a file names them), games, and the compositor options the games' lines need.
struct SharedSettings
{
    QList<Profile> profiles; // ids empty
    QList<SharedGame> games;
    QStringList compositorOptions;

    bool operator==(const SharedSettings &) const = default;
};

namespace SettingsExchange {

// The version of the file's form that this build writes and reads; a file of a newer one is refused.
inline constexpr int schemaVersion = 1;
// The ending of the files, and its filter for the file dialogs.
inline const QString fileSuffix = QStringLiteral(".tarviksurge.json");

QByteArray toJson(const SharedSettings &settings);
// The settings a file holds; std::nullopt, with *error naming the file and, where it applies, the
// field, for a file that is not one, of a newer version, with a field it does not know or a value
// out of range, or a game that names no profile of the file. All or nothing: a refused file gives
// nothing.
std::optional<SharedSettings> read(const QString &path, QString *error);
// Writes the file atomically; false, with *error, when it could not be written.
bool write(const QString &path, const SharedSettings &settings, QString *error);

} // namespace SettingsExchange
