/*
 * Finds the library path without checking it; unusablePrefixCharacter tells separately whether a
 * launch line can carry it.
 */
#include "config/GamescopePrefix.h"

#include <QDir>
#include <QFile>

QString readGamescopePrefix()
{
    const QString fromEnvironment = qEnvironmentVariable("TARVIKSURGE_GAMESCOPE_PREFIX");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QFile file(QDir::homePath() + QStringLiteral("/.config/tarviksurge/gamescope-prefix"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An untrimmed final newline would count as a control character and make the path unusable.
    return QString::fromUtf8(file.readAll()).trimmed();
}

qsizetype unusablePrefixCharacter(const QString &prefix)
{
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const char16_t c = prefix[i].unicode();
        // Blanks pass: "/opt/my libs" gives -1, "/opt/a'b" gives 6.
        if (c == u'\'' || c == u'"' || c == u'\\' || c < 0x20 || c == 0x7f)
            return i;
    }
    return -1;
}
