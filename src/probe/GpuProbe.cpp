#include "probe/GpuProbe.h"

#include "probe/PcieLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QStringList pciIdsLocations()
{
    return {QStringLiteral("/usr/share/hwdata/pci.ids"), QStringLiteral("/usr/share/misc/pci.ids"),
            QStringLiteral("/var/lib/pciutils/pci.ids")};
}

QString readSysfsText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

namespace {

// pci.ids names vendors and devices by exactly four hexadecimal digits, as the kernel writes them
// (0x%04x). Anything else - in particular the empty text of an unreadable sysfs file - would match
// unrelated lines by prefix, such as the first device of the first vendor, or a class line
// ("C 03  Display controller") and its subclasses for a one-letter id.
bool isPciIdText(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{4}$"));
    return pattern.match(id).hasMatch();
}

// Value of a sysfs width file; anything that is not a decimal int counts as 0.
int readSysfsInt(const QString &path)
{
    bool ok = false;
    const int value = readSysfsText(path).toInt(&ok, 10);
    return ok ? value : 0;
}

bool isValidLinkWidth(int width)
{
    return width >= 1 && width <= 32;
}

} // namespace

QString lookupPciDeviceNameIn(QByteArrayView database, const QString &vendorHex, const QString &deviceHex)
{
    if (!isPciIdText(vendorHex) || !isPciIdText(deviceHex))
        return {};
    bool inVendor = false;
    for (qsizetype start = 0; start < database.size();) {
        const qsizetype newline = database.indexOf('\n', start);
        const qsizetype end = newline < 0 ? database.size() : newline + 1;
        const QByteArrayView raw = database.sliced(start, end - start);
        start = end;
        // Comments, and every tab-indented line outside the wanted vendor, are skipped whatever
        // else they hold; most of the file is skipped this way without decoding it.
        if (raw.startsWith('#') || (!inVendor && raw.startsWith('\t')))
            continue;
        const QString line = QString::fromLatin1(raw);
        if (line.trimmed().isEmpty())
            continue;
        if (!line.startsWith(QLatin1Char('\t'))) {
            // Every line at the first column ends the previous vendor's devices, including
            // the class lines at the end of the file.
            inVendor = line.startsWith(vendorHex, Qt::CaseInsensitive);
            continue;
        }
        if (!inVendor)
            continue;
        if (line.startsWith(QLatin1String("\t\t")))
            continue; // subsystem line
        const QString rest = line.mid(1);
        if (rest.startsWith(deviceHex, Qt::CaseInsensitive)) {
            const QString name = rest.mid(deviceHex.size()).trimmed();
            return name.isNull() ? QStringLiteral("") : name;
        }
    }
    return {};
}

QString lookupPciDeviceName(const QString &vendorHex, const QString &deviceHex,
                            const QStringList &pciIdsFiles)
{
    if (!isPciIdText(vendorHex) || !isPciIdText(deviceHex))
        return {};
    for (const QString &location : pciIdsFiles) {
        QFile file(location);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray database = file.readAll();
        const QString name = lookupPciDeviceNameIn(database, vendorHex, deviceHex);
        if (!name.isNull())
            return name;
    }
    return {};
}

QList<GpuInfo> probeGpus(const QString &drmDir, const QStringList &pciIdsFiles)
{
    static const QRegularExpression cardName(QStringLiteral("^card[0-9]+$"));
    // The DRM class entries are symbolic links to directories; QDir::Dirs follows them.
    const QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
    const QDir drm(drmDir);
    const QString drmPrefix = drmDir + QLatin1Char('/');

    QList<GpuInfo> gpus;
    const QStringList entries = drm.entryList(filters, QDir::NoSort);
    for (const QString &card : entries) {
        if (!cardName.match(card).hasMatch())
            continue;
        GpuInfo gpu;
        gpu.card = card;

        const QString device = drmPrefix + card + QStringLiteral("/device");
        const QString canonical = QFileInfo(device).canonicalFilePath();
        gpu.pciAddress = canonical.mid(canonical.lastIndexOf(QLatin1Char('/')) + 1);
        if (gpu.pciAddress.isEmpty() || !gpu.pciAddress.contains(QLatin1Char(':')))
            continue; // missing, or a platform/virtual device
        gpu.pciTag = QStringLiteral("pci-") + QString(gpu.pciAddress)
                                                  .replace(QLatin1Char(':'), QLatin1Char('_'))
                                                  .replace(QLatin1Char('.'), QLatin1Char('_'));

        const QString vendorHex = readSysfsText(device + QStringLiteral("/vendor")).mid(2);
        const QString deviceHex = readSysfsText(device + QStringLiteral("/device")).mid(2);
        gpu.pciId = vendorHex + QLatin1Char(':') + deviceHex;
        gpu.name = lookupPciDeviceName(vendorHex, deviceHex, pciIdsFiles);
        if (gpu.name.isEmpty())
            gpu.name = QStringLiteral("GPU ") + gpu.pciId;

        gpu.bootVga = readSysfsText(device + QStringLiteral("/boot_vga")) == QLatin1String("1");

        // The upstream port or bridge: integrated GPUs and some drivers leave the device's own
        // link files empty or nonsensical (width 255, speed "Unknown").
        const QString port = QFileInfo(canonical).path();
        int width = readSysfsInt(device + QStringLiteral("/current_link_width"));
        if (!isValidLinkWidth(width))
            width = readSysfsInt(port + QStringLiteral("/current_link_width"));
        if (!isValidLinkWidth(width))
            width = readSysfsInt(port + QStringLiteral("/max_link_width"));
        if (!isValidLinkWidth(width))
            width = 0;
        gpu.linkWidth = width;

        gpu.maxLinkSpeed = readSysfsText(device + QStringLiteral("/max_link_speed"));
        if (pcieLaneBandwidth(gpu.maxLinkSpeed) == 0.0)
            gpu.maxLinkSpeed = readSysfsText(port + QStringLiteral("/max_link_speed"));
        gpu.bandwidthGBps = static_cast<double>(gpu.linkWidth) * pcieLaneBandwidth(gpu.maxLinkSpeed);

        const QStringList connectors =
            drm.entryList(QStringList{card + QStringLiteral("-*")}, filters, QDir::NoSort);
        for (const QString &connector : connectors) {
            if (readSysfsText(drmPrefix + connector + QStringLiteral("/status")) ==
                QLatin1String("connected")) {
                gpu.hasConnectedOutput = true;
                break;
            }
        }

        gpus.append(gpu);
    }
    return gpus;
}
