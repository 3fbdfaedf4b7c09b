#include "config/LaunchOptionsCodec.h"
#include "probe/GpuProbe.h"
#include "support/CodecRoundTrip.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <climits>
#include <functional>

namespace {

GpuInfo gpu(const QString &pciId, const QString &pciAddress)
{
    GpuInfo info;
    info.card = QStringLiteral("card0");
    info.pciId = pciId;
    info.pciAddress = pciAddress;
    info.pciTag = pciTagFor(pciAddress);
    return info;
}

const GpuInfo radeon = gpu(QStringLiteral("1002:73bf"), QStringLiteral("0000:03:00.0"));
const GpuInfo radeonInOtherSlot = gpu(QStringLiteral("1002:73bf"), QStringLiteral("0000:04:00.0"));
const GpuInfo radeonUpperCase = gpu(QStringLiteral("1002:73BF"), QStringLiteral("0000:03:00.0"));
const GpuInfo intel = gpu(QStringLiteral("8086:a7a0"), QStringLiteral("0000:00:02.0"));
const GpuInfo nvidia = gpu(QStringLiteral("10de:2820"), QStringLiteral("0000:01:00.0"));

// The GPU as the probe finds it when another GPU of the machine is the same model.
GpuInfo shared(GpuInfo gpu)
{
    gpu.pciIdShared = true;
    return gpu;
}

GpuInfo driven(GpuInfo gpu, const QString &driver)
{
    gpu.driver = driver;
    return gpu;
}

GameConfig with(const std::function<void(GameConfig &)> &change)
{
    GameConfig c;
    change(c);
    return c;
}

// Every frame-generation setting switched away from its default, so that a missing condition shows.
GameConfig allFramegenExtras()
{
    return with([](GameConfig &c) {
        c.fgbackend = 1;
        c.holdback = 2;
        c.renderres = true;
        c.pacing = 22;
        c.debugoverlay = true;
    });
}

const QString lsfgDll =
    QStringLiteral("/home/u/.local/share/Steam/steamapps/common/Lossless Scaling/Lossless.dll");

} // namespace

class TestCodec : public QObject
{
    Q_OBJECT

private slots:
    void marker() { QCOMPARE(LaunchOptionsCodec::managedMarker, QStringLiteral("TARVIKSURGE=1")); }

    void workedExamples_data()
    {
        QTest::addColumn<GameConfig>("config");
        QTest::addColumn<GpuInfo>("compositor");
        QTest::addColumn<GpuInfo>("render");
        QTest::addColumn<QString>("libraryPath");
        QTest::addColumn<QString>("lsfgPath");
        QTest::addColumn<int>("refreshHz");
        QTest::addColumn<QString>("expected");

        QTest::newRow("A: defaults, one GPU")
            << GameConfig() << radeon << radeon << QString() << QString() << 144
            << "TARVIKSURGE=1 GAMESCOPE_FRAMEGEN=auto GAMESCOPE_FRAMEGEN_HOLDBACK=1 "
               "TARVIKSURGE_FG_RENDER_RES=1 "
               "tarviksurge-gamescope --backend sdl --prefer-vk-device 1002:73bf -w 1280 -h 720 -W 1920 -H "
               "1080 "
               "-F fsr -r 108 -f --force-windows-fullscreen -g -- %command%";

        const GameConfig b = with([](GameConfig &c) {
            c.upscaling = false;
            c.outputW = 2560;
            c.outputH = 1440;
            c.fgbackend = 1;
            c.holdback = 2;
            c.caphz = 60;
            c.renderres = false;
            c.pacing = 22;
            c.debugoverlay = true;
        });
        QTest::newRow("B: LSFG, render GPU of its own")
            << b << intel << nvidia << "/opt/tgs/lib" << lsfgDll << 144
            << "TARVIKSURGE=1 LD_LIBRARY_PATH=/opt/tgs/lib GAMESCOPE_FRAMEGEN=auto "
               "GAMESCOPE_FRAMEGEN_HOLDBACK=2 "
               "GAMESCOPE_FRAMEGEN_BACKEND=lsfg TARVIKSURGE_LOW_LATENCY=2.2 GAMESCOPE_FRAMEGEN_DEBUG=1 "
               "tarviksurge-gamescope --backend sdl --prefer-vk-device 8086:a7a0 -w 2560 -h 1440 -W 2560 -H "
               "1440 "
               "-r 60 -f --force-windows-fullscreen -g -- env MESA_VK_DEVICE_SELECT=10de:2820! "
               "DRI_PRIME=pci-0000_01_00_0 %command%";

        const GameConfig c = with([](GameConfig &c) {
            c.framegen = false;
            c.framecap = false;
        });
        QTest::newRow("C: no frame generation, no cap")
            << c << radeon << radeon << QString() << QString() << 0
            << "TARVIKSURGE=1 tarviksurge-gamescope --backend sdl --prefer-vk-device 1002:73bf -w 1280 -h "
               "720 "
               "-W 1920 -H 1080 -F fsr -f --force-windows-fullscreen -g -- %command%";

        QTest::newRow("C with an automatic cap and no known rate")
            << with([](GameConfig &c) { c.framegen = false; }) << radeon << radeon << QString() << QString()
            << 0
            << "TARVIKSURGE=1 tarviksurge-gamescope --backend sdl --prefer-vk-device 1002:73bf -w 1280 -h "
               "720 "
               "-W 1920 -H 1080 -F fsr -r 45 -f --force-windows-fullscreen -g -- %command%";
    }

    void workedExamples()
    {
        QFETCH(GameConfig, config);
        QFETCH(GpuInfo, compositor);
        QFETCH(GpuInfo, render);
        QFETCH(QString, libraryPath);
        QFETCH(QString, lsfgPath);
        QFETCH(int, refreshHz);
        QFETCH(QString, expected);
        QCOMPARE(LaunchOptionsCodec::build(config, compositor, render, libraryPath, lsfgPath, refreshHz),
                 expected);
    }

    // Each row names one element (a regular expression for a whole blank-separated element or run of
    // elements) and whether the line built from the row's inputs must hold it.
    void elementConditions_data()
    {
        QTest::addColumn<GameConfig>("config");
        QTest::addColumn<GpuInfo>("render");
        QTest::addColumn<QString>("libraryPath");
        QTest::addColumn<QString>("lsfgPath");
        QTest::addColumn<int>("refreshHz");
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("present");

        const GameConfig d;
        const GameConfig fg = allFramegenExtras();
        const GameConfig noFg = with([&](GameConfig &c) {
            c = allFramegenExtras();
            c.framegen = false;
        });
        const QString none;
        const QString lib = QStringLiteral("/opt/tgs/lib");

        QTest::newRow("marker opens the line")
            << d << radeon << lib << lsfgDll << 60 << "^TARVIKSURGE=1" << true;
        QTest::newRow("library path set")
            << d << radeon << lib << none << 60 << "LD_LIBRARY_PATH=/opt/tgs/lib" << true;
        QTest::newRow("empty library path leaves no empty assignment")
            << d << radeon << none << none << 60 << "LD_LIBRARY_PATH=\\S*" << false;

        QTest::newRow("framegen on: auto")
            << fg << radeon << none << lsfgDll << 60 << "GAMESCOPE_FRAMEGEN=auto" << true;
        QTest::newRow("framegen on: holdback")
            << fg << radeon << none << lsfgDll << 60 << "GAMESCOPE_FRAMEGEN_HOLDBACK=2" << true;
        QTest::newRow("framegen on: lsfg backend")
            << fg << radeon << none << lsfgDll << 60 << "GAMESCOPE_FRAMEGEN_BACKEND=lsfg" << true;
        QTest::newRow("framegen on: render resolution")
            << fg << radeon << none << lsfgDll << 60 << "TARVIKSURGE_FG_RENDER_RES=1" << true;
        QTest::newRow("framegen on: pacing")
            << fg << radeon << none << lsfgDll << 60 << "TARVIKSURGE_LOW_LATENCY=2.2" << true;
        QTest::newRow("framegen on: overlay")
            << fg << radeon << none << lsfgDll << 60 << "GAMESCOPE_FRAMEGEN_DEBUG=1" << true;
        QTest::newRow("framegen on: elements in order")
            << fg << radeon << none << lsfgDll << 60
            << "TARVIKSURGE=1 GAMESCOPE_FRAMEGEN=auto GAMESCOPE_FRAMEGEN_HOLDBACK=2 "
               "GAMESCOPE_FRAMEGEN_BACKEND=lsfg "
               "TARVIKSURGE_FG_RENDER_RES=1 TARVIKSURGE_LOW_LATENCY=2\\.2 GAMESCOPE_FRAMEGEN_DEBUG=1 "
               "tarviksurge-gamescope --backend sdl"
            << true;
        QTest::newRow("framegen off: no auto")
            << noFg << radeon << none << lsfgDll << 60 << "GAMESCOPE_FRAMEGEN=\\S*" << false;
        QTest::newRow("framegen off: no holdback")
            << noFg << radeon << none << lsfgDll << 60 << "GAMESCOPE_FRAMEGEN_HOLDBACK=\\S*" << false;
        QTest::newRow("framegen off: no backend")
            << noFg << radeon << none << lsfgDll << 60 << "GAMESCOPE_FRAMEGEN_BACKEND=\\S*" << false;
        QTest::newRow("framegen off: no render resolution")
            << noFg << radeon << none << lsfgDll << 60 << "TARVIKSURGE_FG_RENDER_RES=\\S*" << false;
        QTest::newRow("framegen off: no pacing")
            << noFg << radeon << none << lsfgDll << 60 << "TARVIKSURGE_LOW_LATENCY=\\S*" << false;
        QTest::newRow("framegen off: no overlay")
            << noFg << radeon << none << lsfgDll << 60 << "GAMESCOPE_FRAMEGEN_DEBUG=\\S*" << false;

        QTest::newRow("lsfg chosen but not installed falls back")
            << fg << radeon << none << none << 60 << "GAMESCOPE_FRAMEGEN_BACKEND=\\S*" << false;
        QTest::newRow("mcfi chosen with lsfg installed")
            << with([](GameConfig &c) { c.fgbackend = 0; }) << radeon << none << lsfgDll << 60
            << "GAMESCOPE_FRAMEGEN_BACKEND=\\S*" << false;
        QTest::newRow("render resolution off")
            << with([](GameConfig &c) { c.renderres = false; }) << radeon << none << none << 60
            << "TARVIKSURGE_FG_RENDER_RES=\\S*" << false;
        QTest::newRow("pacing 0 writes nothing")
            << d << radeon << none << none << 60 << "TARVIKSURGE_LOW_LATENCY=\\S*" << false;
        QTest::newRow("pacing 10 keeps its zero tenth")
            << with([](GameConfig &c) { c.pacing = 10; }) << radeon << none << none << 60
            << "TARVIKSURGE_LOW_LATENCY=1\\.0" << true;
        QTest::newRow("pacing 5 keeps its zero whole part")
            << with([](GameConfig &c) { c.pacing = 5; }) << radeon << none << none << 60
            << "TARVIKSURGE_LOW_LATENCY=0\\.5" << true;
        QTest::newRow("pacing 30") << with([](GameConfig &c) { c.pacing = 30; }) << radeon << none << none
                                   << 60 << "TARVIKSURGE_LOW_LATENCY=3\\.0" << true;
        QTest::newRow("pacing 14") << with([](GameConfig &c) { c.pacing = 14; }) << radeon << none << none
                                   << 60 << "TARVIKSURGE_LOW_LATENCY=1\\.4" << true;
        QTest::newRow("overlay off") << d << radeon << none << none << 60 << "GAMESCOPE_FRAMEGEN_DEBUG=\\S*"
                                     << false;

        QTest::newRow("compositor GPU is preferred")
            << d << nvidia << none << none << 60
            << "tarviksurge-gamescope --backend sdl --prefer-vk-device 1002:73bf" << true;
        QTest::newRow("upscaling: render size for the game") << with([](GameConfig &c) {
            c.renderW = 1600;
            c.renderH = 900;
            c.outputW = 2560;
            c.outputH = 1440;
        }) << radeon << none << none << 60 << "-w 1600 -h 900 -W 2560 -H 1440 -F fsr"
                                                             << true;
        QTest::newRow("upscaling off: output size for the game") << with([](GameConfig &c) {
            c.upscaling = false;
            c.outputW = 2560;
            c.outputH = 1440;
        }) << radeon << none << none << 60 << "-w 2560 -h 1440 -W 2560 -H 1440 -r 45"
                                                                 << true;
        QTest::newRow("upscaling off: no fsr") << with([](GameConfig &c) { c.upscaling = false; }) << radeon
                                               << none << none << 60 << "-F \\S*" << false;

        QTest::newRow("cap off writes no -r, whatever caphz") << with([](GameConfig &c) {
            c.framecap = false;
            c.caphz = 60;
        }) << radeon << none << none << 144 << "-r \\S*" << false;
        QTest::newRow("automatic cap, no rate known") << d << radeon << none << none << 0 << "-r 45" << true;
        QTest::newRow("automatic cap at 90 Hz rounds half up")
            << d << radeon << none << none << 90 << "-r 68" << true;
        QTest::newRow("negative caphz is automatic")
            << with([](GameConfig &c) { c.caphz = -5; }) << radeon << none << none << 120 << "-r 90" << true;
        QTest::newRow("fixed cap ignores the rate")
            << with([](GameConfig &c) { c.caphz = 72; }) << radeon << none << none << 144 << "-r 72" << true;
        QTest::newRow("cap 1 is fixed, not automatic")
            << with([](GameConfig &c) { c.caphz = 1; }) << radeon << none << none << 144 << "-r 1" << true;
        QTest::newRow("compositor tail before the game")
            << d << radeon << none << none << 60 << "-r 45 -f --force-windows-fullscreen -g -- %command%$"
            << true;

        QTest::newRow("same GPU: no env") << d << radeon << none << none << 60 << "env" << false;
        QTest::newRow("same model in another slot: DRI_PRIME alone")
            << d << radeonInOtherSlot << none << none << 60 << "-- env DRI_PRIME=pci-0000_04_00_0 %command%$"
            << true;
        QTest::newRow("a twin elsewhere in the machine: DRI_PRIME alone")
            << d << shared(nvidia) << none << none << 60 << "-- env DRI_PRIME=pci-0000_01_00_0 %command%$"
            << true;
        QTest::newRow("id differing only in case gets env")
            << d << radeonUpperCase << none << none << 60
            << "env MESA_VK_DEVICE_SELECT=1002:73BF! DRI_PRIME=\\S+" << true;
        QTest::newRow("other GPU: only that device, by id and address")
            << d << nvidia << none << none << 60
            << "-- env MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0 %command%$" << true;
        QTest::newRow("NVIDIA's driver: its offload variables too")
            << d << driven(nvidia, "nvidia") << none << none << 60
            << "-- env MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0 "
               "__NV_PRIME_RENDER_OFFLOAD=1 "
               "__VK_LAYER_NV_optimus=NVIDIA_only __GLX_VENDOR_LIBRARY_NAME=nvidia %command%$"
            << true;
        QTest::newRow("nouveau is Mesa's: no NVIDIA variables")
            << d << driven(nvidia, "nouveau") << none << none << 60 << "__NV_PRIME_RENDER_OFFLOAD=1" << false;
        QTest::newRow("NVIDIA twins: DRI_PRIME and the offload variables")
            << d << driven(shared(nvidia), "nvidia") << none << none << 60
            << "-- env DRI_PRIME=pci-0000_01_00_0 __NV_PRIME_RENDER_OFFLOAD=1 "
               "__VK_LAYER_NV_optimus=NVIDIA_only __GLX_VENDOR_LIBRARY_NAME=nvidia %command%$"
            << true;
        QTest::newRow("the display GPU on NVIDIA's driver needs nothing")
            << d << driven(radeon, "nvidia") << none << none << 60 << "env" << false;

        const GameConfig hdr = with([](GameConfig &c) { c.hdr = true; });
        QTest::newRow("HDR: the compositor's option, after the cap")
            << hdr << radeon << none << none << 60
            << "-r 45 --hdr-enabled -f --force-windows-fullscreen -g -- env DXVK_HDR=1 %command%$" << true;
        QTest::newRow("HDR on another GPU: DXVK_HDR after the GPU's variables")
            << hdr << nvidia << none << none << 60
            << "-- env MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0 DXVK_HDR=1 %command%$"
            << true;
        QTest::newRow("HDR off") << d << radeon << none << none << 60 << "(--hdr-enabled|DXVK_HDR=1)"
                                 << false;
        QTest::newRow("MangoHud: mangoapp through the compositor")
            << with([](GameConfig &c) { c.mangohud = true; }) << radeon << none << none << 60
            << "-r 45 --mangoapp -f --force-windows-fullscreen -g -- %command%$" << true;
        QTest::newRow("HDR and MangoHud, in that order")
            << with([](GameConfig &c) { c.hdr = c.mangohud = true; }) << radeon << none << none << 60
            << "--hdr-enabled --mangoapp -f" << true;
        QTest::newRow("MangoHud off") << d << radeon << none << none << 60 << "--mangoapp" << false;
    }

    void elementConditions()
    {
        QFETCH(GameConfig, config);
        QFETCH(GpuInfo, render);
        QFETCH(QString, libraryPath);
        QFETCH(QString, lsfgPath);
        QFETCH(int, refreshHz);
        QFETCH(QString, element);
        QFETCH(bool, present);
        const QString line =
            LaunchOptionsCodec::build(config, radeon, render, libraryPath, lsfgPath, refreshHz);
        const QRegularExpression pattern(QStringLiteral("(?:^| )") + element + QStringLiteral("(?= |$)"));
        QVERIFY2(pattern.isValid(), qPrintable(element));
        QVERIFY2(pattern.match(line).hasMatch() == present, qPrintable(line));
    }

    void autoFrameCap_data()
    {
        QTest::addColumn<int>("refreshHz");
        QTest::addColumn<int>("cap");
        QTest::newRow("unknown rate assumes 60 Hz") << 0 << 45;
        QTest::newRow("negative rate is unknown") << -60 << 45;
        QTest::newRow("60") << 60 << 45;
        QTest::newRow("75 rounds 56.25 down") << 75 << 56;
        QTest::newRow("90 rounds the half up") << 90 << 68;
        QTest::newRow("120") << 120 << 90;
        QTest::newRow("144") << 144 << 108;
        QTest::newRow("165 rounds 123.75 up") << 165 << 124;
        QTest::newRow("240") << 240 << 180;
        QTest::newRow("1 Hz") << 1 << 1;
        QTest::newRow("2 Hz rounds the half up") << 2 << 2;
    }

    void autoFrameCap()
    {
        QFETCH(int, refreshHz);
        QFETCH(int, cap);
        QCOMPARE(LaunchOptionsCodec::autoFrameCap(refreshHz), cap);
    }

    // Only the marker makes a line the tool's; a gamescope frame-generation line without it is the
    // user's own, though one that parse() can read.
    void isManaged_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("unmarkedGamescope");
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("user's own options") << "PROTON_LOG=1 %command%" << false << false;
        QTest::newRow("marker and command") << "TARVIKSURGE=1 %command%" << true << false;
        QTest::newRow("marker without command")
            << "TARVIKSURGE=1 tarviksurge-gamescope -- " << false << false;
        QTest::newRow("marker anywhere") << "%command% -novid TARVIKSURGE=1" << true << false;
        QTest::newRow("marker case matters") << "tarviksurge=1 %command%" << false << false;
        QTest::newRow("command case matters") << "TARVIKSURGE=1 %COMMAND%" << false << false;
        QTest::newRow("plain compositor line")
            << "gamescope -w 1280 -h 720 -W 1920 -H 1080 -F fsr -- %command%" << false << false;
        QTest::newRow("framegen compositor line without marker is the user's")
            << "GAMESCOPE_FRAMEGEN=off gamescope -f -- %command%" << false << true;
        QTest::newRow("framegen name alone with gamescope")
            << "GAMESCOPE_FRAMEGEN_HOLDBACK=2 gamescope -- %command%" << false << true;
        QTest::newRow("gamescope needs its trailing blank")
            << "GAMESCOPE_FRAMEGEN=auto gamescope--%command%" << false << false;
        QTest::newRow("framegen without gamescope") << "GAMESCOPE_FRAMEGEN=auto %command%" << false << false;
        QTest::newRow("framegen and gamescope but no command")
            << "GAMESCOPE_FRAMEGEN=auto gamescope -- game" << false << false;
        QTest::newRow("framegen gamescope line with the marker is the tool's")
            << "TARVIKSURGE=1 GAMESCOPE_FRAMEGEN=auto gamescope -- %command%" << true << false;
        QTest::newRow("built line") << LaunchOptionsCodec::build(GameConfig(), radeon, nvidia, {}, {}, 60)
                                    << true << false;
    }

    void isManaged()
    {
        QFETCH(QString, line);
        QFETCH(bool, managed);
        QFETCH(bool, unmarkedGamescope);
        QCOMPARE(LaunchOptionsCodec::isManaged(line), managed);
        QCOMPARE(LaunchOptionsCodec::isUnmarkedGamescopeLine(line), unmarkedGamescope);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<GameConfig>("expected");

        // What the bare marker line parses to: every flag that needs an element is off.
        const auto bare = [](const std::function<void(GameConfig &)> &change) {
            GameConfig c;
            c.upscaling = false;
            c.framegen = false;
            c.framecap = false;
            c.renderres = false;
            change(c);
            return c;
        };
        const auto same = [](GameConfig &) {
        };

        QTest::newRow("marker only") << "TARVIKSURGE=1 %command%" << bare(same);
        QTest::newRow("empty text gives the bare record") << "" << bare(same);
        QTest::newRow("fsr with render equal to output is no upscaling")
            << "TARVIKSURGE=1 -w 2560 -h 1440 -W 2560 -H 1440 -F fsr %command%" << bare([](GameConfig &c) {
                   c.outputW = 2560;
                   c.outputH = 1440;
               });
        QTest::newRow("fsr with only the height differing upscales")
            << "-w 2560 -h 1080 -W 2560 -H 1440 -F fsr" << bare([](GameConfig &c) {
                   c.upscaling = true;
                   c.renderW = 2560;
                   c.renderH = 1080;
                   c.outputW = 2560;
                   c.outputH = 1440;
               });
        QTest::newRow("sizes without fsr: output still read")
            << "-w 1600 -h 900 -W 2560 -H 1440 %command%" << bare([](GameConfig &c) {
                   c.outputW = 2560;
                   c.outputH = 1440;
               });
        QTest::newRow("fsr with output defaults") << "-w 960 -h 540 -F fsr" << bare([](GameConfig &c) {
            c.upscaling = true;
            c.renderW = 960;
            c.renderH = 540;
        });
        QTest::newRow("render width too long for an int")
            << "-w 99999999999 -h 720 -F fsr" << bare([](GameConfig &c) {
                   c.upscaling = true;
                   c.renderW = 0;
               });
        QTest::newRow("output width too long for an int")
            << "-W 99999999999 -H 1080" << bare([](GameConfig &c) { c.outputW = 0; });
        QTest::newRow("first match wins") << "-W 2560 -H 1440 -W 800 -H 600" << bare([](GameConfig &c) {
            c.outputW = 2560;
            c.outputH = 1440;
        });
        QTest::newRow("framegen set by presence, even off")
            << "GAMESCOPE_FRAMEGEN=off" << bare([](GameConfig &c) { c.framegen = true; });
        QTest::newRow("holdback 2") << "GAMESCOPE_FRAMEGEN_HOLDBACK=2"
                                    << bare([](GameConfig &c) { c.holdback = 2; });
        QTest::newRow("holdback letter keeps the default") << "GAMESCOPE_FRAMEGEN_HOLDBACK=x" << bare(same);
        QTest::newRow("holdback reads one digit")
            << "GAMESCOPE_FRAMEGEN_HOLDBACK=12" << bare([](GameConfig &c) { c.holdback = 1; });
        QTest::newRow("holdback 0") << "GAMESCOPE_FRAMEGEN_HOLDBACK=0"
                                    << bare([](GameConfig &c) { c.holdback = 0; });
        QTest::newRow("lsfg backend")
            << "GAMESCOPE_FRAMEGEN_BACKEND=lsfg" << bare([](GameConfig &c) { c.fgbackend = 1; });
        QTest::newRow("other backend is mcfi") << "GAMESCOPE_FRAMEGEN_BACKEND=mcfi" << bare(same);
        QTest::newRow("cap 72") << "-r 72" << bare([](GameConfig &c) {
            c.framecap = true;
            c.caphz = 72;
        });
        QTest::newRow("cap 0 is no cap") << "-r 0" << bare(same);
        QTest::newRow("cap too long for an int is no cap") << "-r 99999999999" << bare(same);
        QTest::newRow("render resolution flag")
            << "TARVIKSURGE_FG_RENDER_RES=1" << bare([](GameConfig &c) { c.renderres = true; });
        QTest::newRow("render resolution other value") << "TARVIKSURGE_FG_RENDER_RES=0" << bare(same);
        QTest::newRow("overlay flag")
            << "GAMESCOPE_FRAMEGEN_DEBUG=1" << bare([](GameConfig &c) { c.debugoverlay = true; });
        QTest::newRow("pacing 2.2") << "TARVIKSURGE_LOW_LATENCY=2.2"
                                    << bare([](GameConfig &c) { c.pacing = 22; });
        QTest::newRow("pacing 1.4") << "TARVIKSURGE_LOW_LATENCY=1.4"
                                    << bare([](GameConfig &c) { c.pacing = 14; });
        QTest::newRow("pacing 12.5") << "TARVIKSURGE_LOW_LATENCY=12.5"
                                     << bare([](GameConfig &c) { c.pacing = 125; });
        QTest::newRow("pacing without tenths is off") << "TARVIKSURGE_LOW_LATENCY=3" << bare(same);
        QTest::newRow("pacing reads one tenth digit")
            << "TARVIKSURGE_LOW_LATENCY=0.75" << bare([](GameConfig &c) { c.pacing = 7; });
        QTest::newRow("pacing whole part too long for an int")
            << "TARVIKSURGE_LOW_LATENCY=99999999999.5" << bare([](GameConfig &c) { c.pacing = 5; });
        QTest::newRow("pacing largest int")
            << "TARVIKSURGE_LOW_LATENCY=214748364.7" << bare([](GameConfig &c) { c.pacing = 2147483647; });
        QTest::newRow("pacing overflowing once scaled is off")
            << "TARVIKSURGE_LOW_LATENCY=214748364.8" << bare(same);
        QTest::newRow("pacing int whole part overflowing once scaled")
            << "TARVIKSURGE_LOW_LATENCY=2147483647.9" << bare(same);
        QTest::newRow("frame generation details read without framegen")
            << "GAMESCOPE_FRAMEGEN_HOLDBACK=2 GAMESCOPE_FRAMEGEN_BACKEND=lsfg TARVIKSURGE_LOW_LATENCY=1.4"
            << bare([](GameConfig &c) {
                   c.holdback = 2;
                   c.fgbackend = 1;
                   c.pacing = 14;
               });
        QTest::newRow("HDR by the compositor's option")
            << "tarviksurge-gamescope -r 60 --hdr-enabled -f -- %command%" << bare([](GameConfig &c) {
                   c.hdr = true;
                   c.framecap = true;
                   c.caphz = 60;
               });
        QTest::newRow("DXVK_HDR alone is not HDR") << "-- env DXVK_HDR=1 %command%" << bare(same);
        QTest::newRow("an option that only begins like HDR's")
            << "--hdr-enabled-itm -- %command%" << bare(same);
        QTest::newRow("HDR as the last word")
            << "-- %command% --hdr-enabled" << bare([](GameConfig &c) { c.hdr = true; });
        QTest::newRow("MangoHud by mangoapp")
            << "--mangoapp -f -- %command%" << bare([](GameConfig &c) { c.mangohud = true; });
        QTest::newRow("every form of the rendering GPU leaves the rest as it is")
            << "-W 2560 -H 1440 -- env MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0 "
               "__NV_PRIME_RENDER_OFFLOAD=1 __VK_LAYER_NV_optimus=NVIDIA_only "
               "__GLX_VENDOR_LIBRARY_NAME=nvidia "
               "%command%"
            << bare([](GameConfig &c) {
                   c.outputW = 2560;
                   c.outputH = 1440;
               });
        QTest::newRow("example B") << LaunchOptionsCodec::build(with([](GameConfig &c) {
                                                                    c.upscaling = false;
                                                                    c.outputW = 2560;
                                                                    c.outputH = 1440;
                                                                    c.fgbackend = 1;
                                                                    c.holdback = 2;
                                                                    c.caphz = 60;
                                                                    c.renderres = false;
                                                                    c.pacing = 22;
                                                                    c.debugoverlay = true;
                                                                }),
                                                                intel, nvidia, QStringLiteral("/opt/tgs/lib"),
                                                                lsfgDll, 144)
                                   << with([](GameConfig &c) {
                                          c.upscaling = false;
                                          c.outputW = 2560;
                                          c.outputH = 1440;
                                          c.fgbackend = 1;
                                          c.holdback = 2;
                                          c.caphz = 60;
                                          c.renderres = false;
                                          c.pacing = 22;
                                          c.debugoverlay = true;
                                      });
    }

    void parse()
    {
        QFETCH(QString, line);
        QFETCH(GameConfig, expected);
        QCOMPARE(LaunchOptionsCodec::parse(line), expected);
    }

    // The options the compositor must accept for a record's line: the compositor part of the line
    // that build writes, option by option.
    void compositorOptions_data()
    {
        QTest::addColumn<GameConfig>("config");
        QTest::addColumn<QStringList>("options");
        const QStringList always{"--backend", "--prefer-vk-device", "-w", "-h", "-W", "-H"};
        const QStringList tail{"-f", "--force-windows-fullscreen", "-g"};
        QTest::newRow("defaults") << GameConfig() << always + QStringList{"-F", "-r"} + tail;
        QTest::newRow("no upscaling, no cap") << with([](GameConfig &c) {
            c.upscaling = false;
            c.framecap = false;
        }) << always + tail;
        QTest::newRow("HDR and MangoHud") << with([](GameConfig &c) {
            c.upscaling = false;
            c.hdr = c.mangohud = true;
        }) << always + QStringList{"-r", "--hdr-enabled", "--mangoapp"} + tail;
    }

    void compositorOptions()
    {
        QFETCH(GameConfig, config);
        QFETCH(QStringList, options);
        QCOMPARE(LaunchOptionsCodec::compositorOptions(config), options);
        // Exactly the words of the built line that stand between the program and its "--".
        const QStringList words = LaunchOptionsCodec::build(config, radeon, nvidia, {}, {}, 60).split(' ');
        QStringList inLine;
        for (qsizetype i = words.indexOf("tarviksurge-gamescope") + 1; words[i] != "--"; ++i) {
            if (words[i].startsWith('-'))
                inLine << words[i];
        }
        QCOMPARE(inLine, options);
    }

    // Lines written for another rendering GPU, or in the forms earlier versions wrote, are the same
    // record's line; anything else that differs is not.
    void sameApartFromRenderGpu_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        const QString head = "TARVIKSURGE=1 tarviksurge-gamescope --backend sdl -w 1280 -f -g -- ";
        QTest::newRow("identical") << head + "%command%" << head + "%command%" << true;
        QTest::newRow("Mesa's selection without '!', as written before")
            << head + "env MESA_VK_DEVICE_SELECT=10de:2820 DRI_PRIME=pci-0000_01_00_0 %command%"
            << head + "env MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0 %command%" << true;
        QTest::newRow("another GPU") << head + "%command%"
                                     << head +
                                            "env MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0 "
                                            "__NV_PRIME_RENDER_OFFLOAD=1 __VK_LAYER_NV_optimus=NVIDIA_only "
                                            "__GLX_VENDOR_LIBRARY_NAME=nvidia %command%"
                                     << true;
        QTest::newRow("the game's other variables count")
            << head + "env DRI_PRIME=pci-0000_01_00_0 DXVK_HDR=1 %command%" << head + "%command%" << false;
        QTest::newRow("the game's other variables kept")
            << head + "env DRI_PRIME=pci-0000_01_00_0 DXVK_HDR=1 %command%"
            << head + "env MESA_VK_DEVICE_SELECT=1002:73bf! DXVK_HDR=1 %command%" << true;
        QTest::newRow("the compositor's options count")
            << head + "%command%" << QString(head).replace("-w 1280", "-w 1706") + "%command%" << false;
        QTest::newRow("variables before the compositor are not the game's")
            << "DRI_PRIME=pci-0000_01_00_0 " + head + "%command%" << head + "%command%" << false;
        QTest::newRow("after %command% they are the game's arguments")
            << head + "%command% DRI_PRIME=1" << head + "%command%" << false;
    }

    void sameApartFromRenderGpu()
    {
        QFETCH(QString, line);
        QFETCH(QString, other);
        QFETCH(bool, same);
        QCOMPARE(LaunchOptionsCodec::sameApartFromRenderGpu(line, other), same);
        QCOMPARE(LaunchOptionsCodec::sameApartFromRenderGpu(other, line), same);
    }

    // Each row changes fields of the default record; the expected record is the default changed by
    // `fixed`. The line built from the result never holds a negative number.
    void clampToEditorRanges_data()
    {
        QTest::addColumn<GameConfig>("config");
        QTest::addColumn<GameConfig>("expected");
        const auto row = [](const char *name, const std::function<void(GameConfig &)> &change,
                            const std::function<void(GameConfig &)> &fixed) {
            QTest::newRow(name) << with(change) << with(fixed);
        };
        // A row whose change is within the ranges, so the record stays as it is.
        const auto kept = [&row](const char *name, const std::function<void(GameConfig &)> &change) {
            row(name, change, change);
        };
        const auto same = [](GameConfig &) {
        };
        row("defaults stay", same, same);
        kept("smallest resolutions stay", [](GameConfig &c) {
            c.renderW = c.outputW = 320;
            c.renderH = c.outputH = 200;
        });
        kept("largest resolutions stay", [](GameConfig &c) {
            c.renderW = c.outputW = 7680;
            c.renderH = c.outputH = 4320;
        });
        row(
            "missing sizes read as 0 become the smallest",
            [](GameConfig &c) { c.renderW = c.renderH = c.outputW = c.outputH = 0; },
            [](GameConfig &c) {
                c.renderW = c.outputW = 320;
                c.renderH = c.outputH = 200;
            });
        row(
            "negative and huge sizes",
            [](GameConfig &c) {
                c.renderW = -1920;
                c.renderH = INT_MAX;
                c.outputW = INT_MAX;
                c.outputH = INT_MIN;
            },
            [](GameConfig &c) {
                c.renderW = 320;
                c.renderH = 4320;
                c.outputW = 7680;
                c.outputH = 200;
            });
        row(
            "just outside the bounds",
            [](GameConfig &c) {
                c.renderW = 319;
                c.renderH = 199;
                c.outputW = 7681;
                c.outputH = 4321;
            },
            [](GameConfig &c) {
                c.renderW = 320;
                c.renderH = 200;
                c.outputW = 7680;
                c.outputH = 4320;
            });
        kept("hold-back 2 stays", [](GameConfig &c) { c.holdback = 2; });
        row(
            "hold-back 0 is 1", [](GameConfig &c) { c.holdback = 0; }, same);
        row(
            "hold-back 3 is shown and kept as 1", [](GameConfig &c) { c.holdback = 3; }, same);
        row(
            "negative hold-back is 1", [](GameConfig &c) { c.holdback = -2; }, same);
        kept("LSFG stays", [](GameConfig &c) { c.fgbackend = 1; });
        row(
            "unknown backend is MCFI", [](GameConfig &c) { c.fgbackend = 7; }, same);
        row(
            "negative backend is MCFI", [](GameConfig &c) { c.fgbackend = -1; }, same);
        row(
            "negative cap is automatic", [](GameConfig &c) { c.caphz = -3; }, same);
        row(
            "cap 1 is the lowest fixed cap", [](GameConfig &c) { c.caphz = 1; },
            [](GameConfig &c) { c.caphz = 20; });
        kept("cap 20 stays", [](GameConfig &c) { c.caphz = 20; });
        kept("cap 480 stays", [](GameConfig &c) { c.caphz = 480; });
        row(
            "cap 481 is the highest", [](GameConfig &c) { c.caphz = 481; },
            [](GameConfig &c) { c.caphz = 480; });
        kept("cap kept while the limit is off", [](GameConfig &c) {
            c.framecap = false;
            c.caphz = 72;
        });
        kept("balanced pacing stays", [](GameConfig &c) { c.pacing = 22; });
        kept("aggressive pacing stays", [](GameConfig &c) { c.pacing = 14; });
        row(
            "negative pacing is off", [](GameConfig &c) { c.pacing = -14; }, same);
        row(
            "pacing no dialog entry offers is off", [](GameConfig &c) { c.pacing = 125; }, same);
        kept("flags are kept", [](GameConfig &c) {
            c.upscaling = false;
            c.framegen = false;
            c.renderres = false;
            c.debugoverlay = true;
        });
    }

    void clampToEditorRanges()
    {
        QFETCH(GameConfig, config);
        QFETCH(GameConfig, expected);
        const GameConfig clamped = LaunchOptionsCodec::clampToEditorRanges(config);
        QCOMPARE(clamped, expected);
        QCOMPARE(LaunchOptionsCodec::clampToEditorRanges(clamped), clamped);
        GameConfig everything = clamped;
        everything.framegen = everything.framecap = everything.upscaling = true;
        const QString line = LaunchOptionsCodec::build(everything, radeon, nvidia, {}, lsfgDll, 144);
        QVERIFY2(!line.contains(QRegularExpression(QStringLiteral("[=. ]-\\d"))), qPrintable(line));
    }

    // Records within the editors' ranges come back from their line as they were, except where the
    // line cannot carry a setting.
    void roundTrip()
    {
        QRandomGenerator random(20240611);
        const int refreshRates[] = {0, 60, 75, 90, 120, 144, 165, 240};
        const int pacings[] = {0, 22, 14};
        const GpuInfo gpus[] = {radeon, radeonInOtherSlot, intel, nvidia};
        for (int i = 0; i < 5000; ++i) {
            GameConfig c;
            c.upscaling = random.bounded(2);
            c.outputW = random.bounded(320, 7681);
            c.outputH = random.bounded(200, 4321);
            if (random.bounded(4) == 0) {
                c.renderW = c.outputW;
                c.renderH = c.outputH;
            } else {
                c.renderW = random.bounded(320, 7681);
                c.renderH = random.bounded(200, 4321);
            }
            c.framegen = random.bounded(2);
            c.fgbackend = random.bounded(2);
            c.holdback = random.bounded(1, 3);
            c.framecap = random.bounded(2);
            c.caphz = random.bounded(2) ? 0 : random.bounded(20, 481);
            c.renderres = random.bounded(2);
            c.pacing = pacings[random.bounded(3)];
            c.debugoverlay = random.bounded(2);
            const int refreshHz = refreshRates[random.bounded(8)];
            const QString libraryPath = random.bounded(2) ? QStringLiteral("/opt/tgs/lib") : QString();
            const QString lsfgPath = random.bounded(2) ? lsfgDll : QString();
            const GpuInfo &compositor = gpus[random.bounded(4)];
            const GpuInfo &render = gpus[random.bounded(4)];

            const QString line =
                LaunchOptionsCodec::build(c, compositor, render, libraryPath, lsfgPath, refreshHz);

            const GameConfig expected = expectedRoundTrip(c, lsfgPath, refreshHz);

            QVERIFY2(LaunchOptionsCodec::isManaged(line), qPrintable(line));
            QVERIFY2(line.startsWith(QStringLiteral("TARVIKSURGE=1 ")), qPrintable(line));
            QVERIFY2(line.endsWith(QStringLiteral(" %command%")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("  ")), qPrintable(line));
            const GameConfig parsed = LaunchOptionsCodec::parse(line);
            if (!(parsed == expected)) {
                qWarning("record %d, line: %s", i, qPrintable(line));
                QCOMPARE(parsed, expected);
            }
        }
    }
};

TARVIK_TEST_MAIN(TestCodec)
#include "tst_codec.moc"
