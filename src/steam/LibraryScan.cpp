#include "steam/LibraryScan.h"

#include "steam/LocalConfigReader.h"
#include "steam/SteamPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Whole file decoded as UTF-8; a null string when it cannot be opened.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString iconFor(const QString &root, const QString &appId)
{
    const QString cache = root + QStringLiteral("/appcache/librarycache/");
    const QString flat = cache + appId + QStringLiteral("_icon.jpg");
    if (QFile::exists(flat))
        return flat;
    const QDir dir(cache + appId);
    if (!dir.exists())
        return {};
    static const QRegularExpression hashedImage(QLatin1String(R"re(^[0-9a-f]{40}\.(jpg|png)$)re"));
    const QStringList files = dir.entryList(QDir::Files, QDir::NoSort);
    for (const QString &name : files) {
        if (hashedImage.match(name).hasMatch())
            return dir.filePath(name);
    }
    const QString header = dir.filePath(QStringLiteral("header.jpg"));
    if (QFile::exists(header))
        return header;
    return {};
}

bool isSteamTool(const QString &name)
{
    return name.startsWith(QStringLiteral("Proton")) ||
           name.startsWith(QStringLiteral("Steam Linux Runtime")) ||
           name.contains(QStringLiteral("Steamworks Common"));
}

} // namespace

QStringList steamLibraryFolders()
{
    const QString root = steamRoot();
    if (root.isEmpty())
        return {};
    QStringList folders{root + QStringLiteral("/steamapps")};
    const QString text = readText(root + QStringLiteral("/steamapps/libraryfolders.vdf"));
    if (text.isNull())
        return folders;
    static const QRegularExpression pathPair(QLatin1String(R"re("path"\s*"([^"]*)")re"));
    QRegularExpressionMatchIterator it = pathPair.globalMatch(text);
    while (it.hasNext()) {
        const QString dir = it.next().captured(1) + QStringLiteral("/steamapps");
        if (QFile::exists(dir) && !folders.contains(dir))
            folders.append(dir);
    }
    return folders;
}

QList<GameEntry> scanInstalledGames()
{
    const QString root = steamRoot();
    if (root.isEmpty())
        return {};
    const QStringList libraries = steamLibraryFolders();
    const QString configPath = steamLocalConfigPath();
    // localconfig.vdf is indexed once per scan; each game then takes its line from the index.
    const QHash<QString, QString> launchOptions =
        configPath.isEmpty() ? QHash<QString, QString>() : indexLaunchOptions(readText(configPath));

    static const QRegularExpression manifestName(QLatin1String(R"re(^appmanifest_(\d+)\.acf$)re"));
    static const QRegularExpression namePair(QLatin1String(R"re("name"\s*"([^"]*)")re"));
    QList<GameEntry> games;
    for (const QString &library : libraries) {
        const QStringList files = QDir(library).entryList(QDir::Files, QDir::NoSort);
        for (const QString &file : files) {
            const QRegularExpressionMatch idMatch = manifestName.match(file);
            if (!idMatch.hasMatch())
                continue;
            const QString appId = idMatch.captured(1);
            if (appId == QLatin1String("993090"))
                continue;
            const QString manifest = readText(library + QLatin1Char('/') + file);
            if (manifest.isNull())
                continue;
            const QRegularExpressionMatch nameMatch = namePair.match(manifest);
            if (!nameMatch.hasMatch())
                continue;
            const QString name = nameMatch.captured(1);
            if (isSteamTool(name))
                continue;
            games.append({appId, name, iconFor(root, appId), launchOptions.value(appId)});
        }
    }
    std::sort(games.begin(), games.end(), [](const GameEntry &a, const GameEntry &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return games;
}
