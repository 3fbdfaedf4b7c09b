#include "probe/GpuProbe.h"
#include "probe/PcieLink.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

using Files = QMap<QString, QString>;

// One DRM card in a fake sysfs, laid out as the kernel does it: /sys/class/drm/cardN is a link into
// the device's drm/ directory, cardN/device links back up to the PCI device, and the directory
// above the device is its upstream port (or, for devices on the root bus, the root bus itself).
struct FakeCard
{
    // The directory name, "card" plus a number. writeDrm() also uses it as the prefix of the
    // connector names and derives the render node from the number.
    QString card;
    QString devicePath; // below sys/devices; empty: the card directory has no device link at all
    Files files;        // in the device directory
    Files portFiles;    // in the directory above the device
    Files connectors;   // connector ("DP-1") -> status; a null status writes no status file
};

// The values end in a line break, as sysfs writes them, so a probe that compares untrimmed text
// would fail on them.
Files amdFiles()
{
    return {{"vendor", "0x1002\n"},
            {"device", "0x73bf\n"},
            {"class", "0x030000\n"},
            {"boot_vga", "1\n"},
            {"current_link_width", "16\n"},
            {"max_link_width", "16\n"},
            {"current_link_speed", "16.0 GT/s PCIe\n"},
            {"max_link_speed", "16.0 GT/s PCIe\n"}};
}

// The root port of a slot that runs narrower than the card could.
Files rootPortFiles()
{
    return {{"current_link_width", "8\n"},
            {"max_link_width", "16\n"},
            {"current_link_speed", "8.0 GT/s PCIe\n"},
            {"max_link_speed", "16.0 GT/s PCIe\n"}};
}

// The depth of the path matters. The discrete card has a root port above it and therefore a link,
// while the iGPU lies directly below pci0000:00 and has no port to read.
const QString discretePath = QStringLiteral("pci0000:00/0000:00:03.1/0000:03:00.0");
const QString igpuPath = QStringLiteral("pci0000:00/0000:00:02.0");

// The two ends disagree on purpose: the GPU reports x16 and its port x8, currently at 8.0 GT/s.
// The record comes out as x8 at 16.0 GT/s, since width is taken from the current values and speed
// from the maximum ones.
FakeCard amdCard(const QString &card = QStringLiteral("card0"))
{
    return {card,
            discretePath,
            amdFiles(),
            rootPortFiles(),
            {{"DP-1", "connected\n"}, {"HDMI-A-1", "disconnected\n"}}};
}

// Width 255 and speed "Unknown" stand for a device without a real link; the probe must not take
// them as numbers.
FakeCard intelCard(const QString &card = QStringLiteral("card1"))
{
    return {card,
            igpuPath,
            {{"vendor", "0x8086\n"},
             {"device", "0xa7a0\n"},
             {"boot_vga", "0\n"},
             {"current_link_width", "255\n"},
             {"max_link_width", "255\n"},
             {"current_link_speed", "Unknown\n"},
             {"max_link_speed", "Unknown\n"}},
            {},
            {{"eDP-1", "connected\n"}}};
}

// Drops the four letters of "card", so "card12" gives 12.
int cardNumber(const QString &card)
{
    return card.mid(4).toInt();
}

// Writes the cards below root; returns root/sys/class/drm.
QString writeDrm(const QString &root, const QList<FakeCard> &cards)
{
    // The version file is written even when there are no cards, so the class directory exists and
    // an empty result cannot come from a missing one.
    TreeEntries entries{{"sys/class/drm/version", "drm 1.1.0 20060810\n"}};
    for (const FakeCard &fake : cards) {
        const QString classEntry = QStringLiteral("sys/class/drm/") + fake.card;
        // Here the card is a plain directory in the class directory instead of a link, with no
        // device behind it, so the rest of the layout does not apply.
        if (fake.devicePath.isEmpty()) {
            entries.append({classEntry + QStringLiteral("/uevent"), "MAJOR=226\n"});
            continue;
        }
        const QString device = QStringLiteral("sys/devices/") + fake.devicePath;
        // Cutting the last path component gives the upstream port: .../0000:00:03.1/0000:03:00.0
        // becomes .../0000:00:03.1. For the iGPU it gives the root bus pci0000:00.
        const QString port = device.left(device.lastIndexOf(QLatin1Char('/')));
        for (auto it = fake.files.cbegin(); it != fake.files.cend(); ++it)
            entries.append({device + QLatin1Char('/') + it.key(), it.value()});
        for (auto it = fake.portFiles.cbegin(); it != fake.portFiles.cend(); ++it)
            entries.append({port + QLatin1Char('/') + it.key(), it.value()});
        const QString drmRelative = fake.devicePath + QStringLiteral("/drm/");
        const QString cardDir = device + QStringLiteral("/drm/") + fake.card;
        entries.append({cardDir + QStringLiteral("/uevent"), "MAJOR=226\n"});
        // The link is resolved from the card's own directory: three steps up lead past drm/ and
        // the device to the port, and the last component leads down to the device again. The probe
        // can read the PCI address from its end.
        entries.append({cardDir + QStringLiteral("/device"),
                        Link{QStringLiteral("../../../") + fake.devicePath.section(QLatin1Char('/'), -1)}});
        entries.append({classEntry, Link{QStringLiteral("../../devices/") + drmRelative + fake.card}});
        // Render nodes count from 128, so card1 gets renderD129. They are listed next to the cards
        // and must not be taken for some.
        const QString render = QStringLiteral("renderD%1").arg(128 + cardNumber(fake.card));
        entries.append({device + QStringLiteral("/drm/") + render + QStringLiteral("/dev"), "226:128\n"});
        entries.append({QStringLiteral("sys/class/drm/") + render,
                        Link{QStringLiteral("../../devices/") + drmRelative + render}});
        for (auto it = fake.connectors.cbegin(); it != fake.connectors.cend(); ++it) {
            const QString name = fake.card + QLatin1Char('-') + it.key();
            const QString dir = cardDir + QLatin1Char('/') + name;
            // The connector's directory has to exist even without a status. Directories come into
            // being only through the files in them, so another file is written in its place.
            if (it.value().isNull())
                entries.append({dir + QStringLiteral("/enabled"), "disabled\n"});
            else
                entries.append({dir + QStringLiteral("/status"), it.value()});
            entries.append(
                {QStringLiteral("sys/class/drm/") + name,
                 Link{QStringLiteral("../../devices/") + drmRelative + fake.card + QLatin1Char('/') + name}});
        }
    }
    // A null string signals failure. The callers have to check it, because an empty path would
    // otherwise be probed as if it were a machine.
    if (!writeTree(root, entries))
        return {};
    return root + QStringLiteral("/sys/class/drm");
}

// The format depends on indentation: a vendor line starts in the first column and its devices
// follow, one tab in. Just the two ids used by amdCard() and intelCard() are present; others have
// to fall back to a generic name.
const QByteArray smallPciIds = "# pci.ids fixture\n"
                               "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                               "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                               "8086  Intel Corporation\n"
                               "\ta7a0  Raptor Lake-P [Iris Xe Graphics]\n";

QStringList cardsOf(const QList<GpuInfo> &gpus)
{
    QStringList cards;
    for (const GpuInfo &gpu : gpus)
        cards.append(gpu.card);
    return cards;
}

// The pointer leads into the caller's list and is valid only while that list lives unchanged. It
// is null when the card has no record.
const GpuInfo *findCard(const QList<GpuInfo> &gpus, const QString &card)
{
    for (const GpuInfo &gpu : gpus) {
        if (gpu.card == card)
            return &gpu;
    }
    return nullptr;
}

} // namespace

class TestGpuProbe : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    QStringList pciIds;

    // QVERIFY() returns without a value on failure and so cannot be used in a function that
    // returns a list; a tree that cannot be written ends the program instead.
    QList<GpuInfo> probe(const QList<FakeCard> &cards)
    {
        const QString drm = writeDrm(root->path(), cards);
        if (drm.isEmpty())
            qFatal("cannot write the fake sysfs");
        return probeGpus(drm, pciIds);
    }

    // One card, which must yield exactly one record.
    GpuInfo probeOne(const FakeCard &card)
    {
        const QList<GpuInfo> gpus = probe({card});
        // A wrong count is only warned about. With no record at all, value(0) returns an empty
        // one, and the caller's comparisons fail on that rather than crash.
        if (gpus.size() != 1)
            qWarning("expected one record, got %lld", static_cast<long long>(gpus.size()));
        return gpus.value(0);
    }

private slots:
    void init()
    {
        // A new directory for each row keeps cards written by one row out of the next row's
        // listing. It must come first, as the path of the pci.ids file is built from it.
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        pciIds = {root->path() + QStringLiteral("/pci.ids")};
        QVERIFY(writeTree(root->path(), {{"pci.ids", smallPciIds}}));
    }

    void discreteCardFullRecord()
    {
        // Fields not set here keep the defaults of GpuInfo, so the card is expected to be neither
        // integrated nor a twin and to have no driver.
        GpuInfo expected;
        expected.card = QStringLiteral("card0");
        expected.pciAddress = QStringLiteral("0000:03:00.0");
        expected.pciTag = QStringLiteral("pci-0000_03_00_0");
        expected.pciId = QStringLiteral("1002:73bf");
        expected.name = QStringLiteral("Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]");
        expected.hasConnectedOutput = true;
        expected.bootVga = true;
        expected.maxLinkSpeed = QStringLiteral("16.0 GT/s PCIe");
        // The GPU's file says 16, but the port above runs at 8 lanes, and the smaller current
        // width counts. The bandwidth follows as 8 x 1.969 = 15.75 GB/s.
        expected.linkWidth = 8;
        expected.bandwidthGBps = 8 * 1.969;
        expected.links = {{"0000:03:00.0", "0000:00:03.1", 8, "16.0 GT/s PCIe", 8 * 1.969}};
        expected.narrowestLink = 0;
        QCOMPARE(probeOne(amdCard()), expected);
    }

    void integratedCardFullRecord()
    {
        // Root-bus device: its parent is the host bridge pci0000:00, so it has no link at all.
        GpuInfo expected;
        expected.card = QStringLiteral("card1");
        expected.pciAddress = QStringLiteral("0000:00:02.0");
        expected.pciTag = QStringLiteral("pci-0000_00_02_0");
        expected.pciId = QStringLiteral("8086:a7a0");
        expected.name = QStringLiteral("Raptor Lake-P [Iris Xe Graphics]");
        expected.hasConnectedOutput = true;
        // The link fields stay at their defaults although the device has width and speed files:
        // without a port above there is no link those values could describe.
        expected.integrated = true;
        QCOMPARE(probeOne(intelCard()), expected);
    }

    void onlyCardsInListingOrder()
    {
        const QList<GpuInfo> gpus =
            probe({amdCard(QStringLiteral("card0")), intelCard(QStringLiteral("card1"))});
        // The class directory also holds connectors, render nodes and the version file.
        QDir drm(root->path() + QStringLiteral("/sys/class/drm"));
        // Reads the directory unsorted, so that the probe's order is compared with the order the
        // file system gives and not with the sorted names.
        QStringList listed =
            drm.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
        // Shows that the fixture really contains the entries to be passed over; without them the
        // comparison below would prove nothing.
        QVERIFY(listed.contains(QStringLiteral("version")));
        QVERIFY(listed.contains(QStringLiteral("renderD128")));
        QVERIFY(listed.contains(QStringLiteral("card0-DP-1")));
        // The pattern is anchored at both ends, so "card0-DP-1" does not pass as "card0".
        listed = listed.filter(QRegularExpression(QStringLiteral("^card[0-9]+$")));
        QCOMPARE(cardsOf(gpus), listed);
    }

    void whichCardsYieldRecords_data()
    {
        QTest::addColumn<QList<FakeCard>>("cards");
        QTest::addColumn<QStringList>("expected");
        // The path has no bus:device.function part, so no PCI address can be read from it, even
        // though the card has a connected output.
        FakeCard platform{QStringLiteral("card0"),
                          QStringLiteral("platform/simple-framebuffer.0"),
                          {},
                          {},
                          {{"Unknown-1", "connected\n"}}};
        QTest::newRow("no card0, only card1 (simpledrm went away)")
            << QList<FakeCard>{amdCard(QStringLiteral("card1"))} << QStringList{"card1"};
        QTest::newRow("platform device without ':' is no PCI card")
            << QList<FakeCard>{platform, amdCard(QStringLiteral("card1"))} << QStringList{"card1"};
        QTest::newRow("card without a device link")
            << QList<FakeCard>{FakeCard{QStringLiteral("card0"), {}, {}, {}, {}},
                               intelCard(QStringLiteral("card1"))}
            << QStringList{"card1"};
        QTest::newRow("two-digit card numbers")
            << QList<FakeCard>{amdCard(QStringLiteral("card12"))} << QStringList{"card12"};
        QTest::newRow("no cards at all") << QList<FakeCard>{} << QStringList{};
    }

    void whichCardsYieldRecords()
    {
        QFETCH(QList<FakeCard>, cards);
        QFETCH(QStringList, expected);
        QStringList found = cardsOf(probe(cards));
        // The directory order is not fixed, so the names are sorted before they are compared; rows
        // must list their expected cards in sorted order.
        found.sort();
        QCOMPARE(found, expected);
    }

    // The driver is the last part of the PCI device's "driver" link; the codec needs it to tell
    // NVIDIA's own driver from Mesa's. Two cards with one vendor:device pair are twins, whatever
    // drives them.
    void driverAndTwins_data()
    {
        QTest::addColumn<QList<FakeCard>>("cards");
        QTest::addColumn<QStringList>("drivers");  // per card, in order; "" writes no link
        QTest::addColumn<QStringList>("expected"); // "card driver shared"
        FakeCard secondAmd = amdCard(QStringLiteral("card1"));
        // The second card needs an address of its own. With the same path both would share one
        // device directory, and the files of one would overwrite those of the other.
        secondAmd.devicePath = QStringLiteral("pci0000:00/0000:00:01.1/0000:01:00.0");
        QTest::newRow("amdgpu and i915")
            << QList<FakeCard>{amdCard(), intelCard()} << QStringList{"amdgpu", "i915"}
            << QStringList{"card0 amdgpu 0", "card1 i915 0"};
        QTest::newRow("NVIDIA's driver")
            << QList<FakeCard>{amdCard()} << QStringList{"nvidia"} << QStringList{"card0 nvidia 0"};
        // The two spaces in "card0  0" enclose the empty driver name.
        QTest::newRow("no driver bound")
            << QList<FakeCard>{amdCard()} << QStringList{""} << QStringList{"card0  0"};
        // The flag is set on both cards, not just on the second one found.
        QTest::newRow("two of the same model")
            << QList<FakeCard>{amdCard(), secondAmd} << QStringList{"amdgpu", "amdgpu"}
            << QStringList{"card0 amdgpu 1", "card1 amdgpu 1"};
    }

    void driverAndTwins()
    {
        QFETCH(QList<FakeCard>, cards);
        QFETCH(QStringList, drivers);
        QFETCH(QStringList, expected);
        const QString drm = writeDrm(root->path(), cards);
        QVERIFY(!drm.isEmpty());
        for (qsizetype i = 0; i < cards.size(); ++i) {
            if (drivers[i].isEmpty())
                continue;
            // The kernel's link: up to /sys, then bus/pci/drivers/<name>.
            const QString up = QStringLiteral("../").repeated(cards[i].devicePath.count('/') + 2);
            // The link sits in the device directory, so the way up covers each path component plus
            // devices/ itself. For the discrete card the path has 2 slashes, hence 4 steps: device
            // to port, root bus, devices, then sys. The bind file only makes the driver's
            // directory exist, so that the link has a target. This adds to the tree writeDrm() has
            // made and must happen before the probe runs.
            QVERIFY(writeTree(root->path(), {{"sys/bus/pci/drivers/" + drivers[i] + "/bind", ""},
                                             {"sys/devices/" + cards[i].devicePath + "/driver",
                                              Link{up + "bus/pci/drivers/" + drivers[i]}}}));
        }
        QStringList found;
        // arg() with two strings fills both places in one pass, so text in the driver name is not
        // searched for place markers. The flag is printed as 0 or 1.
        for (const GpuInfo &gpu : probeGpus(drm, pciIds))
            found << QStringLiteral("%1 %2 %3").arg(gpu.card, gpu.driver).arg(int(gpu.pciIdShared));
        found.sort();
        QCOMPARE(found, expected);
    }

    void missingDrmDirectory()
    {
        // A missing directory and one that is no directory both count as a machine without GPUs,
        // not as an error.
        QCOMPARE(probeGpus(root->path() + QStringLiteral("/nothing"), pciIds).size(), 0);
        // A plain file where the directory should be.
        QCOMPARE(probeGpus(pciIds.first(), pciIds).size(), 0);
    }

    void names_data()
    {
        QTest::addColumn<QString>("vendorFile");
        QTest::addColumn<QString>("deviceFile");
        QTest::addColumn<QString>("pciId");
        QTest::addColumn<QString>("name");
        QTest::newRow("known device") << "0x1002\n"
                                      << "0x73bf\n"
                                      << "1002:73bf"
                                      << "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";
        // The vendor is known but the device is not, so the name falls back to "GPU " and the id
        // pair.
        QTest::newRow("device absent from pci.ids") << "0x1002\n"
                                                    << "0x7480\n"
                                                    << "1002:7480"
                                                    << "GPU 1002:7480";
        // 73bf is listed under 1002 only; the device id must not be looked up without its vendor.
        QTest::newRow("device id of another vendor") << "0x10de\n"
                                                     << "0x73bf\n"
                                                     << "10de:73bf"
                                                     << "GPU 10de:73bf";
        // Unreadable id files must not be matched against every line of the database.
        QTest::newRow("vendor and device files unreadable") << QString() << QString() << ":"
                                                            << "GPU :";
        QTest::newRow("device file unreadable") << "0x1002\n"
                                                << QString() << "1002:"
                                                << "GPU 1002:";
    }

    void names()
    {
        QFETCH(QString, vendorFile);
        QFETCH(QString, deviceFile);
        QFETCH(QString, pciId);
        QFETCH(QString, name);
        FakeCard card = amdCard();
        // Both files are taken out first, so a null column leaves its file missing. An empty,
        // non-null text would create an empty file instead.
        card.files.remove(QStringLiteral("vendor"));
        card.files.remove(QStringLiteral("device"));
        if (!vendorFile.isNull())
            card.files.insert(QStringLiteral("vendor"), vendorFile);
        if (!deviceFile.isNull())
            card.files.insert(QStringLiteral("device"), deviceFile);
        const GpuInfo gpu = probeOne(card);
        QCOMPARE(gpu.pciId, pciId);
        QCOMPARE(gpu.name, name);
    }

    // One link, between a GPU and the root port above it: what each end's files make of it.
    void link_data()
    {
        // The rows follow three rules. A width counts if it is from 1 to 32; the smaller current
        // width of the two ends wins, and the maximum widths are used only if neither end has a
        // current one. The speed is the lower recognised maximum. Bandwidth is the width times the
        // rate per lane: 0.25, 0.5, 0.985 and 1.969 GB/s for 2.5, 5, 8 and 16 GT/s.
        QTest::addColumn<Files>("files");
        QTest::addColumn<Files>("portFiles");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("bandwidth");

        const QString gen4 = QStringLiteral("16.0 GT/s PCIe\n");
        QTest::newRow("the narrower end's current width")
            << Files{{"current_link_width", "16\n"}, {"max_link_speed", gen4}} << rootPortFiles() << 8
            << "16.0 GT/s PCIe" << 8 * 1.969;
        // The port's maximum of 4 is below its current 16 and has no say, since one end does have
        // a current width.
        QTest::newRow("GPU's width 0: the port's")
            << Files{{"current_link_width", "0\n"}, {"max_link_speed", gen4}}
            << Files{{"current_link_width", "16\n"}, {"max_link_width", "4\n"}} << 16 << "16.0 GT/s PCIe"
            << 16 * 1.969;
        QTest::newRow("port's width 255: the GPU's")
            << Files{{"current_link_width", "4\n"}, {"max_link_speed", gen4}}
            << Files{{"current_link_width", "255\n"}} << 4 << "16.0 GT/s PCIe" << 4 * 1.969;
        // 255 and 0 are both out of range, so the maxima decide: the smaller of 16 and 8.
        QTest::newRow("no current width: the smaller maximum width")
            << Files{{"current_link_width", "255\n"}, {"max_link_width", "16\n"}, {"max_link_speed", gen4}}
            << Files{{"current_link_width", "0\n"}, {"max_link_width", "8\n"}} << 8 << "16.0 GT/s PCIe"
            << 8 * 1.969;
        // The port has no current width at all. Its maximum must not be mixed in with the GPU's
        // current 16.
        QTest::newRow("a current width beats a smaller maximum")
            << Files{{"current_link_width", "16\n"}, {"max_link_speed", gen4}}
            << Files{{"max_link_width", "4\n"}} << 16 << "16.0 GT/s PCIe" << 16 * 1.969;
        // Lane count and speed are independent: 32 x 0.25 = 8 GB/s, about as much as 8 lanes at
        // 8.0 GT/s.
        QTest::newRow("32 lanes are valid, 33 are not")
            << Files{{"current_link_width", "32\n"}, {"max_link_speed", "2.5 GT/s PCIe\n"}}
            << Files{{"current_link_width", "33\n"}} << 32 << "2.5 GT/s PCIe" << 32 * 0.25;
        // Width and speed fail separately. The speed is still reported, while a width of 0 makes
        // the bandwidth 0.
        QTest::newRow("33 everywhere is no width")
            << Files{{"current_link_width", "33\n"}, {"max_link_width", "33\n"}, {"max_link_speed", gen4}}
            << Files{{"current_link_width", "33\n"}, {"max_link_width", "33\n"}} << 0 << "16.0 GT/s PCIe"
            << 0.0;
        // Neither "-1" nor "x4" is a width, so the maxima are asked, and only the port has one: 2
        // lanes x 0.5 = 1 GB/s.
        QTest::newRow("negative and non-numeric widths do not count")
            << Files{{"current_link_width", "-1\n"}, {"max_link_speed", "5.0 GT/s PCIe\n"}}
            << Files{{"current_link_width", "x4\n"}, {"max_link_width", "2\n"}} << 2 << "5.0 GT/s PCIe"
            << 2 * 0.5;
        // 4294967312 is 2^32 + 16 and does not fit into an int. It is dropped, and the port's
        // single lane is what remains.
        QTest::newRow("width beyond int does not count")
            << Files{{"current_link_width", "4294967312\n"}, {"max_link_speed", "5.0 GT/s PCIe\n"}}
            << Files{{"current_link_width", "1\n"}} << 1 << "5.0 GT/s PCIe" << 0.5;
        // A GPU at rest lowers its link speed to save power, so its current 2.5 GT/s says nothing
        // about the slot. The lower maximum, 8.0, gives 16 x 0.985 = 15.76 GB/s.
        QTest::newRow("the lower maximum speed; an idle current speed is ignored")
            << Files{{"current_link_width", "16\n"},
                     {"current_link_speed", "2.5 GT/s PCIe\n"},
                     {"max_link_speed", gen4}}
            << Files{{"current_link_width", "16\n"}, {"max_link_speed", "8.0 GT/s PCIe\n"}} << 16
            << "8.0 GT/s PCIe" << 16 * 0.985;
        QTest::newRow("a faster port leaves the GPU's speed")
            << Files{{"current_link_width", "16\n"}, {"max_link_speed", "8.0 GT/s PCIe\n"}}
            << Files{{"max_link_speed", "32.0 GT/s PCIe\n"}} << 16 << "8.0 GT/s PCIe" << 16 * 0.985;
        QTest::newRow("GPU's speed Unknown: the port's")
            << Files{{"current_link_width", "4\n"}, {"max_link_speed", "Unknown\n"}}
            << Files{{"max_link_speed", gen4}} << 4 << "16.0 GT/s PCIe" << 4 * 1.969;
        // An unknown speed leaves the text empty and the bandwidth 0, but the width of 4 is kept.
        QTest::newRow("no recognised speed at either end")
            << Files{{"current_link_width", "4\n"}, {"max_link_speed", "Unknown\n"}}
            << Files{{"max_link_speed", "Unknown\n"}} << 4 << "" << 0.0;
        // The link is listed even so, with empty values: that it exists follows from the
        // directories, not from the files in them.
        QTest::newRow("nothing readable") << Files{} << Files{} << 0 << "" << 0.0;
    }

    void link()
    {
        QFETCH(Files, files);
        QFETCH(Files, portFiles);
        QFETCH(int, width);
        QFETCH(QString, speed);
        QFETCH(double, bandwidth);
        // The rows describe the link only; the ids are added here so that the record is otherwise
        // that of an ordinary card.
        files.insert(QStringLiteral("vendor"), QStringLiteral("0x1002\n"));
        files.insert(QStringLiteral("device"), QStringLiteral("0x73bf\n"));
        const GpuInfo gpu = probeOne({QStringLiteral("card0"), discretePath, files, portFiles, {}});
        QCOMPARE(gpu.linkWidth, width);
        QCOMPARE(gpu.maxLinkSpeed, speed);
        QCOMPARE(gpu.bandwidthGBps, bandwidth);
        // The extra parentheses are needed because the preprocessor would split the macro's
        // arguments at the commas inside the braces.
        QCOMPARE(gpu.links, (QList<PcieLink>{{"0000:03:00.0", "0000:00:03.1", width, speed, bandwidth}}));
        QCOMPARE(gpu.narrowestLink, 0);
    }

    // Whole machines: which links lie between the card and the processor, and which one limits it.
    void slotLinks_data()
    {
        // The links are listed from the card's edge up to the root port, and the index names the
        // one with the least bandwidth. The text is that of this link, not of the first.
        QTest::addColumn<FakeSlotGpu>("gpu");
        QTest::addColumn<QList<PcieLink>>("links");
        QTest::addColumn<int>("narrowest");
        QTest::addColumn<QString>("text");
        const QString gen3 = QStringLiteral("8.0 GT/s PCIe");
        const QString gen4 = QStringLiteral("16.0 GT/s PCIe");
        using L = QList<PcieLink>;
        // The GPU itself is at 03:00.0, behind a switch that is part of the card. The link begins
        // at 01:00.0, because what lies below it is not the slot's.
        QTest::newRow("RDNA card behind its switch, x8 Gen4 slot")
            << rdnaCardInX8Gen4Slot("card0", true) << L{{"0000:01:00.0", "0000:00:01.1", 8, gen4, 8 * 1.969}}
            << 0 << "PCIe x8 @ 16.0 GT/s (~15.75 GB/s)";
        QTest::newRow("Navi card behind its switch, x8 Gen3 slot")
            << naviCardInX8Gen3Slot("card0", true) << L{{"0000:01:00.0", "0000:00:01.0", 8, gen3, 8 * 0.985}}
            << 0 << "PCIe x8 @ 8.0 GT/s (~7.88 GB/s)";
        QTest::newRow("Arc card behind its bridge, under an Intel root port")
            << arcCardInX16Gen4Slot("card0", true)
            << L{{"0000:04:00.0", "0000:00:01.0", 16, gen4, 16 * 1.969}} << 0
            << "PCIe x16 @ 16.0 GT/s (~31.50 GB/s)";
        // The card could do 16.0 GT/s and the slot 8.0, so the slot's speed is reported, however
        // slow the idle link is at the moment.
        QTest::newRow("NVIDIA Gen4 card in a Gen3 slot, idling")
            << nvidiaGen4CardInGen3Slot("card0", true)
            << L{{"0000:0a:00.0", "0000:00:01.1", 16, gen3, 16 * 0.985}} << 0
            << "PCIe x16 @ 8.0 GT/s (~15.76 GB/s)";
        // All three links have 4 lanes, so the speed decides: twice 4 x 1.969 = 7.88 GB/s, then 4
        // x 0.985 = 3.94 GB/s at index 2. Comparing widths alone could not find the limit.
        QTest::newRow("chipset slot: the x4 uplink is the narrowest")
            << nvidiaCardInChipsetSlot("card0", true)
            << L{{"0000:09:00.0", "0000:08:04.0", 4, gen4, 4 * 1.969},
                 {"0000:08:04.0", "0000:07:00.0", 4, gen4, 4 * 1.969},
                 {"0000:07:00.0", "0000:00:02.1", 4, gen3, 4 * 0.985}}
            << 2 << "PCIe x4 @ 8.0 GT/s (~3.94 GB/s)";
        // Without links there is no narrowest one, and -1 stands for that; the text then describes
        // the placement.
        QTest::newRow("Intel iGPU on the host bridge")
            << intelIntegratedGpu("card0", true) << L{} << -1 << "integrated, no PCIe link";
        // The link inside the processor is reported like a slot's. That the GPU is integrated is a
        // separate flag and does not empty the list.
        QTest::newRow("AMD APU graphics behind the internal bridge")
            << amdApuGraphics("card0", true) << L{{"0000:0e:00.0", "0000:00:08.1", 16, gen4, 16 * 1.969}} << 0
            << "PCIe x16 @ 16.0 GT/s (~31.50 GB/s)";
    }

    void slotLinks()
    {
        QFETCH(FakeSlotGpu, gpu);
        QFETCH(QList<PcieLink>, links);
        QFETCH(int, narrowest);
        QFETCH(QString, text);
        const QList<GpuInfo> gpus = probeGpus(writeSlotTree(root->path() + "/sys", {gpu}), pciIds);
        QCOMPARE(gpus.size(), 1);
        const GpuInfo &probed = gpus.first();
        // The path runs from the root port down, so the last device is the GPU. Bridges and
        // switches must not show up as its address.
        QCOMPARE(probed.pciAddress, gpu.path.last().address);
        QCOMPARE(probed.links, links);
        QCOMPARE(probed.narrowestLink, narrowest);
        // For -1 value() returns an empty link, so the same three comparisons also check that an
        // iGPU's record has no width, speed or bandwidth.
        const PcieLink limit = links.value(narrowest);
        QCOMPARE(probed.linkWidth, limit.width);
        QCOMPARE(probed.maxLinkSpeed, limit.speed);
        QCOMPARE(probed.bandwidthGBps, limit.bandwidthGBps);
        QCOMPARE(pcieLinkText(probed), text);
    }

    // The signs of a GPU that is part of the processor.
    void integrated_data()
    {
        // Two signs make a GPU integrated: it sits directly on the host bridge, or its video
        // memory total is above 0 and at most 2 GiB.
        QTest::addColumn<FakeSlotGpu>("gpu");
        QTest::addColumn<bool>("integrated");
        // Takes the GPU by value and changes that copy, so a row can differ from the fixture in
        // its memory size alone.
        auto withVram = [](FakeSlotGpu gpu, const char *vram) {
            gpu.vramTotal = QString::fromLatin1(vram);
            return gpu;
        };
        FakeSlotGpu virtualGpu = intelIntegratedGpu("card0", true);
        // A path of one device means no port above it, which places this GPU on the host bridge.
        // Its vendor is not Intel, so the placement alone has to decide.
        virtualGpu.path = {{"0000:00:01.0", "0x1af4", 0, 0, {}, {}}};
        virtualGpu.device = "0x1050";
        QTest::newRow("Intel iGPU at 0000:00:02.0 on the host bridge")
            << intelIntegratedGpu("card0", true) << true;
        QTest::newRow("any GPU on the host bridge (virtual machine)") << virtualGpu << true;
        QTest::newRow("APU with a 512 MiB carve-out") << amdApuGraphics("card0", false) << true;
        // 2147483648 is 2 x 1024^3, the largest size that still counts as a carve-out; one byte
        // more, in the next row, makes it a card.
        QTest::newRow("carve-out of exactly 2 GiB")
            << withVram(amdApuGraphics("card0", false), "2147483648") << true;
        QTest::newRow("just above 2 GiB counts as a card")
            << withVram(amdApuGraphics("card0", false), "2147483649") << false;
        // 4294967296 is 2^32 and needs more than 32 bits to be held.
        QTest::newRow("4 GiB card") << withVram(rdnaCardInX8Gen4Slot("card0", true), "4294967296") << false;
        QTest::newRow("16 GiB card") << rdnaCardInX8Gen4Slot("card0", true) << false;
        // A driver that does not report its memory gives no sign of an integrated GPU, so behind a
        // port the answer is no.
        QTest::newRow("no mem_info_vram_total (NVIDIA)") << nvidiaGen4CardInGen3Slot("card0", true) << false;
        // 0 is below the limit but is no memory size. Like text that is not a number, it counts as
        // not reported.
        QTest::newRow("vram total 0") << withVram(amdApuGraphics("card0", false), "0") << false;
        QTest::newRow("vram total not a number") << withVram(amdApuGraphics("card0", false), "512M") << false;
        // The vendor proves nothing: this is an Intel GPU too, but it sits behind a bridge.
        QTest::newRow("Intel Arc card") << arcCardInX16Gen4Slot("card0", true) << false;
    }

    void integrated()
    {
        QFETCH(FakeSlotGpu, gpu);
        QFETCH(bool, integrated);
        const QList<GpuInfo> gpus = probeGpus(writeSlotTree(root->path() + "/sys", {gpu}), pciIds);
        QCOMPARE(gpus.size(), 1);
        QCOMPARE(gpus.first().integrated, integrated);
    }

    void connectedOutput_data()
    {
        QTest::addColumn<Files>("card1");
        QTest::addColumn<Files>("card10");
        QTest::addColumn<bool>("expected");
        QTest::newRow("one disconnected, one connected")
            << Files{{"DP-1", "disconnected\n"}, {"HDMI-A-1", "connected\n"}} << Files{} << true;
        // The empty text writes an empty status file, which is different from having no file.
        QTest::newRow("only other statuses")
            << Files{{"DP-1", "disconnected\n"}, {"DP-2", "unknown\n"}, {"HDMI-A-1", ""}} << Files{} << false;
        QTest::newRow("status text must be exactly connected")
            << Files{{"DP-1", "Connected\n"}, {"DP-2", "connected-ish\n"}} << Files{} << false;
        // A null text makes writeDrm() leave the status out, as described at FakeCard. The missing
        // file must count as not connected.
        QTest::newRow("connector without status file")
            << Files{{"Writeback-1", QString()}} << Files{} << false;
        QTest::newRow("no connectors") << Files{} << Files{} << false;
        // "card10-DP-1" begins with "card1" as well. The dash has to be part of the match, or
        // card1 would be credited with the other card's monitor.
        QTest::newRow("card10's connector is not card1's")
            << Files{{"DP-1", "disconnected\n"}} << Files{{"DP-1", "connected\n"}} << false;
    }

    void connectedOutput()
    {
        QFETCH(Files, card1);
        QFETCH(Files, card10);
        QFETCH(bool, expected);
        FakeCard first = amdCard(QStringLiteral("card1"));
        first.connectors = card1;
        FakeCard second = amdCard(QStringLiteral("card10"));
        // Another bus number keeps the two devices apart below the same root port; sharing the
        // path would merge their files.
        second.devicePath = QStringLiteral("pci0000:00/0000:00:03.1/0000:0b:00.0");
        second.connectors = card10;
        const QList<GpuInfo> gpus = probe({first, second});
        const GpuInfo *gpu = findCard(gpus, QStringLiteral("card1"));
        // The pointer is null if card1 was not probed, so this must precede its use.
        QVERIFY(gpu);
        QCOMPARE(gpu->hasConnectedOutput, expected);
        QVERIFY(findCard(gpus, QStringLiteral("card10")));
        // The expectation is derived from whether card10 has connectors at all. It holds because
        // the one row that gives it some has a connected one; a row with only disconnected
        // connectors would need a column of its own.
        QCOMPARE(findCard(gpus, QStringLiteral("card10"))->hasConnectedOutput, !card10.isEmpty());
    }

    void bootVga_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << "1\n" << true;
        QTest::newRow("0") << "0\n" << false;
        QTest::newRow("missing") << QString() << false;
        // The value is compared as text after trimming, not read as a number, so "01" is not a
        // yes.
        QTest::newRow("not exactly 1") << "01\n" << false;
    }

    void bootVga()
    {
        QFETCH(QString, content);
        QFETCH(bool, expected);
        FakeCard card = amdCard();
        card.files.remove(QStringLiteral("boot_vga"));
        // A null column leaves the file missing, which has to read the same as 0.
        if (!content.isNull())
            card.files.insert(QStringLiteral("boot_vga"), content);
        QCOMPARE(probeOne(card).bootVga, expected);
    }

    void lookupInFixtureFiles_data()
    {
        QTest::addColumn<QList<QByteArray>>("files"); // a null entry is a location that does not exist
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("expected");
        const QByteArray amd = "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n";
        const QByteArray navi = "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n";
        const QByteArray classes = "# List of known device classes, subclasses and programming interfaces\n"
                                   "\n"
                                   "C 00  Unclassified device\n"
                                   "\t00  Non-VGA unclassified device\n"
                                   "C 03  Display controller\n"
                                   "\t00  VGA compatible controller\n"
                                   "\t\t00  VGA controller\n"
                                   "\t02  3D controller\n"
                                   "\t80  Display controller\n";
        using L = QList<QByteArray>;

        QTest::newRow("first file lacks it, second has it")
            << L{amd + "\t7300  Fiji [Radeon R9 FURY / NANO Series]\n", amd + navi} << "1002"
            << "73bf"
            << "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";
        QTest::newRow("first location missing") << L{QByteArray(), amd + navi} << "1002"
                                                << "73bf"
                                                << "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";
        QTest::newRow("first file that has it wins") << L{amd + "\t73bf  Old name\n", amd + navi} << "1002"
                                                     << "73bf"
                                                     << "Old name";
        QTest::newRow("a device line without a name ends the search")
            << L{amd + "\t73bf\n", amd + navi} << "1002"
            << "73bf"
            << "";
        QTest::newRow("first matching device line wins")
            << L{amd + "\t73bf  First\n\t73bf  Second\n"} << "1002"
            << "73bf"
            << "First";
        QTest::newRow("no file has it") << L{amd, QByteArray(), amd} << "1002"
                                        << "73bf"
                                        << "";
        QTest::newRow("no files at all") << L{} << "1002"
                                         << "73bf"
                                         << "";
        QTest::newRow("subsystem line beginning with the device id is no device line")
            << L{amd + "\t7300  Fiji\n\t\t73bf 0b36  Not a device\n" + navi} << "1002"
            << "73bf"
            << "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";
        QTest::newRow("only a subsystem line has the id")
            << L{amd + "\t7300  Fiji\n\t\t73bf 0b36  Not a device\n"} << "1002"
            << "73bf"
            << "";
        QTest::newRow("device of another vendor")
            << L{"1093  National Instruments\n\t73bf  PCI-8517 FlexRay\n" + amd + "\t7300  Fiji\n"} << "1002"
            << "73bf"
            << "";
        QTest::newRow("next vendor ends the devices")
            << L{amd + "\t7300  Fiji\n1022  Advanced Micro Devices, Inc. [AMD]\n" + navi} << "1002"
            << "73bf"
            << "";
        QTest::newRow("comments and blank lines between devices")
            << L{"# header\n\n" + amd + "\t7300  Fiji\n# a comment\n\n \t \n" + navi} << "1002"
            << "73bf"
            << "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";
        QTest::newRow("upper-case ids asked") << L{amd + navi} << "1002"
                                              << "73BF"
                                              << "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";
        QTest::newRow("upper-case ids in the file")
            << L{"10DE  NVIDIA Corporation\n\t2684  AD102 [GeForce RTX 4090]\n"} << "10de"
            << "2684"
            << "AD102 [GeForce RTX 4090]";
        QTest::newRow("CRLF line ends and a tab before the name")
            << L{"1002  AMD\r\n\t73bf\tNavi 21\r\n"} << "1002"
            << "73bf"
            << "Navi 21";
        QTest::newRow("last line without a line break") << L{amd + "\t73bf  Navi 21"} << "1002"
                                                        << "73bf"
                                                        << "Navi 21";
        QTest::newRow("Latin-1 bytes") << L{"1002  AMD\n\t73bf  Caf\xe9\n"} << "1002"
                                       << "73bf" << QString::fromLatin1("Caf\xe9");
        // Latin-1's no-break space (A0) and next line (85) are white space to Qt as well: a line of
        // them is blank, and they are trimmed off a name.
        QTest::newRow("a line of Latin-1 white space does not end the vendor")
            << L{amd + "\t7300  Fiji\n\xa0\x85 \n" + navi} << "1002"
            << "73bf"
            << "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";
        QTest::newRow("Latin-1 white space around the name")
            << L{"1002  AMD\n\t73bf\xa0 Navi 21\x85\r\n"} << "1002"
            << "73bf"
            << "Navi 21";
        QTest::newRow("class section after the last vendor") << L{amd + "\t7300  Fiji\n" + classes} << "1002"
                                                             << "0300"
                                                             << "";
        // Ids that are no four-digit hex numbers must not match by prefix: the empty text would name
        // the first device in the file, and "c" the class lines.
        QTest::newRow("empty ids match nothing") << L{amd + navi + classes} << ""
                                                 << ""
                                                 << "";
        QTest::newRow("class line taken for vendor c") << L{amd + navi + classes} << "c"
                                                       << "00"
                                                       << "";
        QTest::newRow("class line taken for vendor C 03") << L{amd + navi + classes} << "C 03"
                                                          << "02"
                                                          << "";
        QTest::newRow("shorter ids are no prefixes") << L{amd + navi} << "100"
                                                     << "73b"
                                                     << "";
    }

    void lookupInFixtureFiles()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QString, vendor);
        QFETCH(QString, device);
        QFETCH(QString, expected);
        QStringList locations;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString name = QStringLiteral("db%1/pci.ids").arg(i);
            // The path is added for null entries too, but no file is written there. The numbered
            // directories let several files have the name pci.ids and keep the row's order.
            locations.append(root->path() + QLatin1Char('/') + name);
            if (!files.at(i).isNull())
                QVERIFY(writeTree(root->path(), {{name, files.at(i)}}));
        }
        QCOMPARE(lookupPciDeviceName(vendor, device, locations), expected);
    }

    void lookupInRealDatabase_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Navi 21") << "1002"
                                 << "73bf"
                                 << "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";
        QTest::newRow("upper case") << "1002"
                                    << "73BF"
                                    << "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";
        // The same device id as the first row, yet another name: the vendor picks the block.
        QTest::newRow("same device id, other vendor") << "1093"
                                                      << "73bf"
                                                      << "PCI-8517 FlexRay";
        QTest::newRow("Intel iGPU") << "8086"
                                    << "a7a0"
                                    << "Raptor Lake-P [Iris Xe Graphics]";
        QTest::newRow("unknown device") << "1002"
                                        << "fffe"
                                        << "";
        QTest::newRow("unknown vendor") << "fff0"
                                        << "0000"
                                        << "";
        QTest::newRow("empty ids") << ""
                                   << ""
                                   << "";
    }

    void lookupInRealDatabase()
    {
        QFETCH(QString, vendor);
        QFETCH(QString, device);
        QFETCH(QString, expected);
        const QString debian = QStringLiteral("/usr/share/misc/pci.ids");
        // The database belongs to the system and may be absent; that says nothing about the code,
        // so the row is skipped rather than failed.
        if (!QFile::exists(debian))
            QSKIP("Debian's pci.ids is not installed");
        // Passes this one location only, so the answer cannot come from another copy on the
        // machine.
        QCOMPARE(lookupPciDeviceName(vendor, device, {debian}), expected);
    }

    void locations()
    {
        // The order is part of the check, because the first file that has an id supplies its name.
        QCOMPARE(pciIdsLocations(), (QStringList{"/usr/share/hwdata/pci.ids", "/usr/share/misc/pci.ids",
                                                 "/var/lib/pciutils/pci.ids"}));
    }

    void sysfsText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing line break") << QByteArray("0x1002\n") << "0x1002";
        // Only the ends are trimmed; the spaces inside "16.0 GT/s PCIe" belong to the value and
        // are needed to recognise it.
        QTest::newRow("white space both ends") << QByteArray(" \t16.0 GT/s PCIe \n\n") << "16.0 GT/s PCIe";
        QTest::newRow("Latin-1") << QByteArray("caf\xe9\n") << QString::fromLatin1("caf\xe9");
        QTest::newRow("empty file") << QByteArray() << "";
    }

    void sysfsText()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QVERIFY(writeTree(root->path(), {{"file", content}}));
        QCOMPARE(readSysfsText(root->path() + QStringLiteral("/file")), expected);
        // A null and an empty QString compare equal, so this accepts either for a missing file,
        // and callers get the same text as for an empty one.
        QCOMPARE(readSysfsText(root->path() + QStringLiteral("/missing")), QString());
    }
};

// As the class is declared in this .cpp file, the moc output has to follow it here; the test
// functions are found through the meta-object that it defines.
TARVIK_TEST_MAIN(TestGpuProbe)
#include "tst_gpuprobe.moc"
