#include "library/GameLibrary.h"

#include "config/GameConfigStore.h"
#include "config/LaunchOptionsCodec.h"
#include "library/GpuChoice.h"
#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"
#include "steam/VdfText.h"

#include <QFileInfo>
#include <QTimer>

#include <optional>

namespace {

// The memory of no account, shown while Steam has none.
const AccountMemory noMemory;

// Adds the options of one line that `into` lacks, each after the one before it in that line: the
// lines all order their options alike, so the union keeps that order.
void mergeInLineOrder(QStringList &into, const QStringList &options)
{
    qsizetype after = -1;
    for (const QString &option : options) {
        const qsizetype at = into.indexOf(option);
        if (at >= 0) {
            after = at;
            continue;
        }
        into.insert(++after, option);
    }
}

} // namespace

GameConfig recordForDisplay(int width, int height)
{
    GameConfig config;
    if (width <= 0 || height <= 0)
        return config;
    config.outputW = width;
    config.outputH = height;
    // Two thirds of each side, rounded down to an even number: 2560x1440 renders at 1706x960.
    config.renderW = (width * 2 / 3) & ~1;
    config.renderH = (height * 2 / 3) & ~1;
    return config;
}

GameLibrary::GameLibrary(const QString &memoryDirectory, QObject *parent)
    : QObject(parent), memoryFiles(memoryDirectory), shownMemory(&noMemory),
      store(settingsStoreName, settingsStoreName)
{
    if (const std::optional<GameConfig> stored = GameConfigStore(store).loadDefaults())
        defaults = LaunchOptionsCodec::clampToEditorRanges(*stored);
}

GameLibrary::~GameLibrary()
{
    saveCompositorHelp();
}

void GameLibrary::setGpus(QList<GpuInfo> gpus)
{
    gpuList = std::move(gpus);
    compositing = pickCompositingGpu(gpuList);
    // The GPU chosen before and saved by Apply, when it is still in the machine; otherwise the
    // default. Games that were applied with it then build the same line again and are not pending.
    const int remembered = GameConfigStore(store).findRenderGpu(gpuList);
    rendering = remembered >= 0 ? remembered : pickRenderingGpu(gpuList, compositing);
    emitChanged(listedIds());
}

void GameLibrary::setRenderGpu(int index)
{
    const int chosen = index >= 0 && index < gpuList.size() ? index : compositing;
    if (chosen == rendering)
        return;
    rendering = chosen;
    emitChanged(listedIds());
}

void GameLibrary::setGamescopePrefix(const QString &libraryPath)
{
    if (libraryPath == prefix)
        return;
    prefix = libraryPath;
    emitChanged(listedIds());
}

void GameLibrary::setRefreshRate(int hz)
{
    if (hz == refresh)
        return;
    refresh = hz;
    emitChanged(listedIds());
}

void GameLibrary::setDisplaySize(int width, int height)
{
    if (width == displayW && height == displayH)
        return;
    displayW = width;
    displayH = height;
    followDefaults();
}

void GameLibrary::setCompositor(CompositorFacts facts)
{
    compositorFacts = std::move(facts);
    if (!compositorFacts.helpRan || compositorFacts.stamp.isNull())
        return;
    // The store writes its whole file and flushes it to disk, which at start-up would hold up the
    // window's first paint by some milliseconds: it is done a tenth of a second later, or when the
    // library goes, whichever comes first.
    compositorHelpUnsaved = true;
    QTimer::singleShot(100, this, [this] { saveCompositorHelp(); });
}

std::optional<CachedCompositorHelp> GameLibrary::knownCompositorHelp() const
{
    if (!compositorFacts.stamp.isNull())
        return CachedCompositorHelp{compositorFacts.stamp, compositorFacts.help};
    return GameConfigStore(store).compositorHelp();
}

void GameLibrary::saveCompositorHelp()
{
    if (!compositorHelpUnsaved)
        return;
    compositorHelpUnsaved = false;
    GameConfigStore(store).saveCompositorHelp({compositorFacts.stamp, compositorFacts.help});
}

OptionSupport GameLibrary::optionSupport(const QString &option) const
{
    if (compositorFacts.program.isEmpty())
        return OptionSupport::NoCompositor;
    if (!compositorFacts.help.known)
        return OptionSupport::Unknown;
    return compositorFacts.help.options.contains(option) ? OptionSupport::Accepted : OptionSupport::Lacking;
}

QStringList GameLibrary::lackingOptions() const
{
    if (compositorFacts.program.isEmpty() || !compositorFacts.help.known)
        return {};
    QStringList carried;
    QList<QStringList> merged; // most games share one of a few option lists
    for (const GameEntry &entry : listed) {
        if (!managed.contains(entry.appId))
            continue;
        QStringList options = LaunchOptionsCodec::compositorOptions(configs.value(entry.appId));
        if (merged.contains(options))
            continue;
        mergeInLineOrder(carried, options);
        merged.append(std::move(options));
    }
    if (carried.isEmpty())
        carried = LaunchOptionsCodec::compositorOptions(newGameRecord());
    QStringList lacking;
    for (const QString &option : std::as_const(carried)) {
        if (!compositorFacts.help.options.contains(option))
            lacking.append(option);
    }
    return lacking;
}

StartProblem GameLibrary::startProblem(const QList<LaunchOptionsChange> &changes) const
{
    StartProblem problem;
    problem.compositorMissing = compositorFacts.program.isEmpty();
    if (!problem.compositorMissing && !compositorFacts.help.known)
        return problem; // nothing is known to be missing
    for (const LaunchOptionsChange &change : changes) {
        if (!LaunchOptionsCodec::isManaged(change.launchOptions))
            continue; // the user's own options given back
        if (problem.compositorMissing) {
            ++problem.lines;
            continue;
        }
        QStringList lacking = LaunchOptionsCodec::compositorOptions(configs.value(change.appId));
        lacking.removeIf(
            [&](const QString &option) { return compositorFacts.help.options.contains(option); });
        if (lacking.isEmpty())
            continue;
        mergeInLineOrder(problem.lackingOptions, lacking);
        ++problem.lines;
    }
    return problem;
}

GameConfig GameLibrary::newGameRecord() const
{
    return defaults ? *defaults : recordForDisplay(displayW, displayH);
}

void GameLibrary::setDefaultsFrom(const QString &appId)
{
    // The settings, not the game's own options: those belong to the game they were written for.
    GameConfig config = LaunchOptionsCodec::clampToEditorRanges(configs.value(appId));
    config.ownOptions.clear();
    defaults = config;
    GameConfigStore saved(store);
    saved.saveDefaults(config);
    saved.sync();
    followDefaults();
}

void GameLibrary::resetDefaults()
{
    if (!defaults)
        return;
    defaults.reset();
    GameConfigStore saved(store);
    saved.removeDefaults();
    saved.sync();
    followDefaults();
}

// The games that still start from the defaults take the new ones, each keeping its own options;
// what the store gives them is that too, so the change is no edit. Listeners hear of the listed
// ones, in list order.
void GameLibrary::followDefaults()
{
    const GameConfig record = newGameRecord();
    for (const QString &appId : std::as_const(fromDefaults)) {
        GameConfig config = record;
        config.ownOptions = configs.value(appId).ownOptions;
        configs.insert(appId, config);
    }
    QStringList changed;
    QSet<QString> seen;
    for (const GameEntry &entry : listed) {
        if (fromDefaults.contains(entry.appId) && !seen.contains(entry.appId)) {
            seen.insert(entry.appId);
            changed.append(entry.appId);
        }
    }
    rereadSaved(changed);
    emitChanged(changed);
}

void GameLibrary::load(SteamScan scan)
{
    emit gamesAboutToBeReset();
    list(std::move(scan));
    emit gamesReset();
}

void GameLibrary::rescan()
{
    load(scanSteam(chosenAccount()));
}

void GameLibrary::reloadFromSteam()
{
    SteamScan scan = scanSteam(chosenAccount());
    emit gamesAboutToBeReset();
    configs.clear();
    managed.clear();
    fromDefaults.clear();
    list(std::move(scan));
    emit gamesReset();
}

SteamAccountChoice GameLibrary::chosenAccount() const
{
    return GameConfigStore(store).steamAccount();
}

bool GameLibrary::chooseAccount(const QString &accountId)
{
    if (accountId == steamScan.accountId)
        return false;
    GameConfigStore config(store);
    config.saveSteamAccount({accountId, mostRecentLogin(steamScan.accounts)});
    config.sync();
    rescan();
    return true;
}

void GameLibrary::list(SteamScan scan)
{
    const QString previousAccount = steamScan.accountId;
    steamScan = std::move(scan);
    // A choice made while Steam's most recent login was another is over once Steam has a new one;
    // it is forgotten, so that a later login back does not bring it back.
    GameConfigStore settings(store);
    const SteamAccountChoice choice = settings.steamAccount();
    if (!steamScan.root.isEmpty() && !choice.accountId.isEmpty() &&
        choice.mostRecentLogin != mostRecentLogin(steamScan.accounts)) {
        settings.saveSteamAccount({});
        settings.sync();
    }
    if (steamScan.accountId != previousAccount) {
        // Another account has launch options of its own: what was edited for the one before waits
        // until that one is chosen again.
        if (!previousAccount.isEmpty()) {
            otherAccountEdits.insert(previousAccount, {std::move(configs), std::move(managed)});
            otherAccountFromDefaults.insert(previousAccount, std::move(fromDefaults));
        }
        auto edits = otherAccountEdits.take(steamScan.accountId);
        configs = std::move(edits.first);
        managed = std::move(edits.second);
        fromDefaults = otherAccountFromDefaults.take(steamScan.accountId);
    }

    moveLegacyEntries();
    shownMemory = steamScan.accountId.isEmpty() ? &noMemory : &memoryOf(steamScan.accountId);

    // The lines the games had when they were listed last, for records that follow their line.
    QHash<QString, QString> linesBefore;
    if (steamScan.accountId == previousAccount) {
        for (const GameEntry &entry : std::as_const(listed))
            linesBefore.insert(entry.appId, entry.launchOptions);
    }
    // Without a localconfig.vdf there is nowhere to write a line, so no game is offered; the
    // window says why.
    listed = steamScan.localConfigPath.isEmpty() ? QList<GameEntry>() : std::exchange(steamScan.games, {});
    steamScan.games.clear();
    rows.clear();
    rows.reserve(listed.size());
    saved.clear();
    saved.reserve(listed.size());
    for (int row = 0; row < listed.size(); ++row) {
        const GameEntry &entry = listed[row];
        rows.insert(entry.appId, row);
        const FirstRecord first = firstRecordOf(entry);
        saved.insert(entry.appId, {first.config, first.managed});
        // Records and checks of games listed before stay: Refresh keeps what was not applied.
        if (configs.contains(entry.appId)) {
            const auto before = linesBefore.constFind(entry.appId);
            if (before != linesBefore.cend())
                followLine(entry.appId, *before, entry.launchOptions);
            continue;
        }
        configs.insert(entry.appId, first.config);
        if (first.managed)
            managed.insert(entry.appId);
        if (first.fromDefaults)
            fromDefaults.insert(entry.appId);
    }
}

const GameEntry *GameLibrary::game(const QString &appId) const
{
    const int row = rowOf(appId);
    return row >= 0 ? &listed[row] : nullptr;
}

void GameLibrary::setManaged(const QString &appId, bool on)
{
    if (managed.contains(appId) == on)
        return;
    if (on) {
        managed.insert(appId);
        fromDefaults.remove(appId); // checked from now on: what it has now is its own
    } else {
        managed.remove(appId);
    }
    emitChanged({appId});
}

void GameLibrary::setConfig(const QString &appId, const GameConfig &config)
{
    const auto it = configs.constFind(appId);
    if (it != configs.constEnd() && *it == config)
        return;
    configs.insert(appId, config);
    fromDefaults.remove(appId);
    emitChanged({appId});
}

QString GameLibrary::desiredLine(const GameEntry &entry) const
{
    if (compositing < 0)
        return entry.launchOptions; // without a GPU the tool changes nothing

    if (managed.contains(entry.appId))
        return buildLine(configs.value(entry.appId));

    // Unchecked: only the tool's own line is taken back; a line the user wrote stays theirs.
    if (LaunchOptionsCodec::isManaged(entry.launchOptions))
        return memory().previousLaunchOptions(entry.appId);
    return entry.launchOptions;
}

QString GameLibrary::desiredLine(const QString &appId) const
{
    const GameEntry *entry = game(appId);
    return entry ? desiredLine(*entry) : QString();
}

QList<LaunchOptionsChange> GameLibrary::pendingChanges() const
{
    QList<LaunchOptionsChange> changes;
    for (const GameEntry &entry : listed) {
        QString line = desiredLine(entry);
        if (line != entry.launchOptions)
            changes.append({entry.appId, std::move(line)});
    }
    return changes;
}

qsizetype GameLibrary::pendingCount() const
{
    qsizetype count = 0;
    for (const GameEntry &entry : listed) {
        if (desiredLine(entry) != entry.launchOptions)
            ++count;
    }
    return count;
}

bool GameLibrary::isEdited(const QString &appId) const
{
    const auto it = saved.constFind(appId);
    if (it == saved.cend())
        return false;
    return managed.contains(appId) != it->second || configs.value(appId) != it->first;
}

QStringList GameLibrary::pendingEdits() const
{
    QStringList edited;
    for (int row = 0; row < listed.size(); ++row) {
        const GameEntry &entry = listed[row];
        if (rowOf(entry.appId) == row && isEdited(entry.appId) && isPending(entry))
            edited.append(entry.appId);
    }
    return edited;
}

bool GameLibrary::hasPendingEdits() const
{
    for (const GameEntry &entry : listed) {
        if (isEdited(entry.appId) && isPending(entry))
            return true;
    }
    return false;
}

void GameLibrary::discardEdits()
{
    QStringList changed;
    QMap<QString, GameConfig> keptConfigs;
    QSet<QString> keptManaged;
    QSet<QString> keptFromDefaults;
    for (int row = 0; row < listed.size(); ++row) {
        const QString &appId = listed[row].appId;
        if (rowOf(appId) != row)
            continue; // listed twice: its first row speaks for it
        if (isEdited(appId))
            changed.append(appId);
        const auto &[config, on] = saved.value(appId);
        keptConfigs.insert(appId, config);
        if (on)
            keptManaged.insert(appId);
        if (firstRecordOf(listed[row]).fromDefaults)
            keptFromDefaults.insert(appId);
    }
    configs = std::move(keptConfigs);
    managed = std::move(keptManaged);
    fromDefaults = std::move(keptFromDefaults);
    emitChanged(changed);
}

void GameLibrary::recordsSaved()
{
    QStringList edited;
    for (int row = 0; row < listed.size(); ++row) {
        const QString &appId = listed[row].appId;
        if (rowOf(appId) == row && isEdited(appId))
            edited.append(appId);
    }
    rereadSaved(edited);
}

void GameLibrary::rereadSaved(const QStringList &appIds)
{
    for (const QString &appId : appIds) {
        if (const GameEntry *entry = game(appId))
            saved.insert(appId, firstRecord(*entry));
    }
}

QString GameLibrary::buildLine(const GameConfig &config) const
{
    // The codec speaks the line as Steam shows it; Steam's file holds it with Steam's escapes.
    return escapedVdfValue(LaunchOptionsCodec::build(config, gpuList[compositing], gpuList[rendering], prefix,
                                                     steamScan.losslessDll, refresh));
}

QStringList GameLibrary::unusedOwnVariables(const QString &appId) const
{
    if (compositing < 0)
        return {};
    return LaunchOptionsCodec::unusedOwnVariables(configs.value(appId), gpuList[compositing],
                                                  gpuList[rendering], prefix, steamScan.losslessDll);
}

QStringList GameLibrary::droppedGamescopeOptions(const QString &appId) const
{
    const GameEntry *entry = game(appId);
    if (!entry)
        return {};
    const QString line = unescapedVdfValue(entry->launchOptions);
    if (!LaunchOptionsCodec::isUnmarkedGamescopeLine(line))
        return {};
    return LaunchOptionsCodec::droppedGamescopeOptions(line);
}

std::pair<GameConfig, bool> GameLibrary::firstRecord(const GameEntry &entry) const
{
    FirstRecord first = firstRecordOf(entry);
    return {first.config, first.managed};
}

GameLibrary::FirstRecord GameLibrary::firstRecordOf(const GameEntry &entry) const
{
    namespace Codec = LaunchOptionsCodec; // isManaged() alone would be the library's own
    const QString &line = entry.launchOptions;
    const QString shown = unescapedVdfValue(line); // the line as the codec and the user read it
    const std::optional<GameConfig> stored = memory().record(entry.appId);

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
            config.ownOptions = parsed.ownOptions;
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
    GameConfig config = stored ? Codec::clampToEditorRanges(*stored) : newGameRecord();
    config.ownOptions = Codec::takeOverOwnOptions(shown);
    return {config, false, !stored};
}

void GameLibrary::followLine(const QString &appId, const QString &before, const QString &now)
{
    namespace Codec = LaunchOptionsCodec;
    if (before == now)
        return;
    const QString shownBefore = unescapedVdfValue(before);
    const QString shownNow = unescapedVdfValue(now);
    // The tool's own lines are matched to their records when the games are first listed.
    if (Codec::isManaged(shownBefore) || Codec::isManaged(shownNow))
        return;
    const auto it = configs.find(appId);
    if (it == configs.end())
        return;
    // A record the user has not edited since it was taken from the line takes the new line; a
    // checked game keeps the settings chosen for it, and only its own options follow.
    if (managed.contains(appId)) {
        if (it->ownOptions == Codec::takeOverOwnOptions(shownBefore))
            it->ownOptions = Codec::takeOverOwnOptions(shownNow);
        return;
    }
    const GameEntry *entry = game(appId);
    if (!entry)
        return;
    GameEntry old = *entry;
    old.launchOptions = before;
    if (*it == firstRecord(old).first) {
        GameEntry fresh = *entry;
        fresh.launchOptions = now;
        *it = firstRecord(fresh).first;
    }
}

QStringList GameLibrary::copyTargets(const QString &appId) const
{
    QStringList targets;
    for (const GameEntry &entry : listed) {
        if (entry.appId != appId && managed.contains(entry.appId) && !targets.contains(entry.appId))
            targets.append(entry.appId);
    }
    return targets;
}

void GameLibrary::copySettings(const QString &appId)
{
    const QStringList targets = copyTargets(appId);
    if (targets.isEmpty())
        return;
    const GameConfig source = configs.value(appId);
    // A game's own options (its arguments, its wrappers) are its own: each target keeps its.
    for (const QString &target : targets) {
        GameConfig copy = source;
        copy.ownOptions = configs.value(target).ownOptions;
        configs[target] = copy;
        fromDefaults.remove(target);
    }
    emitChanged(targets);
}

void GameLibrary::setCurrentLaunchOptions(const QHash<QString, QString> &byAppId)
{
    QStringList changed;
    for (GameEntry &entry : listed) {
        QString now = byAppId.value(entry.appId);
        if (now != entry.launchOptions) {
            const QString before = std::exchange(entry.launchOptions, std::move(now));
            followLine(entry.appId, before, entry.launchOptions);
            changed.append(entry.appId);
        }
    }
    rereadSaved(changed);
    emitChanged(changed);
}

void GameLibrary::setWrittenLaunchOptions(const QList<LaunchOptionsChange> &written)
{
    QStringList changed;
    for (const LaunchOptionsChange &change : written) {
        const int row = rowOf(change.appId);
        if (row < 0 || listed[row].launchOptions == change.launchOptions)
            continue;
        listed[row].launchOptions = change.launchOptions;
        changed.append(change.appId);
    }
    rereadSaved(changed);
    emitChanged(changed);
}

bool GameLibrary::saveMemory(const AccountMemory &memory, QString *error)
{
    if (steamScan.accountId.isEmpty()) {
        if (error)
            *error = tr("no Steam account is shown");
        return false;
    }
    return writeMemory(steamScan.accountId, memory, error);
}

AccountMemory &GameLibrary::memoryOf(const QString &accountId)
{
    const auto known = memories.find(accountId);
    if (known != memories.end())
        return known->second;
    QString problem;
    std::optional<AccountMemory> read = memoryFiles.read(accountId, &problem);
    if (!read)
        unreadableMemories.insert(accountId, problem);
    return memories.emplace(accountId, std::move(read).value_or(AccountMemory())).first->second;
}

bool GameLibrary::writeMemory(const QString &accountId, const AccountMemory &memory, QString *error)
{
    AccountMemory &kept = memoryOf(accountId);
    // The file holds it already: it was read or written as it is (and is still there).
    if (memory == kept && !unreadableMemories.contains(accountId) &&
        (memory.isEmpty() || QFileInfo::exists(memoryFiles.path(accountId))))
        return true;
    // The file holds what the user cannot get back; one that could not be read is not replaced by
    // what is known without it. The user mends or removes it, and the next start reads it again.
    if (unreadableMemories.contains(accountId)) {
        if (error)
            *error = unreadableMemories.value(accountId);
        return false;
    }
    if (!memoryFiles.write(accountId, memory, error))
        return false;
    kept = memory;
    return true;
}

// Earlier versions kept the user's own launch options and the records per app, in the settings
// store, for whichever account was shown. Each app's entries go to every account whose
// localconfig.vdf holds the tool's line for it, since they were written with that line, and the
// entries no account uses so go to the account shown. They leave the settings store only once
// every account's file holds them; until then each start tries again, and what an account's file
// holds already wins over them.
void GameLibrary::moveLegacyEntries()
{
    GameConfigStore settings(store);
    const QStringList appIds = settings.legacyAppIds();
    if (appIds.isEmpty() || steamScan.accountId.isEmpty())
        return;

    QHash<QString, QStringList> owners;
    for (const SteamAccount &account : std::as_const(steamScan.accounts)) {
        const QHash<QString, QString> lines =
            indexLaunchOptions(readLocalConfigForEdit(account.localConfigPath).value_or(QString()));
        for (const QString &appId : appIds) {
            if (LaunchOptionsCodec::isManaged(lines.value(appId)))
                owners[appId].append(account.id);
        }
    }

    QMap<QString, AccountMemory> moved;
    for (const QString &appId : appIds) {
        const std::optional<QString> previous = settings.legacyPreviousLaunchOptions(appId);
        const std::optional<GameConfig> record = settings.legacyRecord(appId);
        for (const QString &accountId : owners.value(appId, {steamScan.accountId})) {
            auto it = moved.find(accountId);
            if (it == moved.end())
                it = moved.insert(accountId, memoryOf(accountId));
            if (previous && !it->hasPreviousLaunchOptions(appId))
                it->setPreviousLaunchOptions(appId, *previous);
            if (record && !it->record(appId))
                it->setRecord(appId, *record);
        }
    }

    bool allWritten = true;
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        if (*it == memoryOf(it.key()))
            continue;
        if (!writeMemory(it.key(), *it, nullptr)) {
            // Kept all the same: Apply writes it with the next change, or fails without writing.
            memoryOf(it.key()) = *it;
            allWritten = false;
        }
    }
    if (allWritten) {
        settings.removeLegacyEntries();
        settings.sync();
    }
}

QStringList GameLibrary::listedIds() const
{
    QStringList ids;
    ids.reserve(listed.size());
    for (const GameEntry &entry : listed)
        ids.append(entry.appId);
    return ids;
}

void GameLibrary::emitChanged(const QStringList &appIds)
{
    if (!appIds.isEmpty())
        emit gamesChanged(appIds);
}
