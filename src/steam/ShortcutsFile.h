#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// Steam's userdata/<account>/config/shortcuts.vdf: the non-Steam games the user added, in Steam's
// binary key-value form. Each element is a type byte, a key ending in a NUL, then the value:
//   00 map (elements up to 08)  01 string (up to a NUL)  02 32-bit integer  03 32-bit float
//   04 pointer (4 bytes)  05 wide string (UTF-16LE up to 00 00)  06 colour (4 bytes)
//   07 unsigned 64-bit  0A signed 64-bit  08 end of the enclosing map
// The whole file is the elements of one map up to its 08; the shortcuts are the maps inside the map
// keyed "shortcuts". Integers are little-endian. Keys are compared without regard to ASCII case,
// since writers spell them differently (AppName, appname, appName).

// One value of a shortcut, with where it lies in the file.
struct ShortcutValue
{
    QByteArray bytes;            // as stored: a string without its closing NUL, an integer's 4 bytes
    qsizetype elementBegin = -1; // offset of the element's type byte
    qsizetype begin = -1;        // offset of the value's first byte
    qsizetype end = -1;          // one past its last byte (a string's closing NUL is at `end`)

    bool present() const { return begin >= 0; }
    bool operator==(const ShortcutValue &) const = default;
};

// One shortcut: a map directly inside "shortcuts".
struct Shortcut
{
    QByteArray key;        // its key there: "0", "1", ...
    qsizetype begin = 0;   // offset of its type byte
    qsizetype closing = 0; // offset of its closing 08
    bool hasAppId = false; // whether it holds a 32-bit integer "appid"
    qint32 appId = 0;      // that integer, signed as stored
    ShortcutValue appIdValue;
    ShortcutValue name;          // "AppName" (strings only; a key of another type counts as absent)
    ShortcutValue exe;           // "Exe"
    ShortcutValue startDir;      // "StartDir"
    ShortcutValue icon;          // "icon"
    ShortcutValue launchOptions; // "LaunchOptions", when it is a string
    int launchOptionsKeys = 0;   // elements keyed "LaunchOptions" of any type

    // The id its grid images are named after: the stored appid as unsigned.
    quint32 gridId() const { return quint32(appId); }
    // The 64-bit id Steam gives the shortcut elsewhere.
    quint64 steamId() const { return (quint64(gridId()) << 32) | 0x02000000u; }
    bool operator==(const Shortcut &) const = default;
};

// What a walk of the file found.
struct ShortcutsFile
{
    QList<Shortcut> shortcuts; // in file order; those met before a walk stopped, when it did
    QString error;             // why the file could not be walked to its end; empty when it could
    qsizetype errorOffset = -1;

    bool walked() const { return error.isEmpty(); }
};

// Walks the bytes by the grammar above; never assumes any key or order. Bytes after the end of the
// outermost map are left alone.
ShortcutsFile walkShortcuts(QByteArrayView bytes);

// The file as the library shows it: a missing file has no shortcuts and no error; a file that
// cannot be read or walked gives the reason in `error` (with the offset where the walk stopped).
ShortcutsFile readShortcutsFile(const QString &path);

// The file with the launch options of the shortcut whose stored appid is `appId` set to `value`, or,
// with std::nullopt, its "LaunchOptions" element taken out. Only that value's bytes change: an
// existing string is replaced in place, a missing key is added as 01 "LaunchOptions" 00 value 00
// just before the shortcut's closing 08. The result is walked again and every other shortcut
// compared before it is given. std::nullopt, with *error saying why, when the file cannot be
// walked, no single shortcut has that id, its LaunchOptions is not one string, the value holds a
// NUL, or the check fails.
std::optional<QByteArray> editShortcutLaunchOptions(QByteArrayView file, qint32 appId,
                                                    const std::optional<QByteArray> &value,
                                                    QString *error = nullptr);

// Keys of the library's non-Steam entries: "shortcut-" and the unsigned stored appid. A Steam app
// id is made of digits only, so the two can never meet.
QString shortcutKey(qint32 appId);
bool isShortcutKey(const QString &key);
// The stored appid a key names; std::nullopt for any other key.
std::optional<qint32> shortcutIdOfKey(const QString &key);
