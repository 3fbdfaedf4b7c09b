#include "config/CompositorCheck.h"

#include <QFileInfo>
#include <QStandardPaths>

QString findCompositor()
{
    return QStandardPaths::findExecutable(QString::fromLatin1(compositorProgram));
}

QStringList missingPrefixFolders(const QString &gamescopePrefix)
{
    QStringList missing;
    const QStringList folders = gamescopePrefix.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        if (!QFileInfo(folder).isDir())
            missing.append(folder);
    }
    return missing;
}
