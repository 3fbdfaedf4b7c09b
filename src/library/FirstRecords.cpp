#include "library/FirstRecords.h"

#include "config/LaunchOptionsCodec.h"
#include "library/MachineFacts.h"
#include "steam/VdfText.h"

GameConfig recordForNewGames(const std::optional<GameConfig> &storedDefaults, int displayWidth,
                             int displayHeight)
{
    return storedDefaults ? LaunchOptionsCodec::clampToEditorRanges(*storedDefaults)
                          : recordForDisplay(displayWidth, displayHeight);
}

QString ownOptionsOfToolLine(const GameConfig &parsedLine, const QString &recordOwnOptions)
{
    // Own options the line could not carry left it without any: the record keeps them as they
    // were typed, to be shown again with why they are not used.
    if (parsedLine.ownOptions.isEmpty() && !LaunchOptionsCodec::ownOptionsProblem(recordOwnOptions).isEmpty())
        return recordOwnOptions;
    return parsedLine.ownOptions;
}

FirstRecord firstRecordFor(const GameEntry &entry, const std::optional<GameConfig> &stored,
                           const GameConfig &newGameRecord)
{
    namespace Codec = LaunchOptionsCodec;
    const QString shown = unescapedVdfValue(entry.launchOptions); // as the codec and the user read it

    if (Codec::isManaged(shown)) {
        // The line cannot tell an automatic cap from a fixed one, nor carry what frame generation
        // or upscaling left out; the record Apply stored beside it can, as long as the line says
        // what the record says. The machine may have changed since (another GPU slot, a prefix,
        // Lossless Scaling gone, another refresh rate): the record stays, and the game is pending
        // because its line is built differently now. A line that says something else was changed
        // elsewhere and speaks for itself. parse() reads only unsigned digits, so the line rebuilt
        // from its result is well formed; it is not clamped, which would make a game pending that
        // nobody touched.
        const GameConfig parsed = Codec::parse(shown);
        if (stored) {
            GameConfig config = Codec::clampToEditorRanges(*stored);
            // Options the user changed in Steam, around the tool's part of the line, are the
            // game's own options now; the rest of the record is still what Apply stored.
            config.ownOptions = ownOptionsOfToolLine(parsed, stored->ownOptions);
            if (Codec::lineAgreesWithRecord(parsed, config))
                return {config, true, false};
        }
        return {parsed, true, false};
    }

    // The user's own gamescope line stays theirs and unchecked; its settings and what it starts
    // the game with are where the controls start when the user checks it. It wins over a stored
    // record, because Apply stores a record for every listed game, so a stored record does not
    // show that the user ever chose it, while the line is what the game runs with. The tool's line
    // replaces this one, so it is clamped to what the editors show.
    if (Codec::isUnmarkedGamescopeLine(shown))
        return {Codec::clampToEditorRanges(Codec::parse(shown)), false, false};

    // A stored record may hold anything the settings file was edited to; without one the game
    // starts from the defaults for new games. The game's own options are what it has now.
    GameConfig config = stored ? Codec::clampToEditorRanges(*stored) : newGameRecord;
    config.ownOptions = Codec::takeOverOwnOptions(shown);
    return {config, false, !stored};
}

PreparedRecords prepareFirstRecords(const SteamScan &scan, const QString &memoryDirectory,
                                    const GameConfig &newGameRecord)
{
    PreparedRecords prepared;
    prepared.memoryDirectory = memoryDirectory;
    prepared.accountId = scan.accountId;
    prepared.newGameRecord = newGameRecord;
    if (scan.accountId.isEmpty())
        return prepared;
    prepared.memory = AccountMemoryFiles(memoryDirectory).read(scan.accountId, &prepared.memoryError);
    // Without a localconfig.vdf no game is listed: there is nowhere to write a line.
    if (scan.localConfigPath.isEmpty())
        return prepared;
    const AccountMemory memory = prepared.memory.value_or(AccountMemory());
    prepared.records.reserve(scan.games.size());
    for (const GameEntry &game : scan.games)
        prepared.records.append(firstRecordFor(game, memory.record(game.appId), newGameRecord));
    return prepared;
}
