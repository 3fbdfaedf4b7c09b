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
    return QString::fromUtf8(file.readAll()).trimmed();
}
