#pragma once

// Steam's binary shortcuts.vdf built element by element, for the tests, the fuzz seeds and the
// benchmarks: each function gives one element's bytes, as Steam's grammar has them.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

namespace vdfbin {

QByteArray string(const QByteArray &key, const QByteArray &value);
QByteArray int32(const QByteArray &key, qint32 value);
QByteArray float32(const QByteArray &key, float value);
QByteArray pointer(const QByteArray &key, quint32 value);
QByteArray colour(const QByteArray &key, quint32 value);
QByteArray uint64(const QByteArray &key, quint64 value);
QByteArray int64(const QByteArray &key, qint64 value);
// A wide string: UTF-16LE up to 00 00.
QByteArray wide(const QByteArray &key, const QString &value);
QByteArray map(const QByteArray &key, const QByteArrayList &elements);
// The whole file: a "shortcuts" map (keyed as given) holding one map per shortcut, keyed "0", "1",
// ..., then the outermost map's end.
QByteArray file(const QList<QByteArrayList> &shortcuts, const QByteArray &rootKey = "shortcuts");

// A shortcut as Steam itself writes one, with a tags map and its usual fields.
QByteArrayList steamShortcut(qint32 appId, const QByteArray &name, const QByteArray &exe,
                             const QByteArray &launchOptions);

} // namespace vdfbin

// A Steam tree's shortcuts file for `count` shortcuts: stored ids from 0x80000001 up, names
// "Shortcut 0001", ..., an exe below /opt with a space in its path, every third with launch options.
QByteArray manyShortcutsFile(int count);
