// The library scan on a Steam tree made from the input: libraryfolders.vdf, localconfig.vdf, app
// manifests and library-cache images. Every listed game comes from a manifest of a listed library,
// with the manifest's name, its launch options from localconfig.vdf and its icon; every app id
// such manifests name gives one entry, from the first library whose manifest gives a game; the list is
// sorted; neither Lossless Scaling nor one of Steam's tools is listed. Each game's icon is the one
// libraryCacheIcon finds for it alone, and a scan that leaves the icons for later lists the same
// games with none.
//
// Input: NUL-separated parts. The first is libraryfolders.vdf, in which "@HOME@" stands for the
// home directory; the second is localconfig.vdf. Each further part is one file: its first byte
// picks the place (modulo 4: the root's library, the library ~/Library1, the library ~/Library2,
// or the library cache, where the name may hold one '/'), then come its name, a line break and
// its content.

#include "FuzzCheck.h"

#include "steam/LibraryScan.h"
#include "steam/LocalConfigReader.h"
#include "steam/NameCollation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <tuple>

#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maxFiles = 16;

struct FuzzFile
{
    int place; // 0 to 2: a library's steamapps directory; 3: the library cache
    QByteArray name;
    QByteArray content;
};

struct FuzzTree
{
    QByteArray libraryFolders; // "@HOME@" stands for the home directory
    QByteArray localConfig;
    QList<FuzzFile> files;
};

struct ScanResult
{
    QString root; // the Steam root, canonical
    QStringList folders;
    QList<GameEntry> games;
    QList<GameEntry> gamesWithoutIcons; // scanned with IconLookup::WhenShown
};

const QString steamDir = QStringLiteral("/.local/share/Steam");
const QString accountConfig = QStringLiteral("/userdata/12345678/config/localconfig.vdf");

// Removes a directory tree by its bytes: the fuzzer writes names that are no valid UTF-8, which
// QDir cannot name.
void removeTree(const QByteArray &path)
{
    if (DIR *dir = ::opendir(path.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray child = path + '/' + name;
            struct stat info;
            if (::lstat(child.constData(), &info) == 0 && S_ISDIR(info.st_mode))
                removeTree(child);
            else
                ::unlink(child.constData());
        }
        ::closedir(dir);
    }
    ::rmdir(path.constData());
}

// The home directory of the fuzzed trees, made once and removed at exit.
QString home()
{
    static const QString path = [] {
        QByteArray dir = QFile::encodeName(scratchBase()) + "/tarviksurge-fuzz-XXXXXX";
        FUZZ_CHECK(::mkdtemp(dir.data()), QStringLiteral("cannot make a temporary directory"));
        static const QByteArray made = dir;
        std::atexit([] { removeTree(made); });
        return QFileInfo(QFile::decodeName(dir)).canonicalFilePath();
    }();
    return path;
}

QString placeDir(int place)
{
    switch (place) {
    case 0:
        return home() + steamDir + QStringLiteral("/steamapps");
    case 1:
        return home() + QStringLiteral("/Library1/steamapps");
    case 2:
        return home() + QStringLiteral("/Library2/steamapps");
    default:
        return home() + steamDir + QStringLiteral("/appcache/librarycache");
    }
}

bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

bool writeBytes(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return ok;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    FUZZ_CHECK(writeBytes(QFile::encodeName(path), content), path);
}

// Writes the tree below a fresh home directory and runs the scan on it.
ScanResult scanTree(const FuzzTree &tree)
{
    removeTree(QFile::encodeName(home()));
    for (int place = 0; place < 4; ++place)
        FUZZ_CHECK(QDir().mkpath(placeDir(place)), placeDir(place));
    QByteArray folders = tree.libraryFolders;
    folders.replace("@HOME@", QFile::encodeName(home()));
    writeFile(placeDir(0) + QStringLiteral("/libraryfolders.vdf"), folders);
    writeFile(home() + steamDir + accountConfig, tree.localConfig);
    for (const FuzzFile &file : tree.files) {
        const QByteArray dir = QFile::encodeName(placeDir(file.place));
        const QList<QByteArray> parts = file.name.split('/');
        if (parts.size() > (file.place == 3 ? 2 : 1) || !std::all_of(parts.begin(), parts.end(), isPlainName))
            continue;
        if (parts.size() == 2)
            ::mkdir((dir + '/' + parts[0]).constData(), 0755);
        writeBytes(dir + '/' + file.name, file.content);
    }
    return {QFileInfo(home() + steamDir).canonicalFilePath(), steamLibraryFolders(), scanInstalledGames(),
            scanInstalledGames(IconLookup::WhenShown)};
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The icon as the library cache is to be searched for it. The scan takes the first hashed image in
// the directory's own order, which differs between file systems (tmpfs lists the newest first), so
// where the app's directory holds several, whichever of them the scan took is the one expected.
QString expectedIcon(const QString &root, const QString &appId, const QString &scanned)
{
    const QString cache = root + QStringLiteral("/appcache/librarycache/");
    if (QFile::exists(cache + appId + QStringLiteral("_icon.jpg")))
        return cache + appId + QStringLiteral("_icon.jpg");
    const QDir dir(cache + appId);
    if (!dir.exists())
        return {};
    static const QRegularExpression hashed(QStringLiteral("^[0-9a-f]{40}\\.(jpg|png)$"));
    QStringList images;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (hashed.match(name).hasMatch())
            images.append(dir.filePath(name));
    }
    if (!images.isEmpty())
        return images.contains(scanned) ? scanned : images.first();
    return dir.exists(QStringLiteral("header.jpg")) ? dir.filePath(QStringLiteral("header.jpg")) : QString();
}

// Steam's tools: the Steamworks Common Redistributables, and whatever is installed with a tool
// manifest at the top of its folder.
bool isSteamTool(const QString &folder, const QString &appId, const QString &manifest)
{
    static const QRegularExpression installDir(QStringLiteral("\"installdir\"\\s*\"([^\"]*)\""));
    const QRegularExpressionMatch dir = installDir.match(manifest);
    return appId == QLatin1String("228980") ||
           (dir.hasMatch() && !dir.captured(1).isEmpty() &&
            QFile::exists(folder + QStringLiteral("/common/") + dir.captured(1) +
                          QStringLiteral("/toolmanifest.vdf")));
}

// Every game the listed libraries hold, worked out from their manifests independently of the scan.
// An app installed in two libraries (a copy Steam left behind) is listed once, from the first
// library, in the scan's order, whose manifest names a game.
QList<GameEntry> expectedGames(const ScanResult &scan, const QString &localConfig)
{
    QHash<QString, QString> scannedIcons;
    for (const GameEntry &game : scan.games)
        scannedIcons.insert(game.appId, game.iconPath);
    static const QRegularExpression manifestName(QStringLiteral("^appmanifest_(\\d+)\\.acf$"));
    static const QRegularExpression namePair(QStringLiteral("\"name\"\\s*\"([^\"]*)\""));
    QList<GameEntry> games;
    QSet<QString> listed;
    for (const QString &folder : scan.folders) {
        for (const QString &file : QDir(folder).entryList(QDir::Files, QDir::NoSort)) {
            const QRegularExpressionMatch id = manifestName.match(file);
            if (!id.hasMatch() || id.captured(1) == QLatin1String("993090"))
                continue;
            const QString manifest = readText(folder + QLatin1Char('/') + file);
            const QRegularExpressionMatch name = namePair.match(manifest);
            const QString appId = id.captured(1);
            if (!name.hasMatch() || isSteamTool(folder, appId, manifest) || listed.contains(appId))
                continue;
            listed.insert(appId);
            games.append({appId, name.captured(1), expectedIcon(scan.root, appId, scannedIcons.value(appId)),
                          readLaunchOptions(localConfig, appId)});
        }
    }
    return games;
}

bool entryLess(const GameEntry &a, const GameEntry &b)
{
    return std::tie(a.appId, a.name, a.iconPath, a.launchOptions) <
           std::tie(b.appId, b.name, b.iconPath, b.launchOptions);
}

QString describe(const GameEntry &game)
{
    return QStringLiteral("%1 %2 icon %3 options %4")
        .arg(game.appId, shown(game.name), shown(game.iconPath), shown(game.launchOptions));
}

FuzzTree treeFrom(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = splitInput(data, size);
    FuzzTree tree{parts.value(0), parts.value(1), {}};
    for (qsizetype i = 2; i < parts.size() && tree.files.size() < maxFiles; ++i) {
        const QByteArray &part = parts[i];
        if (part.isEmpty())
            continue;
        const qsizetype lineEnd = part.indexOf('\n');
        const QByteArray name = part.mid(1, lineEnd < 0 ? -1 : lineEnd - 1);
        const QByteArray content = lineEnd < 0 ? QByteArray() : part.mid(lineEnd + 1);
        tree.files.append({static_cast<unsigned char>(part[0]) % 4, name, content});
    }
    return tree;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("HOME", QFile::encodeName(home()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzTree tree = treeFrom(data, size);
    const ScanResult scan = scanTree(tree);

    FUZZ_CHECK(!scan.folders.isEmpty() && scan.folders.first() == scan.root + QStringLiteral("/steamapps"),
               scan.folders.join(QLatin1Char('\n')));
    for (qsizetype i = 0; i < scan.folders.size(); ++i) {
        const QString &folder = scan.folders[i];
        FUZZ_CHECK(folder.endsWith(QStringLiteral("/steamapps")) && QFile::exists(folder), shown(folder));
        FUZZ_CHECK(scan.folders.indexOf(folder) == i, QStringLiteral("listed twice: ") + shown(folder));
    }

    const QCollator collator = nameCollator();
    for (qsizetype i = 0; i < scan.games.size(); ++i) {
        const GameEntry &game = scan.games[i];
        FUZZ_CHECK(!game.appId.isEmpty() && digitsOf(game.appId.toLatin1()) == game.appId, describe(game));
        FUZZ_CHECK(game.appId != QLatin1String("993090"), describe(game));
        FUZZ_CHECK(game.appId != QLatin1String("228980"), describe(game));
        if (i > 0)
            FUZZ_CHECK(collator.compare(scan.games[i - 1].name, game.name) <= 0,
                       QStringLiteral("out of order: ") + describe(scan.games[i - 1]) +
                           QStringLiteral(" before ") + describe(game));
    }

    FUZZ_CHECK(scan.gamesWithoutIcons.size() == scan.games.size(),
               QStringLiteral("%1 games scanned without icons, %2 with them")
                   .arg(scan.gamesWithoutIcons.size())
                   .arg(scan.games.size()));
    for (qsizetype i = 0; i < scan.games.size(); ++i) {
        const GameEntry &game = scan.games[i];
        const QString icon = libraryCacheIcon(scan.root, game.appId);
        FUZZ_CHECK(icon == game.iconPath && icon.isNull() == game.iconPath.isNull(),
                   describe(game) + QStringLiteral(": alone, icon ") + shown(icon));
        GameEntry withoutIcon = game;
        withoutIcon.iconPath = QString();
        FUZZ_CHECK(scan.gamesWithoutIcons[i] == withoutIcon && scan.gamesWithoutIcons[i].iconPath.isNull(),
                   describe(game) + QStringLiteral(", scanned without icons: ") +
                       describe(scan.gamesWithoutIcons[i]));
    }

    QList<GameEntry> actual = scan.games;
    QList<GameEntry> expected = expectedGames(scan, QString::fromUtf8(tree.localConfig));
    std::sort(actual.begin(), actual.end(), entryLess);
    std::sort(expected.begin(), expected.end(), entryLess);
    if (actual != expected) {
        QStringList lines{QStringLiteral("scanned:")};
        for (const GameEntry &game : std::as_const(actual))
            lines.append(describe(game));
        lines.append(QStringLiteral("expected:"));
        for (const GameEntry &game : std::as_const(expected))
            lines.append(describe(game));
        FUZZ_CHECK(actual == expected, lines.join(QLatin1Char('\n')));
    }
    return 0;
}
