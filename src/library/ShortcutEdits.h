#pragma once

#include "config/AccountMemory.h"
#include "records/GameEntry.h"
#include "steam/LocalConfigWriter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The non-Steam shortcuts' part of one Apply: shortcuts.vdf as Steam left it, the changes edited
// into it one value at a time, and what the account's memory must learn about them.
class ShortcutEdits
{
public:
    // Reads the file when any of the games is a shortcut; a missing or unreadable file leaves every
    // shortcut change to be refused with why.
    ShortcutEdits(const QString &path, const QList<GameEntry> &games);

    const QString &path() const { return file; }
    // Into a set of current launch options (key to line, as the library holds lines): what the file
    // holds now for each listed shortcut, or, where it cannot be read, what the scan found.
    void addCurrentLaunchOptions(QHash<QString, QString> *byKey) const;

    // The changes made one after the other, each splice checked. An empty line given back to a
    // shortcut whose key the tool added (the memory says so) takes the key out again. Refused ones
    // go to failures as (key, reason).
    void edit(const QList<LaunchOptionsChange> &changes, const AccountMemory &memory);

    const QList<LaunchOptionsChange> &accepted() const { return done; }
    const QList<std::pair<QString, QString>> &failures() const { return refused; }
    // The bytes to save: the file with every accepted change.
    const QByteArray &bytes() const { return current; }
    // The keys whose LaunchOptions key the edits added (true) or took out (false).
    const QHash<QString, bool> &addedKeys() const { return keyChanges; }

private:
    QString file;
    bool readable = false;
    QString readError;
    QHash<QString, QString> listed; // key -> the scan's line, of the listed shortcuts
    QByteArray original;
    QByteArray current;
    QList<LaunchOptionsChange> done;
    QList<std::pair<QString, QString>> refused;
    QHash<QString, bool> keyChanges;
};
