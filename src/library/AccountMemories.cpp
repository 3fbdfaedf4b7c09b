#include "library/AccountMemories.h"

#include "config/GameConfigStore.h"
#include "config/LaunchOptionsCodec.h"
#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"

#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <utility>

AccountMemories::AccountMemories(const QString &directory) : files(directory) {}

const AccountMemory &AccountMemories::of(const QString &accountId)
{
    return memoryOf(accountId);
}

AccountMemory &AccountMemories::memoryOf(const QString &accountId)
{
    const auto known = memories.find(accountId);
    if (known != memories.end())
        return known->second;
    QString problem;
    std::optional<AccountMemoryFiles::Stamp> readFrom;
    std::optional<AccountMemory> read = files.read(accountId, &problem, &readFrom);
    if (!read)
        unreadable.insert(accountId, problem);
    else if (readFrom)
        stamps.insert(accountId, *readFrom);
    return memories.emplace(accountId, std::move(read).value_or(AccountMemory())).first->second;
}

bool AccountMemories::take(const QString &accountId, std::optional<AccountMemory> read, const QString &error)
{
    if (isKnown(accountId))
        return false;
    if (!read)
        unreadable.insert(accountId, error);
    memories.emplace(accountId, std::move(read).value_or(AccountMemory()));
    return true;
}

bool AccountMemories::write(const QString &accountId, const AccountMemory &memory, QString *error)
{
    AccountMemory &kept = memoryOf(accountId);
    // The file holds what the user cannot get back; one that could not be read is not replaced by
    // what is known without it. The user mends or removes it, and the next start reads it again.
    if (unreadable.contains(accountId)) {
        if (error)
            *error = unreadable.value(accountId);
        return false;
    }
    // Something else may have written the file since it was read here (another TarvikSurge, a
    // command run from a terminal): the games this memory does not change are taken as the file
    // holds them now. A file that is gone was not replaced by anyone; the memory is written whole.
    // A file as it was read or written here holds `kept`; it is not read again.
    AccountMemory merged = memory;
    if (const std::optional<AccountMemoryFiles::Stamp> now = files.stamp(accountId)) {
        if (stamps.value(accountId) != *now) {
            QString problem;
            std::optional<AccountMemoryFiles::Stamp> readFrom;
            const std::optional<AccountMemory> onDisk = files.read(accountId, &problem, &readFrom);
            if (!onDisk) {
                if (error)
                    *error = problem;
                return false;
            }
            merged = memory.mergedOver(kept, *onDisk);
            if (merged == *onDisk) {
                kept = std::move(merged);
                if (readFrom)
                    stamps.insert(accountId, *readFrom);
                return true;
            }
        } else if (memory == kept) {
            return true;
        }
    } else if (memory.isEmpty()) {
        kept = memory;
        return true;
    }
    AccountMemoryFiles::Stamp written;
    if (!files.write(accountId, merged, error, &written))
        return false;
    kept = std::move(merged);
    stamps.insert(accountId, written);
    return true;
}

// Each app's entries go to every account whose localconfig.vdf holds the tool's line for it, since
// they were written with that line, and the entries no account uses so go to the account shown.
// Until every account's file holds them, each start tries again.
void AccountMemories::moveLegacyEntries(QSettings &store, const QList<SteamAccount> &accounts,
                                        const QString &shownAccount)
{
    GameConfigStore settings(store);
    const QStringList appIds = settings.legacyAppIds();
    if (appIds.isEmpty() || shownAccount.isEmpty())
        return;

    QHash<QString, QStringList> owners;
    for (const SteamAccount &account : accounts) {
        const QHash<QString, QString> lines =
            indexLaunchOptions(readLocalConfigForEdit(account.localConfigPath).value_or(QString()));
        for (const QString &appId : appIds) {
            if (LaunchOptionsCodec::isManaged(lines.value(appId)))
                owners[appId].append(account.id);
        }
    }

    QMap<QString, AccountMemory> moved;
    for (const QString &appId : appIds) {
        const std::optional<QString> previous = settings.legacyPreviousLaunchOptions(appId);
        const std::optional<GameConfig> record = settings.legacyRecord(appId);
        for (const QString &accountId : owners.value(appId, {shownAccount})) {
            auto it = moved.find(accountId);
            if (it == moved.end())
                it = moved.insert(accountId, memoryOf(accountId));
            if (previous && !it->hasPreviousLaunchOptions(appId))
                it->setPreviousLaunchOptions(appId, *previous);
            if (record && !it->record(appId))
                it->setRecord(appId, *record);
        }
    }

    bool allWritten = true;
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        if (*it == memoryOf(it.key()))
            continue;
        if (!write(it.key(), *it, nullptr)) {
            // Kept all the same: Apply writes it with the next change, or fails without writing.
            memoryOf(it.key()) = *it;
            allWritten = false;
        }
    }
    if (allWritten) {
        settings.removeLegacyEntries();
        settings.sync();
    }
}
