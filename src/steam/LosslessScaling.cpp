/*
 * Finds Lossless.dll by taking the install folder's name from the app manifest in each library, in
 * list order; the first DLL that exists wins.
 */
#include "steam/LosslessScaling.h"

#include "probe/HostFiles.h"
#include "steam/LibraryScan.h"

#include <QFile>
#include <QRegularExpression>

QString findLosslessDll(const QStringList &libraries)
{
    static const QRegularExpression installDir(QLatin1String(R"re("installdir"\s*"([^"]*)")re"));
    for (const QString &library : libraries) {
        const QByteArray manifest = readWholeFile(library + QStringLiteral("/appmanifest_993090.acf"));
        if (manifest.isNull())
            continue;
        const QRegularExpressionMatch match = installDir.match(QString::fromUtf8(manifest));
        if (!match.hasMatch())
            continue;
        // With "installdir" "Foo", library /a gives /a/common/Foo/Lossless.dll, so each library
        // path must be the folder holding the manifests.
        const QString candidate =
            library + QStringLiteral("/common/") + match.captured(1) + QStringLiteral("/Lossless.dll");
        if (QFile::exists(candidate))
            return candidate;
    }
    // Null when no library has both manifest and DLL.
    return {};
}

QString findLosslessDll()
{
    return findLosslessDll(steamLibraryFolders());
}
