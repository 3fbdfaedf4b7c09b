#pragma once

#include "records/GameConfig.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A record as a JSON object: one member per field, under the field's name. A member that is
// missing or of another type reads as the field's default; members it does not know are ignored.
// Both directions go through one table of the fields (AccountMemory.cpp).
QJsonObject gameConfigToJson(const GameConfig &config);
GameConfig gameConfigFromJson(const QJsonObject &object);

// A change to a game that is not applied yet: its record and whether the tool manages it.
struct PendingEdit
{
    GameConfig config;
    bool managed = false;

    bool operator==(const PendingEdit &) const = default;
};

// What the tool keeps for one Steam account and nothing else holds: per game, the launch options
// the user had before the tool's line replaced them, the record Apply saved, and edits made from
// the command line that wait for the next Apply. Steam keeps launch options per account, so each
// account has a memory of its own.
class AccountMemory
{
public:
    std::optional<GameConfig> record(const QString &appId) const;
    void setRecord(const QString &appId, const GameConfig &config);

    // The user's own launch options from before the tool's line; empty when none are remembered.
    QString previousLaunchOptions(const QString &appId) const;
    bool hasPreviousLaunchOptions(const QString &appId) const;
    // Called with a game's launch options just before another line is written over them. The
    // tool's own line is never the user's. Options the user cleared replace an older text, so that
    // it does not come back later; with nothing remembered yet, an empty line needs no entry.
    void rememberPreviousLaunchOptions(const QString &appId, const QString &launchOptions);
    void setPreviousLaunchOptions(const QString &appId, const QString &launchOptions);
    // A restore put `restored` in place of `replaced`: the user's own options that it replaces
    // are remembered as before an Apply, the user's own options it brings back become the
    // remembered ones, and the tool's line it brings back gets a record that agrees with it when
    // the remembered one does not.
    void followRestoredLine(const QString &appId, const QString &replaced, const QString &restored);

    // An edit that waits for Apply; none when the game has none.
    std::optional<PendingEdit> pendingEdit(const QString &appId) const;
    // Keeps the edit, or with std::nullopt forgets it.
    void setPendingEdit(const QString &appId, const std::optional<PendingEdit> &edit);
    bool hasPendingEdits() const;
    // Whether the tool added the game's launch options key where the user had none (a non-Steam
    // shortcut's LaunchOptions): giving back the user's empty options then takes the key out again.
    bool addedLaunchOptionsKey(const QString &appId) const;
    void setAddedLaunchOptionsKey(const QString &appId, bool added);
    // The id of the profile the game follows; empty while it has settings of its own.
    QString profile(const QString &appId) const;
    void setProfile(const QString &appId, const QString &profileId);

    // The games with an entry, by ascending app id text.
    QStringList appIds() const { return games.keys(); }
    bool isEmpty() const { return games.isEmpty(); }

    // What to keep when this memory was made from `base` and the file has come to hold `file` since
    // (another TarvikSurge wrote it): each game whose entry here differs from base's as it is here,
    // every other game as the file has it.
    AccountMemory mergedOver(const AccountMemory &base, const AccountMemory &file) const;

    QJsonObject toJson() const;
    static AccountMemory fromJson(const QJsonObject &object);

    bool operator==(const AccountMemory &) const = default;

private:
    struct Game
    {
        std::optional<QString> previousLaunchOptions;
        std::optional<GameConfig> record;
        std::optional<PendingEdit> pending;
        bool addedKey = false;
        std::optional<QString> profile;

        bool isEmpty() const
        {
            return !previousLaunchOptions && !record && !pending && !addedKey && !profile;
        }
        bool operator==(const Game &) const = default;
    };
    QMap<QString, Game> games;
};

// The accounts' memories, one JSON file each in one directory, named after the account's id (the
// 32-bit number of its userdata folder): <directory>/<accountId>.json. Keeps nothing.
class AccountMemoryFiles
{
public:
    // ~/.local/share/TarvikSurge/accounts, or below $XDG_DATA_HOME when that is set.
    static QString defaultDirectory();

    explicit AccountMemoryFiles(const QString &directory = defaultDirectory());

    const QString &directory() const { return dir; }
    // The account's file; empty for an id that is not a decimal number.
    QString path(const QString &accountId) const;

    // Which file, in which state, a memory was read from or written to: a file replaced or changed
    // since has another stamp.
    struct Stamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds since the epoch

        bool operator==(const Stamp &) const = default;
    };
    // The stamp of the account's file now; none when there is no file.
    std::optional<Stamp> stamp(const QString &accountId) const;

    // The memory the account's file holds; an empty one when there is no file. std::nullopt, with
    // *error saying why, when a file is there but cannot be read as a memory: it must then not be
    // written over. *readFrom gets the stamp of the file read (none without a file).
    std::optional<AccountMemory> read(const QString &accountId, QString *error = nullptr,
                                      std::optional<Stamp> *readFrom = nullptr) const;
    // Replaces the account's file atomically with the memory, creating the directory; false, with
    // *error saying why and the file as it was, when it could not be written. *written gets the
    // stamp of the file written.
    bool write(const QString &accountId, const AccountMemory &memory, QString *error = nullptr,
               Stamp *written = nullptr) const;

private:
    QString dir;
};
