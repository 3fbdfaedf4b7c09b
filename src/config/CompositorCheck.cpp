#include "config/CompositorCheck.h"

#include <QFileInfo>
#include <QList>

#include <utility>

QStringList missingPrefixFolders(const QString &gamescopePrefix, const QString &home)
{
    QStringList missing;
    const QStringList folders = gamescopePrefix.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        const bool fromHome = folder == u"~" || folder.startsWith(QStringLiteral("~/"));
        if (!QFileInfo(fromHome ? home + folder.mid(1) : folder).isDir())
            missing.append(folder);
    }
    return missing;
}

QString compositorOptionSince(const QString &option)
{
    static const QList<std::pair<QString, QString>> since{
        {QStringLiteral("--backend"), QStringLiteral("3.14.18")},
        {QStringLiteral("-F"), QStringLiteral("3.12")},
        {QStringLiteral("--force-windows-fullscreen"), QStringLiteral("3.11.52")},
        {QStringLiteral("-g"), QStringLiteral("3.11.52")},
        {QStringLiteral("--hdr-enabled"), QStringLiteral("3.12")},
        {QStringLiteral("--mangoapp"), QStringLiteral("3.13")},
    };
    // The whole text must match: "--backend=sdl" finds nothing.
    for (const auto &[name, version] : since) {
        if (name == option)
            return version;
    }
    return {};
}
