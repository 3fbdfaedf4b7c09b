#include "steam/LibraryScan.h"

#include "probe/HostEnvironment.h"
#include "probe/HostFiles.h"
#include "steam/LocalConfigReader.h"
#include "steam/NameCollation.h"
#include "steam/SteamKeyValues.h"
#include "steam/SteamPaths.h"
#include "steam/VdfText.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whole file decoded as UTF-8; a null string when it cannot be read.
QString readText(const QString &path)
{
    const QByteArray bytes = readWholeFile(path);
    return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
}

// An open directory, listed in file-system order straight from the kernel (getdents64), and the
// files in it opened by name. A scan lists hundreds of per-app cache directories and opens hundreds
// of manifests: relative to an open directory, neither walks the whole path again, and the listing
// costs one call for a small directory and one to see that it ends.
class Directory
{
public:
    explicit Directory(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {}
    Directory(const Directory &parent, const char *name)
        : fd(parent.isOpen() ? ::openat(parent.fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1)
    {}
    ~Directory()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Directory(const Directory &) = delete;
    Directory &operator=(const Directory &) = delete;

    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }

    // Calls f(name, type) for every entry but "." and "..", with the type readdir gives (DT_REG,
    // DT_DIR, DT_LNK, ... or DT_UNKNOWN); stops when f returns false. Lists once.
    template <typename F>
    void forEachEntry(F &&f) const
    {
        if (fd < 0)
            return;
        alignas(8) char buffer[32 * 1024];
        for (;;) {
            const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
                at += entry->d_reclen;
                const char *name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                if (!f(name, entry->d_type))
                    return;
            }
        }
    }

    // Calls f(name) for the files, as QDir::Files lists them: not hidden, regular files or symbolic
    // links to one; stops when f returns false.
    template <typename F>
    void forEachFile(F &&f) const
    {
        forEachEntry([&](const char *name, unsigned char type) {
            if (name[0] == '.')
                return true;
            bool isFile = type == DT_REG;
            if (type == DT_LNK || type == DT_UNKNOWN) {
                struct stat info;
                isFile = ::fstatat(fd, name, &info, 0) == 0 && S_ISREG(info.st_mode);
            }
            return !isFile || f(name);
        });
    }

    // Whether `name` exists here (symbolic links followed), as QFile::exists answers.
    bool exists(const char *name) const
    {
        struct stat info;
        return fd >= 0 && ::fstatat(fd, name, &info, 0) == 0;
    }

    // Whether `name` is a directory here (symbolic links followed), as QDir::exists answers.
    bool isDirectory(const char *name) const
    {
        struct stat info;
        return fd >= 0 && ::fstatat(fd, name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }

private:
    int fd = -1;
};

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The end of a file name as the patterns' "$" takes it: the end, or a line break that ends the name.
bool endsAt(QByteArrayView name, qsizetype at)
{
    return at == name.size() || (at + 1 == name.size() && name[at] == '\n');
}

// The app id of a manifest's file name, which must match ^appmanifest_(\d+)\.acf$ (\d meaning the
// ASCII digits); empty for any other name.
QByteArrayView manifestAppId(QByteArrayView name)
{
    const QByteArrayView prefix("appmanifest_");
    if (!name.startsWith(prefix))
        return {};
    qsizetype end = prefix.size();
    while (end < name.size() && isAsciiDigit(name[end]))
        ++end;
    if (end == prefix.size() || end + 4 > name.size() || name.sliced(end, 4) != QByteArrayView(".acf") ||
        !endsAt(name, end + 4))
        return {};
    return name.sliced(prefix.size(), end - prefix.size());
}

// Whether a file name matches ^[0-9a-f]{40}\.(jpg|png)$: forty lower-case hexadecimal digits.
bool isHashedImageName(QByteArrayView name)
{
    if (name.size() < 44)
        return false;
    for (qsizetype i = 0; i < 40; ++i) {
        if (!isAsciiDigit(name[i]) && !(name[i] >= 'a' && name[i] <= 'f'))
            return false;
    }
    const QByteArrayView extension = name.sliced(40, 4);
    return (extension == QByteArrayView(".jpg") || extension == QByteArrayView(".png")) && endsAt(name, 44);
}

// The names a look-up in the library cache can ask for: an app id's directory, or its flat icon.
bool isAppCacheName(QByteArrayView name)
{
    qsizetype digits = 0;
    while (digits < name.size() && isAsciiDigit(name[digits]))
        ++digits;
    return digits > 0 && (digits == name.size() || name.sliced(digits) == QByteArrayView("_icon.jpg"));
}

// The entries of the library cache directory that a look-up can ask for. A scan lists the
// directory once: for hundreds of games, one listing answers what would otherwise be two file
// look-ups per game. For one game each name is looked up on its own, with the answers the listing
// would give. A symbolic link is left to the file system, so that the answers stay those of
// QFile::exists and QDir::exists.
class LibraryCache
{
public:
    enum class Lookup { Listing, EachName };

    LibraryCache(const QString &root, Lookup lookup)
        : path(root + QStringLiteral("/appcache/librarycache/")), directory(path), lookup(lookup)
    {
        if (lookup != Lookup::Listing)
            return;
        directory.forEachEntry([this](const char *name, unsigned char type) {
            const QByteArrayView entry(name);
            if (!isAppCacheName(entry))
                return true; // no look-up can ask for it
            const Kind kind = kindOfEntry(name, type);
            if (kind != Kind::Absent)
                kinds.insert(entry.toByteArray(), kind);
            return true;
        });
    }

    // The game's icon: the flat "<appid>_icon.jpg", else in the per-app directory the first
    // image named by forty lower-case hex digits, else its header.jpg.
    QString iconFor(const QString &appId) const
    {
        const QByteArray id = appId.toLatin1(); // decimal digits
        const QByteArray flat = id + "_icon.jpg";
        if (exists(flat))
            return path + QString::fromLatin1(flat);
        if (!isDirectory(id))
            return {};
        const QString dir = path + appId + QLatin1Char('/');
        bool headerListed = false;
        QString hashed;
        const Directory images(directory, id.constData());
        images.forEachFile([&](const char *name) {
            const QByteArrayView file(name);
            if (isHashedImageName(file)) {
                hashed = dir + QString::fromLatin1(file);
                return false;
            }
            headerListed = headerListed || file == QByteArrayView("header.jpg");
            return true;
        });
        if (!hashed.isEmpty())
            return hashed;
        if (headerListed || directory.exists((id + "/header.jpg").constData()))
            return dir + QStringLiteral("header.jpg");
        return {};
    }

private:
    enum class Kind { Absent, Directory, Link, Other };

    static Kind kindOfMode(mode_t mode)
    {
        return S_ISLNK(mode) ? Kind::Link : S_ISDIR(mode) ? Kind::Directory : Kind::Other;
    }

    // What a listing tells of an entry: its type, or where the file system gives none, what lstat
    // says (nothing when that fails).
    Kind kindOfEntry(const char *name, unsigned char type) const
    {
        if (type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(directory.descriptor(), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                return Kind::Absent;
            return kindOfMode(info.st_mode);
        }
        return type == DT_LNK ? Kind::Link : type == DT_DIR ? Kind::Directory : Kind::Other;
    }

    Kind kindOf(const QByteArray &name) const
    {
        if (lookup == Lookup::Listing) {
            const auto kind = kinds.constFind(name);
            return kind == kinds.cend() ? Kind::Absent : *kind;
        }
        if (!directory.isOpen())
            return Kind::Absent;
        struct stat info;
        if (::fstatat(directory.descriptor(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            return kindOfMode(info.st_mode);
        if (errno == ENOENT)
            return Kind::Absent;
        // A directory that can be read but not searched still lists the name: as a scan does.
        Kind kind = Kind::Absent;
        directory.forEachEntry([&](const char *entry, unsigned char type) {
            if (name != entry)
                return true;
            kind = kindOfEntry(entry, type);
            return false;
        });
        return kind;
    }

    bool exists(const QByteArray &name) const
    {
        const Kind kind = kindOf(name);
        return kind != Kind::Absent && (kind != Kind::Link || directory.exists(name.constData()));
    }

    bool isDirectory(const QByteArray &name) const
    {
        const Kind kind = kindOf(name);
        return kind == Kind::Directory || (kind == Kind::Link && directory.isDirectory(name.constData()));
    }

    QString path;
    Directory directory;
    Lookup lookup;
    QHash<QByteArray, Kind> kinds; // what the listing holds
};

// The value of the manifest's first pair with that key (quoted, as in "\"name\""), or a null
// string: the first place where the pattern "<key>"\s*"([^"]*)" matches the manifest's text. The
// manifest is searched as bytes, and only the value is decoded: every byte the pattern looks at is
// ASCII, which UTF-8 never uses inside another character.
QString manifestValue(QByteArrayView manifest, QByteArrayView quotedKey)
{
    for (qsizetype from = 0; (from = manifest.indexOf(quotedKey, from)) >= 0; ++from) {
        qsizetype quote = from + quotedKey.size();
        while (quote < manifest.size() && isVdfSpace(QLatin1Char(manifest[quote])))
            ++quote;
        const qsizetype end =
            quote < manifest.size() && manifest[quote] == '"' ? manifest.indexOf('"', quote + 1) : -1;
        if (end >= 0)
            return decodedUtf8Stretch(manifest.sliced(quote + 1, end - quote - 1));
    }
    return {};
}

QString manifestName(QByteArrayView manifest)
{
    return manifestValue(manifest, "\"name\"");
}

QString manifestInstallDir(QByteArrayView manifest)
{
    return manifestValue(manifest, "\"installdir\"");
}

// A library in libraryfolders.vdf: a "path" entry at any depth (today's form, one block per
// library), or a numbered entry directly under the root block (the form before mid-2021, whose
// other entries there are statistics).
bool isLibraryEntry(const KeyValuePair &pair)
{
    if (pair.key.compare(QLatin1String("path"), Qt::CaseInsensitive) == 0)
        return true;
    return pair.blocks.size() == 1 && isAsciiNumber(pair.key);
}

constexpr char steamworksCommonAppId[] = "228980";

// Steam's own tools, whatever they are called: Proton, the Steam Linux Runtime and other
// compatibility tools are installed with a toolmanifest.vdf at the top of their folder, and the
// Steamworks Common Redistributables are one app.
bool isSteamTool(const QString &appId, const QString &installDir, const Directory &library)
{
    if (appId == QLatin1String(steamworksCommonAppId))
        return true;
    if (installDir.isEmpty())
        return false;
    return library.exists(
        QFile::encodeName(QStringLiteral("common/") + installDir + QStringLiteral("/toolmanifest.vdf"))
            .constData());
}

// Sorts the games by name in the order of nameCollator(). Each name's collation key is made once,
// rather than both names being collated again for every comparison; keys compare as the collator
// does (ICU guarantees it), and where two keys are equal the collator itself decides. With the same
// outcome for every comparison, std::sort leaves the games in the same order as sorting them with
// the collator's compare does, names that compare equal included.
void sortByName(QList<GameEntry> &games)
{
    const QCollator collator = nameCollator();
    std::vector<qsizetype> order(size_t(games.size()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(order.size());
    for (const GameEntry &game : std::as_const(games))
        keys.push_back(collator.sortKey(game.name));
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey = keys[size_t(a)].compare(keys[size_t(b)]);
        return byKey != 0 ? byKey < 0 : collator.compare(games[a].name, games[b].name) < 0;
    });
    QList<GameEntry> sorted;
    sorted.reserve(games.size());
    for (const qsizetype i : order)
        sorted.append(std::move(games[i]));
    games = std::move(sorted);
}

} // namespace

QStringList steamLibraryFolders(const QString &root)
{
    if (root.isEmpty())
        return {};
    QStringList folders{root + QStringLiteral("/steamapps")};
    QSet<QString> seen{QFileInfo(folders.first()).canonicalFilePath()};
    const QString text = readText(root + QStringLiteral("/steamapps/libraryfolders.vdf"));
    if (text.isNull())
        return folders;
    const QList<KeyValuePair> pairs = keyValuePairs(text);
    for (const KeyValuePair &pair : pairs) {
        if (!isLibraryEntry(pair))
            continue;
        const QString dir = pair.value + QStringLiteral("/steamapps");
        // Only a library that is there: for a path the file system refuses (a name over its
        // length limit) Qt makes up a canonical path rather than giving none.
        if (!QFile::exists(dir))
            continue;
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        folders.append(dir);
    }
    return folders;
}

QString libraryCacheIcon(const QString &root, const QString &appId)
{
    if (root.isEmpty() || !isAsciiNumber(appId))
        return {};
    return LibraryCache(root, LibraryCache::Lookup::EachName).iconFor(appId);
}

QList<GameEntry> scanInstalledGames(const QString &root, const QStringList &libraries,
                                    const QString &localConfigPath, IconLookup icons)
{
    if (root.isEmpty())
        return {};
    // localconfig.vdf is indexed once per scan, from its bytes; each game then takes its line from
    // the index. A heavy user's file is megabytes, which are read and indexed on a thread of their
    // own while this one lists the libraries (the two share no object) - where there are CPUs for
    // it: the scan at start-up runs beside the GUI thread, and on two CPUs a third thread only slows
    // both.
    QHash<QString, QString> launchOptions;
    const auto index = [&] {
        if (!localConfigPath.isEmpty())
            launchOptions = indexLaunchOptionsUtf8(readWholeFile(localConfigPath));
    };
    std::thread indexer;
    if (availableCpus() < 3 || !startThread(indexer, index))
        index();

    const std::optional<LibraryCache> cache =
        icons == IconLookup::Now ? std::make_optional<LibraryCache>(root, LibraryCache::Lookup::Listing)
                                 : std::nullopt;
    QList<GameEntry> games;
    QSet<QString> listed;
    QByteArray manifest; // one buffer for every manifest
    for (const QString &library : libraries) {
        const Directory directory(library);
        directory.forEachFile([&](const char *file) {
            const QByteArrayView id = manifestAppId(file);
            if (id.isEmpty())
                return true;
            const QString appId = QString::fromLatin1(id);
            if (appId == QLatin1String("993090") || listed.contains(appId))
                return true;
            if (!readWholeFileAt(directory.descriptor(), file, manifest))
                return true;
            const QString name = manifestName(manifest);
            if (name.isNull())
                return true;
            if (!isSteamTool(appId, manifestInstallDir(manifest), directory)) {
                games.append({appId, name, cache ? cache->iconFor(appId) : QString(), QString()});
                listed.insert(appId);
            }
            return true;
        });
    }
    if (indexer.joinable())
        indexer.join();
    for (GameEntry &game : games)
        game.launchOptions = launchOptions.value(game.appId);
    sortByName(games);
    return games;
}

QList<GameEntry> scanInstalledGames(IconLookup icons)
{
    const QString root = steamRoot();
    return scanInstalledGames(root, steamLibraryFolders(root), steamLocalConfigPath(root), icons);
}
