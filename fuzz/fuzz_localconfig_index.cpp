// The one-pass index of localconfig.vdf's launch options against the reader: for every app id in
// the text, indexLaunchOptions holds exactly what readLaunchOptions gives; and the index of the
// file's bytes, as the library scan makes it, is the index of the text those bytes decode to.
//
// Input: the file's bytes (UTF-8 or not, with or without a byte order mark).

#include "FuzzCheck.h"

#include "steam/LocalConfigReader.h"
#include "support/VdfFixtures.h"

namespace {

constexpr int maxIds = 64;

// The quoted decimal strings of the text and a few ids it does not hold.
QStringList candidateIds(const QString &text)
{
    return quotedDecimalIds(text, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("99999")},
                            maxIds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView file(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(file); // the file as a text
    const QHash<QString, QString> index = indexLaunchOptions(text);

    const QHash<QString, QString> fromBytes = indexLaunchOptionsUtf8(file);
    for (auto it = index.cbegin(); it != index.cend(); ++it) {
        const auto found = fromBytes.constFind(it.key());
        FUZZ_CHECK(found != fromBytes.cend() && *found == it.value() && !found->isNull(),
                   QStringLiteral("app %1: text %2, bytes %3")
                       .arg(it.key(), shown(it.value()),
                            found == fromBytes.cend() ? QStringLiteral("(none)") : shown(*found)));
    }
    for (auto it = fromBytes.cbegin(); it != fromBytes.cend(); ++it)
        FUZZ_CHECK(index.contains(it.key()),
                   QStringLiteral("app %1: text (none), bytes %2").arg(it.key(), shown(it.value())));

    for (const QString &id : candidateIds(text)) {
        const QString read = readLaunchOptions(text, id);
        const auto found = index.constFind(id);
        FUZZ_CHECK((found != index.cend()) == !read.isNull(),
                   QStringLiteral("app %1: reader %2, index %3")
                       .arg(id, read.isNull() ? QStringLiteral("(none)") : shown(read),
                            found == index.cend() ? QStringLiteral("(none)") : shown(*found)));
        if (found != index.cend())
            FUZZ_CHECK(*found == read,
                       QStringLiteral("app %1: reader %2, index %3").arg(id, shown(read), shown(*found)));
    }
    for (auto it = index.cbegin(); it != index.cend(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty() && digitsOf(it.key().toLatin1()) == it.key(),
                   QStringLiteral("index key %1 is no app id").arg(shown(it.key())));
        FUZZ_CHECK(!it.value().isNull(), QStringLiteral("app %1: null value in the index").arg(it.key()));
        const QString read = readLaunchOptions(text, it.key());
        FUZZ_CHECK(
            read == it.value() && !read.isNull(),
            QStringLiteral("app %1: index %2, reader %3").arg(it.key(), shown(it.value()), shown(read)));
    }
    return 0;
}
