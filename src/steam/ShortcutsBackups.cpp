#include "steam/ShortcutsBackups.h"

#include "steam/LocalConfigWriter.h"
#include "steam/ShortcutGames.h"
#include "steam/ShortcutsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Each shortcut's launch options as stored: the bytes, or std::nullopt without the key.
QHash<QString, std::optional<QByteArray>> storedOptions(const ShortcutsFile &file)
{
    QHash<QString, std::optional<QByteArray>> options;
    for (const Shortcut &shortcut : file.shortcuts) {
        if (!shortcut.hasAppId)
            continue;
        options.insert(shortcutKey(shortcut.appId), shortcut.launchOptions.present()
                                                        ? std::optional(shortcut.launchOptions.bytes)
                                                        : std::nullopt);
    }
    return options;
}

QHash<QString, QString> asLines(const QHash<QString, std::optional<QByteArray>> &stored)
{
    QHash<QString, QString> lines;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        lines.insert(it.key(), shortcutLaunchOptionsText(it.value().value_or(QByteArray())));
    return lines;
}

// The file walked to its end; std::nullopt with *problem otherwise.
std::optional<ShortcutsFile> walkedFile(const QString &path, QByteArray *bytes, QString *problem)
{
    const std::optional<QByteArray> read = readBytes(path);
    if (!read) {
        *problem = QCoreApplication::translate("ShortcutsBackups", "unreadable");
        return std::nullopt;
    }
    ShortcutsFile walked = walkShortcuts(*read);
    if (!walked.walked()) {
        *problem = walked.error;
        return std::nullopt;
    }
    if (bytes)
        *bytes = *read;
    return walked;
}

} // namespace

bool isShortcutsBackupOf(const QString &shortcutsPath, const QString &backupPath)
{
    if (shortcutsPath.isEmpty())
        return false;
    const QFileInfo file(shortcutsPath);
    const QFileInfo backup(backupPath);
    return backup.absolutePath() == file.absolutePath() &&
           isLocalConfigBackupName(file.fileName(), backup.fileName());
}

QList<LocalConfigBackup> listShortcutsBackups(const QString &shortcutsPath)
{
    if (shortcutsPath.isEmpty())
        return {};
    QList<LocalConfigBackup> backups = backupsByName(shortcutsPath);
    if (backups.isEmpty())
        return backups;
    QString ignored;
    const std::optional<ShortcutsFile> current = walkedFile(shortcutsPath, nullptr, &ignored);
    const QHash<QString, QString> now =
        current ? asLines(storedOptions(*current)) : QHash<QString, QString>();
    for (LocalConfigBackup &backup : backups) {
        backup.size = QFileInfo(backup.path).size();
        if (const std::optional<ShortcutsFile> walked = walkedFile(backup.path, nullptr, &backup.problem))
            backup.differences = compareLaunchOptions(asLines(storedOptions(*walked)), now);
    }
    return backups;
}

std::optional<ShortcutsRestore> restoreShortcutsLaunchOptions(const QString &shortcutsPath,
                                                              const QString &backupPath,
                                                              const QStringList &keys, QString *error)
{
    const auto fail = [error](const QString &message) -> std::optional<ShortcutsRestore> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (!isShortcutsBackupOf(shortcutsPath, backupPath))
        return fail(QCoreApplication::translate("ShortcutsBackups", "%1 is not a backup of %2")
                        .arg(backupPath, shortcutsPath));
    QString problem;
    const std::optional<ShortcutsFile> inBackup = walkedFile(backupPath, nullptr, &problem);
    if (!inBackup)
        return fail(QCoreApplication::translate("ShortcutsBackups", "the backup cannot be restored: %1")
                        .arg(problem));
    ShortcutsRestore result;
    const std::optional<ShortcutsFile> current = walkedFile(shortcutsPath, &result.bytes, &problem);
    if (!current)
        return fail(QCoreApplication::translate("ShortcutsBackups", "cannot read %1: %2")
                        .arg(shortcutsPath, problem));

    const QHash<QString, std::optional<QByteArray>> backupOptions = storedOptions(*inBackup);
    const QSet<QString> chosen(keys.cbegin(), keys.cend());
    for (const LaunchOptionsDifference &difference :
         compareLaunchOptions(asLines(backupOptions), asLines(storedOptions(*current)))) {
        if (!chosen.contains(difference.appId))
            continue;
        const std::optional<qint32> id = shortcutIdOfKey(difference.appId);
        QString why;
        const std::optional<QByteArray> edited =
            id ? editShortcutLaunchOptions(result.bytes, *id, backupOptions.value(difference.appId), &why)
               : std::nullopt;
        if (!edited) {
            result.failures.append({difference.appId, why});
            continue;
        }
        result.bytes = *edited;
        result.restored.append(difference);
    }
    return result;
}

bool restoreShortcutsBackup(const QString &shortcutsPath, const QString &backupPath, QString *replacedBackup,
                            QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (!isShortcutsBackupOf(shortcutsPath, backupPath))
        return fail(QCoreApplication::translate("ShortcutsBackups", "%1 is not a backup of %2")
                        .arg(backupPath, shortcutsPath));
    QByteArray bytes;
    QString problem;
    if (!walkedFile(backupPath, &bytes, &problem))
        return fail(QCoreApplication::translate("ShortcutsBackups", "the backup cannot be restored: %1")
                        .arg(problem));
    if (QFileInfo::exists(shortcutsPath)) {
        const QString copy = backupLocalConfig(shortcutsPath);
        if (copy.isEmpty())
            return fail(QCoreApplication::translate("ShortcutsBackups", "could not write backup for %1")
                            .arg(shortcutsPath));
        if (replacedBackup)
            *replacedBackup = copy;
    }
    return saveLocalConfigUtf8(shortcutsPath, bytes, error);
}
