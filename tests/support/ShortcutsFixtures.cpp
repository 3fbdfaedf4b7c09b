#include "support/ShortcutsFixtures.h"

#include <QtEndian>

#include <cstring>

namespace vdfbin {

namespace {

QByteArray element(char type, const QByteArray &key)
{
    return QByteArray(1, type) + key + '\0';
}

template <typename T>
QByteArray little(T value)
{
    QByteArray bytes(sizeof(T), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

QByteArray string(const QByteArray &key, const QByteArray &value)
{
    return element('\x01', key) + value + '\0';
}

QByteArray int32(const QByteArray &key, qint32 value)
{
    return element('\x02', key) + little(value);
}

QByteArray float32(const QByteArray &key, float value)
{
    quint32 raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    return element('\x03', key) + little(raw);
}

QByteArray pointer(const QByteArray &key, quint32 value)
{
    return element('\x04', key) + little(value);
}

QByteArray colour(const QByteArray &key, quint32 value)
{
    return element('\x06', key) + little(value);
}

QByteArray uint64(const QByteArray &key, quint64 value)
{
    return element('\x07', key) + little(value);
}

QByteArray int64(const QByteArray &key, qint64 value)
{
    return element('\x0A', key) + little(value);
}

QByteArray wide(const QByteArray &key, const QString &value)
{
    QByteArray bytes = element('\x05', key);
    for (const QChar c : value)
        bytes += little(c.unicode());
    return bytes + QByteArray(2, '\0');
}

QByteArray map(const QByteArray &key, const QByteArrayList &elements)
{
    return element('\x00', key) + elements.join() + '\x08';
}

QByteArray file(const QList<QByteArrayList> &shortcuts, const QByteArray &rootKey)
{
    QByteArrayList maps;
    for (qsizetype i = 0; i < shortcuts.size(); ++i)
        maps.append(map(QByteArray::number(i), shortcuts[i]));
    return map(rootKey, maps) + '\x08';
}

QByteArrayList steamShortcut(qint32 appId, const QByteArray &name, const QByteArray &exe,
                             const QByteArray &launchOptions)
{
    return {int32("appid", appId),
            string("AppName", name),
            string("Exe", '"' + exe + '"'),
            string("StartDir", '"' + exe.left(exe.lastIndexOf('/') + 1) + '"'),
            string("icon", ""),
            string("ShortcutPath", ""),
            string("LaunchOptions", launchOptions),
            int32("IsHidden", 0),
            int32("AllowDesktopConfig", 1),
            int32("AllowOverlay", 1),
            int32("OpenVR", 0),
            int32("Devkit", 0),
            string("DevkitGameID", ""),
            int32("DevkitOverrideAppID", 0),
            int32("LastPlayTime", 1700000000),
            string("FlatpakAppID", ""),
            map("tags", {string("0", "favorite")})};
}

} // namespace vdfbin

QByteArray manyShortcutsFile(int count)
{
    QList<QByteArrayList> shortcuts;
    for (int i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number(i + 1).rightJustified(4, '0');
        shortcuts.append(vdfbin::steamShortcut(qint32(0x80000001u + quint32(i)), "Shortcut " + number,
                                               "/opt/My Games/game" + number + "/run.sh",
                                               i % 3 == 0 ? "-windowed" : ""));
    }
    return vdfbin::file(shortcuts);
}
