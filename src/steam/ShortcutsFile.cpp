#include "steam/ShortcutsFile.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>

namespace {

enum Type : unsigned char {
    Map = 0x00,
    String = 0x01,
    Int32 = 0x02,
    Float32 = 0x03,
    Pointer = 0x04,
    WideString = 0x05,
    Colour = 0x06,
    UInt64 = 0x07,
    End = 0x08,
    Int64 = 0x0A,
};

bool sameKey(QByteArrayView key, const char *name)
{
    return key.compare(QByteArrayView(name), Qt::CaseInsensitive) == 0;
}

// Offset of the first NUL at or after `from`, or -1.
qsizetype nulFrom(QByteArrayView bytes, qsizetype from)
{
    if (from >= bytes.size())
        return -1;
    const void *found = std::memchr(bytes.data() + from, 0, size_t(bytes.size() - from));
    return found ? static_cast<const char *>(found) - bytes.data() : -1;
}

void fail(ShortcutsFile *file, const QString &why, qsizetype offset)
{
    file->error = why.arg(offset);
    file->errorOffset = offset;
}

// Takes a direct element of a shortcut into its fields.
void takeField(Shortcut *shortcut, QByteArrayView key, unsigned char type, const ShortcutValue &value)
{
    if (sameKey(key, "LaunchOptions")) {
        if (++shortcut->launchOptionsKeys == 1 && type == String)
            shortcut->launchOptions = value;
        else
            shortcut->launchOptions = {};
        return;
    }
    if (type == Int32 && sameKey(key, "appid") && !shortcut->appIdValue.present()) {
        shortcut->appIdValue = value;
        const auto *b = reinterpret_cast<const unsigned char *>(value.bytes.constData());
        shortcut->appId =
            qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
        shortcut->hasAppId = true;
        return;
    }
    if (type != String)
        return;
    ShortcutValue *field = nullptr;
    if (sameKey(key, "AppName"))
        field = &shortcut->name;
    else if (sameKey(key, "Exe"))
        field = &shortcut->exe;
    else if (sameKey(key, "StartDir"))
        field = &shortcut->startDir;
    else if (sameKey(key, "icon"))
        field = &shortcut->icon;
    if (field && !field->present())
        *field = value;
}

} // namespace

ShortcutsFile walkShortcuts(QByteArrayView bytes)
{
    ShortcutsFile file;
    // Depth counts the open maps, the outermost one included. The shortcuts map, once entered, is
    // at depth 2, each shortcut at 3, and a shortcut's own values are the elements met at depth 3.
    int depth = 1;
    bool inShortcuts = false;
    bool shortcutsSeen = false;
    Shortcut current;
    bool inShortcut = false;
    qsizetype pos = 0;
    const qsizetype size = bytes.size();
    for (;;) {
        if (pos >= size) {
            fail(&file,
                 QCoreApplication::translate("ShortcutsFile", "the file ends inside a map, at offset %1"),
                 pos);
            break;
        }
        const auto type = static_cast<unsigned char>(bytes[pos]);
        if (type == End) {
            if (inShortcut && depth == 3) {
                current.closing = pos;
                file.shortcuts.append(std::move(current));
                current = {};
                inShortcut = false;
            } else if (inShortcuts && depth == 2) {
                inShortcuts = false;
            }
            ++pos;
            if (--depth == 0)
                break;
            continue;
        }
        switch (type) {
        case Map:
        case String:
        case Int32:
        case Float32:
        case Pointer:
        case WideString:
        case Colour:
        case UInt64:
        case Int64:
            break;
        default:
            fail(&file, QCoreApplication::translate("ShortcutsFile", "unknown type byte at offset %1"), pos);
            return file;
        }
        const qsizetype keyBegin = pos + 1;
        const qsizetype keyEnd = nulFrom(bytes, keyBegin);
        if (keyEnd < 0) {
            fail(&file,
                 QCoreApplication::translate("ShortcutsFile", "a key without its closing NUL at offset %1"),
                 keyBegin);
            return file;
        }
        const QByteArrayView key = bytes.sliced(keyBegin, keyEnd - keyBegin);
        const qsizetype valueBegin = keyEnd + 1;
        qsizetype valueEnd = valueBegin;
        qsizetype next = valueBegin;
        switch (type) {
        case Map:
            if (depth == 1 && !shortcutsSeen && sameKey(key, "shortcuts")) {
                inShortcuts = shortcutsSeen = true;
            } else if (inShortcuts && depth == 2) {
                inShortcut = true;
                current = {};
                current.key = key.toByteArray();
                current.begin = pos;
            }
            ++depth;
            pos = valueBegin;
            continue;
        case String:
            valueEnd = nulFrom(bytes, valueBegin);
            if (valueEnd < 0) {
                fail(&file,
                     QCoreApplication::translate("ShortcutsFile",
                                                 "a string without its closing NUL at offset %1"),
                     valueBegin);
                return file;
            }
            next = valueEnd + 1;
            break;
        case WideString:
            for (valueEnd = valueBegin;; valueEnd += 2) {
                if (valueEnd + 2 > size) {
                    fail(&file,
                         QCoreApplication::translate("ShortcutsFile",
                                                     "a wide string without its closing NUL at offset %1"),
                         valueBegin);
                    return file;
                }
                if (bytes[valueEnd] == 0 && bytes[valueEnd + 1] == 0)
                    break;
            }
            next = valueEnd + 2;
            break;
        case UInt64:
        case Int64:
            valueEnd = next = valueBegin + 8;
            break;
        default: // the 4-byte values
            valueEnd = next = valueBegin + 4;
            break;
        }
        if (next > size) {
            fail(&file, QCoreApplication::translate("ShortcutsFile", "a value cut short at offset %1"),
                 valueBegin);
            return file;
        }
        if (inShortcut && depth == 3) {
            takeField(
                &current, key, type,
                {bytes.sliced(valueBegin, valueEnd - valueBegin).toByteArray(), pos, valueBegin, valueEnd});
        }
        pos = next;
    }
    return file;
}

ShortcutsFile readShortcutsFile(const QString &path)
{
    QFile in(path);
    if (!in.exists())
        return {};
    ShortcutsFile file;
    if (!in.open(QIODevice::ReadOnly)) {
        file.error = QCoreApplication::translate("ShortcutsFile", "cannot open %1").arg(path);
        return file;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        file.error = QCoreApplication::translate("ShortcutsFile", "cannot read %1").arg(path);
        return file;
    }
    return walkShortcuts(bytes);
}

std::optional<QByteArray> editShortcutLaunchOptions(QByteArrayView file, qint32 appId,
                                                    const std::optional<QByteArray> &value, QString *error)
{
    const auto refuse = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (value && value->contains('\0'))
        return refuse(QCoreApplication::translate("ShortcutsFile", "launch options cannot hold a NUL byte"));
    const ShortcutsFile before = walkShortcuts(file);
    if (!before.walked())
        return refuse(before.error);
    qsizetype index = -1;
    for (qsizetype i = 0; i < before.shortcuts.size(); ++i) {
        const Shortcut &shortcut = before.shortcuts[i];
        if (!shortcut.hasAppId || shortcut.appId != appId)
            continue;
        if (index >= 0)
            return refuse(QCoreApplication::translate("ShortcutsFile", "several shortcuts have the id %1")
                              .arg(quint32(appId)));
        index = i;
    }
    if (index < 0)
        return refuse(
            QCoreApplication::translate("ShortcutsFile", "no shortcut has the id %1").arg(quint32(appId)));
    const Shortcut &target = before.shortcuts[index];
    if (target.launchOptionsKeys > 1)
        return refuse(
            QCoreApplication::translate("ShortcutsFile", "the shortcut holds LaunchOptions more than once"));
    if (target.launchOptionsKeys == 1 && !target.launchOptions.present())
        return refuse(
            QCoreApplication::translate("ShortcutsFile", "the shortcut's LaunchOptions is not a string"));

    // The span [cut, cutEnd) of the file gives way to `insert`.
    qsizetype cut = 0;
    qsizetype cutEnd = 0;
    QByteArray insert;
    const ShortcutValue &old = target.launchOptions;
    if (old.present() && value) {
        cut = old.begin;
        cutEnd = old.end;
        insert = *value;
    } else if (old.present()) {
        cut = old.elementBegin;
        cutEnd = old.end + 1;
    } else if (value) {
        cut = cutEnd = target.closing;
        insert = QByteArray(1, char(String)) + QByteArrayLiteral("LaunchOptions") + '\0' + *value + '\0';
    } else {
        return file.toByteArray();
    }
    QByteArray edited;
    edited.reserve(file.size() - (cutEnd - cut) + insert.size());
    edited.append(file.first(cut)).append(insert).append(file.sliced(cutEnd));

    // The check: the same shortcuts, the edited one differing only in its launch options, every
    // other one the same bytes.
    const ShortcutsFile after = walkShortcuts(edited);
    const qsizetype shift = insert.size() - (cutEnd - cut);
    bool same = after.walked() && after.shortcuts.size() == before.shortcuts.size();
    for (qsizetype i = 0; same && i < before.shortcuts.size(); ++i) {
        const Shortcut &was = before.shortcuts[i];
        const Shortcut &now = after.shortcuts[i];
        if (i == index) {
            same = now.key == was.key && now.hasAppId && now.appId == was.appId &&
                   now.name.bytes == was.name.bytes && now.exe.bytes == was.exe.bytes &&
                   now.startDir.bytes == was.startDir.bytes && now.icon.bytes == was.icon.bytes &&
                   now.launchOptionsKeys == (value ? 1 : 0) &&
                   (value ? now.launchOptions.bytes == *value : !now.launchOptions.present()) &&
                   now.closing == was.closing + shift;
        } else {
            const qsizetype moved = i < index ? 0 : shift;
            same = now.key == was.key && now.begin == was.begin + moved &&
                   now.closing == was.closing + moved &&
                   QByteArrayView(edited).sliced(now.begin, now.closing - now.begin) ==
                       file.sliced(was.begin, was.closing - was.begin);
        }
    }
    if (!same)
        return refuse(
            QCoreApplication::translate("ShortcutsFile", "the edited file did not read back as expected"));
    return edited;
}

QString shortcutKey(qint32 appId)
{
    return QStringLiteral("shortcut-") + QString::number(quint32(appId));
}

bool isShortcutKey(const QString &key)
{
    return shortcutIdOfKey(key).has_value();
}

std::optional<qint32> shortcutIdOfKey(const QString &key)
{
    static const QString prefix = QStringLiteral("shortcut-");
    if (!key.startsWith(prefix) || key.size() == prefix.size())
        return std::nullopt;
    const QStringView digits = QStringView(key).sliced(prefix.size());
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const quint32 id = digits.toUInt(&ok);
    if (!ok || shortcutKey(qint32(id)) != key) // no leading zeros: one key per id
        return std::nullopt;
    return qint32(id);
}
