#pragma once

// Fixtures for window tests: a fake DRM class tree with PCI devices behind real symbolic links,
// a small pci.ids, and a fake xrandr. writeSlotTree builds whole machines: GPUs behind the chains of
// ports and bridges that real cards, slots and chipsets put between them and the processor.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

struct FakeGpu
{
    QString card;    // e.g. card0
    QString address; // e.g. 0000:03:00.0
    QString vendor;  // e.g. 0x1002
    QString device;  // e.g. 0x73bf
    bool connected = false;
    bool bootVga = false;
    int linkWidth = 16;
    QString linkSpeed = QStringLiteral("16.0 GT/s PCIe");
};

// Writes root/drm (card links, connectors) and root/devices (the PCI devices); returns root/drm.
QString writeDrmTree(const QString &root, const QList<FakeGpu> &gpus);

// Writes root/pci.ids naming 1002:73bf, 8086:a7a0 and 10de:2820, and the GPUs of the machines below;
// returns its path.
QString writePciIds(const QString &root);

// A discrete AMD card driving the display, and an NVIDIA card without outputs.
QList<FakeGpu> twoGpus();

// Writes dir/xrandr printing one current mode of `size` at `rate` (for instance "144.00"); returns
// its path.
QString writeFakeXrandr(const QString &dir, const QString &rate,
                        const QString &size = QStringLiteral("1920x1080"));

// The --help text of a gamescope build, from tests/compositor-help: "3.11.49" is what Debian 12's
// gamescope prints; "3.12.5" (-F, HDR, the fullscreen options), "3.14.2" (its version first, and
// --mangoapp) and "3.16.4" (every option the managed lines use, --backend too) are written after
// what those versions list.
QByteArray compositorHelpText(const QString &build);

// Writes dir/tarviksurge-gamescope, a stand-in for the compositor: run with the one argument
// --help it prints the help of `build` on standard error and exits 0, as gamescope does; run any
// other way it fails. Each run appends its arguments as one line to dir/tarviksurge-gamescope.runs.
// `before` runs first (to hang, or to print more). Returns the program's path.
QString writeFakeCompositor(const QString &dir, const QString &build, const QByteArray &before = {});

// The arguments of each run of the stand-in in dir, one entry per run.
QStringList fakeCompositorRuns(const QString &dir);

// One PCI function on the way from a host bridge down to a GPU, with the link files it has.
struct FakePciFunction
{
    QString address;      // e.g. 0000:01:00.0
    QString vendor;       // e.g. 0x1002
    int currentWidth = 0; // current_link_width; 0 writes no file
    int maxWidth = 0;     // max_link_width; 0 writes no file
    QString maxSpeed;     // max_link_speed, e.g. "16.0 GT/s PCIe"; empty writes no file
    QString currentSpeed; // current_link_speed; empty writes no file
};

// A GPU at the end of a chain of PCI functions.
struct FakeSlotGpu
{
    QString card;                // e.g. card0
    QList<FakePciFunction> path; // below the host bridge pci0000:00: the root port first, the GPU last
    QString device;              // the GPU's device id, e.g. 0x7550
    bool connected = false;      // one connector, DP-1, connected or disconnected
    bool bootVga = false;
    QString vramTotal; // mem_info_vram_total in bytes; empty writes no file
    // In the GPU's directory, beyond the ones above: file name -> content (255 widths, "Unknown").
    QList<std::pair<QString, QString>> extraFiles;
};

// Writes the machine in the kernel's layout, root/devices/pci0000:00/... with root/class/drm/cardN
// linking into the GPU's drm/ directory and cardN/device linking back; returns root/class/drm.
QString writeSlotTree(const QString &root, const QList<FakeSlotGpu> &gpus);

// Machines from public sysfs dumps. `display`: the GPU has the connected monitor and is the boot VGA.
// RX 9070 XT (Gen5) behind the PCIe switch on the card, in an x8 Gen4 slot of a Ryzen board.
FakeSlotGpu rdnaCardInX8Gen4Slot(const QString &card, bool display);
// Navi 14 behind its card's switch in an x8 Gen3 slot (an iMac); the GPU reports x16 at 8 GT/s.
FakeSlotGpu naviCardInX8Gen3Slot(const QString &card, bool display);
// Arc A770 behind its card's bridge in an x16 Gen4 slot; the GPU reports x1 at 2.5 GT/s.
FakeSlotGpu arcCardInX16Gen4Slot(const QString &card, bool display);
// RTX 4090 (Gen4, no switch) in a Gen3 x16 slot of an Intel board, idling at 2.5 GT/s.
FakeSlotGpu nvidiaGen4CardInGen3Slot(const QString &card, bool display);
// RTX 4090 in a slot of an AMD chipset, whose uplink to a Gen3 processor is x4.
FakeSlotGpu nvidiaCardInChipsetSlot(const QString &card, bool display);
// Intel's integrated graphics at 0000:00:02.0, on the host bridge.
FakeSlotGpu intelIntegratedGpu(const QString &card, bool display);
// A Ryzen 7000 processor's graphics behind its internal bridge, with a 512 MiB carve-out.
FakeSlotGpu amdApuGraphics(const QString &card, bool display);
