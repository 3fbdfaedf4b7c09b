#include "config/AccountMemory.h"

#include "config/DataDirectory.h"
#include "config/LaunchOptionsCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ties a JSON name to a member of GameConfig. T differs from field to field, which is why the
// table is a tuple and not an array.
template <typename T>
struct Field
{
    const char *name;
    T GameConfig::*member;
};
template <typename T>
Field(const char *, T GameConfig::*) -> Field<T>;

// Every field of GameConfig, under its own name. A field added to GameConfig is added here, and
// the memory files keep it; files written before it existed read it as its default.
const auto gameConfigFields = std::make_tuple( //
    Field{"upscaling", &GameConfig::upscaling}, Field{"renderW", &GameConfig::renderW},
    Field{"renderH", &GameConfig::renderH}, Field{"outputW", &GameConfig::outputW},
    Field{"outputH", &GameConfig::outputH}, Field{"framegen", &GameConfig::framegen},
    Field{"fgbackend", &GameConfig::fgbackend}, Field{"holdback", &GameConfig::holdback},
    Field{"framecap", &GameConfig::framecap}, Field{"caphz", &GameConfig::caphz},
    Field{"renderres", &GameConfig::renderres}, Field{"pacing", &GameConfig::pacing},
    Field{"debugoverlay", &GameConfig::debugoverlay}, Field{"hdr", &GameConfig::hdr},
    Field{"mangohud", &GameConfig::mangohud}, Field{"ownOptions", &GameConfig::ownOptions});

// The overload is picked by the member's type as gameConfigToJson() walks the table. A field of a
// new type needs both a jsonValue() and a readJson() for it.
QJsonValue jsonValue(bool value)
{
    return value;
}

QJsonValue jsonValue(int value)
{
    return value;
}

QJsonValue jsonValue(const QString &value)
{
    return value;
}

// Each sets the value only from a JSON value of its own type.
void readJson(const QJsonValue &json, bool &value)
{
    if (json.isBool())
        value = json.toBool();
}

void readJson(const QJsonValue &json, int &value)
{
    // The fallback 0.5 is no whole number, so a value that is not a number fails the floor test
    // too. 60.0 is taken as 60, while 59.94 leaves the value alone. The range is checked before
    // the cast because converting a double that int cannot hold is undefined.
    const double number = json.toDouble(0.5);
    if (json.isDouble() && number == std::floor(number) && number >= INT_MIN && number <= INT_MAX)
        value = static_cast<int>(number);
}

void readJson(const QJsonValue &json, QString &value)
{
    if (json.isString())
        value = json.toString();
}

const QString previousKey = QStringLiteral("previousLaunchOptions");
const QString addedKeyKey = QStringLiteral("addedLaunchOptionsKey");
const QString recordKey = QStringLiteral("record");
const QString profileKey = QStringLiteral("profile");
const QString gamesKey = QStringLiteral("games");
const QString pendingKey = QStringLiteral("pending");
const QString managedKey = QStringLiteral("managed");

QString translated(const char *text)
{
    return QCoreApplication::translate("AccountMemory", text);
}

// Ten digits are enough for the largest 32-bit number, 4294967295. The comparison takes ASCII
// digits only; QChar::isDigit() would also accept those of other scripts.
bool isAccountId(const QString &accountId)
{
    if (accountId.isEmpty() || accountId.size() > 10)
        return false;
    for (const QChar c : accountId) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QJsonObject gameConfigToJson(const GameConfig &config)
{
    QJsonObject object;
    // std::apply unpacks the table, and the comma fold runs one insert for each field.
    std::apply(
        [&](const auto &...field) {
            (object.insert(QLatin1String(field.name), jsonValue(config.*field.member)), ...);
        },
        gameConfigFields);
    return object;
}

GameConfig gameConfigFromJson(const QJsonObject &object)
{
    // Starts from the defaults; readJson() leaves a member as it is when the JSON value does not
    // suit it, and an absent name gives an undefined value, which suits no type.
    GameConfig config;
    std::apply(
        [&](const auto &...field) {
            (readJson(object.value(QLatin1String(field.name)), config.*field.member), ...);
        },
        gameConfigFields);
    return config;
}

std::optional<GameConfig> AccountMemory::record(const QString &appId) const
{
    const auto it = games.constFind(appId);
    // An entry can exist for its launch options alone; its record is then std::nullopt, just as
    // for a game without an entry.
    return it == games.cend() ? std::nullopt : it->record;
}

void AccountMemory::setRecord(const QString &appId, const GameConfig &config)
{
    // Creates the entry when there is none and leaves remembered launch options in an existing one
    // untouched.
    games[appId].record = config;
}

QString AccountMemory::profile(const QString &appId) const
{
    const auto it = games.constFind(appId);
    return it == games.cend() ? QString() : it->profile.value_or(QString());
}

void AccountMemory::setProfile(const QString &appId, const QString &profileId)
{
    if (profileId.isEmpty()) {
        const auto it = games.find(appId);
        if (it == games.end())
            return;
        it->profile.reset();
        if (it->isEmpty())
            games.erase(it);
        return;
    }
    games[appId].profile = profileId;
}

QString AccountMemory::previousLaunchOptions(const QString &appId) const
{
    const auto it = games.constFind(appId);
    // An empty result can also mean that the user had cleared the options;
    // hasPreviousLaunchOptions() tells the two apart.
    return it == games.cend() ? QString() : it->previousLaunchOptions.value_or(QString());
}

bool AccountMemory::hasPreviousLaunchOptions(const QString &appId) const
{
    const auto it = games.constFind(appId);
    return it != games.cend() && it->previousLaunchOptions.has_value();
}

void AccountMemory::rememberPreviousLaunchOptions(const QString &appId, const QString &launchOptions)
{
    if (LaunchOptionsCodec::isManaged(launchOptions))
        return;
    // With "mangohud %command%" remembered, an empty line gets past this test and replaces it, and
    // the empty text still counts as remembered.
    if (launchOptions.isEmpty() && !hasPreviousLaunchOptions(appId))
        return;
    setPreviousLaunchOptions(appId, launchOptions);
}

// Stores the text as given, without the tests of rememberPreviousLaunchOptions(): an empty or
// managed line is stored too.
void AccountMemory::setPreviousLaunchOptions(const QString &appId, const QString &launchOptions)
{
    games[appId].previousLaunchOptions = launchOptions;
}

bool AccountMemory::addedLaunchOptionsKey(const QString &appId) const
{
    const auto it = games.constFind(appId);
    return it != games.cend() && it->addedKey;
}

void AccountMemory::setAddedLaunchOptionsKey(const QString &appId, bool added)
{
    if (added)
        games[appId].addedKey = true;
    else if (const auto it = games.find(appId); it != games.end())
        it->addedKey = false;
}

void AccountMemory::followRestoredLine(const QString &appId, const QString &replaced, const QString &restored)
{
    // The replaced line goes first, so that when both lines are the user's own, the restored one
    // is what stays remembered.
    rememberPreviousLaunchOptions(appId, replaced);
    if (!LaunchOptionsCodec::isManaged(restored)) {
        rememberPreviousLaunchOptions(appId, restored);
        return;
    }
    const std::optional<GameConfig> remembered = record(appId);
    // Only the comparison uses the clamped copy. A record that agrees with the line is kept as it
    // was, not overwritten with what parse() reads from the line.
    if (!remembered || !LaunchOptionsCodec::lineAgreesWithRecord(
                           restored, LaunchOptionsCodec::clampToEditorRanges(*remembered)))
        setRecord(appId, LaunchOptionsCodec::parse(restored));
}

std::optional<PendingEdit> AccountMemory::pendingEdit(const QString &appId) const
{
    const auto it = games.constFind(appId);
    return it == games.cend() ? std::nullopt : it->pending;
}

void AccountMemory::setPendingEdit(const QString &appId, const std::optional<PendingEdit> &edit)
{
    const auto it = games.find(appId);
    if (it == games.end()) {
        if (edit)
            games[appId].pending = edit;
        return;
    }
    it->pending = edit;
    if (it->isEmpty())
        games.erase(it);
}

bool AccountMemory::hasPendingEdits() const
{
    for (const Game &game : games) {
        if (game.pending)
            return true;
    }
    return false;
}

AccountMemory AccountMemory::mergedOver(const AccountMemory &base, const AccountMemory &file) const
{
    AccountMemory merged = file;
    const auto changedHere = [&](const QString &appId) {
        const auto mine = games.constFind(appId);
        const auto before = base.games.constFind(appId);
        if (mine == games.cend() || before == base.games.cend())
            return (mine == games.cend()) != (before == base.games.cend());
        return *mine != *before;
    };
    for (auto it = games.cbegin(); it != games.cend(); ++it) {
        if (changedHere(it.key()))
            merged.games.insert(it.key(), it.value());
    }
    for (auto it = base.games.cbegin(); it != base.games.cend(); ++it) {
        if (!games.contains(it.key()))
            merged.games.remove(it.key());
    }
    return merged;
}

QJsonObject AccountMemory::toJson() const
{
    QJsonObject byApp;
    for (auto it = games.cbegin(); it != games.cend(); ++it) {
        QJsonObject game;
        if (it->previousLaunchOptions)
            game.insert(previousKey, *it->previousLaunchOptions);
        if (it->record)
            game.insert(recordKey, gameConfigToJson(*it->record));
        if (it->pending) {
            game.insert(pendingKey, QJsonObject{{managedKey, it->pending->managed},
                                                {recordKey, gameConfigToJson(it->pending->config)}});
        }
        if (it->addedKey)
            game.insert(addedKeyKey, true);
        if (it->profile)
            game.insert(profileKey, *it->profile);
        byApp.insert(it.key(), game);
    }
    return QJsonObject{{gamesKey, byApp}};
}

AccountMemory AccountMemory::fromJson(const QJsonObject &object)
{
    AccountMemory memory;
    const QJsonObject byApp = object.value(gamesKey).toObject();
    for (auto it = byApp.constBegin(); it != byApp.constEnd(); ++it) {
        const QJsonObject game = it.value().toObject();
        Game entry;
        if (const QJsonValue previous = game.value(previousKey); previous.isString())
            entry.previousLaunchOptions = previous.toString();
        if (const QJsonValue record = game.value(recordKey); record.isObject())
            entry.record = gameConfigFromJson(record.toObject());
        // An edit needs both halves: without them it is not known what it would change.
        if (const QJsonObject pending = game.value(pendingKey).toObject();
            pending.value(managedKey).isBool() && pending.value(recordKey).isObject())
            entry.pending = PendingEdit{gameConfigFromJson(pending.value(recordKey).toObject()),
                                        pending.value(managedKey).toBool()};
        entry.addedKey = game.value(addedKeyKey).toBool();
        if (const QJsonValue profile = game.value(profileKey);
            profile.isString() && !profile.toString().isEmpty())
            entry.profile = profile.toString();
        if (!entry.isEmpty())
            memory.games.insert(it.key(), entry);
    }
    return memory;
}

QString AccountMemoryFiles::defaultDirectory()
{
    return toolDataDirectory() + QStringLiteral("/accounts");
}

AccountMemoryFiles::AccountMemoryFiles(const QString &directory) : dir(directory) {}

QString AccountMemoryFiles::path(const QString &accountId) const
{
    // The id names a file: only a number, so that no id can lead out of the directory.
    return isAccountId(accountId) ? dir + QLatin1Char('/') + accountId + QStringLiteral(".json") : QString();
}

namespace {

AccountMemoryFiles::Stamp stampOf(const struct stat &info)
{
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec)};
}

} // namespace

std::optional<AccountMemoryFiles::Stamp> AccountMemoryFiles::stamp(const QString &accountId) const
{
    const QString file = path(accountId);
    struct stat info;
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<AccountMemory> AccountMemoryFiles::read(const QString &accountId, QString *error,
                                                      std::optional<Stamp> *readFrom) const
{
    if (readFrom)
        readFrom->reset();
    const auto fail = [error](const QString &message) -> std::optional<AccountMemory> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const QString file = path(accountId);
    if (file.isEmpty())
        return fail(translated("%1 is not a Steam account id").arg(accountId));
    // Opened without waiting and looked at before it is read: a FIFO would hold the open (and the
    // window's start) until something wrote into it, and a device could give anything.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) // no such file
            return AccountMemory();
        return fail(translated("cannot read %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(translated("cannot read %1: %2").arg(file, translated("not a regular file")));
    }
    if (readFrom)
        *readFrom = stampOf(info);
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(translated("cannot read %1: %2").arg(file, in.errorString()));
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(translated("cannot read %1: %2").arg(file, parseError.errorString()));
    // A file whose shape is not this one's is someone else's, not an empty memory.
    if (!document.isObject() ||
        (document.object().contains(gamesKey) && !document.object().value(gamesKey).isObject()))
        return fail(translated("cannot read %1: not a memory of TarvikSurge").arg(file));
    return AccountMemory::fromJson(document.object());
}

bool AccountMemoryFiles::write(const QString &accountId, const AccountMemory &memory, QString *error,
                               Stamp *written) const
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QString file = path(accountId);
    if (file.isEmpty())
        return fail(translated("%1 is not a Steam account id").arg(accountId));
    if (!QDir().mkpath(dir))
        return fail(translated("cannot write %1: cannot create its folder").arg(file));
    // Unbuffered, a write cut short (a full disk) says so; commit() would put the shorter file in
    // place.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(translated("cannot write %1: %2").arg(file, out.errorString()));
    const QByteArray bytes = QJsonDocument(memory.toJson()).toJson(QJsonDocument::Indented);
    if (out.write(bytes) != bytes.size()) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return fail(translated("cannot write %1: %2").arg(file, reason));
    }
    // The file that the commit puts in place, as it is complete.
    struct stat info;
    if (written && ::fstat(int(out.handle()), &info) == 0)
        *written = stampOf(info);
    if (!out.commit())
        return fail(translated("cannot write %1: %2").arg(file, out.errorString()));
    return true;
}
