#pragma once

#include "config/AccountMemory.h"
#include "records/GameConfig.h"
#include "records/GameEntry.h"
#include "steam/SteamScan.h"

#include <QList>
#include <QString>

#include <optional>

// What a game starts from when the tool first lists it.
struct FirstRecord
{
    GameConfig config;
    bool managed = false;      // its line is the tool's: it starts checked
    bool fromDefaults = false; // nothing to start from but the record for new games

    bool operator==(const FirstRecord &) const = default;
};

// The record that a game with nothing else to start from gets: the defaults the user stored for new
// games, within the editors' ranges, else recordForDisplay of the display's size.
GameConfig recordForNewGames(const std::optional<GameConfig> &storedDefaults, int displayWidth,
                             int displayHeight);

// The own options of a game whose line is the tool's, read with parse(), and whose record holds
// `recordOwnOptions`: the line's, unless the line holds none because the record's are a text it
// cannot carry; those stay, as typed.
QString ownOptionsOfToolLine(const GameConfig &parsedLine, const QString &recordOwnOptions);

// The first record of a game with its current launch options (as Steam's file holds them), the
// record the account's memory holds for it, and the record for games with nothing else to start
// from. The tool's line gives the record it carries (the stored one while the line agrees with
// it, keeping own options typed that the line could not carry); the user's own gamescope line gives its
// settings, unchecked; otherwise the stored record or the one for new games, with the game's own options
// taken over from its line.
FirstRecord firstRecordFor(const GameEntry &game, const std::optional<GameConfig> &stored,
                           const GameConfig &newGameRecord);

// The first records of a scan's games, worked out beside the scan (off the GUI thread at start-up),
// with what they were worked out from. The library takes them only while those are what it would
// use itself.
struct PreparedRecords
{
    QString memoryDirectory;             // where the accounts' memories were read
    QString accountId;                   // the scan's account
    std::optional<AccountMemory> memory; // its memory as its file held it; none when unreadable
    QString memoryError;                 // why it could not be read
    GameConfig newGameRecord;            // the record for new games they were made with
    QList<FirstRecord> records;          // one per game of the scan, in its order
};

// Reads the scan's account's memory from its file in memoryDirectory and works out every game's
// first record. Keeps nothing; runs on any thread.
PreparedRecords prepareFirstRecords(const SteamScan &scan, const QString &memoryDirectory,
                                    const GameConfig &newGameRecord);
