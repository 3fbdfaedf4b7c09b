/*
 * Writes the files and programs that stand in for a PC's graphics hardware: sysfs-like trees, a
 * pci.ids, and shell scripts for xrandr and the compositor. writeDrmTree gives each GPU one device
 * folder with its link figures, while writeSlotTree lays out every PCI function between the root
 * port and the GPU, so that the narrowest link can lie anywhere on the way. The functions at the
 * end describe single cards as the FakeSlotGpu values that writeSlotTree takes. The writers return
 * the path of what they wrote, for the caller to pass on.
 */
#include "support/WindowFixture.h"

#include "support/TestSupport.h"

QString writeDrmTree(const QString &root, const QList<FakeGpu> &gpus)
{
    // Written even for an empty GPU list, so the drm folder exists in that case too.
    TreeEntries entries{{"drm/version", "drm 1.1.0 20060810\n"}};
    for (const FakeGpu &gpu : gpus) {
        // The bridge 0000:00:01.0 gets no files of its own, so link figures are found at the GPU
        // alone. The link resolves from its own folder: for card0 of twoGpus, ../../ leads from
        // drm/card0 back to the root and then down to
        // devices/pci0000:00/0000:00:01.0/0000:03:00.0.
        const QString device = QStringLiteral("devices/pci0000:00/0000:00:01.0/") + gpu.address;
        entries.append({QStringLiteral("drm/") + gpu.card + QStringLiteral("/device"),
                        Link{QStringLiteral("../../") + device}});
        entries.append({device + QStringLiteral("/vendor"), gpu.vendor + QLatin1Char('\n')});
        entries.append({device + QStringLiteral("/device"), gpu.device + QLatin1Char('\n')});
        entries.append({device + QStringLiteral("/boot_vga"), gpu.bootVga ? "1\n" : "0\n"});
        entries.append(
            {device + QStringLiteral("/current_link_width"), QString::number(gpu.linkWidth) + "\n"});
        entries.append({device + QStringLiteral("/max_link_speed"), gpu.linkSpeed + QLatin1Char('\n')});
        entries.append({QStringLiteral("drm/") + gpu.card + QStringLiteral("-DP-1/status"),
                        gpu.connected ? "connected\n" : "disconnected\n"});
    }
    writeTree(root, entries);
    return root + QStringLiteral("/drm");
}

QString writePciIds(const QString &root)
{
    // Vendors start at the line's beginning and their devices follow behind a tab, with ids in
    // lower case and without the 0x that the sysfs files carry. The device ids used by the GPUs in
    // this file are listed, so a new fake GPU needs its line here to have a name.
    writeTree(root, {{"pci.ids", "# fixture\n"
                                 "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                                 "\t164e  Raphael\n"
                                 "\t7340  Navi 14 [Radeon RX 5500/5500M / Pro 5500M]\n"
                                 "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                                 "\t7550  Navi 48 [Radeon RX 9070/9070 XT/9070 GRE]\n"
                                 "10de  NVIDIA Corporation\n"
                                 "\t2684  AD102 [GeForce RTX 4090]\n"
                                 "\t2820  AD106M [GeForce RTX 4070 Max-Q / Mobile]\n"
                                 "8086  Intel Corporation\n"
                                 "\t56a0  DG2 [Arc A770]\n"
                                 "\ta780  Raptor Lake-S GT1 [UHD Graphics 770]\n"
                                 "\ta7a0  Raptor Lake-P [Iris Xe Graphics]\n"}});
    return root + QStringLiteral("/pci.ids");
}

QList<FakeGpu> twoGpus()
{
    // Card numbers and bus addresses run in opposite order, card0 sitting at 03:00.0 and card1 at
    // 01:00.0, so sorting by one does not give the order of the other.
    return {
        {"card0", "0000:03:00.0", "0x1002", "0x73bf", true, true, 16, "16.0 GT/s PCIe"},
        {"card1", "0000:01:00.0", "0x10de", "0x2820", false, false, 8, "16.0 GT/s PCIe"},
    };
}

QString writeFakeXrandr(const QString &dir, const QString &rate, const QString &size)
{
    // The header needs the size with spaces and the mode line without. replace() edits in place,
    // so it works on a copy. For 1920x1080 at 144.00 the header says "current 1920 x 1080", and
    // the mode line pads the nine characters to 14 before "144.00*+", where * marks the current
    // mode and + the preferred one. The script prints this whatever its arguments are.
    const QByteArray mode = size.toUtf8();
    return writeFakeProgram(dir, QStringLiteral("xrandr"),
                            "cat <<'OUT'\n"
                            "Screen 0: minimum 320 x 200, current " +
                                QByteArray(mode).replace('x', " x ") +
                                ", maximum 16384 x 16384\n"
                                "DP-1 connected primary " +
                                mode +
                                "+0+0 (normal left inverted right x axis y axis)\n"
                                "   " +
                                mode.leftJustified(14) + rate.toUtf8() +
                                "*+  59.95\n"
                                "OUT\n");
}

QByteArray compositorHelpText(const QString &build)
{
    // Read from the source tree, so each build a test names needs its own file there. Without one
    // the fake compositor still works but prints an empty help.
    QFile file(QStringLiteral(TARVIK_SOURCE_DIR "/tests/compositor-help/gamescope-") + build +
               QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("no help text for gamescope %s", qPrintable(build));
        return {};
    }
    return file.readAll();
}

QString writeFakeCompositor(const QString &dir, const QString &build, const QByteArray &before)
{
    // The arguments are logged first, so refused runs and runs ended by `before` are recorded too.
    // Anything but a lone --help exits with 64; the help goes to stderr. IFS= and -r keep the
    // help's indentation and backslashes, and the quoted HELP stops the shell from expanding it.
    // The help text must end in a line break, or the closing HELP would join its last line.
    return writeFakeProgram(dir, QStringLiteral("tarviksurge-gamescope"),
                            "echo \"$*\" >> \"$0.runs\"\n" + before +
                                "\nif [ $# -ne 1 ] || [ \"$1\" != --help ]; then\n"
                                "    echo 'a compositor would start now' >&2\n"
                                "    exit 64\n"
                                "fi\n"
                                // Builtins only: a test may make its own folder the whole PATH.
                                "while IFS= read -r line; do printf '%s\\n' \"$line\"; done >&2 <<'HELP'\n" +
                                compositorHelpText(build) + "HELP\n");
}

QStringList fakeCompositorRuns(const QString &dir)
{
    QFile runs(dir + QStringLiteral("/tarviksurge-gamescope.runs"));
    if (!runs.open(QIODevice::ReadOnly))
        return {};
    // One entry per run, its arguments joined by spaces. A run without arguments logs an empty
    // line, which is dropped here. The script only appends, so runs add up over a test.
    return QString::fromUtf8(runs.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString writeSlotTree(const QString &root, const QList<FakeSlotGpu> &gpus)
{
    TreeEntries entries{{"class/drm/version", "drm 1.1.0 20060810\n"}};
    for (const FakeSlotGpu &gpu : gpus) {
        // Grows by one folder per function, so each device lies inside its parent bridge and after
        // the loop dir is the GPU itself. The path therefore needs at least one function, with the
        // GPU last.
        QString dir = QStringLiteral("devices/pci0000:00");
        for (const FakePciFunction &function : gpu.path) {
            dir += QLatin1Char('/') + function.address;
            entries.append({dir + QStringLiteral("/vendor"), function.vendor + QLatin1Char('\n')});
            // A width of 0 or an empty speed leaves the file out altogether, which is different
            // from a file that reads 0.
            if (function.currentWidth > 0)
                entries.append({dir + QStringLiteral("/current_link_width"),
                                QString::number(function.currentWidth) + QLatin1Char('\n')});
            if (function.maxWidth > 0)
                entries.append({dir + QStringLiteral("/max_link_width"),
                                QString::number(function.maxWidth) + QLatin1Char('\n')});
            if (!function.maxSpeed.isEmpty())
                entries.append(
                    {dir + QStringLiteral("/max_link_speed"), function.maxSpeed + QLatin1Char('\n')});
            if (!function.currentSpeed.isEmpty())
                entries.append(
                    {dir + QStringLiteral("/current_link_speed"), function.currentSpeed + QLatin1Char('\n')});
        }
        entries.append({dir + QStringLiteral("/device"), gpu.device + QLatin1Char('\n')});
        entries.append({dir + QStringLiteral("/boot_vga"), gpu.bootVga ? "1\n" : "0\n"});
        if (!gpu.vramTotal.isEmpty())
            entries.append({dir + QStringLiteral("/mem_info_vram_total"), gpu.vramTotal + QLatin1Char('\n')});
        for (const auto &[name, content] : gpu.extraFiles)
            entries.append({dir + QLatin1Char('/') + name, content});

        // Here the card's folder lies inside the device and class/drm holds links to it. "../.."
        // leads from drm/card0 up to the GPU's folder, and "../../" from class/drm to the root.
        const QString cardDir = dir + QStringLiteral("/drm/") + gpu.card;
        entries.append({cardDir + QStringLiteral("/device"), Link{QStringLiteral("../..")}});
        entries.append({QStringLiteral("class/drm/") + gpu.card, Link{QStringLiteral("../../") + cardDir}});
        const QString connector = gpu.card + QStringLiteral("-DP-1");
        entries.append({cardDir + QLatin1Char('/') + connector + QStringLiteral("/status"),
                        gpu.connected ? "connected\n" : "disconnected\n"});
        entries.append({QStringLiteral("class/drm/") + connector,
                        Link{QStringLiteral("../../") + cardDir + QLatin1Char('/') + connector}});
    }
    writeTree(root, entries);
    return root + QStringLiteral("/class/drm");
}

namespace {

// Built during static initialization, so the card functions below must not be called from another
// source file's static initializers.
const QString gen1 = QStringLiteral("2.5 GT/s PCIe");
const QString gen3 = QStringLiteral("8.0 GT/s PCIe");
const QString gen4 = QStringLiteral("16.0 GT/s PCIe");
const QString gen5 = QStringLiteral("32.0 GT/s PCIe");

// One flag sets both the connected display and boot_vga. Video memory and extra files stay empty
// unless the caller fills them in.
FakeSlotGpu slotGpu(const QString &card, bool display, const QString &device,
                    const QList<FakePciFunction> &path)
{
    FakeSlotGpu gpu;
    gpu.card = card;
    gpu.path = path;
    gpu.device = device;
    gpu.connected = display;
    gpu.bootVga = display;
    return gpu;
}

} // namespace

FakeSlotGpu rdnaCardInX8Gen4Slot(const QString &card, bool display)
{
    // Each function lists current width, maximum width, maximum speed and current speed. The
    // narrowest link is the card's upstream one, 8 lanes at 16 GT/s, or 128 GT/s in all. The GPU's
    // own files promise 16 lanes at 32 GT/s, which is the link inside the card, and its current
    // speed is low just because it idles.
    FakeSlotGpu gpu = slotGpu(card, display, "0x7550",
                              {
                                  {"0000:00:01.1", "0x1022", 8, 8, gen4, gen4},   // root port: the slot
                                  {"0000:01:00.0", "0x1002", 8, 16, gen5, gen4},  // card's switch, upstream
                                  {"0000:02:00.0", "0x1002", 16, 16, gen5, gen5}, // card's switch, downstream
                                  {"0000:03:00.0", "0x1002", 16, 16, gen5, gen1}, // GPU, idle
                              });
    // 16 GiB less 16 MiB, in bytes.
    gpu.vramTotal = QStringLiteral("17163091968");
    return gpu;
}

FakeSlotGpu naviCardInX8Gen3Slot(const QString &card, bool display)
{
    // The slot gives 8 lanes at 8 GT/s, 64 GT/s in all, though the card's switch could do 16 lanes
    // at 16. The GPU's own link shows 16 lanes at 8 GT/s, twice what the slot carries.
    FakeSlotGpu gpu = slotGpu(card, display, "0x7340",
                              {
                                  {"0000:00:01.0", "0x8086", 8, 8, gen3, gen3},
                                  {"0000:01:00.0", "0x1002", 8, 16, gen4, gen3},
                                  {"0000:02:00.0", "0x1002", 16, 16, gen4, gen4},
                                  {"0000:03:00.0", "0x1002", 16, 16, gen3, gen3},
                              });
    gpu.vramTotal = QStringLiteral("8573157376");
    return gpu;
}

FakeSlotGpu arcCardInX16Gen4Slot(const QString &card, bool display)
{
    // The root port and the card's bridge share a vendor, so a change of vendor does not show
    // where the card begins. The last two functions report 1 lane at 2.5 GT/s even as their
    // maximum, while the slot runs 16 lanes at 16 GT/s.
    return slotGpu(card, display, "0x56a0",
                   {
                       {"0000:00:01.0", "0x8086", 16, 16, gen4, gen4}, // root port, Intel like the card
                       {"0000:04:00.0", "0x8086", 16, 16, gen4, gen4}, // card's bridge, upstream
                       {"0000:05:01.0", "0x8086", 1, 1, gen1, gen1},
                       {"0000:06:00.0", "0x8086", 1, 1, gen1, gen1},
                   });
}

FakeSlotGpu nvidiaGen4CardInGen3Slot(const QString &card, bool display)
{
    // No switch on this card: the GPU hangs directly below the root port. Its maximum of 16 GT/s
    // is capped by the port's 8, and its current 2.5 is lower than either maximum.
    return slotGpu(card, display, "0x2684",
                   {
                       {"0000:00:01.1", "0x8086", 16, 16, gen3, gen3},
                       {"0000:0a:00.0", "0x10de", 16, 16, gen4, gen1},
                   });
}

FakeSlotGpu nvidiaCardInChipsetSlot(const QString &card, bool display)
{
    // The limit lies two links above the slot: the uplink carries 4 lanes at 8 GT/s, 32 in all,
    // while the GPU's own link runs 4 lanes at 16, or 64. Looking at the last link alone gives
    // double the real figure.
    return slotGpu(card, display, "0x2684",
                   {
                       {"0000:00:02.1", "0x1022", 4, 4, gen3, gen3}, // root port: the chipset's uplink
                       {"0000:07:00.0", "0x1022", 4, 4, gen4, gen3}, // chipset, upstream
                       {"0000:08:04.0", "0x1022", 4, 4, gen4, gen4}, // chipset, the slot's port
                       {"0000:09:00.0", "0x10de", 4, 16, gen4, gen4},
                   });
}

FakeSlotGpu intelIntegratedGpu(const QString &card, bool display)
{
    // Sits on the root bus with no bridge above it. The zeros and empty speeds keep writeSlotTree
    // from writing link files, and extraFiles supplies them instead, since "Unknown" and 255 are
    // no real link. No current_link_speed is written.
    FakeSlotGpu gpu = slotGpu(card, display, "0xa780", {{"0000:00:02.0", "0x8086", 0, 0, {}, {}}});
    gpu.extraFiles = {
        {"current_link_width", "255\n"}, {"max_link_width", "255\n"}, {"max_link_speed", "Unknown\n"}};
    return gpu;
}

FakeSlotGpu amdApuGraphics(const QString &card, bool display)
{
    // By its link files this looks like a card in a full 16-lane slot at 16 GT/s, although the
    // bridge is internal. Its video memory is just 512 MiB.
    FakeSlotGpu gpu = slotGpu(card, display, "0x164e",
                              {
                                  {"0000:00:08.1", "0x1022", 16, 16, gen4, gen4}, // internal bridge
                                  {"0000:0e:00.0", "0x1002", 16, 16, gen4, gen4},
                              });
    gpu.vramTotal = QStringLiteral("536870912");
    return gpu;
}
