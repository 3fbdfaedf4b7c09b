#include "steam/SteamPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString steamRoot()
{
    const QString home = QDir::homePath();
    const QString candidates[] = {home + QStringLiteral("/.steam/steam"),
                                  home + QStringLiteral("/.local/share/Steam")};
    for (const QString &candidate : candidates) {
        const QString canonical = QFileInfo(candidate).canonicalFilePath();
        if (canonical.isEmpty())
            continue;
        if (QFile::exists(canonical + QStringLiteral("/steamapps")))
            return canonical;
    }
    return {};
}

QString steamLocalConfigPath()
{
    const QString root = steamRoot();
    if (root.isEmpty())
        return {};
    const QDir userdata(root + QStringLiteral("/userdata"));
    const QStringList accounts = userdata.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    QString best;
    QDateTime bestTime;
    for (const QString &account : accounts) {
        const QString candidate = userdata.filePath(account + QStringLiteral("/config/localconfig.vdf"));
        const QFileInfo info(candidate);
        if (!info.exists())
            continue;
        const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
        if (best.isEmpty()) {
            best = candidate;
            bestTime = modified;
        } else if (bestTime < modified) {
            best = candidate;
            bestTime = modified;
        }
    }
    return best;
}
