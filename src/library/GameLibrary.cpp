#include "library/GameLibrary.h"

#include "config/GameConfigStore.h"
#include "config/LaunchOptionsCodec.h"
#include "steam/VdfText.h"

#include <QDir>
#include <QTimer>
#include <QUuid>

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

GameLibrary::GameLibrary(const QString &memoryDirectory, const QString &profileDirectory, QObject *parent)
    : QObject(parent), memories(memoryDirectory), shownMemory(&noMemory), profileFile(profileDirectory),
      store(settingsStoreName, settingsStoreName)
{
    defaults = GameConfigStore(store).loadDefaults();
    profileList = profileFile.read(&profileFileError).value_or(QList<Profile>());
    newGameProfileId = GameConfigStore(store).newGameProfile();
    migrateDefaults();
}

void GameLibrary::migrateDefaults()
{
    if (!defaults || !profileFileError.isEmpty())
        return;
    QString name = QStringLiteral("Defaults");
    for (int n = 2; profileNamed(name) && profileNamed(name)->settings != *defaults; ++n)
        name = QStringLiteral("Defaults %1").arg(n);
    const QString id = storeProfile(name, *defaults, nullptr);
    if (id.isEmpty())
        return; // they stay where they are, and count as before
    GameConfigStore saved(store);
    saved.saveNewGameProfile(id);
    saved.removeDefaults();
    saved.sync();
    newGameProfileId = id;
    defaults.reset();
}

QString GameLibrary::newGameProfile() const
{
    return profile(newGameProfileId) ? newGameProfileId : QString();
}

void GameLibrary::setNewGameProfile(const QString &profileId)
{
    const QString id = profile(profileId) ? profileId : QString();
    if (id == newGameProfile() && (!id.isEmpty() || !defaults))
        return;
    newGameProfileId = id;
    GameConfigStore saved(store);
    saved.saveNewGameProfile(id);
    if (defaults && !id.isEmpty()) {
        defaults.reset();
        saved.removeDefaults();
    }
    saved.sync();
    followDefaults();
}

GameLibrary::~GameLibrary()
{
    saveCompositorHelp();
}

void GameLibrary::setGpus(QList<GpuInfo> gpus)
{
    // The GPU chosen before and saved by Apply, when it is still in the machine; otherwise the
    // default.
    const int remembered = GameConfigStore(store).findRenderGpu(gpus);
    facts.takeGpus(std::move(gpus), remembered);
    emitChanged(listedIds());
}

void GameLibrary::setRenderGpu(int index)
{
    if (facts.chooseRenderGpu(index))
        emitChanged(listedIds());
}

void GameLibrary::setGamescopePrefix(const QString &libraryPath)
{
    if (libraryPath == facts.gamescopePrefix)
        return;
    facts.gamescopePrefix = libraryPath;
    emitChanged(listedIds());
}

void GameLibrary::setRefreshRate(int hz)
{
    if (hz == facts.refreshHz)
        return;
    facts.refreshHz = hz;
    emitChanged(listedIds());
}

void GameLibrary::setDisplaySize(int width, int height)
{
    if (width == facts.displayWidth && height == facts.displayHeight)
        return;
    facts.displayWidth = width;
    facts.displayHeight = height;
    followDefaults();
}

void GameLibrary::setCompositor(CompositorFacts compositor)
{
    const LaunchOptionsCodec::CompositorSpelling before = facts.spelling();
    facts.compositor = std::move(compositor);
    emit compositorChanged();
    // Another build spells the lines otherwise: every managed game's line is built again.
    if (facts.spelling() != before)
        emitChanged(listedIds());
    if (!facts.compositor.helpRan || facts.compositor.stamp.isNull())
        return;
    // The store writes its whole file and flushes it to disk, which at start-up would hold up the
    // window's first paint by some milliseconds: it is done a tenth of a second later, or when the
    // library goes, whichever comes first.
    compositorHelpUnsaved = true;
    QTimer::singleShot(100, this, [this] { saveCompositorHelp(); });
}

std::optional<CachedCompositorHelp> GameLibrary::knownCompositorHelp() const
{
    if (!facts.compositor.stamp.isNull())
        return CachedCompositorHelp{facts.compositor.stamp, facts.compositor.help};
    return GameConfigStore(store).compositorHelp();
}

void GameLibrary::saveCompositorHelp()
{
    if (!compositorHelpUnsaved)
        return;
    compositorHelpUnsaved = false;
    GameConfigStore(store).saveCompositorHelp({facts.compositor.stamp, facts.compositor.help});
}

QStringList GameLibrary::lackingOptions() const
{
    if (!facts.optionListKnown())
        return {};
    QStringList carried;
    QList<QStringList> merged; // most games share one of a few option lists
    for (const GameEntry &entry : listed) {
        if (!managed.contains(entry.appId))
            continue;
        QStringList options = facts.lineOptions(configs.value(entry.appId));
        if (merged.contains(options))
            continue;
        mergeInLineOrder(carried, options);
        merged.append(std::move(options));
    }
    if (carried.isEmpty())
        carried = facts.lineOptions(newGameRecord());
    return facts.lacking(carried);
}

StartProblem GameLibrary::startProblem(const QList<LaunchOptionsChange> &changes) const
{
    StartProblem problem;
    problem.compositorMissing = facts.compositor.program.isEmpty();
    if (!problem.compositorMissing && !facts.compositor.help.known)
        return problem; // nothing is known to be missing
    for (const LaunchOptionsChange &change : changes) {
        if (!LaunchOptionsCodec::isManaged(change.launchOptions))
            continue; // the user's own options given back
        if (problem.compositorMissing) {
            ++problem.lines;
            continue;
        }
        const QStringList lacking = facts.lacking(facts.lineOptions(configs.value(change.appId)));
        if (lacking.isEmpty())
            continue;
        mergeInLineOrder(problem.lackingOptions, lacking);
        ++problem.lines;
    }
    return problem;
}

GameConfig GameLibrary::newGameRecord() const
{
    if (const Profile *followed = profile(newGameProfileId))
        return recordForNewGames(followed->settings, facts.displayWidth, facts.displayHeight);
    return recordForNewGames(defaults, facts.displayWidth, facts.displayHeight);
}

void GameLibrary::setDefaultsFrom(const QString &appId)
{
    // The settings, not the game's own options: those belong to the game they were written for.
    GameConfig config = LaunchOptionsCodec::clampToEditorRanges(configs.value(appId));
    config.ownOptions.clear();
    if (const QString followed = followedProfile(appId); profile(followed)) {
        setNewGameProfile(followed);
        return;
    }
    if (profileFileError.isEmpty()) {
        const QString id = storeProfile(QStringLiteral("Defaults"), config, nullptr);
        if (!id.isEmpty()) {
            emit profilesChanged();
            setNewGameProfile(id);
            return;
        }
    }
    // Without the profiles, as a record of their own.
    newGameProfileId.clear();
    defaults = config;
    GameConfigStore saved(store);
    saved.saveDefaults(config);
    saved.sync();
    followDefaults();
}

void GameLibrary::resetDefaults()
{
    if (!hasDefaults())
        return;
    defaults.reset();
    newGameProfileId.clear();
    GameConfigStore saved(store);
    saved.removeDefaults();
    saved.saveNewGameProfile({});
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

void GameLibrary::load(SteamScan scan, std::optional<PreparedRecords> prepared)
{
    emit gamesAboutToBeReset();
    list(std::move(scan), std::move(prepared));
    emit gamesReset();
}

void GameLibrary::rescan()
{
    load(scanSteam(chosenAccount(), QDir::homePath(), IconLookup::WhenShown));
}

void GameLibrary::reloadFromSteam()
{
    SteamScan scan = scanSteam(chosenAccount(), QDir::homePath(), IconLookup::WhenShown);
    emit gamesAboutToBeReset();
    configs.clear();
    managed.clear();
    fromDefaults.clear();
    following.clear();
    list(std::move(scan), std::nullopt);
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

void GameLibrary::list(SteamScan scan, std::optional<PreparedRecords> prepared)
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
            if (const qsizetype pending = pendingEdits().size(); pending > 0)
                otherAccountPending.insert(previousAccount, pending);
            otherAccountEdits.insert(previousAccount, {std::move(configs), std::move(managed)});
            otherAccountFromDefaults.insert(previousAccount, std::move(fromDefaults));
            otherAccountFollowing.insert(previousAccount, std::move(following));
        }
        auto edits = otherAccountEdits.take(steamScan.accountId);
        configs = std::move(edits.first);
        managed = std::move(edits.second);
        fromDefaults = otherAccountFromDefaults.take(steamScan.accountId);
        following = otherAccountFollowing.take(steamScan.accountId);
        otherAccountPending.remove(steamScan.accountId);
    }

    // Records worked out beside the scan hold while they were made from what is used here: the
    // account's file as it is read now (it is read once), and the same record for new games. When
    // the account's memory is known already (read before, or just given entries of earlier
    // versions), they are worked out again.
    memories.moveLegacyEntries(store, steamScan.accounts, steamScan.accountId);
    const bool takePrepared =
        prepared && !steamScan.accountId.isEmpty() && prepared->memoryDirectory == memories.directory() &&
        prepared->accountId == steamScan.accountId && prepared->records.size() == steamScan.games.size() &&
        prepared->newGameRecord == newGameRecord() &&
        memories.take(steamScan.accountId, std::move(prepared->memory), prepared->memoryError);
    shownMemory = steamScan.accountId.isEmpty() ? &noMemory : &memories.of(steamScan.accountId);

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
    const QHash<QString, std::pair<GameConfig, bool>> savedBefore = std::exchange(saved, {});
    saved.reserve(listed.size());
    savedFollowing.clear();
    for (int row = 0; row < listed.size(); ++row) {
        const GameEntry &entry = listed[row];
        rows.insert(entry.appId, row);
        QString profileId;
        FirstRecord first;
        if (takePrepared) {
            first = prepared->records[row];
            takeProfile(entry, first, &profileId);
        } else {
            first = firstRecordOf(entry, &profileId);
        }
        saved.insert(entry.appId, {first.config, first.managed});
        if (!profileId.isEmpty())
            savedFollowing.insert(entry.appId, profileId);
        // Records and checks of games listed before stay: Refresh keeps what was not applied.
        if (configs.contains(entry.appId)) {
            const auto before = linesBefore.constFind(entry.appId);
            if (before != linesBefore.cend()) {
                const auto listedAs = savedBefore.constFind(entry.appId);
                followLine(entry.appId, *before, entry.launchOptions,
                           listedAs != savedBefore.cend() ? std::optional(listedAs->first) : std::nullopt);
                checkFollowing(entry.appId);
            }
            continue;
        }
        configs.insert(entry.appId, first.config);
        if (first.managed)
            managed.insert(entry.appId);
        if (first.fromDefaults)
            fromDefaults.insert(entry.appId);
        if (!profileId.isEmpty())
            following.insert(entry.appId, profileId);
        // An edit kept from an earlier run (the command line's) is an edit again.
        if (const std::optional<PendingEdit> kept = shownMemory->pendingEdit(entry.appId)) {
            const GameConfig config = LaunchOptionsCodec::clampToEditorRanges(kept->config);
            if (config == first.config && kept->managed == first.managed)
                continue;
            configs.insert(entry.appId, config);
            if (kept->managed)
                managed.insert(entry.appId);
            else
                managed.remove(entry.appId);
            fromDefaults.remove(entry.appId);
            checkFollowing(entry.appId);
        }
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
        // Checked from now on: it follows the profile for new games, or what it has is its own.
        if (fromDefaults.remove(appId) && profile(newGameProfileId))
            following.insert(appId, newGameProfileId);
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
    checkFollowing(appId);
    emitChanged({appId});
}

QString GameLibrary::desiredLine(const GameEntry &entry) const
{
    if (!entry.readOnly.isEmpty())
        return entry.launchOptions; // a shortcut whose file could not be edited safely
    if (!facts.hasGpu())
        return entry.launchOptions; // without a GPU the tool changes nothing

    if (managed.contains(entry.appId))
        return buildLine(configs.value(entry.appId));

    // Unchecked: only the tool's own line is taken back; a line the user wrote stays theirs.
    switch (giveBack(entry)) {
    case GiveBack::RememberedLine:
        return memory().previousLaunchOptions(entry.appId);
    case GiveBack::OwnOptions:
        return escapedVdfValue(configs.value(entry.appId).ownOptions);
    case GiveBack::Nothing:
        break;
    }
    return entry.launchOptions;
}

GiveBack GameLibrary::giveBack(const GameEntry &entry) const
{
    namespace Codec = LaunchOptionsCodec;
    if (!entry.readOnly.isEmpty() || !facts.hasGpu() || managed.contains(entry.appId) ||
        !Codec::isManaged(entry.launchOptions))
        return GiveBack::Nothing;
    const GameConfig config = configs.value(entry.appId);
    // A text the line cannot carry is no line to give Steam either.
    if (!Codec::ownOptionsProblem(config.ownOptions).isEmpty())
        return GiveBack::RememberedLine;
    const QString takenOver =
        Codec::takeOverOwnOptions(unescapedVdfValue(memory().previousLaunchOptions(entry.appId)));
    if (config.ownOptions == takenOver)
        return GiveBack::RememberedLine;
    // After a restart the record holds what the tool's line carried of them: blanks made single,
    // the variables the tool sets itself left out. Both as the line carries them tell.
    const auto carried = [&](const QString &ownOptions) {
        GameConfig withThem = config;
        withThem.ownOptions = ownOptions;
        return Codec::parse(unescapedVdfValue(buildLine(withThem))).ownOptions;
    };
    const QString now = carried(config.ownOptions);
    if (now == carried(takenOver))
        return GiveBack::RememberedLine;
    // A line of earlier versions carries none of the remembered options, and neither does the record
    // Apply stored with it: no own options then are none taken out since.
    if (now.isEmpty()) {
        const std::optional<GameConfig> stored = memory().record(entry.appId);
        if (!stored || carried(stored->ownOptions).isEmpty())
            return GiveBack::RememberedLine;
    }
    return GiveBack::OwnOptions;
}

QList<LeftOutOwnOptions> GameLibrary::leftOutOwnOptions(const QList<LaunchOptionsChange> &changes) const
{
    QList<LeftOutOwnOptions> leftOut;
    for (const LaunchOptionsChange &change : changes) {
        const GameEntry *entry = game(change.appId);
        if (!entry || !managed.contains(change.appId))
            continue;
        const QString ownOptions = configs.value(change.appId).ownOptions;
        const QString problem = LaunchOptionsCodec::ownOptionsProblem(ownOptions);
        if (!problem.isEmpty())
            leftOut.append({change.appId, entry->name, ownOptions, problem});
    }
    return leftOut;
}

QString GameLibrary::desiredLine(const QString &appId) const
{
    const GameEntry *entry = game(appId);
    return entry ? desiredLine(*entry) : QString();
}

QString GameLibrary::desiredLine(const GameEntry &entry, LastBuilt &last) const
{
    if (!facts.hasGpu() || !managed.contains(entry.appId))
        return desiredLine(entry);
    const auto config = configs.constFind(entry.appId);
    const GameConfig &record = config != configs.cend() ? *config : GameConfig();
    if (last.config != record) {
        last.config = record;
        last.line = buildLine(record);
    }
    return last.line;
}

QList<LaunchOptionsChange> GameLibrary::pendingChanges() const
{
    QList<LaunchOptionsChange> changes;
    LastBuilt last;
    for (const GameEntry &entry : listed) {
        QString line = desiredLine(entry, last);
        if (line != entry.launchOptions)
            changes.append({entry.appId, std::move(line)});
    }
    return changes;
}

qsizetype GameLibrary::pendingCount() const
{
    qsizetype count = 0;
    LastBuilt last;
    for (const GameEntry &entry : listed) {
        if (desiredLine(entry, last) != entry.launchOptions)
            ++count;
    }
    return count;
}

bool GameLibrary::isEdited(const QString &appId) const
{
    const auto it = saved.constFind(appId);
    if (it == saved.cend())
        return false;
    return managed.contains(appId) != it->second || configs.value(appId) != it->first ||
           following.value(appId) != savedFollowing.value(appId);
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

QList<WaitingEdits> GameLibrary::otherAccountsEdits() const
{
    QList<WaitingEdits> waiting;
    QSet<QString> named;
    for (const SteamAccount &account : steamScan.accounts) {
        const qsizetype games = otherAccountPending.value(account.id);
        if (games > 0 && account.id != steamScan.accountId) {
            waiting.append(
                {account.id, account.personaName.isEmpty() ? account.id : account.personaName, games});
            named.insert(account.id);
        }
    }
    // An account that has left Steam's list since still has its edits.
    for (auto it = otherAccountPending.cbegin(); it != otherAccountPending.cend(); ++it) {
        if (!named.contains(it.key()) && it.key() != steamScan.accountId)
            waiting.append({it.key(), it.key(), it.value()});
    }
    return waiting;
}

void GameLibrary::discardEdits()
{
    QStringList changed;
    QMap<QString, GameConfig> keptConfigs;
    QSet<QString> keptManaged;
    QSet<QString> keptFromDefaults;
    QHash<QString, QString> keptFollowing;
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
        if (const auto follows = savedFollowing.constFind(appId); follows != savedFollowing.cend())
            keptFollowing.insert(appId, *follows);
    }
    configs = std::move(keptConfigs);
    managed = std::move(keptManaged);
    fromDefaults = std::move(keptFromDefaults);
    following = std::move(keptFollowing);
    // Kept edits would come back at the next start. A memory that cannot be written keeps them;
    // the next Apply or discard tries again.
    AccountMemory kept = memory();
    forgetKeptEdits(kept);
    if (kept != memory())
        saveMemory(kept);
    emitChanged(changed);
}

bool GameLibrary::saveEdits(QString *error)
{
    AccountMemory kept = memory();
    for (int row = 0; row < listed.size(); ++row) {
        const QString &appId = listed[row].appId;
        if (rowOf(appId) != row)
            continue;
        std::optional<PendingEdit> edit;
        if (isEdited(appId))
            edit = PendingEdit{configs.value(appId), managed.contains(appId)};
        // Own options in another spelling of the same words ("-dx11", which the line carries as
        // "%command% -dx11") are no edit to keep: kept, it would stand against a line changed in
        // Steam later.
        if (edit && edit->managed == saved.value(appId).second && facts.hasGpu()) {
            GameConfig savedConfig = saved.value(appId).first;
            savedConfig.ownOptions = edit->config.ownOptions;
            if (savedConfig == edit->config && buildLine(saved.value(appId).first) == buildLine(edit->config))
                edit.reset();
        }
        kept.setPendingEdit(appId, edit);
    }
    return saveMemory(kept, error);
}

void GameLibrary::forgetKeptEdits(AccountMemory &memory) const
{
    for (const GameEntry &entry : listed)
        memory.setPendingEdit(entry.appId, std::nullopt);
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
    // firstRecordFor is a function of the line and the stored record: games given the same line
    // and record (the followers of a profile, just applied) are worked out once.
    const GameConfig forNewGames = newGameRecord();
    struct Known
    {
        QString line;
        std::optional<GameConfig> stored;
        FirstRecord first;
    };
    std::optional<Known> last;
    for (const QString &appId : appIds) {
        const GameEntry *entry = game(appId);
        if (!entry)
            continue;
        std::optional<GameConfig> stored = memory().record(appId);
        if (!last || last->line != entry->launchOptions || last->stored != stored)
            last = Known{entry->launchOptions, stored, firstRecordFor(*entry, stored, forNewGames)};
        FirstRecord first = last->first;
        QString profileId;
        takeProfile(*entry, first, &profileId);
        saved.insert(appId, {first.config, first.managed});
        if (profileId.isEmpty())
            savedFollowing.remove(appId);
        else
            savedFollowing.insert(appId, profileId);
    }
}

QStringList GameLibrary::unusedOwnVariables(const QString &appId) const
{
    return facts.unusedOwnVariables(configs.value(appId), lsfgDllPath());
}

std::optional<QString> GameLibrary::usersGamescopeLine(const QString &appId) const
{
    const GameEntry *entry = game(appId);
    if (!entry)
        return std::nullopt;
    QString line = unescapedVdfValue(entry->launchOptions);
    if (!LaunchOptionsCodec::isUnmarkedGamescopeLine(line))
        return std::nullopt;
    return line;
}

QStringList GameLibrary::droppedGamescopeOptions(const QString &appId) const
{
    const std::optional<QString> line = usersGamescopeLine(appId);
    return line ? LaunchOptionsCodec::droppedGamescopeOptions(*line) : QStringList();
}

QStringList GameLibrary::gameOnlyGamescopeVariables(const QString &appId) const
{
    const std::optional<QString> line = usersGamescopeLine(appId);
    return line ? LaunchOptionsCodec::gameOnlyGamescopeVariables(*line, configs.value(appId).ownOptions)
                : QStringList();
}

std::pair<GameConfig, bool> GameLibrary::firstRecord(const GameEntry &entry) const
{
    FirstRecord first = firstRecordOf(entry);
    return {first.config, first.managed};
}

FirstRecord GameLibrary::firstRecordOf(const GameEntry &entry, QString *profileId) const
{
    FirstRecord first = firstRecordFor(entry, memory().record(entry.appId), newGameRecord());
    QString follows;
    takeProfile(entry, first, &follows);
    if (profileId)
        *profileId = follows;
    return first;
}

// A game follows the profile its memory names while its line says what the record stored beside
// it says: it then takes the profile's settings as they are now (edited since, its line is
// pending). A line changed in Steam to say something else speaks for itself, as the game's own
// record, as does the record of a profile that is gone.
void GameLibrary::takeProfile(const GameEntry &entry, FirstRecord &first, QString *profileId) const
{
    profileId->clear();
    const Profile *followed = profile(memory().profile(entry.appId));
    const std::optional<GameConfig> stored = memory().record(entry.appId);
    if (!followed || !stored)
        return;
    GameConfig agreed = LaunchOptionsCodec::clampToEditorRanges(*stored);
    agreed.ownOptions = first.config.ownOptions;
    if (first.config != agreed)
        return;
    first.config = followed->settings;
    first.config.ownOptions = agreed.ownOptions;
    first.fromDefaults = false;
    *profileId = followed->id;
}

void GameLibrary::followLine(const QString &appId, const QString &before, const QString &now,
                             const std::optional<GameConfig> &listedRecord)
{
    namespace Codec = LaunchOptionsCodec;
    if (before == now)
        return;
    const auto it = configs.find(appId);
    const GameEntry *entry = game(appId);
    if (it == configs.end() || !entry)
        return;
    const QString shownBefore = unescapedVdfValue(before);
    const QString shownNow = unescapedVdfValue(now);
    const bool toolBefore = Codec::isManaged(shownBefore);
    const bool toolNow = Codec::isManaged(shownNow);
    GameEntry fresh = *entry;
    fresh.launchOptions = now;

    if (toolNow) {
        // The user edited the tool's line in Steam (or put one there): its own options are the
        // game's now. The settings edited here stay while the line says what they say, or what
        // the game was listed with (Steam changed only what is around the tool's part); a line
        // that says something else speaks for itself, as at start-up.
        const GameConfig parsed = Codec::parse(shownNow);
        const bool settingsStay = Codec::lineAgreesWithRecord(parsed, *it) ||
                                  (listedRecord && Codec::lineAgreesWithRecord(parsed, *listedRecord));
        if (settingsStay)
            it->ownOptions = ownOptionsOfToolLine(parsed, it->ownOptions);
        else
            *it = parsed;
        if (!toolBefore)
            managed.insert(appId);
        fromDefaults.remove(appId);
        return;
    }
    if (toolBefore) {
        // The tool's line is gone from Steam: the game is the user's again, with what they wrote as
        // its own options (or, for their own gamescope line, its settings), as at start-up.
        *it = firstRecordFor(fresh, *it, newGameRecord()).config;
        managed.remove(appId);
        fromDefaults.remove(appId);
        return;
    }

    // A record the user has not edited since it was taken from the line takes the new line; a
    // checked game keeps the settings chosen for it, and only its own options follow.
    if (managed.contains(appId)) {
        if (it->ownOptions == Codec::takeOverOwnOptions(shownBefore))
            it->ownOptions = Codec::takeOverOwnOptions(shownNow);
        return;
    }
    GameEntry old = *entry;
    old.launchOptions = before;
    if (*it == firstRecord(old).first)
        *it = firstRecord(fresh).first;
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
    copySettingsTo(appId, copyTargets(appId));
}

void GameLibrary::copySettingsTo(const QString &appId, const QStringList &chosen)
{
    QStringList targets;
    for (const QString &target : chosen) {
        if (target != appId && game(target) && !targets.contains(target))
            targets.append(target);
    }
    if (targets.isEmpty())
        return;
    const GameConfig source = configs.value(appId);
    // A game's own options (its arguments, its wrappers) are its own: each target keeps its.
    for (const QString &target : targets) {
        GameConfig copy = source;
        copy.ownOptions = configs.value(target).ownOptions;
        configs[target] = copy;
        fromDefaults.remove(target);
        checkFollowing(target);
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
            const auto listedAs = saved.constFind(entry.appId);
            followLine(entry.appId, before, entry.launchOptions,
                       listedAs != saved.cend() ? std::optional(listedAs->first) : std::nullopt);
            checkFollowing(entry.appId);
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
    return memories.write(steamScan.accountId, memory, error);
}

const Profile *GameLibrary::profile(const QString &id) const
{
    if (id.isEmpty())
        return nullptr;
    for (const Profile &candidate : profileList) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

const Profile *GameLibrary::profileNamed(const QString &name) const
{
    for (const Profile &candidate : profileList) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

QStringList GameLibrary::followers(const QString &profileId) const
{
    QStringList ids;
    for (int row = 0; row < listed.size(); ++row) {
        const QString &appId = listed[row].appId;
        if (rowOf(appId) == row && following.value(appId) == profileId)
            ids.append(appId);
    }
    return ids;
}

void GameLibrary::followProfile(const QString &appId, const QString &profileId)
{
    const Profile *followed = profile(profileId);
    if (!followed || !game(appId))
        return;
    GameConfig config = followed->settings;
    config.ownOptions = configs.value(appId).ownOptions;
    configs.insert(appId, config);
    following.insert(appId, profileId);
    fromDefaults.remove(appId);
    emitChanged({appId});
}

void GameLibrary::followNoProfile(const QString &appId)
{
    if (following.remove(appId))
        emitChanged({appId});
}

void GameLibrary::checkFollowing(const QString &appId)
{
    const auto it = following.constFind(appId);
    if (it == following.cend())
        return;
    const Profile *followed = profile(*it);
    GameConfig settings = configs.value(appId);
    settings.ownOptions.clear();
    if (!followed || followed->settings != settings)
        following.erase(it);
}

bool GameLibrary::storeProfiles(const QList<Profile> &profiles, QString *error)
{
    if (!profileFileError.isEmpty()) {
        if (error)
            *error = profileFileError;
        return false;
    }
    if (!profileFile.write(profiles, error))
        return false;
    profileList = profiles;
    return true;
}

QStringList GameLibrary::applyProfile(const Profile &changed)
{
    const auto take = [&changed](GameConfig &config) {
        GameConfig next = changed.settings;
        next.ownOptions = config.ownOptions;
        config = next;
    };
    for (auto it = following.cbegin(); it != following.cend(); ++it) {
        if (*it == changed.id)
            take(configs[it.key()]);
    }
    for (auto account = otherAccountFollowing.cbegin(); account != otherAccountFollowing.cend(); ++account) {
        auto &records = otherAccountEdits[account.key()].first;
        for (auto it = account->cbegin(); it != account->cend(); ++it) {
            if (*it == changed.id)
                take(records[it.key()]);
        }
    }
    return followers(changed.id);
}

// Makes the profile, or gives the one of that name these settings (its followers take them, and
// say so); returns its id, empty when the file could not be written.
QString GameLibrary::storeProfile(const QString &name, const GameConfig &config, QString *error)
{
    GameConfig settings = LaunchOptionsCodec::clampToEditorRanges(config);
    settings.ownOptions.clear();
    QList<Profile> next = profileList;
    const Profile *existing = profileNamed(name);
    const Profile made{existing ? existing->id : QUuid::createUuid().toString(QUuid::WithoutBraces), name,
                       settings};
    if (existing)
        next[int(existing - profileList.constData())] = made;
    else
        next.append(made);
    if (!storeProfiles(next, error))
        return {};
    emitChanged(applyProfile(made));
    if (made.id == newGameProfileId)
        followDefaults();
    return made.id;
}

QString GameLibrary::saveProfileFrom(const QString &appId, const QString &name, QString *error)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        if (error)
            *error = tr("a profile needs a name");
        return {};
    }
    const QString id = storeProfile(trimmed, configs.value(appId), error);
    if (id.isEmpty())
        return {};
    emit profilesChanged();
    followProfile(appId, id);
    return id;
}

bool GameLibrary::editProfile(const QString &profileId, const GameConfig &settings, QString *error)
{
    const Profile *existing = profile(profileId);
    if (!existing)
        return false;
    Profile edited = *existing;
    edited.settings = LaunchOptionsCodec::clampToEditorRanges(settings);
    edited.settings.ownOptions.clear();
    if (edited == *existing)
        return true;
    QList<Profile> next = profileList;
    next[int(existing - profileList.constData())] = edited;
    if (!storeProfiles(next, error))
        return false;
    const QStringList changed = applyProfile(edited);
    emit profilesChanged();
    emitChanged(changed);
    if (edited.id == newGameProfileId)
        followDefaults();
    return true;
}

bool GameLibrary::renameProfile(const QString &profileId, const QString &name, QString *error)
{
    const Profile *existing = profile(profileId);
    const QString trimmed = name.trimmed();
    if (!existing)
        return false;
    if (existing->name == trimmed)
        return true;
    if (trimmed.isEmpty() || profileNamed(trimmed)) {
        if (error)
            *error = trimmed.isEmpty() ? tr("a profile needs a name")
                                       : tr("another profile is called %1").arg(trimmed);
        return false;
    }
    QList<Profile> next = profileList;
    next[int(existing - profileList.constData())].name = trimmed;
    if (!storeProfiles(next, error))
        return false;
    emit profilesChanged();
    return true;
}

bool GameLibrary::deleteProfile(const QString &id, QString *error)
{
    const QString profileId = id; // the caller's may be the profile's own, which goes
    const Profile *existing = profile(profileId);
    if (!existing)
        return false;
    QList<Profile> next = profileList;
    next.removeAt(int(existing - profileList.constData()));
    const QStringList changed = followers(profileId);
    if (!storeProfiles(next, error))
        return false;
    // The followers keep the values they have: their records are their own now.
    const auto forget = [&profileId](QHash<QString, QString> &byApp) {
        byApp.removeIf([&profileId](const auto &entry) { return entry.value() == profileId; });
    };
    forget(following);
    for (auto &account : otherAccountFollowing)
        forget(account);
    emit profilesChanged();
    emitChanged(changed);
    if (profileId == newGameProfileId) {
        // Games checked from now on start from the display's size again.
        newGameProfileId.clear();
        GameConfigStore saved(store);
        saved.saveNewGameProfile({});
        saved.sync();
        followDefaults();
    }
    return true;
}

SharedSettings GameLibrary::exportSettings(const QStringList &profileIds, const QStringList &appIds,
                                           bool ownOptions) const
{
    SharedSettings shared;
    QStringList chosen = profileIds;
    for (const QString &appId : appIds) {
        const QString followed = followedProfile(appId);
        if (profile(followed) && !chosen.contains(followed))
            chosen.append(followed);
    }
    QList<GameConfig> records;
    for (const Profile &candidate : profileList) {
        if (!chosen.contains(candidate.id))
            continue;
        shared.profiles.append({QString(), candidate.name, candidate.settings});
        records.append(candidate.settings);
    }
    for (const QString &appId : appIds) {
        const GameEntry *entry = game(appId);
        if (!entry)
            continue;
        SharedGame shown;
        shown.appId = appId;
        shown.name = entry->name;
        const GameConfig config = configs.value(appId);
        if (const Profile *followed = profile(followedProfile(appId))) {
            shown.profile = followed->name;
        } else {
            shown.settings = config;
            shown.settings.ownOptions.clear();
            records.append(config);
        }
        if (ownOptions)
            shown.ownOptions = config.ownOptions;
        shared.games.append(shown);
    }
    for (const GameConfig &record : records)
        mergeInLineOrder(shared.compositorOptions, LaunchOptionsCodec::compositorOptions(record));
    return shared;
}

ImportPreview GameLibrary::previewImport(const SharedSettings &shared) const
{
    ImportPreview preview;
    QList<GameConfig> records;
    for (const Profile &incoming : shared.profiles) {
        const Profile *here = profileNamed(incoming.name);
        if (!here)
            preview.newProfiles.append(incoming.name);
        else if (here->settings != LaunchOptionsCodec::clampToEditorRanges(incoming.settings))
            preview.replacedProfiles.append(incoming.name);
        else
            preview.unchangedProfiles.append(incoming.name);
        records.append(incoming.settings);
    }
    for (const SharedGame &incoming : shared.games) {
        const GameEntry *entry = game(incoming.appId);
        if (!entry) {
            preview.notInstalled.append(QStringLiteral("%1 (%2)").arg(incoming.name, incoming.appId));
            continue;
        }
        if (incoming.profile.isEmpty()) {
            preview.ownSettings.append(entry->name);
            records.append(incoming.settings);
        } else {
            preview.followers.append(QStringLiteral("%1 (%2)").arg(entry->name, incoming.profile));
        }
    }
    QStringList needed = shared.compositorOptions;
    for (const GameConfig &record : records)
        mergeInLineOrder(needed, LaunchOptionsCodec::compositorOptions(record));
    preview.lackingOptions = facts.lacking(needed);
    return preview;
}

bool GameLibrary::importSettings(const SharedSettings &shared, QString *error)
{
    QList<Profile> next = profileList;
    QList<Profile> replaced;
    QHash<QString, QString> idsByName;
    for (const Profile &incoming : shared.profiles) {
        GameConfig settings = LaunchOptionsCodec::clampToEditorRanges(incoming.settings);
        settings.ownOptions.clear();
        auto here = std::find_if(next.begin(), next.end(),
                                 [&incoming](const Profile &p) { return p.name == incoming.name; });
        if (here == next.end()) {
            next.append({QUuid::createUuid().toString(QUuid::WithoutBraces), incoming.name, settings});
            here = next.end() - 1;
        } else if (here->settings != settings) {
            here->settings = settings;
            replaced.append(*here);
        }
        idsByName.insert(incoming.name, here->id);
    }
    if (!shared.profiles.isEmpty() && !storeProfiles(next, error))
        return false;
    QStringList changed;
    for (const Profile &profile : std::as_const(replaced)) {
        for (const QString &appId : applyProfile(profile)) {
            if (!changed.contains(appId))
                changed.append(appId);
        }
    }
    if (!shared.profiles.isEmpty())
        emit profilesChanged();
    emitChanged(changed);
    if (std::any_of(replaced.cbegin(), replaced.cend(),
                    [this](const Profile &p) { return p.id == newGameProfileId; }))
        followDefaults();
    for (const SharedGame &incoming : shared.games) {
        if (!game(incoming.appId))
            continue;
        const QString own = incoming.ownOptions.value_or(configs.value(incoming.appId).ownOptions);
        if (!incoming.profile.isEmpty()) {
            GameConfig config = configs.value(incoming.appId);
            config.ownOptions = own;
            configs.insert(incoming.appId, config); // its own options first: following keeps them
            followProfile(incoming.appId, idsByName.value(incoming.profile));
        } else {
            following.remove(incoming.appId);
            GameConfig config = LaunchOptionsCodec::clampToEditorRanges(incoming.settings);
            config.ownOptions = own;
            configs.insert(incoming.appId, config);
            fromDefaults.remove(incoming.appId);
            emitChanged({incoming.appId});
        }
    }
    return true;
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
