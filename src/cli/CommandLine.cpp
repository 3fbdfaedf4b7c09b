#include "cli/CommandLine.h"

#include "cli/SettingFields.h"
#include "config/DataDirectory.h"
#include "config/GameConfigStore.h"
#include "config/GamescopePrefix.h"
#include "config/LaunchOptionsCodec.h"
#include "library/ApplyJob.h"
#include "library/GameLibrary.h"
#include "library/SettingRules.h"
#include "library/SteamControl.h"
#include "probe/CompositorProbe.h"
#include "probe/HostEnvironment.h"
#include "probe/RefreshRate.h"
#include "steam/LocalConfigBackups.h"
#include "steam/SteamScan.h"
#include "steam/VdfText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

namespace {

// The command line's texts, in a translation context of their own.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void say(const QString &text)
{
    print(stdout, text);
}

void complain(const QString &text)
{
    print(stderr, text);
}

// The instance lock of the window, in the window's place.
std::unique_ptr<InstanceLock> takeInstanceLock()
{
    return std::make_unique<InstanceLock>(toolDataDirectory());
}

// Whether a question can be asked: someone types on standard input.
bool onTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

// Asks on the terminal; only "y" or "yes" (any case) is a yes.
bool askYesNo(const QString &question)
{
    std::fputs(question.toUtf8().constData(), stderr);
    std::fputs(" [y/N] ", stderr);
    std::fflush(stderr);
    char line[64] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return false;
    const QString answer = QString::fromUtf8(line).trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

QString gameLabel(const GameEntry &game)
{
    return QStringLiteral("%1 (%2)").arg(game.name, game.appId);
}

// A launch line as Steam's box shows it.
QString shownLine(const QString &stored)
{
    return stored.isEmpty() ? Texts::tr("(no launch options)") : unescapedVdfValue(stored);
}

struct Command
{
    QString name;
    QStringList options;  // the options it takes besides --account
    bool changes = false; // takes the instance lock
    QString synopsis;
    QString summary;
};

const QList<Command> &commands()
{
    static const QList<Command> all = {
        {QStringLiteral("list"),
         {QStringLiteral("managed"), QStringLiteral("json")},
         false,
         QStringLiteral("list [--managed] [--json]"),
         Texts::tr("Lists the games: app id, whether TarvikSurge manages it, whether Apply would change its "
                   "line, name.")},
        {QStringLiteral("show"),
         {QStringLiteral("json")},
         false,
         QStringLiteral("show GAME [--json]"),
         Texts::tr("Shows a game's settings, its line in Steam now and the line Apply would write.")},
        {QStringLiteral("set"),
         {},
         true,
         QStringLiteral("set GAME NAME=VALUE..."),
         Texts::tr("Changes settings of a managed game; they wait for apply.")},
        {QStringLiteral("manage"),
         {},
         true,
         QStringLiteral("manage GAME..."),
         Texts::tr("Lets TarvikSurge manage the games; it waits for apply.")},
        {QStringLiteral("unmanage"),
         {},
         true,
         QStringLiteral("unmanage GAME..."),
         Texts::tr("Gives the games their own launch options back at the next apply.")},
        {QStringLiteral("apply"),
         {QStringLiteral("yes"), QStringLiteral("no-restart")},
         true,
         QStringLiteral("apply [--yes] [--no-restart]"),
         Texts::tr("Writes the changed lines into Steam's file, closing Steam first.")},
        {QStringLiteral("backups"),
         {QStringLiteral("json")},
         false,
         QStringLiteral("backups [--json]"),
         Texts::tr("Lists the backups of Steam's file, newest first.")},
        {QStringLiteral("restore"),
         {QStringLiteral("yes"), QStringLiteral("no-restart")},
         true,
         QStringLiteral("restore BACKUP [GAME...] [--yes] [--no-restart]"),
         Texts::tr(
             "Gives back the launch options a backup holds, of the games named or of all that differ.")},
    };
    return all;
}

const Command *findCommand(const QString &name)
{
    for (const Command &command : commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

QString helpText()
{
    QStringList lines;
    lines << Texts::tr("Usage: tarviksurge [COMMAND [ARGUMENTS]] [--account ID]") << QString()
          << Texts::tr("Without a command, TarvikSurge opens its window.") << QString()
          << Texts::tr("Commands:");
    for (const Command &command : commands())
        lines << QStringLiteral("  %1").arg(command.synopsis)
              << QStringLiteral("      %1").arg(command.summary);
    lines << QString()
          << Texts::tr(
                 "GAME is an app id or a unique part of a game's name (case and accents do not matter).")
          << Texts::tr("Settings: %1.").arg(settingNames().join(QStringLiteral(", "))) << QString()
          << Texts::tr("Options:")
          << Texts::tr(
                 "  --account ID   the Steam account (its userdata folder's number) instead of the shown one")
          << Texts::tr("  --json         the output as JSON (list, show, backups)")
          << Texts::tr("  --managed      only the games TarvikSurge manages (list)")
          << Texts::tr("  --yes          close Steam, write anyway and start Steam again, without asking")
          << Texts::tr("  --no-restart   leave Steam closed afterwards")
          << Texts::tr("  --help         this text") << Texts::tr("  --version      the version") << QString()
          << Texts::tr("Exit status: 0 done, 1 failed, 2 wrong command line, 3 Steam must close first.");
    return lines.join(QLatin1Char('\n'));
}

int usageError(const QString &message)
{
    complain(QStringLiteral("tarviksurge: %1").arg(message));
    complain(Texts::tr("Try \u201Ctarviksurge --help\u201D."));
    return ExitUsage;
}

// One command's run: the library as the window fills it at start-up.
class Run
{
public:
    Run(const QCommandLineParser &parser, const CommandLineHost &host) : parser(parser), host(host) {}

    // Fills the library; an exit status when that failed.
    std::optional<int> load();
    int run(const Command &command);

private:
    int list();
    int show();
    int set();
    int manage(bool on);
    int apply();
    int backups();
    int restore();

    // The listed game GAME names: its app id, else the one name that is or contains it; with the
    // status to end with when there is none.
    const GameEntry *resolve(const QString &text, int *status) const;
    // Keeps the edits for the next command; a status when they could not be kept.
    std::optional<int> keepEdits();
    void printPending() const;
    // Closes Steam for writing when it runs; a status when the command must end here.
    std::optional<int> closeSteam(ApplyJob &job, const QString &question, bool *closed);
    void offerRestart(ApplyJob &job, bool closed);
    bool flag(const char *name) const { return parser.isSet(QLatin1String(name)); }

    const QCommandLineParser &parser;
    const CommandLineHost &host;
    QStringList arguments; // after the command's name
    GameLibrary library;
    SteamProcessControl steam;
};

std::optional<int> Run::load()
{
    SteamAccountChoice choice = library.chosenAccount();
    if (parser.isSet(QStringLiteral("account"))) {
        const QString accountId = parser.value(QStringLiteral("account"));
        const QList<SteamAccount> accounts = steamAccounts(steamRoot());
        bool known = false;
        for (const SteamAccount &account : accounts)
            known = known || account.id == accountId;
        if (!known)
            return usageError(Texts::tr("Steam has no account %1 with a localconfig.vdf.").arg(accountId));
        choice = {accountId, mostRecentLogin(accounts)};
    }

    // xrandr mostly waits for its child; it runs beside the GPU probe and the scan, as at the
    // window's start. The environment is copied first, while this is the only thread.
    DisplayMode display;
    std::thread displayProbe;
    const QByteArrayList environment = environmentEntries();
    if (!startThread(displayProbe, [&display, &environment] { display = probeDisplayMode(environment); }))
        display = probeDisplayMode(environment);
    library.setGamescopePrefix(readGamescopePrefix());
    library.setGpus(probeGpus(host.drmDir, host.pciIdsFiles));
    SteamScan scan = scanSteam(choice, QDir::homePath(), IconLookup::WhenShown);
    if (displayProbe.joinable())
        displayProbe.join();
    // Without a display (a terminal over SSH) the mode the last Apply built its lines for stands in,
    // so that the lines come out as the window builds them.
    const GameConfigStore::DisplaySize remembered = GameConfigStore(library.settings()).displayMode();
    if (display.refreshHz == 0)
        display.refreshHz = remembered.refreshHz;
    if (display.width == 0 || display.height == 0) {
        display.width = remembered.width;
        display.height = remembered.height;
    }
    library.setRefreshRate(display.refreshHz);
    library.setDisplaySize(display.width, display.height);
    library.load(std::move(scan));
    library.setCompositor(probeCompositor(environment, library.knownCompositorHelp()));
    if (library.localConfigPath().isEmpty()) {
        complain(Texts::tr("Could not find Steam's localconfig.vdf."));
        return ExitFailed;
    }
    return std::nullopt;
}

int Run::run(const Command &command)
{
    arguments = parser.positionalArguments().mid(1);
    for (const QString &option : parser.optionNames()) {
        const bool everywhere = option == QLatin1String("account");
        if (!everywhere && !command.options.contains(option))
            return usageError(Texts::tr("%1 does not take --%2.").arg(command.name, option));
    }
    const auto wantsArguments = [&](qsizetype least, qsizetype most) -> std::optional<int> {
        if (arguments.size() < least)
            return usageError(Texts::tr("Usage: tarviksurge %1").arg(command.synopsis));
        if (most >= 0 && arguments.size() > most)
            return usageError(
                Texts::tr("%1 does not take \u201C%2\u201D.").arg(command.name, arguments[most]));
        return std::nullopt;
    };
    std::optional<int> wrong;
    if (command.name == QLatin1String("list") || command.name == QLatin1String("apply") ||
        command.name == QLatin1String("backups"))
        wrong = wantsArguments(0, 0);
    else if (command.name == QLatin1String("show"))
        wrong = wantsArguments(1, 1);
    else if (command.name == QLatin1String("set"))
        wrong = wantsArguments(2, -1);
    else
        wrong = wantsArguments(1, -1);
    if (wrong)
        return *wrong;

    // The window's lock: while it runs, it alone changes Steam's file and the memory.
    std::unique_ptr<InstanceLock> lock;
    if (command.changes) {
        lock = takeInstanceLock();
        if (lock->state() == InstanceLock::State::HeldElsewhere) {
            complain(QString::fromLatin1(alreadyRunningMessage));
            return ExitFailed;
        }
        if (lock->state() == InstanceLock::State::NotAvailable)
            complain(Texts::tr("TarvikSurge: cannot create %1; not checking for another instance.")
                         .arg(lock->path()));
    }
    if (const std::optional<int> failed = load())
        return *failed;

    if (command.name == QLatin1String("list"))
        return list();
    if (command.name == QLatin1String("show"))
        return show();
    if (command.name == QLatin1String("set"))
        return set();
    if (command.name == QLatin1String("manage"))
        return manage(true);
    if (command.name == QLatin1String("unmanage"))
        return manage(false);
    if (command.name == QLatin1String("apply"))
        return apply();
    if (command.name == QLatin1String("backups"))
        return backups();
    return restore();
}

const GameEntry *Run::resolve(const QString &text, int *status) const
{
    if (const GameEntry *game = library.game(text.trimmed()))
        return game;
    const QString key = nameSearchKey(text.trimmed());
    QList<const GameEntry *> whole;
    QList<const GameEntry *> containing;
    for (const GameEntry &game : library.games()) {
        if (library.game(game.appId) != &game)
            continue; // listed twice: its first row speaks for it
        const QString name = nameSearchKey(game.name);
        if (name == key)
            whole << &game;
        else if (!key.isEmpty() && name.contains(key))
            containing << &game;
    }
    const QList<const GameEntry *> &found = whole.isEmpty() ? containing : whole;
    if (found.size() == 1)
        return found.first();
    if (found.isEmpty()) {
        complain(
            QStringLiteral("tarviksurge: %1").arg(Texts::tr("No game is called \u201C%1\u201D.").arg(text)));
    } else {
        complain(
            QStringLiteral("tarviksurge: %1")
                .arg(Texts::tr("\u201C%1\u201D names more than one game; give one of these:").arg(text)));
        for (const GameEntry *game : found)
            complain(QStringLiteral("  %1\t%2").arg(game->appId, game->name));
    }
    *status = ExitUsage;
    return nullptr;
}

// A JSON string as QJsonDocument writes one: quotes, backslashes and control characters escaped.
void appendJsonString(QString &json, const QString &text)
{
    json += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            json += QLatin1String("\\\"");
            break;
        case '\\':
            json += QLatin1String("\\\\");
            break;
        case '\b':
            json += QLatin1String("\\b");
            break;
        case '\f':
            json += QLatin1String("\\f");
            break;
        case '\n':
            json += QLatin1String("\\n");
            break;
        case '\r':
            json += QLatin1String("\\r");
            break;
        case '\t':
            json += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                json += c;
        }
    }
    json += QLatin1Char('"');
}

int Run::list()
{
    const bool managedOnly = flag("managed");
    if (flag("json")) {
        // Written as QJsonDocument indents it, without building a document of 600 objects first.
        QString json = QStringLiteral("{\n    \"account\": ");
        appendJsonString(json, library.steam().accountId);
        json += QStringLiteral(",\n    \"games\": [");
        bool first = true;
        for (const GameEntry &game : library.games()) {
            const bool managed = library.isManaged(game.appId);
            if (managedOnly && !managed)
                continue;
            json += first ? QStringLiteral("\n        {\n            \"appId\": ")
                          : QStringLiteral(",\n        {\n            \"appId\": ");
            first = false;
            appendJsonString(json, game.appId);
            json += managed ? QStringLiteral(",\n            \"managed\": true,\n            \"name\": ")
                            : QStringLiteral(",\n            \"managed\": false,\n            \"name\": ");
            appendJsonString(json, game.name);
            json += library.isPending(game) ? QStringLiteral(",\n            \"pending\": true\n        }")
                                            : QStringLiteral(",\n            \"pending\": false\n        }");
        }
        json += QStringLiteral("\n    ]\n}");
        say(json);
        return ExitDone;
    }
    // The id column is as wide as the longest id: a non-Steam game's id is longer than any app id.
    qsizetype idWidth = 10;
    for (const GameEntry &game : library.games())
        idWidth = std::max(idWidth, game.appId.size());
    for (const GameEntry &game : library.games()) {
        const bool managed = library.isManaged(game.appId);
        if (managedOnly && !managed)
            continue;
        say(QStringLiteral("%1  %2  %3  %4")
                .arg(game.appId, -int(idWidth))
                .arg(managed ? QStringLiteral("managed") : QStringLiteral("-"), -7)
                .arg(library.isPending(game) ? QStringLiteral("pending") : QStringLiteral("-"), -7)
                .arg(game.name));
    }
    return ExitDone;
}

int Run::show()
{
    int status = ExitDone;
    const GameEntry *game = resolve(arguments.first(), &status);
    if (!game)
        return status;
    const GameConfig config = library.config(game->appId);
    const QString desired = library.desiredLine(*game);
    const bool pending = desired != game->launchOptions;
    if (flag("json")) {
        QJsonObject settings;
        for (const auto &[name, value] : settingFields(config))
            settings.insert(name, value);
        const QJsonObject document{
            {QStringLiteral("appId"), game->appId},
            {QStringLiteral("name"), game->name},
            {QStringLiteral("managed"), library.isManaged(game->appId)},
            {QStringLiteral("pending"), pending},
            {QStringLiteral("settings"), settings},
            {QStringLiteral("currentLine"), unescapedVdfValue(game->launchOptions)},
            {QStringLiteral("desiredLine"), unescapedVdfValue(desired)},
        };
        say(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)).trimmed());
        return ExitDone;
    }
    say(gameLabel(*game));
    say(library.isManaged(game->appId) ? Texts::tr("Managed by TarvikSurge.")
                                       : Texts::tr("Not managed by TarvikSurge."));
    for (const auto &[name, value] : settingFields(config))
        say(QStringLiteral("  %1=%2").arg(name, value));
    say(QStringLiteral("%1 %2").arg(Texts::tr("In Steam now:"), shownLine(game->launchOptions)));
    if (pending)
        say(QStringLiteral("%1 %2").arg(Texts::tr("Steam will get:"), shownLine(desired)));
    return ExitDone;
}

std::optional<int> Run::keepEdits()
{
    QString error;
    if (library.saveEdits(&error))
        return std::nullopt;
    complain(Texts::tr("Could not save TarvikSurge's settings; nothing was changed.\n%1").arg(error));
    return ExitFailed;
}

void Run::printPending() const
{
    if (!library.machine().hasGpu())
        complain(Texts::tr("No GPU detected. TarvikSurge needs /sys/class/drm access."));
    const qsizetype pending = library.pendingCount();
    if (pending == 0)
        say(Texts::tr("No pending changes."));
    else
        say(Texts::tr("Games pending: %1. Run \u201Ctarviksurge apply\u201D to write them.").arg(pending));
}

int Run::set()
{
    int status = ExitDone;
    const GameEntry *game = resolve(arguments.first(), &status);
    if (!game)
        return status;
    if (!library.isManaged(game->appId)) {
        complain(Texts::tr("%1 is not managed; manage it first: tarviksurge manage %2")
                     .arg(gameLabel(*game), game->appId));
        return ExitFailed;
    }
    GameConfig config = library.config(game->appId);
    for (const QString &assignment : arguments.mid(1)) {
        const SettingRefusal refusal =
            applySetting(config, assignment, library.machine(), library.lsfgAvailable());
        if (refusal) {
            complain(QStringLiteral("tarviksurge: %1").arg(refusal.message));
            return refusal.kind == SettingRefusal::Kind::Malformed ? ExitUsage : ExitFailed;
        }
    }
    if (const QString warning = downscaleWarning(config); !warning.isEmpty())
        complain(warning);
    library.setConfig(game->appId, config);
    if (const std::optional<int> failed = keepEdits())
        return *failed;
    if (library.isPending(*game))
        say(QStringLiteral("%1: %2 %3")
                .arg(gameLabel(*game), Texts::tr("Steam will get:"), shownLine(library.desiredLine(*game))));
    printPending();
    return ExitDone;
}

int Run::manage(bool on)
{
    QList<const GameEntry *> games;
    for (const QString &text : std::as_const(arguments)) {
        int status = ExitDone;
        const GameEntry *game = resolve(text, &status);
        if (!game)
            return status;
        games << game;
    }
    for (const GameEntry *game : std::as_const(games))
        library.setManaged(game->appId, on);
    if (const std::optional<int> failed = keepEdits())
        return *failed;
    for (const GameEntry *game : std::as_const(games)) {
        if (library.isPending(*game))
            say(QStringLiteral("%1: %2 %3")
                    .arg(gameLabel(*game), Texts::tr("Steam will get:"),
                         shownLine(library.desiredLine(*game))));
        else
            say(QStringLiteral("%1: %2").arg(gameLabel(*game), Texts::tr("nothing to change")));
    }
    printPending();
    return ExitDone;
}

std::optional<int> Run::closeSteam(ApplyJob &job, const QString &question, bool *closed)
{
    *closed = false;
    if (!job.steamRunning())
        return std::nullopt;
    const QString why =
        Texts::tr("Steam stores launch options in a file it rewrites on exit, so it must be closed "
                  "to apply changes.");
    if (!flag("yes")) {
        if (!onTerminal()) {
            complain(why);
            complain(
                Texts::tr("Close Steam, or give --yes to let TarvikSurge close it. Nothing was changed."));
            return ExitSteamMustClose;
        }
        complain(why);
        if (!askYesNo(question)) {
            complain(Texts::tr("Nothing was changed."));
            return ExitSteamMustClose;
        }
    }
    complain(Texts::tr("Waiting for Steam to close\u2026"));
    switch (job.closeSteam(90, [] { return true; })) {
    case SteamShutdown::Exited:
        *closed = true;
        return std::nullopt;
    case SteamShutdown::NotStarted:
        complain(
            Texts::tr("Could not run \u201Csteam -shutdown\u201D. Close Steam yourself, then apply again."));
        return ExitFailed;
    case SteamShutdown::Cancelled:
    case SteamShutdown::TimedOut:
        break;
    }
    complain(Texts::tr("Steam did not exit; nothing was changed."));
    return ExitFailed;
}

void Run::offerRestart(ApplyJob &job, bool closed)
{
    if (!closed || flag("no-restart"))
        return;
    if (flag("yes") || (onTerminal() && askYesNo(Texts::tr("Restart Steam now?")))) {
        job.startSteam();
        say(Texts::tr("Steam was started again."));
    }
}

void printFailures(const QList<ApplyFailure> &failures)
{
    if (failures.isEmpty())
        return;
    complain(Texts::tr("Some changes failed:"));
    for (const ApplyFailure &failure : failures)
        complain(QStringLiteral("%1 (%2): %3").arg(failure.name, failure.appId, failure.reason));
}

int Run::apply()
{
    ApplyJob job(library, steam);
    if (!job.hasPendingChanges()) {
        say(Texts::tr("No pending changes."));
        return ExitDone;
    }
    const StartProblem problem = library.startProblem(library.pendingChanges());
    if (problem.any()) {
        complain(
            problem.compositorMissing
                ? Texts::tr(
                      "tarviksurge-gamescope was not found on PATH, so the games whose launch line Apply "
                      "writes will not start until it is installed.")
                : Texts::tr("This tarviksurge-gamescope does not accept %1, so the games whose launch line "
                            "Apply writes will not start with it.")
                      .arg(problem.lackingOptions.join(QStringLiteral(", "))));
        if (!flag("yes") && !(onTerminal() && askYesNo(Texts::tr("Write the launch lines anyway?")))) {
            complain(Texts::tr("Apply cancelled; nothing was changed."));
            return ExitFailed;
        }
    }
    // Own options a line cannot carry are left out only when the user agrees, also those that the
    // file Steam writes as it closes brings.
    const auto writeWithout = [&](const QList<LeftOutOwnOptions> &games) {
        complain(Texts::tr("These games' launch lines cannot carry their own options, so Apply would write "
                           "them without any:"));
        for (const LeftOutOwnOptions &game : games)
            complain(QStringLiteral("%1: %2").arg(game.name, game.reason));
        return flag("yes") || (onTerminal() && askYesNo(Texts::tr("Write the launch lines without them?")));
    };
    QList<LeftOutOwnOptions> agreed = library.leftOutOwnOptions(library.pendingChanges());
    if (!agreed.isEmpty() && !writeWithout(agreed)) {
        complain(Texts::tr("Apply cancelled; nothing was changed."));
        return ExitFailed;
    }
    bool closed = false;
    if (const std::optional<int> stop = closeSteam(job, Texts::tr("Close Steam and apply?"), &closed))
        return *stop;

    ApplyOutcome outcome = job.apply(agreed);
    while (outcome.result == ApplyOutcome::Result::OwnOptionsLeftOut && writeWithout(outcome.leftOut)) {
        agreed += outcome.leftOut;
        outcome = job.apply(agreed);
    }
    // The edits that were not written wait for the next apply, as before it.
    const std::optional<int> notKept = keepEdits();
    using Result = ApplyOutcome::Result;
    int status = ExitFailed;
    switch (outcome.result) {
    case Result::ReadFailed:
        complain(
            Texts::tr("Could not read Steam's localconfig.vdf; nothing was changed.\n%1").arg(outcome.error));
        break;
    case Result::AlreadyThere:
        say(Texts::tr("Steam's file already holds these launch options; nothing was changed."));
        status = ExitDone;
        break;
    case Result::OwnOptionsLeftOut:
        complain(Texts::tr("Apply cancelled; nothing was changed."));
        break;
    case Result::BackupFailed:
        complain(Texts::tr("Could not write a backup of Steam's config; nothing was changed."));
        break;
    case Result::SettingsNotSaved:
        complain(
            Texts::tr("Could not save TarvikSurge's settings; nothing was changed.\n%1").arg(outcome.error));
        break;
    case Result::AllRefused:
        printFailures(outcome.failures);
        break;
    case Result::SteamStartedAgain:
        complain(Texts::tr("Steam was started again; nothing was changed."));
        break;
    case Result::SaveFailed:
        complain(Texts::tr("Could not write Steam's localconfig.vdf; nothing was changed.\n%1")
                     .arg(outcome.error));
        break;
    case Result::Applied:
        for (const LaunchOptionsChange &change : outcome.written) {
            const GameEntry *game = library.game(change.appId);
            say(QStringLiteral("%1: %2").arg(game ? gameLabel(*game) : change.appId,
                                             shownLine(change.launchOptions)));
        }
        say(Texts::tr("Backup: %1").arg(QFileInfo(outcome.backup).fileName()));
        printFailures(outcome.failures);
        if (outcome.failures.isEmpty()) {
            say(Texts::tr("Changes applied."));
            status = ExitDone;
        } else {
            say(Texts::tr("Changes applied to %1 of %2 games.").arg(outcome.applied).arg(outcome.planned));
        }
        break;
    }
    if (outcome.result == Result::Applied || outcome.result == Result::AlreadyThere ||
        outcome.result == Result::AllRefused || outcome.result == Result::OwnOptionsLeftOut)
        offerRestart(job, closed);
    return notKept && status == ExitDone ? *notKept : status;
}

QString backupTime(qint64 madeAt)
{
    return QDateTime::fromSecsSinceEpoch(madeAt).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int Run::backups()
{
    const QList<LocalConfigBackup> found = listLocalConfigBackups(library.localConfigPath());
    const auto nameOf = [&](const QString &appId) {
        const GameEntry *game = library.game(appId);
        return game ? game->name : QString();
    };
    if (flag("json")) {
        QJsonArray list;
        for (qsizetype i = 0; i < found.size(); ++i) {
            const LocalConfigBackup &backup = found[i];
            QJsonArray differences;
            for (const LaunchOptionsDifference &difference : backup.differences) {
                differences.append(
                    QJsonObject{{QStringLiteral("appId"), difference.appId},
                                {QStringLiteral("name"), nameOf(difference.appId)},
                                {QStringLiteral("inBackup"), unescapedVdfValue(difference.inBackup)},
                                {QStringLiteral("now"), unescapedVdfValue(difference.now)}});
            }
            list.append(QJsonObject{{QStringLiteral("name"), QFileInfo(backup.path).fileName()},
                                    {QStringLiteral("madeAt"), backup.madeAt},
                                    {QStringLiteral("size"), backup.size},
                                    {QStringLiteral("oldest"), i == found.size() - 1},
                                    {QStringLiteral("problem"), backup.problem},
                                    {QStringLiteral("differences"), differences}});
        }
        say(QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("backups"), list}}).toJson(QJsonDocument::Indented))
                .trimmed());
        return ExitDone;
    }
    if (found.isEmpty())
        say(Texts::tr("No backups of %1.").arg(library.localConfigPath()));
    for (qsizetype i = 0; i < found.size(); ++i) {
        const LocalConfigBackup &backup = found[i];
        QString state = backup.usable() ? Texts::tr("%1 games differ").arg(backup.differences.size())
                                        : Texts::tr("Unusable: %1").arg(backup.problem);
        if (i == found.size() - 1)
            state += QStringLiteral(", ") + Texts::tr("oldest backup");
        say(QStringLiteral("%1  %2  %3  %4")
                .arg(QFileInfo(backup.path).fileName(), backupTime(backup.madeAt))
                .arg(backup.size, 10)
                .arg(state));
    }
    return ExitDone;
}

int Run::restore()
{
    const QList<LocalConfigBackup> found = listLocalConfigBackups(library.localConfigPath());
    const QString wanted = arguments.first();
    const LocalConfigBackup *backup = nullptr;
    for (const LocalConfigBackup &candidate : found) {
        const QString name = QFileInfo(candidate.path).fileName();
        if (name == wanted || candidate.path == QFileInfo(wanted).absoluteFilePath() ||
            name.endsWith(QStringLiteral(".bak-tarvik-") + wanted))
            backup = &candidate;
    }
    if (!backup)
        return usageError(Texts::tr("There is no backup %1 of %2. See \u201Ctarviksurge backups\u201D.")
                              .arg(wanted, library.localConfigPath()));
    if (!backup->usable()) {
        complain(Texts::tr("Unusable: %1").arg(backup->problem));
        return ExitFailed;
    }
    QStringList appIds;
    for (const QString &text : arguments.mid(1)) {
        bool digits = !text.isEmpty();
        for (const QChar c : text)
            digits = digits && c >= u'0' && c <= u'9';
        if (digits) {
            appIds << text;
            continue;
        }
        int status = ExitDone;
        const GameEntry *game = resolve(text, &status);
        if (!game)
            return status;
        appIds << game->appId;
    }
    if (appIds.isEmpty()) {
        for (const LaunchOptionsDifference &difference : backup->differences)
            appIds << difference.appId;
    }
    QHash<QString, QString> restoredLines;
    for (const LaunchOptionsDifference &difference : backup->differences)
        restoredLines.insert(difference.appId, difference.inBackup);
    appIds.removeIf([&](const QString &appId) { return !restoredLines.contains(appId); });
    if (appIds.isEmpty()) {
        say(Texts::tr("Steam's file already holds these launch options; nothing was changed."));
        return ExitDone;
    }
    if (library.hasPendingEdits())
        complain(Texts::tr("Changes you have not applied are discarded."));

    ApplyJob job(library, steam);
    bool closed = false;
    if (const std::optional<int> stop = closeSteam(job, Texts::tr("Close Steam and restore?"), &closed))
        return *stop;
    const QHash<QString, QString> names = [&] {
        QHash<QString, QString> byId;
        for (const GameEntry &game : library.games())
            byId.insert(game.appId, gameLabel(game));
        return byId;
    }();
    const RestoreOutcome outcome = job.restore(*backup, appIds);
    int status = ExitFailed;
    switch (outcome.result) {
    case RestoreOutcome::Result::SteamStartedAgain:
        complain(Texts::tr("Steam was started again; nothing was changed."));
        break;
    case RestoreOutcome::Result::Failed:
        complain(Texts::tr("Could not restore the backup; Steam's file was not changed.\n\n%1")
                     .arg(outcome.error));
        break;
    case RestoreOutcome::Result::SettingsNotSaved:
        complain(
            Texts::tr("Could not save TarvikSurge's settings; nothing was changed.\n%1").arg(outcome.error));
        break;
    case RestoreOutcome::Result::AlreadyThere:
        say(Texts::tr("Steam's file already holds these launch options; nothing was changed."));
        status = ExitDone;
        break;
    case RestoreOutcome::Result::AllRefused:
        printFailures(outcome.failures);
        complain(Texts::tr("The backup was not restored; nothing was changed."));
        break;
    case RestoreOutcome::Result::Restored: {
        QSet<QString> refused;
        for (const ApplyFailure &failure : outcome.failures)
            refused.insert(failure.appId);
        for (const QString &appId : std::as_const(appIds)) {
            if (!refused.contains(appId))
                say(QStringLiteral("%1: %2").arg(names.value(appId, appId),
                                                 shownLine(restoredLines.value(appId))));
        }
        say(Texts::tr("Backup: %1").arg(QFileInfo(outcome.backup).fileName()));
        printFailures(outcome.failures);
        say(Texts::tr("Backup restored."));
        status = outcome.failures.isEmpty() ? ExitDone : ExitFailed;
        break;
    }
    }
    offerRestart(job, closed);
    return status;
}

} // namespace

int runCommandLine(int &argc, char **argv, const CommandLineHost &host)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarvikSurge"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION));

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions({
        {QStringLiteral("account"), QString(), QStringLiteral("ID")},
        {QStringLiteral("json"), QString()},
        {QStringLiteral("managed"), QString()},
        {QStringLiteral("yes"), QString()},
        {QStringLiteral("no-restart"), QString()},
        {QStringLiteral("help"), QString()},
        {QStringLiteral("version"), QString()},
    });
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        say(helpText());
        return ExitDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        say(QStringLiteral("TarvikSurge %1").arg(QCoreApplication::applicationVersion()));
        return ExitDone;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(Texts::tr("Name a command."));
    const Command *command = findCommand(positional.first());
    if (!command)
        return usageError(Texts::tr("There is no command \u201C%1\u201D.").arg(positional.first()));
    Run run(parser, host);
    return run.run(*command);
}
