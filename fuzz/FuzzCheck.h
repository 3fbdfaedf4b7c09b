#pragma once

// What the fuzz targets share: the check that turns a broken invariant into a finding, and the
// splitting of one input into the several texts a target needs.

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Prints what broke and aborts: libFuzzer then keeps the input as a crash artifact and stops, and
// the run fails like any other crash.
[[noreturn]] inline void fuzzFailure(const char *condition, const char *file, int line, const QString &detail)
{
    std::fprintf(stderr, "\n==== invariant broken at %s:%d: %s\n", file, line, condition);
    if (!detail.isEmpty())
        std::fprintf(stderr, "==== %s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                                                                        \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fuzzFailure(#condition, __FILE__, __LINE__, (detail));                                           \
    } while (false)

// The input cut at each NUL byte: a target that needs a file's text and a few short arguments takes
// them in this order, so that seeds stay readable text.
inline QList<QByteArray> splitInput(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
}

// The decimal digits of a text, in order; an app id is made only of them.
inline QString digitsOf(QByteArrayView text)
{
    QString digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digits += QLatin1Char(c);
    }
    return digits;
}

// A text quoted for a failure message, with control characters made visible.
inline QString shown(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// Where a target writes the files it reads back: in memory (/dev/shm) where there is such a file
// system, since every input writes files anew and a disk's file system spends far more on that.
inline QString scratchBase()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}
