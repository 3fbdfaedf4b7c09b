// Device names from pci.ids text: lookupPciDeviceNameIn against a plain reading of the format,
// and lookupPciDeviceName on the same text as a file.
//
// Input: a first line with the vendor and device ids (two words), then the database text.

#include "FuzzCheck.h"

#include "probe/GpuProbe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The format as the PCI ID database describes it, read the plain way: the whole text decoded,
// then line by line. Only ids of four hexadecimal digits name anything.
QString plainLookup(const QByteArray &database, const QString &vendor, const QString &device)
{
    static const QRegularExpression id(QStringLiteral("^[0-9a-fA-F]{4}$"));
    if (!id.match(vendor).hasMatch() || !id.match(device).hasMatch())
        return {};
    const QStringList lines = QString::fromLatin1(database).split(QLatin1Char('\n'));
    bool inVendor = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        if (!line.startsWith(QLatin1Char('\t'))) {
            inVendor = line.left(4).compare(vendor, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inVendor || line.startsWith(QStringLiteral("\t\t")))
            continue;
        if (line.mid(1, 4).compare(device, Qt::CaseInsensitive) == 0) {
            const QString name = line.mid(5).trimmed();
            return name.isNull() ? QStringLiteral("") : name;
        }
    }
    return {};
}

QString databaseFile()
{
    static QTemporaryDir dir(scratchBase() + QStringLiteral("/tarviksurge-fuzz-XXXXXX"));
    return dir.filePath(QStringLiteral("pci.ids"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype firstLineEnd = input.indexOf('\n');
    const QByteArray header = firstLineEnd < 0 ? input : input.left(firstLineEnd);
    const QByteArray database = firstLineEnd < 0 ? QByteArray() : input.mid(firstLineEnd + 1);
    const QList<QByteArray> ids = header.simplified().split(' ');
    const QString vendor = QString::fromLatin1(ids.value(0));
    const QString device = QString::fromLatin1(ids.value(1));
    const QString context = QStringLiteral("vendor %1 device %2").arg(shown(vendor), shown(device));

    const QString name = lookupPciDeviceNameIn(database, vendor, device);
    const QString plain = plainLookup(database, vendor, device);
    FUZZ_CHECK(name == plain && name.isNull() == plain.isNull(),
               context + QStringLiteral(": %1, read plainly %2")
                             .arg(name.isNull() ? QStringLiteral("(none)") : shown(name),
                                  plain.isNull() ? QStringLiteral("(none)") : shown(plain)));
    FUZZ_CHECK(name == name.trimmed() && !name.contains(QLatin1Char('\n')),
               context + QStringLiteral(": ") + shown(name));
    FUZZ_CHECK(lookupPciDeviceNameIn(database, vendor.toUpper(), device.toLower()) == name, context);

    // The same text as a file, behind a location that does not exist.
    QFile file(databaseFile());
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write(database) == database.size(),
               file.errorString());
    file.close();
    const QString fromFile =
        lookupPciDeviceName(vendor, device, {databaseFile() + QStringLiteral(".missing"), databaseFile()});
    FUZZ_CHECK(fromFile == name,
               context +
                   QStringLiteral(": from the file %1, from the text %2").arg(shown(fromFile), shown(name)));
    return 0;
}
