#pragma once

#include "records/GameEntry.h"
#include "steam/ShortcutsFile.h"

#include <QList>
#include <QString>

// The account's non-Steam shortcuts as entries of the game list.
struct ShortcutListing
{
    QList<GameEntry> games; // one per shortcut with a stored appid, in file order
    QString problem;        // why shortcuts.vdf could not be read or walked; the games are then
                            // read-only with that reason
};

// The account's shortcuts.vdf: beside its localconfig.vdf. Empty for an empty path.
QString shortcutsPathFor(const QString &localConfigPath);

// The shortcuts of the file, keyed by shortcutKey() of their stored appid. A shortcut is read-only
// when the file cannot be walked, another one has the same id, its LaunchOptions is not a single
// string, or its launch options are not UTF-8 text (they would not come back byte for byte). Its
// icon is the `icon` value when that names an image file, else the account's grid image
// (config/grid/<id>_icon.png, <id>p.png), else none.
ShortcutListing listShortcuts(const QString &shortcutsPath);

// A shortcut's launch options as the library holds every line (Steam's text escapes), and back as
// the bytes shortcuts.vdf stores.
QString shortcutLaunchOptionsText(const QByteArray &stored);
QByteArray shortcutLaunchOptionsBytes(const QString &text);
