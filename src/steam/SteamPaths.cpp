/*
 * Finds Steam by trying fixed places under the home directory, where the first that passes
 * validRoot wins, and lists its accounts by joining two sources. The directories below userdata
 * decide which accounts are listed, while config/loginusers.vdf merely adds names and the most
 * recent login; the account id as decimal text joins the two. defaultSteamAccount answers with an
 * index, which is good just for the list it was given.
 */
#include "steam/SteamPaths.h"

#include "probe/HostFiles.h"
#include "steam/SteamKeyValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

namespace {

// The canonical form of a candidate that holds "steamapps", else empty.
QString validRoot(const QString &candidate)
{
    // canonicalFilePath resolves symbolic links and is empty for a path that does not exist. The
    // test for that must come first: an empty prefix would make the next lookup "/steamapps" at
    // the top of the file system.
    const QString canonical = QFileInfo(candidate).canonicalFilePath();
    if (canonical.isEmpty() || !QFile::exists(canonical + QStringLiteral("/steamapps")))
        return {};
    return canonical;
}

struct LoginUser
{
    QString personaName;
    bool mostRecent = false;
};

// The users of config/loginusers.vdf by account id: one block per SteamID64 under the root block.
QHash<QString, LoginUser> loginUsers(const QString &root)
{
    const QByteArray text = readWholeFile(root + QStringLiteral("/config/loginusers.vdf"));
    if (text.isNull())
        return {};
    constexpr quint64 individualBase = 76561197960265728ULL;
    QHash<QString, LoginUser> users;
    const QList<KeyValuePair> pairs = keyValuePairs(QString::fromUtf8(text));
    for (const KeyValuePair &pair : pairs) {
        // Two enclosing blocks are the root block and one user's; pairs directly in the root block
        // or nested deeper are passed over.
        if (pair.blocks.size() != 2)
            continue;
        bool ok = false;
        const quint64 steamId = pair.blocks[1].toULongLong(&ok);
        // An account id is the distance from the base, so 76561197960265729 becomes "1". At or
        // below the base the unsigned subtraction would give 0 or wrap round to a huge number.
        if (!ok || steamId <= individualBase)
            continue;
        // The first pair of a block adds the user and the following ones find it again, so name
        // and login mark gather in one record in either order.
        LoginUser &user = users[QString::number(steamId - individualBase)];
        if (pair.key.compare(QLatin1String("PersonaName"), Qt::CaseInsensitive) == 0)
            user.personaName = pair.value;
        else if (pair.key.compare(QLatin1String("MostRecent"), Qt::CaseInsensitive) == 0)
            user.mostRecent = pair.value == QLatin1String("1");
    }
    return users;
}

} // namespace

QStringList steamRootCandidates(const QString &home)
{
    return {home + QStringLiteral("/.steam/steam"), home + QStringLiteral("/.local/share/Steam")};
}

QString steamRoot(const QString &home)
{
    const QStringList candidates = steamRootCandidates(home);
    for (const QString &candidate : candidates) {
        if (QString root = validRoot(candidate); !root.isEmpty())
            return root;
    }
    return {};
}

QList<SandboxedSteam> sandboxedSteamCandidates(const QString &home)
{
    const QString flatpak = QStringLiteral("Flatpak");
    const QString snap = QStringLiteral("Snap");
    return {
        {flatpak, home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam")},
        {flatpak, home + QStringLiteral("/.var/app/com.valvesoftware.Steam/data/Steam")},
        {snap, home + QStringLiteral("/snap/steam/common/.local/share/Steam")},
        {snap, home + QStringLiteral("/snap/steam/common/.steam/root")},
    };
}

SandboxedSteam sandboxedSteam(const QString &home)
{
    const QList<SandboxedSteam> candidates = sandboxedSteamCandidates(home);
    for (const SandboxedSteam &candidate : candidates) {
        if (QString root = validRoot(candidate.root); !root.isEmpty())
            return {candidate.kind, root};
    }
    return {};
}

QList<SteamAccount> steamAccounts(const QString &root)
{
    if (root.isEmpty())
        return {};
    const QDir userdata(root + QStringLiteral("/userdata"));
    const QStringList ids = userdata.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    if (ids.isEmpty())
        return {};
    const QHash<QString, LoginUser> users = loginUsers(root);
    QList<SteamAccount> accounts;
    for (const QString &id : ids) {
        if (id == QLatin1String("0")) // Steam's placeholder before anyone logs in
            continue;
        const QString path = userdata.filePath(id + QStringLiteral("/config/localconfig.vdf"));
        struct stat info;
        // A directory whose file is absent or cannot be examined is left out, so each listed
        // account has a modification time.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        // In UTC: a local time would have the C library read TZ from the environment.
        const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        // An id that loginusers.vdf lacks gets a default record, so the account is still listed,
        // without a name and not marked as most recent.
        const LoginUser user = users.value(id);
        accounts.append(
            {id, user.personaName, user.mostRecent, path, QDateTime::fromMSecsSinceEpoch(modified, Qt::UTC)});
    }
    return accounts;
}

qsizetype defaultSteamAccount(const QList<SteamAccount> &accounts)
{
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        if (accounts[i].mostRecent)
            return i;
    }
    qsizetype best = -1;
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        // Only a strictly later time replaces the best, so times 5, 9, 9 choose index 1. The test
        // for best < 0 comes first because it keeps -1 from being used as an index.
        if (best < 0 || accounts[best].modified < accounts[i].modified)
            best = i;
    }
    return best;
}

QString steamLocalConfigPath(const QString &root)
{
    const QList<SteamAccount> accounts = steamAccounts(root);
    const qsizetype chosen = defaultSteamAccount(accounts);
    return chosen < 0 ? QString() : accounts[chosen].localConfigPath;
}
