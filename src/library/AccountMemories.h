#pragma once

#include "config/AccountMemory.h"
#include "steam/SteamPaths.h"

#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <optional>

class QSettings;

// Every Steam account's memory (AccountMemory), each read from its file the first time it is
// needed and written only through write(). A file that could not be read is remembered as such and
// never written over: what it holds may be all the user has of their own launch options.
class AccountMemories
{
public:
    explicit AccountMemories(const QString &directory = AccountMemoryFiles::defaultDirectory());

    const QString &directory() const { return files.directory(); }

    // The account's memory; read from its file the first time (an empty one when the file is missing
    // or cannot be read).
    const AccountMemory &of(const QString &accountId);
    // Whether the account's file has been read (or a read made elsewhere was taken).
    bool isKnown(const QString &accountId) const { return memories.find(accountId) != memories.end(); }
    // Takes the outcome of reading the account's file elsewhere (AccountMemoryFiles::read, with the
    // error it gave), when the file has not been read here yet; false, with nothing taken, otherwise.
    bool take(const QString &accountId, std::optional<AccountMemory> read, const QString &error);

    // Writes `memory` into the account's file, atomically, and keeps it as the account's; false,
    // with *error saying which file and why, when it could not be written (the memory is then as it
    // was). The file is read again first: each game `memory` changes against the account's memory
    // here is written as `memory` has it, every other game as the file holds it now (what another
    // TarvikSurge wrote since), and that is what is kept. A file that could not be read when it was
    // first needed, or cannot be read now, is not written over: writing fails with why.
    bool write(const QString &accountId, const AccountMemory &memory, QString *error = nullptr);

    // Earlier versions kept the user's own launch options and the records per app in the settings
    // store, for whichever account was shown. Moves them into the accounts' memories: each app's
    // entries to every account of `accounts` whose localconfig.vdf holds the tool's line for it,
    // the others to `shownAccount`; what an account's memory holds already wins. The entries leave
    // the store once every memory that takes some is written. Nothing happens without entries or
    // without a shown account.
    void moveLegacyEntries(QSettings &store, const QList<SteamAccount> &accounts,
                           const QString &shownAccount);

private:
    AccountMemory &memoryOf(const QString &accountId);

    AccountMemoryFiles files;
    // The memories read so far; the nodes stay where they are, so references to them hold.
    std::map<QString, AccountMemory> memories;
    QHash<QString, QString> unreadable; // accounts whose file could not be read, and why
    // The file each memory was last read from or written to, as it was then.
    QHash<QString, AccountMemoryFiles::Stamp> stamps;
};
