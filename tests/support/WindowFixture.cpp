#include "support/WindowFixture.h"

#include "support/TestSupport.h"

QString writeDrmTree(const QString &root, const QList<FakeGpu> &gpus)
{
    TreeEntries entries{{"drm/version", "drm 1.1.0 20060810\n"}};
    for (const FakeGpu &gpu : gpus) {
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
    writeTree(root, {{"pci.ids", "# fixture\n"
                                 "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                                 "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                                 "10de  NVIDIA Corporation\n"
                                 "\t2820  AD106M [GeForce RTX 4070 Max-Q / Mobile]\n"
                                 "8086  Intel Corporation\n"
                                 "\ta7a0  Raptor Lake-P [Iris Xe Graphics]\n"}});
    return root + QStringLiteral("/pci.ids");
}

QList<FakeGpu> twoGpus()
{
    return {
        {"card0", "0000:03:00.0", "0x1002", "0x73bf", true, true, 16, "16.0 GT/s PCIe"},
        {"card1", "0000:01:00.0", "0x10de", "0x2820", false, false, 8, "16.0 GT/s PCIe"},
    };
}

QString writeFakeXrandr(const QString &dir, const QString &rate)
{
    return writeFakeProgram(
        dir, QStringLiteral("xrandr"),
        "cat <<'OUT'\n"
        "Screen 0: minimum 320 x 200, current 2560 x 1440, maximum 16384 x 16384\n"
        "DP-1 connected primary 2560x1440+0+0 (normal left inverted right x axis y axis)\n"
        "   2560x1440     " +
            rate.toUtf8() +
            "*+  59.95\n"
            "OUT\n");
}
