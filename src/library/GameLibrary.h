#pragma once

#include "config/AccountMemory.h"
#include "config/CompositorCheck.h"
#include "config/ProfileFile.h"
#include "config/SettingsExchange.h"
#include "library/AccountMemories.h"
#include "library/FirstRecords.h"
#include "library/MachineFacts.h"
#include "probe/CompositorProbe.h"
#include "records/GameConfig.h"
#include "records/GameEntry.h"
#include "records/GpuInfo.h"
#include "records/Profile.h"
#include "steam/LocalConfigWriter.h"
#include "steam/SteamScan.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// What would keep games from starting with the lines Apply is about to write.
struct StartProblem
{
    bool compositorMissing = false; // the compositor is not on PATH
    QStringList lackingOptions;     // options the lines carry that its list lacks, in line order
    qsizetype lines = 0;            // the managed lines among the changes that would not start

    bool any() const { return lines > 0; }
};

// What importing a settings file would change, as the user is asked about it first.
struct ImportPreview
{
    QStringList newProfiles;       // names of the profiles it adds
    QStringList replacedProfiles;  // names of profiles here whose settings it replaces
    QStringList unchangedProfiles; // names of profiles here that already have its settings
    QStringList followers;         // listed games that would follow a profile: "Name (profile)"
    QStringList ownSettings;       // listed games that would get settings of their own
    QStringList notInstalled;      // games of the file not listed here: "Name (app id)"
    QStringList lackingOptions;    // options its lines need that the compositor here does not list

    bool operator==(const ImportPreview &) const = default;
};

// A game whose managed line leaves out its own options, because the line cannot carry them.
struct LeftOutOwnOptions
{
    QString appId;
    QString name;       // the game's name
    QString ownOptions; // its own options, as the record holds them
    QString reason;     // why the line cannot carry them (LaunchOptionsCodec::ownOptionsProblem)

    bool operator==(const LeftOutOwnOptions &) const = default;
};

// Edits not applied of an account other than the one shown, which wait until it is shown again.
struct WaitingEdits
{
    QString accountId;
    QString accountName; // its name in Steam; its id when Steam has none
    qsizetype games = 0; // the games whose line those edits would change

    bool operator==(const WaitingEdits &) const = default;
};

// What an unchecked game whose line is the tool's gets back from Apply.
enum class GiveBack {
    Nothing,        // it is not such a game
    RememberedLine, // the line it had before the tool's, byte for byte
    OwnOptions,     // its own options, changed since the tool took the line over, as a line
};

// One Steam account's games as the tool edits them: the games of the last scan, each game's record
// and whether the tool manages it (is checked). It uses the machine facts that a managed line is
// built from (MachineFacts), what the tool remembers for each account (AccountMemories) and the
// tool's settings store. It decides what each game's line should be, which games are pending, and
// what a newly listed game starts from. Edits stay here until Apply writes them; those of another
// account wait while that account is not shown.
//
// Listeners learn of every change through the signals; the window shows the library and keeps no
// game state of its own.
class GameLibrary : public QObject
{
    Q_OBJECT

public:
    // The accounts' memories are files in memoryDirectory; the profiles are a file in
    // profileDirectory (ProfileFile), read here once.
    explicit GameLibrary(const QString &memoryDirectory = AccountMemoryFiles::defaultDirectory(),
                         const QString &profileDirectory = ProfileFile::defaultDirectory(),
                         QObject *parent = nullptr);
    ~GameLibrary() override;

    // The machine, as start-up found it. Each setter that changes a line emits gamesChanged for
    // every listed game.
    const MachineFacts &machine() const { return facts; }
    // Takes the probed GPUs, picks the compositing GPU, and proposes the rendering GPU that Apply
    // saved last time when it is still in the machine, else the default.
    void setGpus(QList<GpuInfo> gpus);
    // Another rendering GPU for every managed game; an index outside the GPUs means the compositing
    // GPU.
    void setRenderGpu(int index);
    void setGamescopePrefix(const QString &prefix);
    void setRefreshRate(int hz);
    // The size of the display's current mode; 0 x 0 when unknown. Games that have nothing else to
    // start from get it (see newGameRecord).
    void setDisplaySize(int width, int height);
    // The compositor on PATH and its option list, as start-up or "Check again" found it. An option
    // list read by running the program is kept in the settings store with the program file it
    // came from, so that an unchanged program is not run again.
    void setCompositor(CompositorFacts compositor);
    // The option list known for a program file: the one just found, else the one kept in the store.
    std::optional<CachedCompositorHelp> knownCompositorHelp() const;
    // The options the managed games' lines carry (or, while no game is managed, the line of a game
    // checked next) that the compositor's list lacks, in line order; empty when the list is unknown.
    QStringList lackingOptions() const;
    // For these changes: the managed lines that would not start, and why.
    StartProblem startProblem(const QList<LaunchOptionsChange> &changes) const;

    // Lossless Scaling's Lossless.dll, as the last scan found it; empty when it is not installed.
    const QString &lsfgDllPath() const { return steamScan.losslessDll; }
    bool lsfgAvailable() const { return !steamScan.losslessDll.isEmpty(); }

    // Lists the games of a scan; none when the scan found no localconfig.vdf, which leaves nowhere
    // to write. Games listed before keep their records and checks (Refresh keeps unapplied edits);
    // a game met for the first time gets firstRecord(). When the scan read another account than
    // the one shown, the edits of the one shown are put aside until it is shown again, and those
    // put aside for the new one come back. `prepared` holds the first records worked out beside
    // the scan; they are taken when they were made from what the library would use itself (the
    // account's memory not read yet, the same record for new games), else worked out here.
    void load(SteamScan scan, std::optional<PreparedRecords> prepared = std::nullopt);
    // Scans Steam again for the account the user chose, or Steam's default, and lists what it found.
    // The games' icons are left for whoever shows them (libraryCacheIcon).
    void rescan();
    // Drops every edit of the account shown and lists its games as at start-up: after Steam's file
    // was replaced, what it holds now is what the tool starts from.
    void reloadFromSteam();
    // The account the user chose in the window, with Steam's most recent login at the time; empty
    // when none was chosen. It holds until Steam's most recent login changes (see scanSteam).
    SteamAccountChoice chosenAccount() const;
    // Remembers the account, with Steam's most recent login now, and shows its games; false, with
    // nothing done, when it is shown already.
    bool chooseAccount(const QString &accountId);

    // The last scan: the installation, its accounts, the account shown. Its games are games().
    const SteamScan &steam() const { return steamScan; }
    // The localconfig.vdf of the account shown; empty when there is none.
    const QString &localConfigPath() const { return steamScan.localConfigPath; }
    // The listed games, in the scan's order.
    const QList<GameEntry> &games() const { return listed; }
    // The first listed game with that app id; null when it is not listed.
    const GameEntry *game(const QString &appId) const;
    // Its row in games(); -1 when it is not listed.
    int rowOf(const QString &appId) const { return rows.value(appId, -1); }

    bool isManaged(const QString &appId) const { return managed.contains(appId); }
    void setManaged(const QString &appId, bool on);
    // The game's record; the default record for a game that has none.
    GameConfig config(const QString &appId) const { return configs.value(appId); }
    void setConfig(const QString &appId, const GameConfig &config);
    // Every record edited since start-up, by app id, listed or not.
    const QMap<QString, GameConfig> &records() const { return configs; }

    // The line Apply would give the game. A managed game gets the line built from its record on
    // this machine; an unmanaged one gets back the user's own options when the tool's line is in
    // Steam (see giveBack), and otherwise keeps what it has. Without a GPU, or for a read-only
    // entry, nothing changes.
    QString desiredLine(const GameEntry &game) const;
    QString desiredLine(const QString &appId) const; // empty for a game that is not listed
    // What an unchecked game with the tool's line gets back: the line remembered from before the
    // tool's while its own options are still those taken over from it (or, as the tool's line
    // carries them, read back), and also while its own options are a text the line cannot carry;
    // otherwise its own options as they are now, as a plain line.
    GiveBack giveBack(const GameEntry &game) const;
    // The managed lines among the changes that leave out the game's own options, because those
    // are a text the line cannot carry, in the order of the changes.
    QList<LeftOutOwnOptions> leftOutOwnOptions(const QList<LaunchOptionsChange> &changes) const;
    // Every listed game whose desired line differs from its current one, in list order: what the
    // window counts and what Apply writes.
    QList<LaunchOptionsChange> pendingChanges() const;
    qsizetype pendingCount() const;
    // Whether the game's line would change: it is one of pendingChanges().
    bool isPending(const GameEntry &game) const { return desiredLine(game) != game.launchOptions; }

    // The user's edits not applied yet. A game is edited while its check, record or profile differs
    // from what Steam's file and the store give it, as when it was last listed or applied.
    bool isEdited(const QString &appId) const;
    // The listed games whose edits would change their line, in list order: what closing the window
    // would lose and Discard drops. (A pending game need not be edited: its line may be built
    // differently on this machine than the one Steam holds.)
    QStringList pendingEdits() const;
    bool hasPendingEdits() const;
    // The accounts other than the one shown with edits that would change a line, in the order of
    // the scan's accounts: what closing the window would lose besides pendingEdits().
    QList<WaitingEdits> otherAccountsEdits() const;
    // Drops every edit of the account shown: each listed game's check and record go back to what
    // Steam's file and the store give it, and the records of games no longer listed go. Edits kept
    // in the account's memory (saveEdits) go from there too.
    void discardEdits();
    // Keeps the listed games' edits in the account's memory, where the next start takes them up as
    // edits again (the command line's edits wait there for its apply); a game no longer edited
    // loses its entry. False, with *error saying which file and why, when it could not be written.
    bool saveEdits(QString *error = nullptr);
    // Removes the listed games' kept edits from `memory`: Apply and the restores write what the
    // edits were for, or drop them.
    void forgetKeptEdits(AccountMemory &memory) const;
    // Apply has saved every record in the store: what the store gives the edited games is read
    // again. (An unedited game's record is what the store gave it, so saving it changes nothing.)
    void recordsSaved();

    // The managed line for a record on this machine as it is now, as Steam's file holds it (with
    // Steam's escapes). Needs a GPU.
    QString buildLine(const GameConfig &config) const { return facts.buildLine(config, lsfgDllPath()); }
    // The game's own variables that its line does not pass on, because the tool sets them itself.
    QStringList unusedOwnVariables(const QString &appId) const;
    // What the tool's line would not carry over from the game's current line, when that is the
    // user's own gamescope line (LaunchOptionsCodec::droppedGamescopeOptions).
    QStringList droppedGamescopeOptions(const QString &appId) const;
    // The variables that the game's current line, when that is the user's own gamescope line, sets
    // before the compositor, and that the tool's line gives the game alone, by name; only those
    // still among its own options (LaunchOptionsCodec::gameOnlyGamescopeVariables).
    QStringList gameOnlyGamescopeVariables(const QString &appId) const;
    // The record a game gets when it is first listed, and whether it starts managed. Its own
    // options are what its line holds for the game (LaunchOptionsCodec::takeOverOwnOptions).
    std::pair<GameConfig, bool> firstRecord(const GameEntry &game) const;
    // The record of a game that has no stored record and no line to read: the settings of the
    // profile that games checked from now on follow, else recordForDisplay of the display. (Defaults
    // stored by earlier versions become the profile "Defaults" when the library is made, and stand
    // in for it while the profiles cannot be read.)
    GameConfig newGameRecord() const;
    // The id of the profile that games checked from now on follow; empty for the built-in record.
    QString newGameProfile() const;
    // Games that start from the record for new games take its settings; those checked from now on
    // follow the profile. Kept in the settings store at once.
    void setNewGameProfile(const QString &profileId);
    // Whether the game's record is still newGameRecord(): it had nothing else to start from, and it
    // has been neither checked nor edited since. Such a record follows the defaults and is not
    // stored by Apply, so that it never stands in the way of defaults set later.
    bool startsFromDefaults(const QString &appId) const { return fromDefaults.contains(appId); }
    // Games checked from now on follow the profile the game follows; a game with settings of its
    // own saves them as the profile "Defaults" (in place of the settings it had) for them to follow.
    void setDefaultsFrom(const QString &appId);
    // Games checked from now on start from the display's size again.
    void resetDefaults();
    bool hasDefaults() const { return defaults.has_value() || !newGameProfile().isEmpty(); }

    // The desktop user's profiles, in the order they were made. A game that follows one has the
    // profile's settings with its own options as its record: its line is the line of that record.
    const QList<Profile> &profiles() const { return profileList; }
    // The profile with that id, or that name; null when there is none.
    const Profile *profile(const QString &id) const;
    const Profile *profileNamed(const QString &name) const;
    // Why the profiles file could not be read; empty when it could. While it could not, no profile
    // is known and none can be made or changed: the file is never written over.
    const QString &profilesError() const { return profileFileError; }
    // The id of the profile the game follows; empty while it has settings of its own ("This game
    // only").
    QString followedProfile(const QString &appId) const { return following.value(appId); }
    // The listed games that follow the profile, each once, in list order.
    QStringList followers(const QString &profileId) const;
    // The game takes the profile's settings and follows it from now on, keeping its own options.
    void followProfile(const QString &appId, const QString &profileId);
    // The game stops following its profile and keeps the profile's values as its own record.
    void followNoProfile(const QString &appId);
    // Saves the game's settings, without its own options, as the profile of that name: a new one,
    // or in place of the settings of the one with that name, whose followers take them. The game
    // follows it. Returns the profile's id; empty, with *error saying why and nothing changed, when
    // the file could not be written or the name is blank.
    QString saveProfileFrom(const QString &appId, const QString &name, QString *error = nullptr);
    // Gives the profile other settings (own options are dropped); every follower takes them. False,
    // with *error, when the file could not be written (nothing changed then).
    bool editProfile(const QString &profileId, const GameConfig &settings, QString *error = nullptr);
    // False, with *error, for a blank name, a name another profile has, or a file not written.
    bool renameProfile(const QString &profileId, const QString &name, QString *error = nullptr);
    // Each follower keeps the profile's values as its own record.
    bool deleteProfile(const QString &profileId, QString *error = nullptr);

    // A settings file of these profiles and listed games: each game with the profile it follows
    // (which the file then holds too) or its settings, and its own options when `ownOptions`.
    SharedSettings exportSettings(const QStringList &profileIds, const QStringList &appIds,
                                  bool ownOptions) const;
    ImportPreview previewImport(const SharedSettings &shared) const;
    // Takes the file's profiles (in place of the settings of those of the same names) in one write
    // of the profiles, then gives the listed games what the file has for them, as edits that Apply
    // writes. False, with *error and nothing changed, when the profiles could not be written.
    bool importSettings(const SharedSettings &shared, QString *error = nullptr);

    // The listed managed games other than appId, each once, in list order.
    QStringList copyTargets(const QString &appId) const;
    // Gives each of copyTargets(appId) a copy of the game's record; each keeps its own options.
    void copySettings(const QString &appId);
    // The same for chosen listed games (the game itself among them is left as it is).
    void copySettingsTo(const QString &appId, const QStringList &targets);

    // What Steam's file holds now for every listed game (absent apps have no launch options). A
    // game whose line changed follows it as at start-up (see followLine).
    void setCurrentLaunchOptions(const QHash<QString, QString> &byAppId);
    // Lines that were just written into Steam's file.
    void setWrittenLaunchOptions(const QList<LaunchOptionsChange> &written);

    // What the tool remembers for the account shown: the user's own launch options from before the
    // tool's line, and the records Apply saved. Empty while no account is shown.
    const AccountMemory &memory() const { return *shownMemory; }
    // Writes `memory` into the shown account's file, atomically, and keeps it as that account's;
    // false, with *error saying which file and why, when it could not be written (the memory is
    // then as it was). A file that could not be read when it was first needed is not written over:
    // saving fails with why it could not be read.
    bool saveMemory(const AccountMemory &memory, QString *error = nullptr);

    // The tool's settings store: the rendering GPU, the account chosen.
    QSettings &settings() const { return store; }

signals:
    // Before and after load() replaces the listed games.
    void gamesAboutToBeReset();
    void gamesReset();
    // The record, the check or the current line of these listed games changed, or what their line
    // is built from: their desired lines and pending states may differ now.
    void gamesChanged(const QStringList &appIds);
    // The compositor on PATH or its option list changed (setCompositor).
    void compositorChanged();
    // A profile was made, changed, renamed or deleted.
    void profilesChanged();

private:
    void followDefaults();
    // The line last built while going through the games: games that follow one profile, or were
    // given one record, mostly stand side by side and have the same line.
    struct LastBuilt
    {
        std::optional<GameConfig> config;
        QString line;
    };
    QString desiredLine(const GameEntry &game, LastBuilt &last) const;
    // Defaults stored by earlier versions become a profile named "Defaults".
    void migrateDefaults();
    QString storeProfile(const QString &name, const GameConfig &settings, QString *error);
    void saveCompositorHelp();
    void list(SteamScan scan, std::optional<PreparedRecords> prepared);
    // The game's line changed from `before` to `now` (both as Steam's file holds them) outside the
    // tool, and `listedRecord` is the record Steam's file and the store gave it with `before`. Where
    // either is the tool's line, the game follows the new line as firstRecordFor does at start-up,
    // with its record now as the stored one: a tool line gives its own options (and the record,
    // unless it says what the record or `listedRecord` says) and makes the game managed when it
    // was not the tool's before; the tool's line gone leaves the game unchecked with the new line
    // as its own options. Between the user's own lines, a record still as it was taken from the
    // line follows it.
    void followLine(const QString &appId, const QString &before, const QString &now,
                    const std::optional<GameConfig> &listedRecord);
    // The first record, and in *profileId the profile the game follows: the one its memory names,
    // while its line still says what the record stored beside it says.
    FirstRecord firstRecordOf(const GameEntry &game, QString *profileId = nullptr) const;
    // The game's line as Steam holds it, when it is the user's own gamescope line (not the tool's).
    std::optional<QString> usersGamescopeLine(const QString &appId) const;
    void takeProfile(const GameEntry &game, FirstRecord &first, QString *profileId) const;
    // A follower whose record no longer has its profile's settings has settings of its own.
    void checkFollowing(const QString &appId);
    // Writes the profiles, then keeps them; false, with *error, when that failed.
    bool storeProfiles(const QList<Profile> &profiles, QString *error);
    // Every follower of the profile, in every account, takes its settings; the listed ones in list
    // order.
    QStringList applyProfile(const Profile &profile);
    QStringList listedIds() const;
    // Reads again what Steam's file and the store give these games.
    void rereadSaved(const QStringList &appIds);
    void emitChanged(const QStringList &appIds);

    MachineFacts facts;
    bool compositorHelpUnsaved = false; // read by running the program, not yet in the store
    std::optional<GameConfig> defaults; // the defaults for new games, as stored
    SteamScan steamScan;                // the last scan, its games moved into `listed`
    QList<GameEntry> listed;
    QHash<QString, int> rows; // app id -> its first row in `listed`
    QMap<QString, GameConfig> configs;
    QSet<QString> managed;
    // What Steam's file and the store give each listed game: its first record and check.
    QHash<QString, std::pair<GameConfig, bool>> saved;
    // Edits not applied for the accounts other than the one shown: records and checks.
    QHash<QString, std::pair<QMap<QString, GameConfig>, QSet<QString>>> otherAccountEdits;
    AccountMemories memories;
    const AccountMemory *shownMemory;
    ProfileFile profileFile;
    QList<Profile> profileList;
    QString profileFileError;
    QString newGameProfileId;               // see newGameProfile()
    QHash<QString, QString> following;      // app id -> profile id, for the account shown
    QHash<QString, QString> savedFollowing; // what the account's memory and Steam's file give
    QHash<QString, QHash<QString, QString>> otherAccountFollowing;
    QSet<QString> fromDefaults; // see startsFromDefaults()
    QHash<QString, QSet<QString>> otherAccountFromDefaults;
    QHash<QString, qsizetype> otherAccountPending; // their pendingEdits(), counted when put aside
    mutable QSettings store;
};
