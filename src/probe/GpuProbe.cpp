#include "probe/GpuProbe.h"

#include "probe/HostFiles.h"
#include "probe/PcieLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

#include <unistd.h>

QStringList pciIdsLocations()
{
    return {QStringLiteral("/usr/share/hwdata/pci.ids"), QStringLiteral("/usr/share/misc/pci.ids"),
            QStringLiteral("/var/lib/pciutils/pci.ids")};
}

QString pciTagFor(const QString &pciAddress)
{
    return QStringLiteral("pci-") + QString(pciAddress)
                                        .replace(QLatin1Char(':'), QLatin1Char('_'))
                                        .replace(QLatin1Char('.'), QLatin1Char('_'));
}

QString readSysfsText(const QString &path)
{
    const QByteArray content = readWholeFile(path);
    if (content.isNull())
        return {};
    return QString::fromLatin1(content).trimmed();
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

QString baseName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString parentPath(const QString &path)
{
    return QFileInfo(path).path();
}

// The directory of one PCI function, domain:bus:device.function (the domain may be longer than four
// digits, as behind Intel VMD or in Hyper-V guests).
bool isPciFunction(const QString &path)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-fA-F]{4,}:[0-9a-fA-F]{2}:[0-9a-fA-F]{2}\\.[0-7]$"));
    return pattern.match(baseName(path)).hasMatch();
}

// The directory of a PCI host bridge, pciDDDD:BB; the functions directly in it are on the root bus.
bool isHostBridge(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("^pci[0-9a-fA-F]{4,}:[0-9a-fA-F]{2}$"));
    return pattern.match(baseName(path)).hasMatch();
}

// A root port is a function on the root bus: its link is the slot's (or the chipset's uplink).
bool isRootPort(const QString &path)
{
    return isPciFunction(path) && isHostBridge(parentPath(path));
}

// The link between a function and the port above it. Both ends have link files describing that one
// link, and either may be off (255 lanes, "Unknown"), so each end that can tell counts and the lesser
// wins. GPUs lower their link speed when idle, so the maximum speeds are compared, not the current
// ones; the width holds while the link is up, so the current widths are compared, and the maximum
// widths only when neither end has a usable current width.
PcieLink describeLink(const QString &device, const QString &parent)
{
    PcieLink link;
    link.device = baseName(device);
    link.parent = baseName(parent);
    int current = 0;
    int maximum = 0;
    double lane = 0.0;
    for (const QString &end : {device, parent}) {
        const int endCurrent = readSysfsInt(end + QStringLiteral("/current_link_width"));
        if (isValidLinkWidth(endCurrent) && (current == 0 || endCurrent < current))
            current = endCurrent;
        const int endMaximum = readSysfsInt(end + QStringLiteral("/max_link_width"));
        if (isValidLinkWidth(endMaximum) && (maximum == 0 || endMaximum < maximum))
            maximum = endMaximum;
        const QString speed = readSysfsText(end + QStringLiteral("/max_link_speed"));
        const double endLane = pcieLaneBandwidth(speed);
        if (endLane > 0.0 && (lane == 0.0 || endLane < lane)) {
            lane = endLane;
            link.speed = speed;
        }
    }
    link.width = current != 0 ? current : maximum;
    link.bandwidthGBps = static_cast<double>(link.width) * lane;
    return link;
}

// The links between a card and the processor, nearest the card first. The card's own functions -
// the GPU and, above it, the ports of a PCIe switch or bridge on the card (AMD since Navi 10, Intel
// Arc), recognised by the GPU's vendor id - are linked to each other inside the card, so their link
// files say nothing about the slot. The links that count run from the topmost of them up to the root
// port: the slot, and on a chipset slot also the chipset's uplink. A root port is never the card's,
// even when it has the GPU's vendor (Intel processors with Arc cards).
QList<PcieLink> slotLinks(const QString &gpuDir, const QString &vendor)
{
    QString top = gpuDir;
    while (!vendor.isEmpty()) {
        const QString parent = parentPath(top);
        if (!isPciFunction(parent) || isRootPort(parent) ||
            readSysfsText(parent + QStringLiteral("/vendor")) != vendor)
            break;
        top = parent;
    }
    QList<PcieLink> links;
    for (QString device = top; isPciFunction(device); device = parentPath(device)) {
        const QString parent = parentPath(device);
        if (!isPciFunction(parent))
            break; // device is the root port (or the tree ends without a host bridge)
        links.append(describeLink(device, parent));
    }
    return links;
}

// The link that limits the card: the lowest bandwidth among the links whose bandwidth is known, the
// one nearest the card on a tie; without any known bandwidth the one nearest the card.
int narrowestLinkOf(const QList<PcieLink> &links)
{
    int narrowest = -1;
    for (int i = 0; i < links.size(); ++i) {
        if (links[i].bandwidthGBps <= 0.0)
            continue;
        if (narrowest < 0 || links[i].bandwidthGBps < links[narrowest].bandwidthGBps)
            narrowest = i;
    }
    if (narrowest < 0 && !links.isEmpty())
        narrowest = 0;
    return narrowest;
}

// Whether a GPU is part of the processor rather than a card in a slot. sysfs has no flag for it, so
// two signs decide:
//  - The GPU sits on the host bridge itself, with no link of its own: Intel's integrated graphics
//    (always 0000:00:02.0, on the root bus) and the emulated GPUs of virtual machines.
//  - amdgpu's mem_info_vram_total is 2 GiB or less. On an APU it is the carve-out of system memory
//    that the firmware reserves (512 MiB to 2 GiB unless the user raised it); gaming cards carry 4 GiB
//    or more. AMD's APU graphics sit behind an internal bridge on bus 0 and report a fixed link, so
//    their place in the tree does not tell them from a card.
// An APU whose carve-out was raised above 2 GiB passes for a card, and an old entry-level card with
// 2 GiB or less passes for integrated; both only shift the default rendering GPU and the copy estimate.
bool isIntegratedGpu(const QString &gpuDir)
{
    if (isHostBridge(parentPath(gpuDir)))
        return true;
    constexpr qint64 apuCarveOutLimit = qint64(2) << 30;
    bool ok = false;
    const qint64 vram = readSysfsText(gpuDir + QStringLiteral("/mem_info_vram_total")).toLongLong(&ok, 10);
    return ok && vram > 0 && vram <= apuCarveOutLimit;
}
// The name of the kernel driver bound to the PCI device: the last part of its "driver" link
// (".../bus/pci/drivers/nvidia"); empty when no driver is bound.
QString driverOf(const QString &device)
{
    const QByteArray link = QFile::encodeName(device + QStringLiteral("/driver"));
    char target[4096];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    return baseName(QFile::decodeName(QByteArray(target, length)));
}

// White space as QString::trimmed() sees it in Latin-1 text: ASCII white space, NEL and the
// no-break space.
bool isLatin1Space(char c)
{
    const uchar u = uchar(c);
    return u == ' ' || (u >= '\t' && u <= '\r') || u == 0x85 || u == 0xa0;
}

// Whether the line begins with the id, ASCII letters in either case (the ids are ASCII, and no other
// Latin-1 character folds to an ASCII letter).
bool startsWithId(QByteArrayView line, QByteArrayView id)
{
    if (line.size() < id.size())
        return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const uchar a = uchar(line[i]);
        const uchar b = uchar(id[i]);
        if (a != b && !(((a | 0x20) == (b | 0x20)) && (b | 0x20) >= 'a' && (b | 0x20) <= 'z'))
            return false;
    }
    return true;
}

} // namespace

QString lookupPciDeviceNameIn(QByteArrayView database, const QString &vendorHex, const QString &deviceHex)
{
    if (!isPciIdText(vendorHex) || !isPciIdText(deviceHex))
        return {};
    // The file is searched as bytes: of its 1.3 MB only the name found is decoded. Every byte that
    // the search looks at is ASCII, or Latin-1 white space, so the bytes answer what the decoded
    // lines would.
    const QByteArray vendor = vendorHex.toLatin1();
    const QByteArray device = deviceHex.toLatin1();
    bool inVendor = false;
    const char *const end = database.data() + database.size();
    for (const char *start = database.data(); start < end;) {
        const auto *newline = static_cast<const char *>(std::memchr(start, '\n', size_t(end - start)));
        const QByteArrayView line(start, newline ? newline + 1 : end);
        start = line.end();
        if (line[0] == '#')
            continue; // a comment, whatever it holds
        if (line[0] != '\t') {
            // Every line at the first column that is not blank ends the previous vendor's devices,
            // including the class lines at the end of the file.
            if (!std::all_of(line.begin(), line.end(), isLatin1Space))
                inVendor = startsWithId(line, vendor);
            continue;
        }
        // A tab-indented line: a device of the vendor above, or a subsystem ("\t\t") of one.
        if (!inVendor || (line.size() > 1 && line[1] == '\t') || !startsWithId(line.sliced(1), device))
            continue;
        QByteArrayView name = line.sliced(1 + device.size());
        while (!name.isEmpty() && isLatin1Space(name.front()))
            name = name.sliced(1);
        while (!name.isEmpty() && isLatin1Space(name.back()))
            name.chop(1);
        return name.isEmpty() ? QStringLiteral("") : QString::fromLatin1(name);
    }
    return {};
}

QString lookupPciDeviceName(const QString &vendorHex, const QString &deviceHex,
                            const QStringList &pciIdsFiles)
{
    QList<std::pair<QString, QString>> ids{{vendorHex, deviceHex}};
    return lookupPciDeviceNames(ids, pciIdsFiles).first();
}

QStringList lookupPciDeviceNames(const QList<std::pair<QString, QString>> &ids,
                                 const QStringList &pciIdsFiles)
{
    QStringList names(ids.size());
    qsizetype unnamed = 0;
    for (const auto &[vendorHex, deviceHex] : ids)
        unnamed += isPciIdText(vendorHex) && isPciIdText(deviceHex) ? 1 : 0;
    for (const QString &location : pciIdsFiles) {
        if (unnamed == 0)
            break;
        // Read whole rather than mapped: a mapping of a file that is cut short while it is searched
        // ends the process with SIGBUS.
        const QByteArray database = readWholeFile(location);
        if (database.isNull())
            continue;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (!names[i].isNull())
                continue;
            names[i] = lookupPciDeviceNameIn(database, ids[i].first, ids[i].second);
            unnamed -= names[i].isNull() ? 0 : 1;
        }
    }
    return names;
}

QList<GpuInfo> probeGpus(const QString &drmDir, const QStringList &pciIdsFiles)
{
    static const QRegularExpression cardName(QStringLiteral("^card[0-9]+$"));
    // The DRM class entries are symbolic links to directories; QDir::Dirs follows them.
    const QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
    const QDir drm(drmDir);
    const QString drmPrefix = drmDir + QLatin1Char('/');

    QList<GpuInfo> gpus;
    QList<std::pair<QString, QString>> ids; // vendor and device of each GPU, named at the end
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
        gpu.pciTag = pciTagFor(gpu.pciAddress);

        const QString vendor = readSysfsText(device + QStringLiteral("/vendor")); // "0x1002"
        const QString vendorHex = vendor.mid(2);
        const QString deviceHex = readSysfsText(device + QStringLiteral("/device")).mid(2);
        gpu.pciId = vendorHex + QLatin1Char(':') + deviceHex;

        gpu.bootVga = readSysfsText(device + QStringLiteral("/boot_vga")) == QLatin1String("1");
        gpu.driver = driverOf(device);

        gpu.integrated = isIntegratedGpu(canonical);
        gpu.links = slotLinks(canonical, vendor);
        gpu.narrowestLink = narrowestLinkOf(gpu.links);
        if (gpu.narrowestLink >= 0) {
            const PcieLink &narrowest = gpu.links[gpu.narrowestLink];
            gpu.linkWidth = narrowest.width;
            gpu.maxLinkSpeed = narrowest.speed;
            gpu.bandwidthGBps = narrowest.bandwidthGBps;
        }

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
        ids.append({vendorHex, deviceHex});
    }

    for (GpuInfo &gpu : gpus) {
        gpu.pciIdShared = std::count_if(gpus.cbegin(), gpus.cend(),
                                        [&](const GpuInfo &other) { return other.pciId == gpu.pciId; }) > 1;
    }

    // Each pci.ids file is read at most once, for all GPUs.
    const QStringList names = lookupPciDeviceNames(ids, pciIdsFiles);
    for (qsizetype i = 0; i < gpus.size(); ++i)
        gpus[i].name = names[i].isEmpty() ? QStringLiteral("GPU ") + gpus[i].pciId : names[i];
    return gpus;
}
