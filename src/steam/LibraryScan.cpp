#include "steam/LibraryScan.h"

#include "steam/LocalConfigReader.h"
#include "steam/SteamKeyValues.h"
#include "steam/SteamPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Whole file decoded as UTF-8; a null string when it cannot be opened.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Calls f(name) for the directory's files in file-system order, as QDir::Files lists them: not
// hidden, regular files or symbolic links to one; stops when f returns false. Run for hundreds of
// per-app cache directories on every scan, it reads the directory itself rather than through
// QDir, which costs half as much again.
template <typename F>
void forEachFile(const QString &dir, F &&f)
{
    QByteArray encoded = QFile::encodeName(dir);
    if (!encoded.endsWith('/'))
        encoded += '/';
    DIR *handle = ::opendir(encoded.constData());
    if (!handle)
        return;
    while (const dirent *entry = ::readdir(handle)) {
        if (entry->d_name[0] == '.')
            continue;
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info;
            isFile = ::stat((encoded + entry->d_name).constData(), &info) == 0 && S_ISREG(info.st_mode);
        }
        if (isFile && !f(QFile::decodeName(entry->d_name)))
            break;
    }
    ::closedir(handle);
}

// The entries of the library cache directory, listed once per scan: for hundreds of games, one
// listing answers what would otherwise be two file look-ups per game. A symbolic link is left to
// the file system, so that the answers stay those of QFile::exists and QDir::exists.
class LibraryCache
{
public:
    explicit LibraryCache(const QString &root) : path(root + QStringLiteral("/appcache/librarycache/"))
    {
        QDirIterator it(path, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            kinds.insert(info.fileName(), info.isSymLink() ? Kind::Link
                                          : info.isDir()   ? Kind::Directory
                                                           : Kind::Other);
        }
    }

    // The game's icon: the flat "<appid>_icon.jpg", else in the per-app directory the first
    // image named by forty lower-case hex digits, else its header.jpg.
    QString iconFor(const QString &appId) const
    {
        const QString flat = appId + QStringLiteral("_icon.jpg");
        if (exists(flat))
            return path + flat;
        if (!isDirectory(appId))
            return {};
        static const QRegularExpression hashedImage(QLatin1String(R"re(^[0-9a-f]{40}\.(jpg|png)$)re"));
        const QString dir = path + appId + QLatin1Char('/');
        bool headerListed = false;
        QString hashed;
        forEachFile(dir, [&](const QString &name) {
            if (hashedImage.match(name).hasMatch()) {
                hashed = dir + name;
                return false;
            }
            headerListed = headerListed || name == QLatin1String("header.jpg");
            return true;
        });
        if (!hashed.isEmpty())
            return hashed;
        const QString header = dir + QStringLiteral("header.jpg");
        if (headerListed || QFile::exists(header))
            return header;
        return {};
    }

private:
    enum class Kind { Directory, Link, Other };

    bool exists(const QString &name) const
    {
        const auto kind = kinds.constFind(name);
        if (kind == kinds.cend())
            return false;
        return *kind != Kind::Link || QFile::exists(path + name);
    }

    bool isDirectory(const QString &name) const
    {
        const auto kind = kinds.constFind(name);
        if (kind == kinds.cend())
            return false;
        return *kind == Kind::Directory || (*kind == Kind::Link && QDir(path + name).exists());
    }

    QString path;
    QHash<QString, Kind> kinds;
};

// The value of the manifest's first "name" pair, or a null string. The key is looked up as text;
// at each place it occurs, the pattern decides, run on no more than the pair itself.
QString manifestName(const QString &manifest)
{
    static const QRegularExpression namePair(QLatin1String(R"re("name"\s*"([^"]*)")re"));
    const QStringView text(manifest);
    for (qsizetype from = 0; (from = text.indexOf(u"\"name\"", from)) >= 0; ++from) {
        qsizetype quote = from + 6;
        while (quote < text.size() && text[quote].isSpace() && text[quote].unicode() < 128)
            ++quote;
        const qsizetype end = quote < text.size() && text[quote] == u'"' ? text.indexOf(u'"', quote + 1) : -1;
        if (end < 0)
            continue;
        const QRegularExpressionMatch match =
            namePair.match(text.mid(from, end + 1 - from), 0, QRegularExpression::NormalMatch,
                           QRegularExpression::AnchorAtOffsetMatchOption);
        if (match.hasMatch()) {
            const QString name = match.captured(1);
            return name.isNull() ? QStringLiteral("") : name; // an empty name is still a name
        }
    }
    return {};
}

// A library in libraryfolders.vdf: a "path" entry at any depth (today's form, one block per
// library), or a numbered entry directly under the root block (the form before mid-2021, whose
// other entries there are statistics).
bool isLibraryEntry(const KeyValuePair &pair)
{
    if (pair.key.compare(QLatin1String("path"), Qt::CaseInsensitive) == 0)
        return true;
    if (pair.blocks.size() != 1 || pair.key.isEmpty())
        return false;
    return std::all_of(pair.key.cbegin(), pair.key.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isSteamTool(const QString &name)
{
    return name.startsWith(QStringLiteral("Proton")) ||
           name.startsWith(QStringLiteral("Steam Linux Runtime")) ||
           name.contains(QStringLiteral("Steamworks Common"));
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

QList<GameEntry> scanInstalledGames(const QString &root, const QStringList &libraries,
                                    const QString &localConfigPath)
{
    if (root.isEmpty())
        return {};
    // localconfig.vdf is indexed once per scan; each game then takes its line from the index.
    const QHash<QString, QString> launchOptions =
        localConfigPath.isEmpty() ? QHash<QString, QString>() : indexLaunchOptions(readText(localConfigPath));

    const LibraryCache cache(root);
    static const QRegularExpression manifestFile(QLatin1String(R"re(^appmanifest_(\d+)\.acf$)re"));
    QList<GameEntry> games;
    QSet<QString> listed;
    for (const QString &library : libraries) {
        forEachFile(library, [&](const QString &file) {
            const QRegularExpressionMatch idMatch = manifestFile.match(file);
            if (!idMatch.hasMatch())
                return true;
            const QString appId = idMatch.captured(1);
            if (appId == QLatin1String("993090") || listed.contains(appId))
                return true;
            const QString manifest = readText(library + QLatin1Char('/') + file);
            if (manifest.isNull())
                return true;
            const QString name = manifestName(manifest);
            if (name.isNull())
                return true;
            if (!isSteamTool(name)) {
                games.append({appId, name, cache.iconFor(appId), launchOptions.value(appId)});
                listed.insert(appId);
            }
            return true;
        });
    }
    std::sort(games.begin(), games.end(), [](const GameEntry &a, const GameEntry &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return games;
}

QList<GameEntry> scanInstalledGames()
{
    const QString root = steamRoot();
    return scanInstalledGames(root, steamLibraryFolders(root), steamLocalConfigPath(root));
}
