#include "library/GameLibrary.h"

#include "config/GameConfigStore.h"
#include "config/LaunchOptionsCodec.h"
#include "library/GpuChoice.h"

#include <QTimer>

#include <optional>

namespace {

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

GameLibrary::GameLibrary(QObject *parent) : QObject(parent), store(settingsStoreName, settingsStoreName)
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
    const GameConfig config = LaunchOptionsCodec::clampToEditorRanges(configs.value(appId));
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

// The games that still start from the defaults take the new ones; listeners hear of the listed
// ones, in list order.
void GameLibrary::followDefaults()
{
    const GameConfig record = newGameRecord();
    for (const QString &appId : std::as_const(fromDefaults))
        configs.insert(appId, record);
    QStringList changed;
    QSet<QString> seen;
    for (const GameEntry &entry : listed) {
        if (fromDefaults.contains(entry.appId) && !seen.contains(entry.appId)) {
            seen.insert(entry.appId);
            changed.append(entry.appId);
        }
    }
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

QString GameLibrary::chosenAccount() const
{
    return GameConfigStore(store).steamAccount();
}

bool GameLibrary::chooseAccount(const QString &accountId)
{
    if (accountId == steamScan.accountId)
        return false;
    GameConfigStore config(store);
    config.saveSteamAccount(accountId);
    config.sync();
    rescan();
    return true;
}

void GameLibrary::list(SteamScan scan)
{
    const QString previousAccount = steamScan.accountId;
    steamScan = std::move(scan);
    if (steamScan.accountId != previousAccount) {
        // Another account has launch options of its own: what was edited for the one before waits
        // until that one is chosen again. Edits made while Steam had no account yet go on with the
        // first one that appears.
        const bool restore = otherAccountEdits.contains(steamScan.accountId);
        if (!previousAccount.isEmpty() || restore) {
            auto edits = restore ? otherAccountEdits.take(steamScan.accountId)
                                 : std::pair<QMap<QString, GameConfig>, QSet<QString>>();
            QSet<QString> untouched = otherAccountFromDefaults.take(steamScan.accountId);
            if (!previousAccount.isEmpty()) {
                otherAccountEdits.insert(previousAccount, {std::move(configs), std::move(managed)});
                otherAccountFromDefaults.insert(previousAccount, std::move(fromDefaults));
            }
            configs = std::move(edits.first);
            managed = std::move(edits.second);
            fromDefaults = std::move(untouched);
        }
    }

    listed = std::exchange(steamScan.games, {});
    rows.clear();
    rows.reserve(listed.size());
    for (int row = 0; row < listed.size(); ++row) {
        const GameEntry &entry = listed[row];
        rows.insert(entry.appId, row);
        // Records and checks of games listed before stay: Refresh keeps what was not applied.
        if (configs.contains(entry.appId))
            continue;
        FirstRecord first = firstRecordOf(entry);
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
        return GameConfigStore(store).previousLaunchOptions(entry.appId);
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

QString GameLibrary::buildLine(const GameConfig &config) const
{
    return LaunchOptionsCodec::build(config, gpuList[compositing], gpuList[rendering], prefix,
                                     steamScan.losslessDll, refresh);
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
    const std::optional<GameConfig> stored = GameConfigStore(store).load(entry.appId);

    if (Codec::isManaged(line)) {
        // The line cannot tell an automatic cap from a fixed one, nor carry what frame generation
        // or upscaling left out; the record Apply stored beside it can, as long as it is what the
        // line was built from. Otherwise the line was changed elsewhere and speaks for itself.
        // parse() reads only unsigned digits, so the line rebuilt from its result is well formed;
        // it is not clamped, which would make a game pending that nobody touched.
        if (stored) {
            const GameConfig config = Codec::clampToEditorRanges(*stored);
            if (builtFromStoredRecord(config, line))
                return {config, true, false};
        }
        return {Codec::parse(line), true, false};
    }

    // The user's own gamescope line stays theirs and unchecked; its settings are where the controls
    // start when the user checks it. It wins over a stored record, because a stored record need not
    // show that the user ever chose it, while the line is what the game runs with. The tool's line
    // replaces this one, so it is clamped to what the editors show.
    if (Codec::isUnmarkedGamescopeLine(line))
        return {Codec::clampToEditorRanges(Codec::parse(line)), false, false};

    // A stored record may hold anything the settings file was edited to.
    if (stored)
        return {Codec::clampToEditorRanges(*stored), false, false};
    return {newGameRecord(), false, true};
}

bool GameLibrary::builtFromStoredRecord(const GameConfig &stored, const QString &line) const
{
    if (compositing < 0)
        return false;
    if (LaunchOptionsCodec::sameApartFromRenderGpu(buildLine(stored), line))
        return true;
    // An automatic cap was worked out from the refresh rate when the line was written; with that
    // cap the line is still the record's, and the cap follows the new rate (the game is pending).
    if (!stored.framecap || stored.caphz >= 1)
        return false;
    GameConfig atWrittenRate = stored;
    atWrittenRate.caphz = LaunchOptionsCodec::parse(line).caphz;
    return atWrittenRate.caphz >= 1 &&
           LaunchOptionsCodec::sameApartFromRenderGpu(buildLine(atWrittenRate), line);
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
    for (const QString &target : targets) {
        configs[target] = source;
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
            entry.launchOptions = std::move(now);
            changed.append(entry.appId);
        }
    }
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
    emitChanged(changed);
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
