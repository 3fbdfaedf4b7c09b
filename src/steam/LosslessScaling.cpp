#include "steam/LosslessScaling.h"

#include "steam/LibraryScan.h"

#include <QFile>
#include <QRegularExpression>

QString findLosslessDll(const QStringList &libraries)
{
    static const QRegularExpression installDir(QLatin1String(R"re("installdir"\s*"([^"]*)")re"));
    for (const QString &library : libraries) {
        QFile manifest(library + QStringLiteral("/appmanifest_993090.acf"));
        if (!manifest.open(QIODevice::ReadOnly))
            continue;
        const QRegularExpressionMatch match = installDir.match(QString::fromUtf8(manifest.readAll()));
        if (!match.hasMatch())
            continue;
        const QString candidate =
            library + QStringLiteral("/common/") + match.captured(1) + QStringLiteral("/Lossless.dll");
        if (QFile::exists(candidate))
            return candidate;
    }
    return {};
}

QString findLosslessDll()
{
    return findLosslessDll(steamLibraryFolders());
}
