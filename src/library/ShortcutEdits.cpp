#include "library/ShortcutEdits.h"

#include "steam/ShortcutGames.h"
#include "steam/ShortcutsFile.h"

#include <QCoreApplication>
#include <QFile>

ShortcutEdits::ShortcutEdits(const QString &path, const QList<GameEntry> &games) : file(path)
{
    for (const GameEntry &game : games) {
        if (isShortcutKey(game.appId))
            listed.insert(game.appId, game.launchOptions);
    }
    if (listed.isEmpty())
        return;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        readError = QCoreApplication::translate("ShortcutEdits", "cannot open %1").arg(path);
        return;
    }
    original = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        readError = QCoreApplication::translate("ShortcutEdits", "cannot read %1").arg(path);
        return;
    }
    const ShortcutsFile walked = walkShortcuts(original);
    if (!walked.walked()) {
        readError = walked.error;
        return;
    }
    readable = true;
    current = original;
}

void ShortcutEdits::addCurrentLaunchOptions(QHash<QString, QString> *byKey) const
{
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        byKey->insert(it.key(), it.value());
    if (!readable)
        return;
    for (const Shortcut &shortcut : walkShortcuts(original).shortcuts) {
        const QString key = shortcutKey(shortcut.appId);
        if (shortcut.hasAppId && listed.contains(key))
            byKey->insert(key, shortcutLaunchOptionsText(shortcut.launchOptions.bytes));
    }
}

void ShortcutEdits::edit(const QList<LaunchOptionsChange> &changes, const AccountMemory &memory)
{
    for (const LaunchOptionsChange &change : changes) {
        const std::optional<qint32> id = shortcutIdOfKey(change.appId);
        if (!id)
            continue;
        if (!readable) {
            refused.append({change.appId, readError});
            continue;
        }
        const bool takeOut = change.launchOptions.isEmpty() && memory.addedLaunchOptionsKey(change.appId);
        const std::optional<QByteArray> value =
            takeOut ? std::nullopt : std::optional(shortcutLaunchOptionsBytes(change.launchOptions));
        const Shortcut *before = nullptr;
        const ShortcutsFile walked = walkShortcuts(current);
        for (const Shortcut &shortcut : walked.shortcuts) {
            if (shortcut.hasAppId && shortcut.appId == *id)
                before = &shortcut;
        }
        QString error;
        std::optional<QByteArray> edited = editShortcutLaunchOptions(current, *id, value, &error);
        if (!edited) {
            refused.append({change.appId, error});
            continue;
        }
        if (before && before->launchOptionsKeys == 0 && value)
            keyChanges.insert(change.appId, true);
        else if (takeOut)
            keyChanges.insert(change.appId, false);
        current = std::move(*edited);
        done.append(change);
    }
}
