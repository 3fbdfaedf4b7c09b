#include "steam/LocalConfigBackups.h"

#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace {

const QString backupInfix = QString::fromLatin1(localConfigBackupInfix);

// The file's text when it could replace localconfig.vdf as it stands; otherwise *problem says why.
std::optional<QString> restorableText(const QString &path, QString *problem)
{
    std::optional<QString> text = readLocalConfigForEdit(path);
    if (!text) {
        // The reader gives no reason for its failure, so the file is opened once more just to tell
        // the two apart: if it opens, the text was at fault, otherwise the access was.
        QFile file(path);
        *problem = file.open(QIODevice::ReadOnly)
                       ? QCoreApplication::translate("LocalConfigBackups", "not valid UTF-8")
                       : QCoreApplication::translate("LocalConfigBackups", "unreadable");
        return std::nullopt;
    }
    if (findAppsBlock(*text).open < 0) {
        *problem = QCoreApplication::translate("LocalConfigBackups", "no launch options block");
        return std::nullopt;
    }
    return text;
}

bool isBackupOf(const QString &configPath, const QString &backupPath)
{
    const QFileInfo config(configPath);
    const QFileInfo backup(backupPath);
    // The folders are compared as text, with symbolic links left unresolved, so both paths must
    // reach the folder the same way.
    return backup.absolutePath() == config.absolutePath() &&
           isLocalConfigBackupName(config.fileName(), backup.fileName());
}

QString notABackupError(const QString &configPath, const QString &backupPath)
{
    return QCoreApplication::translate("LocalConfigBackups", "%1 is not a backup of %2")
        .arg(backupPath, configPath);
}

} // namespace

QList<LaunchOptionsDifference> compareLaunchOptions(const QHash<QString, QString> &backup,
                                                    const QHash<QString, QString> &now)
{
    QList<LaunchOptionsDifference> found;
    for (auto it = backup.cbegin(); it != backup.cend(); ++it) {
        // An app missing from the current file yields a null string, which compares equal to an
        // empty one, so an empty value in the backup makes no difference.
        const QString current = now.value(it.key());
        if (it.value() != current)
            found.append({it.key(), it.value(), current});
    }
    // Apps present on both sides were settled above; this pass adds only those the backup lacks.
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (!backup.contains(it.key()) && !it.value().isEmpty())
            found.append({it.key(), QString(), it.value()});
    }
    // The hashes have no useful order. By length first, 440 comes before 1030, which plain text
    // order would reverse. An app id is found at most once, so there are no ties.
    std::sort(
        found.begin(), found.end(), [](const LaunchOptionsDifference &x, const LaunchOptionsDifference &y) {
            // Decimal ids: the shorter one is the smaller number.
            return x.appId.size() != y.appId.size() ? x.appId.size() < y.appId.size() : x.appId < y.appId;
        });
    return found;
}

std::optional<QHash<QString, QString>> readBackupLaunchOptions(const QString &configPath,
                                                               const QString &backupPath, QString *error)
{
    const auto fail = [error](const QString &message) -> std::optional<QHash<QString, QString>> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (!isBackupOf(configPath, backupPath))
        return fail(notABackupError(configPath, backupPath));
    QString problem;
    const std::optional<QString> text = restorableText(backupPath, &problem);
    if (!text)
        return fail(QCoreApplication::translate("LocalConfigBackups", "the backup cannot be restored: %1")
                        .arg(problem));
    return indexLaunchOptions(*text);
}

bool isLocalConfigBackupName(const QString &configFileName, const QString &fileName, qint64 *madeAt,
                             int *sequence)
{
    // After the prefix, "1700000000-2" gives the seconds 1700000000 and the number 2;
    // "1700000000-" or "1700000000-old" is no backup name.
    static const QRegularExpression suffix(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    const QString prefix = configFileName + backupInfix;
    if (configFileName.isEmpty() || !fileName.startsWith(prefix))
        return false;
    const QRegularExpressionMatch match = suffix.match(QStringView(fileName).mid(prefix.size()));
    if (!match.hasMatch())
        return false;
    // The pattern sets no limit on the digits, so a number too large for its type fails here and
    // the name is rejected.
    bool secondsOk = false;
    const qint64 seconds = match.capturedView(1).toLongLong(&secondsOk);
    bool numberOk = true;
    const int number = match.hasCaptured(2) ? match.capturedView(2).toInt(&numberOk) : 0;
    if (!secondsOk || !numberOk)
        return false;
    // Written only once everything has passed, so a rejected name leaves the caller's values
    // untouched.
    if (madeAt)
        *madeAt = seconds;
    if (sequence)
        *sequence = number;
    return true;
}

// The backups of configPath by their names alone, newest first.
QList<LocalConfigBackup> backupsByName(const QString &configPath)
{
    const QFileInfo config(configPath);
    const QDir folder = config.absoluteDir();
    QList<LocalConfigBackup> backups;
    // The wildcard is only a coarse filter, and the full name check below decides. Hidden files
    // are included because a config name starting with a dot makes its backups hidden too.
    const QStringList names = folder.entryList({config.fileName() + backupInfix + QLatin1Char('*')},
                                               QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString &name : names) {
        LocalConfigBackup backup;
        if (!isLocalConfigBackupName(config.fileName(), name, &backup.madeAt, &backup.sequence))
            continue;
        backup.path = folder.filePath(name);
        backups.append(backup);
    }
    // Compared as numbers, so within one second number 10 counts as newer than number 2.
    std::sort(backups.begin(), backups.end(), [](const LocalConfigBackup &a, const LocalConfigBackup &b) {
        if (a.madeAt != b.madeAt)
            return a.madeAt > b.madeAt;
        if (a.sequence != b.sequence)
            return a.sequence > b.sequence;
        // Names such as "5" and "5-0" give equal numbers; the path then keeps the order fixed.
        return a.path > b.path;
    });
    return backups;
}

QList<LocalConfigBackup> listLocalConfigBackups(const QString &configPath)
{
    QList<LocalConfigBackup> backups = backupsByName(configPath);
    if (backups.isEmpty())
        return backups;

    for (LocalConfigBackup &backup : backups)
        backup.size = QFileInfo(backup.path).size();
    QHash<QString, QString> current;
    // If this fails the hash stays empty, and every non-empty launch option in a backup shows up
    // as a difference.
    if (const std::optional<QString> text = readLocalConfigForEdit(configPath))
        current = indexLaunchOptions(*text);
    for (LocalConfigBackup &backup : backups) {
        // On failure this fills in the problem, which is what makes usable() false, and the
        // differences stay empty.
        if (const std::optional<QString> text = restorableText(backup.path, &backup.problem))
            backup.differences = compareLaunchOptions(indexLaunchOptions(*text), current);
    }
    return backups;
}

bool restoreLocalConfigBackup(const QString &configPath, const QString &backupPath, QString *replacedBackup,
                              QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // Cleared before any check, so an early failure cannot leave an older path in it.
    if (replacedBackup)
        replacedBackup->clear();
    if (!isBackupOf(configPath, backupPath))
        return fail(notABackupError(configPath, backupPath));
    QString problem;
    // Decoded and checked to encode back to exactly the file's bytes, so saving the text writes
    // the backup's bytes.
    const std::optional<QString> text = restorableText(backupPath, &problem);
    if (!text)
        return fail(QCoreApplication::translate("LocalConfigBackups", "the backup cannot be restored: %1")
                        .arg(problem));

    // Without a current file there is nothing to preserve, and the restore goes ahead. The
    // backup's text is already in memory by now.
    if (QFileInfo::exists(configPath)) {
        const QString copy = backupLocalConfig(configPath);
        if (copy.isEmpty())
            return fail(QCoreApplication::translate("LocalConfigBackups", "could not write backup for %1")
                            .arg(configPath));
        // Set before saving, so the caller learns of the new copy even when the save then fails.
        if (replacedBackup)
            *replacedBackup = copy;
    }
    return saveLocalConfig(configPath, *text, error);
}

bool removeLocalConfigBackup(const QString &configPath, const QString &backupPath, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // Only the name and folder are checked, not the contents, so a backup that cannot be restored
    // can still be deleted.
    if (!isBackupOf(configPath, backupPath))
        return fail(notABackupError(configPath, backupPath));
    QFile file(backupPath);
    if (!file.remove())
        return fail(QCoreApplication::translate("LocalConfigBackups", "cannot remove %1: %2")
                        .arg(backupPath, file.errorString()));
    return true;
}

QStringList pruneLocalConfigBackups(const QString &configPath, int keepNewest, const QString &original)
{
    const QList<LocalConfigBackup> backups = backupsByName(configPath);
    if (backups.isEmpty())
        return {};
    // Newest first: the first keepNewest stay, and the original, the oldest when none is recorded.
    const QString originalPath = QFileInfo(original).absoluteFilePath();
    const auto recorded =
        std::find_if(backups.cbegin(), backups.cend(), [&](const LocalConfigBackup &backup) {
            return !original.isEmpty() && QFileInfo(backup.path).absoluteFilePath() == originalPath;
        });
    const QString kept = recorded != backups.cend() ? recorded->path : backups.last().path;
    QStringList removed;
    for (qsizetype i = std::max(keepNewest, 0); i < backups.size(); ++i) {
        if (backups[i].path != kept && QFile::remove(backups[i].path))
            removed << backups[i].path;
    }
    return removed;
}

namespace {

const QString originalsKey = QStringLiteral("originals");

QJsonObject readOriginals(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object().value(originalsKey).toObject();
}

} // namespace

OriginalBackups::OriginalBackups(const QString &dataDirectory)
    : file(QDir(dataDirectory).filePath(QStringLiteral("original-backups.json")))
{}

QString OriginalBackups::of(const QString &configPath) const
{
    const QFileInfo config(configPath);
    const QString name = readOriginals(file).value(config.absoluteFilePath()).toString();
    if (name.isEmpty() || !isLocalConfigBackupName(config.fileName(), name))
        return {};
    return config.absoluteDir().filePath(name);
}

bool OriginalBackups::noteBackup(const QString &configPath) const
{
    const QFileInfo config(configPath);
    QJsonObject originals = readOriginals(file);
    if (originals.contains(config.absoluteFilePath()))
        return true;
    const QList<LocalConfigBackup> backups = backupsByName(configPath);
    if (backups.isEmpty())
        return true;
    originals.insert(config.absoluteFilePath(), QFileInfo(backups.last().path).fileName());
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(QJsonObject{{originalsKey, originals}}).toJson(QJsonDocument::Indented));
    return out.commit();
}
