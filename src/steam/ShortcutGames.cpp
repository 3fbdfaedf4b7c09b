#include "steam/ShortcutGames.h"

#include "steam/VdfText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

namespace {

// The text of UTF-8 bytes, when they are UTF-8 that encodes back to exactly themselves.
std::optional<QString> exactUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError() || text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

QString unquoted(QString path)
{
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
    return path;
}

bool isImageFile(const QString &path)
{
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                      QStringLiteral("ico"), QStringLiteral("bmp"),  QStringLiteral("gif"),
                                      QStringLiteral("svg"), QStringLiteral("webp"), QStringLiteral("xpm"),
                                      QStringLiteral("tga")};
    const QFileInfo info(path);
    return info.isAbsolute() && suffixes.contains(info.suffix().toLower()) && info.isFile();
}

// The names in the account's grid folder, read once for all shortcuts rather than two look-ups each.
QSet<QString> gridNames(const QString &gridDir)
{
    const QStringList names = QDir(gridDir).entryList(QDir::Files);
    return QSet<QString>(names.cbegin(), names.cend());
}

QString iconOf(const QString &gridDir, const QSet<QString> &grid, const Shortcut &shortcut)
{
    if (!shortcut.icon.bytes.isEmpty()) {
        const QString named = unquoted(QString::fromUtf8(shortcut.icon.bytes));
        if (isImageFile(named))
            return named;
    }
    if (grid.isEmpty())
        return {};
    const QString id = QString::number(shortcut.gridId());
    for (const QString &name : {id + QStringLiteral("_icon.png"), id + QStringLiteral("p.png")}) {
        if (grid.contains(name))
            return gridDir + QLatin1Char('/') + name;
    }
    return {};
}

} // namespace

QString shortcutsPathFor(const QString &localConfigPath)
{
    if (localConfigPath.isEmpty())
        return {};
    return QFileInfo(localConfigPath).path() + QStringLiteral("/shortcuts.vdf");
}

QString shortcutLaunchOptionsText(const QByteArray &stored)
{
    return escapedVdfValue(QString::fromUtf8(stored));
}

QByteArray shortcutLaunchOptionsBytes(const QString &text)
{
    return unescapedVdfValue(text).toUtf8();
}

ShortcutListing listShortcuts(const QString &shortcutsPath)
{
    ShortcutListing listing;
    if (shortcutsPath.isEmpty())
        return listing;
    const ShortcutsFile file = readShortcutsFile(shortcutsPath);
    listing.problem = file.error;
    const QString gridDir = QFileInfo(shortcutsPath).path() + QStringLiteral("/grid");
    const QSet<QString> grid = file.shortcuts.isEmpty() ? QSet<QString>() : gridNames(gridDir);
    QHash<qint32, int> ids;
    for (const Shortcut &shortcut : file.shortcuts) {
        if (shortcut.hasAppId)
            ++ids[shortcut.appId];
    }
    for (const Shortcut &shortcut : file.shortcuts) {
        if (!shortcut.hasAppId)
            continue;
        GameEntry game;
        game.appId = shortcutKey(shortcut.appId);
        game.name = QString::fromUtf8(shortcut.name.bytes);
        game.exe = QString::fromUtf8(shortcut.exe.bytes);
        game.iconPath = iconOf(gridDir, grid, shortcut);
        game.launchOptions = shortcutLaunchOptionsText(shortcut.launchOptions.bytes);
        if (!file.walked())
            game.readOnly = file.error;
        else if (ids.value(shortcut.appId) > 1)
            game.readOnly = QCoreApplication::translate("ShortcutGames", "another shortcut has the same id");
        else if (shortcut.launchOptionsKeys > 1)
            game.readOnly =
                QCoreApplication::translate("ShortcutGames", "it holds LaunchOptions more than once");
        else if (shortcut.launchOptionsKeys == 1 && !shortcut.launchOptions.present())
            game.readOnly = QCoreApplication::translate("ShortcutGames", "its LaunchOptions is not a string");
        else if (!exactUtf8(shortcut.launchOptions.bytes))
            game.readOnly =
                QCoreApplication::translate("ShortcutGames", "its launch options are not UTF-8 text");
        listing.games.append(std::move(game));
    }
    return listing;
}
