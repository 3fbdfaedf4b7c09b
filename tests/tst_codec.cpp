#include "config/GamescopePrefix.h"
#include "config/LaunchOptionsCodec.h"
#include "probe/CompositorProbe.h"
#include "probe/GpuProbe.h"
#include "support/CodecRoundTrip.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <climits>
#include <functional>

namespace {

// Fills a GPU record by hand. The tag comes from pciTagFor rather than a literal, so the expected
// DRI_PRIME texts below, such as pci-0000_01_00_0 for the address 0000:01:00.0, check that
// conversion together with build. The driver and pciIdShared keep their defaults; driven() and
// shared() set them where a row needs it.
GpuInfo gpu(const QString &pciId, const QString &pciAddress)
{
    GpuInfo info;
    info.card = QStringLiteral("card0");
    info.pciId = pciId;
    info.pciAddress = pciAddress;
    info.pciTag = pciTagFor(pciAddress);
    return info;
}

// The display GPU in most tests. These constants are built before main starts, so pciTagFor has to
// work without an application object.
const GpuInfo radeon = gpu(QStringLiteral("1002:73bf"), QStringLiteral("0000:03:00.0"));
// Same id as radeon, another address: a comparison by id alone would take the two for one GPU.
const GpuInfo radeonInOtherSlot = gpu(QStringLiteral("1002:73bf"), QStringLiteral("0000:04:00.0"));
// Same address as radeon, and an id that differs only in the case of its last letter. Together
// with the previous constant it shows whether ids are compared exactly.
const GpuInfo radeonUpperCase = gpu(QStringLiteral("1002:73BF"), QStringLiteral("0000:03:00.0"));
const GpuInfo intel = gpu(QStringLiteral("8086:a7a0"), QStringLiteral("0000:00:02.0"));
const GpuInfo nvidia = gpu(QStringLiteral("10de:2820"), QStringLiteral("0000:01:00.0"));

// The GPU as the probe finds it when another GPU of the machine is the same model.
GpuInfo shared(GpuInfo gpu)
{
    // The parameter is a copy, so the shared constant passed in stays as it was.
    gpu.pciIdShared = true;
    return gpu;
}

// Works on a copy like shared(), so the two can be nested: driven(shared(nvidia), "nvidia") gives
// a twin on that driver and leaves nvidia itself unchanged.
GpuInfo driven(GpuInfo gpu, const QString &driver)
{
    gpu.driver = driver;
    return gpu;
}

// Starts from a default record and applies one change, so a row states only what differs from the
// defaults. The other side of this is that a new default in GameConfig changes the expected
// outcome of many rows at once.
GameConfig with(const std::function<void(GameConfig &)> &change)
{
    GameConfig c;
    change(c);
    return c;
}

// Every frame-generation setting switched away from its default, so that a missing condition shows.
GameConfig allFramegenExtras()
{
    // The framegen switch itself is not touched: it is on by default, as the first worked example
    // shows. A test that wants it off only has to flip that one field and keeps the details below.
    return with([](GameConfig &c) {
        c.fgbackend = 1;
        c.holdback = 2;
        c.renderres = true;
        // Pacing is held in tenths, so 22 is written to the line as 2.2.
        c.pacing = 22;
        c.debugoverlay = true;
    });
}

// Only whether this path is empty matters to the expected lines: none of them holds the path
// itself, and no test creates the file. The lines then name the lsfg backend, or leave the backend
// out when an empty string is passed instead.
const QString lsfgDll =
    QStringLiteral("/home/u/.local/share/Steam/steamapps/common/Lossless Scaling/Lossless.dll");

} // namespace

class TestCodec : public QObject
{
    Q_OBJECT

private slots:
    // The text is pinned as a literal because lines already stored with a game are recognised by
    // it. With another marker those lines would count as the user's own options.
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
            << "TARVIKSURGE=1 LD_LIBRARY_PATH=/opt/tgs/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} "
               "GAMESCOPE_FRAMEGEN=auto GAMESCOPE_FRAMEGEN_HOLDBACK=2 "
               "GAMESCOPE_FRAMEGEN_BACKEND=lsfg TARVIKSURGE_LOW_LATENCY=2.2 GAMESCOPE_FRAMEGEN_DEBUG=1 "
               "tarviksurge-gamescope --backend sdl --prefer-vk-device 8086:a7a0 -w 2560 -h 1440 -W 2560 -H "
               "1440 "
               "-r 60 -f --force-windows-fullscreen -g -- env -u LD_LIBRARY_PATH "
               "${LD_LIBRARY_PATH+\"LD_LIBRARY_PATH=$LD_LIBRARY_PATH\"} MESA_VK_DEVICE_SELECT=10de:2820! "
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
            << d << radeon << lib << none << 60
            << "TARVIKSURGE=1 LD_LIBRARY_PATH=/opt/tgs/lib\\$\\{LD_LIBRARY_PATH:\\+:\\$LD_LIBRARY_PATH\\}"
            << true;
        QTest::newRow("library path set: the game gets Steam's back")
            << d << radeon << lib << none << 60
            << "-- env -u LD_LIBRARY_PATH \\$\\{LD_LIBRARY_PATH\\+\"LD_LIBRARY_PATH=\\$LD_LIBRARY_PATH\"\\} "
               "%command%"
            << true;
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
        // Matches whole elements only: the start of the line or a blank before, a blank or the end
        // after. "-r 9" would not be found in "-r 90", and "env" is not found inside a longer
        // word. The blank after is only looked at, not consumed.
        const QRegularExpression pattern(QStringLiteral("(?:^| )") + element + QStringLiteral("(?= |$)"));
        // An invalid pattern matches nothing, so every row that expects an element to be absent
        // would pass for the wrong reason. Hence this check before the match.
        QVERIFY2(pattern.isValid(), qPrintable(element));
        QVERIFY2(pattern.match(line).hasMatch() == present, qPrintable(line));
    }

    // The cap is three quarters of the rate, rounded half up. In whole numbers (3 * hz + 2) / 4
    // fits every row with a positive rate: 75 gives 227 / 4 = 56, and 165 gives 497 / 4 = 124.
    // Zero and negative rates are replaced by 60 first.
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
        // 0.75 rounds to 1, so a known rate never leads to a cap of 0. That matters because parse
        // reads -r 0 as no cap.
        QTest::newRow("1 Hz") << 1 << 1;
        QTest::newRow("2 Hz rounds the half up") << 2 << 2;
    }

    void autoFrameCap()
    {
        QFETCH(int, refreshHz);
        QFETCH(int, cap);
        QCOMPARE(LaunchOptionsCodec::autoFrameCap(refreshHz), cap);
    }

    // Only the marker makes a line the tool's; a gamescope line without it is the user's own,
    // though one that parse() can read.
    void isManaged_data()
    {
        // Two questions are asked about each line, and no row answers yes to both: the marker
        // takes a line out of the unmarked kind even when it runs gamescope. Lines that answer no
        // to both are ordinary options.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("unmarkedGamescope");
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("user's own options") << "PROTON_LOG=1 %command%" << false << false;
        QTest::newRow("marker and command") << "TARVIKSURGE=1 %command%" << true << false;
        // The marker alone is not enough. Without %command% there is no place for the game, and
        // the line counts as neither kind.
        QTest::newRow("marker without command")
            << "TARVIKSURGE=1 tarviksurge-gamescope -- " << false << false;
        // build puts the marker first, but recognition accepts it as a word in any position, even
        // among the game's arguments.
        QTest::newRow("marker anywhere") << "%command% -novid TARVIKSURGE=1" << true << false;
        QTest::newRow("marker case matters") << "tarviksurge=1 %command%" << false << false;
        QTest::newRow("command case matters") << "TARVIKSURGE=1 %COMMAND%" << false << false;
        QTest::newRow("plain compositor line")
            << "gamescope -w 1280 -h 720 -W 1920 -H 1080 -F fsr -- %command%" << false << true;
        // The last part of the path is what counts as the program's name.
        QTest::newRow("compositor by path") << "/usr/games/gamescope -f -- %command%" << false << true;
        QTest::newRow("the tool's compositor without the marker")
            << "tarviksurge-gamescope -W 2560 -H 1440 -- %command%" << false << true;
        // The whole name must match; a program whose name merely begins with gamescope is
        // something else.
        QTest::newRow("a program of another name") << "gamescope-session -- %command%" << false << false;
        // gamescope only counts where it is the program being run. Here it stands after %command%,
        // so it belongs to the game.
        QTest::newRow("gamescope as the game's argument")
            << "mangohud %command% --gamescope gamescope" << false << false;
        QTest::newRow("gamescope in a variable's value")
            << "LD_LIBRARY_PATH=/opt/gamescope %command%" << false << false;
        // Frame generation variables do not make up for a missing marker: such a line can be read,
        // but it stays the user's.
        QTest::newRow("framegen compositor line without marker is the user's")
            << "GAMESCOPE_FRAMEGEN=off gamescope -f -- %command%" << false << true;
        QTest::newRow("framegen name alone with gamescope")
            << "GAMESCOPE_FRAMEGEN_HOLDBACK=2 gamescope -- %command%" << false << true;
        // Without the blank this is one long word, so it holds neither the program's name nor
        // %command% on its own.
        QTest::newRow("gamescope needs its trailing blank")
            << "GAMESCOPE_FRAMEGEN=auto gamescope--%command%" << false << false;
        QTest::newRow("framegen without gamescope") << "GAMESCOPE_FRAMEGEN=auto %command%" << false << false;
        QTest::newRow("framegen and gamescope but no command")
            << "GAMESCOPE_FRAMEGEN=auto gamescope -- game" << false << false;
        QTest::newRow("framegen gamescope line with the marker is the tool's")
            << "TARVIKSURGE=1 GAMESCOPE_FRAMEGEN=auto gamescope -- %command%" << true << false;
        // Ties the two halves together: whatever build writes for a default record must be
        // recognised by isManaged.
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
            // A default record has these four switches on, so parse must turn each one off when
            // its element is missing from the text. Numbers such as the sizes and the holdback
            // keep their defaults instead. Each row then states only what its text adds.
            GameConfig c;
            c.upscaling = false;
            c.framegen = false;
            c.framecap = false;
            c.renderres = false;
            change(c);
            return c;
        };
        // Changes nothing, so bare(same) is the record for a text that carries no setting.
        const auto same = [](GameConfig &) {
        };

        QTest::newRow("marker only") << "TARVIKSURGE=1 %command%" << bare(same);
        // parse asks for neither the marker nor %command%, which is why many rows here are mere
        // fragments. Whose line it is has to be decided beforehand, with isManaged or
        // isUnmarkedGamescopeLine.
        QTest::newRow("empty text gives the bare record") << "" << bare(same);
        // Equal sizes leave nothing to scale, so upscaling is off in spite of -F fsr. The render
        // size is then not taken over: the expected record keeps 1280x720.
        QTest::newRow("fsr with render equal to output is no upscaling")
            << "TARVIKSURGE=1 -w 2560 -h 1440 -W 2560 -H 1440 -F fsr %command%" << bare([](GameConfig &c) {
                   c.outputW = 2560;
                   c.outputH = 1440;
               });
        // One differing dimension is enough: the widths are both 2560, but 1080 against 1440 means
        // scaling.
        QTest::newRow("fsr with only the height differing upscales")
            << "-w 2560 -h 1080 -W 2560 -H 1440 -F fsr" << bare([](GameConfig &c) {
                   c.upscaling = true;
                   c.renderW = 2560;
                   c.renderH = 1080;
                   c.outputW = 2560;
                   c.outputH = 1440;
               });
        // Without fsr the values of -w and -h are ignored and the render size stays at its
        // default.
        QTest::newRow("sizes without fsr: output still read")
            << "-w 1600 -h 900 -W 2560 -H 1440 %command%" << bare([](GameConfig &c) {
                   c.outputW = 2560;
                   c.outputH = 1440;
               });
        // The missing output size counts as the default 1920x1080, which differs from 960x540, so
        // this is upscaling.
        QTest::newRow("fsr with output defaults") << "-w 960 -h 540 -F fsr" << bare([](GameConfig &c) {
            c.upscaling = true;
            c.renderW = 960;
            c.renderH = 540;
        });
        // A number that does not fit an int is read as 0, not as the default. 0 differs from the
        // output width, so upscaling stays on, and clampToEditorRanges later turns the 0 into 320.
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
        // Only the variable's presence is looked at; its value plays no part.
        QTest::newRow("framegen set by presence, even off")
            << "GAMESCOPE_FRAMEGEN=off" << bare([](GameConfig &c) { c.framegen = true; });
        QTest::newRow("holdback 2") << "GAMESCOPE_FRAMEGEN_HOLDBACK=2"
                                    << bare([](GameConfig &c) { c.holdback = 2; });
        QTest::newRow("holdback letter keeps the default") << "GAMESCOPE_FRAMEGEN_HOLDBACK=x" << bare(same);
        // Just the first digit is read, so 12 gives 1 and not 12 or 2.
        QTest::newRow("holdback reads one digit")
            << "GAMESCOPE_FRAMEGEN_HOLDBACK=12" << bare([](GameConfig &c) { c.holdback = 1; });
        // A 0 is stored as found. Bringing it back to an allowed value is left to
        // clampToEditorRanges.
        QTest::newRow("holdback 0") << "GAMESCOPE_FRAMEGEN_HOLDBACK=0"
                                    << bare([](GameConfig &c) { c.holdback = 0; });
        QTest::newRow("lsfg backend")
            << "GAMESCOPE_FRAMEGEN_BACKEND=lsfg" << bare([](GameConfig &c) { c.fgbackend = 1; });
        QTest::newRow("other backend is mcfi") << "GAMESCOPE_FRAMEGEN_BACKEND=mcfi" << bare(same);
        QTest::newRow("cap 72") << "-r 72" << bare([](GameConfig &c) {
            c.framecap = true;
            c.caphz = 72;
        });
        // caphz 0 with the switch on would mean an automatic cap, so a 0 in the line must turn the
        // switch off instead of being stored.
        QTest::newRow("cap 0 is no cap") << "-r 0" << bare(same);
        // The number does not fit, reads as 0, and so ends like the row before: no cap.
        QTest::newRow("cap too long for an int is no cap") << "-r 99999999999" << bare(same);
        QTest::newRow("render resolution flag")
            << "TARVIKSURGE_FG_RENDER_RES=1" << bare([](GameConfig &c) { c.renderres = true; });
        QTest::newRow("render resolution other value") << "TARVIKSURGE_FG_RENDER_RES=0" << bare(same);
        QTest::newRow("overlay flag")
            << "GAMESCOPE_FRAMEGEN_DEBUG=1" << bare([](GameConfig &c) { c.debugoverlay = true; });
        // The value is put together as whole part times ten plus the tenth: 2 * 10 + 2 = 22.
        QTest::newRow("pacing 2.2") << "TARVIKSURGE_LOW_LATENCY=2.2"
                                    << bare([](GameConfig &c) { c.pacing = 22; });
        QTest::newRow("pacing 1.4") << "TARVIKSURGE_LOW_LATENCY=1.4"
                                    << bare([](GameConfig &c) { c.pacing = 14; });
        // 12 * 10 + 5 = 125. parse keeps it although the dialog does not offer it;
        // clampToEditorRanges turns it off.
        QTest::newRow("pacing 12.5") << "TARVIKSURGE_LOW_LATENCY=12.5"
                                     << bare([](GameConfig &c) { c.pacing = 125; });
        QTest::newRow("pacing without tenths is off") << "TARVIKSURGE_LOW_LATENCY=3" << bare(same);
        // 0 * 10 + 7 = 7; the digit after the tenth is ignored, not rounded.
        QTest::newRow("pacing reads one tenth digit")
            << "TARVIKSURGE_LOW_LATENCY=0.75" << bare([](GameConfig &c) { c.pacing = 7; });
        // The whole part does not fit an int and counts as 0, so only the tenth is left: 0 * 10 +
        // 5 = 5.
        QTest::newRow("pacing whole part too long for an int")
            << "TARVIKSURGE_LOW_LATENCY=99999999999.5" << bare([](GameConfig &c) { c.pacing = 5; });
        // 214748364 * 10 + 7 = 2147483647, the largest value a 32-bit int holds, so this is the
        // last pacing that can be read.
        QTest::newRow("pacing largest int")
            << "TARVIKSURGE_LOW_LATENCY=214748364.7" << bare([](GameConfig &c) { c.pacing = 2147483647; });
        // One tenth more would be 2147483648, which no longer fits. The result is off, not a
        // wrapped negative number.
        QTest::newRow("pacing overflowing once scaled is off")
            << "TARVIKSURGE_LOW_LATENCY=214748364.8" << bare(same);
        // Here the whole part fits an int by itself and only the multiplication by ten overflows,
        // so checking the text's conversion alone would not catch it.
        QTest::newRow("pacing int whole part overflowing once scaled")
            << "TARVIKSURGE_LOW_LATENCY=2147483647.9" << bare(same);
        // The details are read each on its own, whether or not GAMESCOPE_FRAMEGEN is there. build
        // does not write such a line, but a text from elsewhere may look like this.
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
        // HDR is read from the compositor's option alone. The variable speaks to the game and says
        // nothing about the compositor.
        QTest::newRow("DXVK_HDR alone is not HDR") << "-- env DXVK_HDR=1 %command%" << bare(same);
        // The option must match as a whole word; a longer option with the same beginning is not
        // it.
        QTest::newRow("an option that only begins like HDR's")
            << "--hdr-enabled-itm -- %command%" << bare(same);
        QTest::newRow("HDR as the compositor's last option")
            << "tarviksurge-gamescope -f --hdr-enabled -- %command%"
            << bare([](GameConfig &c) { c.hdr = true; });
        // The position decides the meaning: before "--" the word is the compositor's, after
        // %command% the game's. It comes back in ownOptions together with %command%, which marks
        // the place it has to keep.
        QTest::newRow("after %command% it is the game's argument")
            << "tarviksurge-gamescope -f -- %command% --hdr-enabled"
            << bare([](GameConfig &c) { c.ownOptions = "%command% --hdr-enabled"; });
        QTest::newRow("MangoHud by mangoapp") << "tarviksurge-gamescope --mangoapp -f -- %command%"
                                              << bare([](GameConfig &c) { c.mangohud = true; });
        // The record has no field for the rendering GPU, so these variables are recognised and
        // dropped. If one were missed, it would appear in ownOptions and be written a second time
        // by the next build.
        QTest::newRow("every form of the rendering GPU leaves the rest as it is")
            << "-W 2560 -H 1440 -- env MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0 "
               "__NV_PRIME_RENDER_OFFLOAD=1 __VK_LAYER_NV_optimus=NVIDIA_only "
               "__GLX_VENDOR_LIBRARY_NAME=nvidia "
               "%command%"
            << bare([](GameConfig &c) {
                   c.outputW = 2560;
                   c.outputH = 1440;
               });
        // This record comes back complete because the line can carry all of it: the cap is fixed,
        // the Lossless Scaling path is given, and the render size is still at its default while
        // upscaling is off.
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

    // The user's own options inside the line, each kind: what follows the compositor's "--", what
    // reads back, and the variables the tool's line keeps for itself.
    void ownOptionsInTheLine_data()
    {
        QTest::addColumn<QString>("ownOptions");
        QTest::addColumn<GpuInfo>("render");
        QTest::addColumn<QString>("libraryPath");
        QTest::addColumn<bool>("framegen");
        QTest::addColumn<QString>("game"); // the line after "-g -- "
        QTest::addColumn<QString>("back");
        QTest::addColumn<QStringList>("unused");
        const QString gpuEnv =
            QStringLiteral("env MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0");
        const QString nvapi = QStringLiteral("PROTON_ENABLE_NVAPI=1 %command% --launcher-skip");

        QTest::newRow("none") << "" << radeon << "" << true << "%command%"
                              << "" << QStringList();
        QTest::newRow("a variable and an argument, one GPU")
            << nvapi << radeon << "" << true << "env PROTON_ENABLE_NVAPI=1 %command% --launcher-skip" << nvapi
            << QStringList();
        QTest::newRow("a variable and an argument, in the rendering GPU's env")
            << nvapi << nvidia << "" << true << gpuEnv + " PROTON_ENABLE_NVAPI=1 %command% --launcher-skip"
            << nvapi << QStringList();
        QTest::newRow("quoted values stay as written")
            << R"(WINEDLLOVERRIDES="winmm,version=n,b" FOO='a b' %command%)" << radeon << "" << true
            << R"(env WINEDLLOVERRIDES="winmm,version=n,b" FOO='a b' %command%)"
            << R"(WINEDLLOVERRIDES="winmm,version=n,b" FOO='a b' %command%)" << QStringList();
        QTest::newRow("wrappers without variables need no env")
            << "gamemoderun mangohud %command%" << radeon << "" << true << "gamemoderun mangohud %command%"
            << "gamemoderun mangohud %command%" << QStringList();
        QTest::newRow("wrappers after the rendering GPU's env")
            << "gamemoderun %command%" << nvidia << "" << true << gpuEnv + " gamemoderun %command%"
            << "gamemoderun %command%" << QStringList();
        QTest::newRow("every kind")
            << "PROTON_LOG=1 DXVK_HUD=fps gamemoderun taskset -c 0-3 %command% -dx11 -skipintro" << nvidia
            << "" << true
            << gpuEnv + " PROTON_LOG=1 DXVK_HUD=fps gamemoderun taskset -c 0-3 %command% -dx11 -skipintro"
            << "PROTON_LOG=1 DXVK_HUD=fps gamemoderun taskset -c 0-3 %command% -dx11 -skipintro"
            << QStringList();
        QTest::newRow("without %command%: arguments only")
            << "-dx11 -skipintro" << radeon << "" << true << "%command% -dx11 -skipintro"
            << "%command% -dx11 -skipintro" << QStringList();
        QTest::newRow("an assignment after %command% is an argument")
            << "%command% FOO=1" << radeon << "" << true << "%command% FOO=1"
            << "%command% FOO=1" << QStringList();
        QTest::newRow("the user's env is read as assignments")
            << "env PROTON_LOG=1 %command%" << nvidia << "" << true << gpuEnv + " PROTON_LOG=1 %command%"
            << "PROTON_LOG=1 %command%" << QStringList();
        QTest::newRow("an env with options stays a wrapper")
            << "env -u DISPLAY %command%" << radeon << "" << true << "env -u DISPLAY %command%"
            << "env -u DISPLAY %command%" << QStringList();
        QTest::newRow("blanks between words made single, not inside quotes")
            << R"(  FOO=1    %command%   -name  "Two  Words"  )" << radeon << "" << true
            << R"(env FOO=1 %command% -name "Two  Words")"
            << R"(FOO=1 %command% -name "Two  Words")" << QStringList();
        QTest::newRow("the rendering GPU's variables are the tool's, even with one GPU")
            << "DRI_PRIME=1 MESA_VK_DEVICE_SELECT=1002:73bf PROTON_LOG=1 %command%" << radeon << "" << true
            << "env PROTON_LOG=1 %command%"
            << "PROTON_LOG=1 %command%" << QStringList{"DRI_PRIME", "MESA_VK_DEVICE_SELECT"};
        QTest::newRow("the rendering GPU's variables beside the tool's")
            << "DRI_PRIME=1 %command%" << nvidia << "" << true << gpuEnv + " %command%"
            << "" << QStringList{"DRI_PRIME"};
        QTest::newRow("frame generation's variables are the tool's while it sets them")
            << "GAMESCOPE_FRAMEGEN=off GAMESCOPE_FRAMEGEN_DEBUG=1 TARVIKSURGE=0 %command%" << radeon << ""
            << true << "env GAMESCOPE_FRAMEGEN_DEBUG=1 %command%"
            << "GAMESCOPE_FRAMEGEN_DEBUG=1 %command%" << QStringList{"GAMESCOPE_FRAMEGEN", "TARVIKSURGE"};
        QTest::newRow("and reach the game when frame generation is off")
            << "GAMESCOPE_FRAMEGEN=off %command%" << radeon << "" << false
            << "env GAMESCOPE_FRAMEGEN=off %command%"
            << "GAMESCOPE_FRAMEGEN=off %command%" << QStringList();
        QTest::newRow("the library path is the tool's when it sets one")
            << "LD_LIBRARY_PATH=/mine gamemoderun %command%" << nvidia << "/opt/tgs/lib" << true
            << R"(env -u LD_LIBRARY_PATH ${LD_LIBRARY_PATH+"LD_LIBRARY_PATH=$LD_LIBRARY_PATH"} )"
               "MESA_VK_DEVICE_SELECT=10de:2820! DRI_PRIME=pci-0000_01_00_0 gamemoderun %command%"
            << "gamemoderun %command%" << QStringList{"LD_LIBRARY_PATH"};
        QTest::newRow("and the game's otherwise") << "LD_LIBRARY_PATH=/mine %command%" << radeon << "" << true
                                                  << "env LD_LIBRARY_PATH=/mine %command%"
                                                  << "LD_LIBRARY_PATH=/mine %command%" << QStringList();
        QTest::newRow("a refused text is left out")
            << "PROTON_LOG=1 %command% ; rm -rf ~" << nvidia << "" << true << gpuEnv + " %command%"
            << "" << QStringList();
        // Behind env the shell expands no "~" in a value: "$HOME" it does expand.
        QTest::newRow("a value's leading ~/ as $HOME")
            << "DXVK_CONFIG_FILE=~/dxvk.conf %command%" << radeon << "" << true
            << R"(env DXVK_CONFIG_FILE="$HOME"/dxvk.conf %command%)"
            << "DXVK_CONFIG_FILE=~/dxvk.conf %command%" << QStringList();
        QTest::newRow("~ alone, and after each colon of a value")
            << "A=~ B=~/x:/opt:~/y:~ %command%" << radeon << "" << true
            << R"(env A="$HOME" B="$HOME"/x:/opt:"$HOME"/y:"$HOME" %command%)"
            << "A=~ B=~/x:/opt:~/y:~ %command%" << QStringList();
        QTest::newRow("a ~ the shell keeps as it is stays")
            << R"(A='~/x' B=/opt/~/x C=~user/x D=x~/y E="a:~/b" %command% ~/arg)" << radeon << "" << true
            << R"(env A='~/x' B=/opt/~/x C=~user/x D=x~/y E="a:~/b" %command% ~/arg)"
            << R"(A='~/x' B=/opt/~/x C=~user/x D=x~/y E="a:~/b" %command% ~/arg)" << QStringList();
        QTest::newRow("a wrapper's ~ is expanded where it stands")
            << "~/bin/wrap %command%" << radeon << "" << true << "~/bin/wrap %command%"
            << "~/bin/wrap %command%" << QStringList();
        QTest::newRow("$HOME written out reads back as ~")
            << R"(DXVK_CONFIG_FILE="$HOME"/dxvk.conf %command%)" << radeon << "" << true
            << R"(env DXVK_CONFIG_FILE="$HOME"/dxvk.conf %command%)"
            << "DXVK_CONFIG_FILE=~/dxvk.conf %command%" << QStringList();
    }

    void ownOptionsInTheLine()
    {
        QFETCH(QString, ownOptions);
        QFETCH(GpuInfo, render);
        QFETCH(QString, libraryPath);
        QFETCH(bool, framegen);
        QFETCH(QString, game);
        QFETCH(QString, back);
        QFETCH(QStringList, unused);
        GameConfig c;
        c.framegen = framegen;
        c.ownOptions = ownOptions;
        const QString line = LaunchOptionsCodec::build(c, radeon, render, libraryPath, {}, 144);
        const qsizetype separator = line.indexOf(QStringLiteral(" -g -- "));
        // indexOf gives -1 when the separator is missing, and mid() would then cut at an arbitrary
        // place. The whole line is printed instead.
        QVERIFY2(separator > 0, qPrintable(line));
        // The separator " -g -- " is seven characters long, so the game's part begins right behind
        // it.
        QCOMPARE(line.mid(separator + 7), game);
        QVERIFY(LaunchOptionsCodec::isManaged(line));

        const GameConfig parsed = LaunchOptionsCodec::parse(line);
        // The parsed record cannot simply equal c. For instance, the automatic cap was written as
        // -r 108 at 144 Hz and reads back as a fixed 108. expectedRoundTrip takes the path and the
        // rate to work out such differences.
        QCOMPARE(parsed, expectedRoundTrip(c, {}, 144, back));
        // Everything but the own options is kept from c. If their regular form builds the same
        // line, reading and writing again cannot keep changing a game's line.
        GameConfig again = c;
        again.ownOptions = parsed.ownOptions;
        QCOMPARE(LaunchOptionsCodec::build(again, radeon, render, libraryPath, {}, 144), line);
        QCOMPARE(LaunchOptionsCodec::unusedOwnVariables(c, radeon, render, libraryPath, {}), unused);
    }

    // Texts the compositor's command cannot carry are refused with the reason, and left out of the
    // line; the same characters where the shell reads them as part of a word are fine.
    void refusedOwnOptions_data()
    {
        QTest::addColumn<QString>("ownOptions");
        QTest::addColumn<QString>("reason"); // empty: usable
        const auto ends = [](const char *c) {
            return QStringLiteral("Not used: %1 outside quotes would end the compositor's command. Put it in "
                                  "quotes if it belongs to a value.")
                .arg(QLatin1String(c));
        };
        const auto runs = [](const char *c) {
            return QStringLiteral("Not used: %1 would run a command of its own inside the line.")
                .arg(QLatin1String(c));
        };
        QTest::newRow("a second command") << "%command% ; echo done" << ends(";");
        QTest::newRow("and") << "%command% && echo done" << ends("&");
        QTest::newRow("a pipe") << "%command% | tee log" << ends("|");
        QTest::newRow("output redirected") << "%command% > log" << ends(">");
        QTest::newRow("input redirected") << "%command% < in" << ends("<");
        QTest::newRow("a subshell") << "( %command% )" << ends("(");
        QTest::newRow("backquotes") << "FOO=`id -u` %command%" << runs("`");
        QTest::newRow("a command substitution") << "FOO=$(id -u) %command%" << runs("$(");
        QTest::newRow("a substitution in double quotes") << "FOO=\"$(id -u)\" %command%" << runs("$(");
        QTest::newRow("a comment") << "#PROTON_LOG=1 %command%"
                                   << "Not used: a word that starts with # would hide the rest of the line "
                                      "from the shell.";
        QTest::newRow("a quote never closed") << "FOO=\"a %command%"
                                              << "Not used: a quote is not closed.";
        QTest::newRow("a backslash at the end") << "%command% -x \\"
                                                << "Not used: it ends in a backslash.";
        QTest::newRow("a line break") << "FOO=1\n%command%"
                                      << "Not used: it holds a line break or another control character.";
        QTest::newRow("%command% twice") << "%command% %command%"
                                         << "Not used: %command% stands in it more than once.";
        QTest::newRow("%command% inside a word")
            << "\"%command%\" -x"
            << "Not used: %command% must stand on its own, with a blank on each side.";

        const auto uses = [](const char *name, const char *used) {
            return QStringLiteral("Not used: %1 uses $%2, which these options set before it; inside the line "
                                  "it would not get that value. Write the value out instead.")
                .arg(QLatin1String(name), QLatin1String(used));
        };
        QTest::newRow("a value using a variable set before it") << "A=1 B=$A %command%" << uses("B", "A");
        QTest::newRow("in braces, inside double quotes")
            << "DIR=/opt/x LIB=\"${DIR}/lib\" %command%" << uses("LIB", "DIR");
        QTest::newRow("with a default") << "A=1 B=${A:-2} %command%" << uses("B", "A");
        QTest::newRow("its length") << "A=1 B=${#A} %command%" << uses("B", "A");
        QTest::newRow("after the user's env") << "env A=1 B=x$A %command%" << uses("B", "A");
        QTest::newRow("set twice, the second using the first") << "A=1 A=$A:2 %command%" << uses("A", "A");
        const auto shellCommand = [](const char *name) {
            return QStringLiteral(
                       "Not used: %1 is a command of the shell, not a program, and cannot start the "
                       "game inside the line. Leave it out.")
                .arg(QLatin1String(name));
        };
        QTest::newRow("exec") << "exec gamemoderun %command%" << shellCommand("exec");
        QTest::newRow("exec after variables") << "PROTON_LOG=1 exec %command% -dx11" << shellCommand("exec");
        QTest::newRow("a quoted eval") << "'eval' %command%" << shellCommand("eval");
        QTest::newRow("command") << "command %command%" << shellCommand("command");
        QTest::newRow("a reserved word") << "! %command%" << shellCommand("!");

        QTest::newRow("a variable set after the one using it") << "B=$A A=1 %command%"
                                                               << "";
        QTest::newRow("a variable's own earlier value") << "PATH=/opt/bin:$PATH %command%"
                                                        << "";
        QTest::newRow("a name that only begins like one set before") << "A=1 B=$AB %command%"
                                                                     << "";
        QTest::newRow("a variable set before, in single quotes") << "A=1 B='$A' %command%"
                                                                 << "";
        QTest::newRow("an escaped dollar") << "A=1 B=\\$A %command%"
                                           << "";
        QTest::newRow("a variable set before, in the game's arguments") << "A=1 %command% -x $A"
                                                                        << "";
        QTest::newRow("a shell command as a wrapper's argument") << "strace -e read %command%"
                                                                 << "";
        QTest::newRow("a program that is a shell command too") << "nice -n 5 %command%"
                                                               << "";
        QTest::newRow("a semicolon in double quotes") << "WINEDLLOVERRIDES=\"d3d11=n;dxgi=n\" %command%"
                                                      << "";
        QTest::newRow("a pipe in single quotes") << "FOO='a|b' %command%"
                                                 << "";
        QTest::newRow("an escaped semicolon") << "FOO=a\\;b %command%"
                                              << "";
        QTest::newRow("a substitution in single quotes") << "FOO='$(id)' %command%"
                                                         << "";
        QTest::newRow("a # inside a word") << "%command% -level=#3"
                                           << "";
        QTest::newRow("a variable") << "FOO=$HOME/x %command%"
                                    << "";
        QTest::newRow("a tab between words") << "FOO=1\t%command%"
                                             << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void refusedOwnOptions()
    {
        QFETCH(QString, ownOptions);
        QFETCH(QString, reason);
        QCOMPARE(LaunchOptionsCodec::ownOptionsProblem(ownOptions), reason);
        GameConfig c;
        c.ownOptions = ownOptions;
        const QString line = LaunchOptionsCodec::build(c, radeon, radeon, {}, {}, 144);
        if (!reason.isEmpty()) {
            // A refused text leaves the line exactly as if there were no own options, without
            // keeping its usable parts.
            QVERIFY2(line.endsWith(QStringLiteral(" -g -- %command%")), qPrintable(line));
            QCOMPARE(LaunchOptionsCodec::parse(line).ownOptions, QString());
        } else if (!ownOptions.isEmpty()) {
            // Compositor and game share one GPU here, so build adds no env of its own. A line that
            // still ended like this would mean the text was dropped although no problem was
            // reported. An empty text is excepted, since that ending is right for it.
            QVERIFY2(!line.endsWith(QStringLiteral(" -g -- %command%")), qPrintable(line));
        }
    }

    // Words the user put in Steam's box before the tool's line: commands wrap the compositor and
    // the game in it, so they become the game's first wrappers, with the variables before them;
    // what the game's command cannot carry is refused, and named. The tool's settings are read as
    // if they were not there (a wrapper's -r is no frame cap).
    void wordsBeforeTheLine_data()
    {
        QTest::addColumn<QString>("before"); // put in front of the tool's line
        QTest::addColumn<QString>("own");    // the tool's line's own options
        QTest::addColumn<QString>("back");   // the own options parse reads
        QTest::addColumn<bool>("refused");   // ownOptionsProblem refuses them

        QTest::newRow("a wrapper") << "gamemoderun"
                                   << ""
                                   << "gamemoderun %command%" << false;
        QTest::newRow("a wrapper before the game's own wrappers and variables")
            << "gamemoderun"
            << "PROTON_LOG=1 mangohud %command% -dx11"
            << "PROTON_LOG=1 gamemoderun mangohud %command% -dx11" << false;
        QTest::newRow("a variable, then a wrapper with its options")
            << "DXVK_HUD=fps nice -n 5"
            << "%command% -dx11"
            << "DXVK_HUD=fps nice -n 5 %command% -dx11" << false;
        QTest::newRow("a wrapper's option that reads like the tool's") << "chrt -r 10"
                                                                       << ""
                                                                       << "chrt -r 10 %command%" << false;
        QTest::newRow("an env with options") << "env -u DISPLAY"
                                             << ""
                                             << "env -u DISPLAY %command%" << false;
        QTest::newRow("variables alone") << "PROTON_LOG=1"
                                         << ""
                                         << "PROTON_LOG=1 %command%" << false;
        QTest::newRow("a second command") << "ionice -c3 ;"
                                          << "%command% -dx11"
                                          << "ionice -c3 ; %command% -dx11" << true;
        QTest::newRow("a subshell") << "("
                                    << ""
                                    << "( %command%" << true;
    }

    void wordsBeforeTheLine()
    {
        QFETCH(QString, before);
        QFETCH(QString, own);
        QFETCH(QString, back);
        QFETCH(bool, refused);
        GameConfig c;
        c.upscaling = true;
        c.ownOptions = own;
        const QString toolLine = LaunchOptionsCodec::build(c, radeon, nvidia, {}, {}, 144);
        const QString line = before + QLatin1Char(' ') + toolLine;
        QVERIFY(LaunchOptionsCodec::isManaged(line));

        GameConfig parsed = LaunchOptionsCodec::parse(line);
        QCOMPARE(parsed.ownOptions, back);
        QCOMPARE(LaunchOptionsCodec::ownOptionsProblem(parsed.ownOptions).isEmpty(), !refused);
        GameConfig settings = parsed;
        settings.ownOptions = LaunchOptionsCodec::parse(toolLine).ownOptions;
        QCOMPARE(settings, LaunchOptionsCodec::parse(toolLine));
        // Built again, the wrappers are the game's, after the compositor's "--".
        const QString again = LaunchOptionsCodec::build(parsed, radeon, nvidia, {}, {}, 144);
        QVERIFY2(again.startsWith(LaunchOptionsCodec::managedMarker), qPrintable(again));
        if (!refused)
            QCOMPARE(LaunchOptionsCodec::parse(again).ownOptions, back);
    }

    // Steam runs the line with sh: a library path with other characters than these is quoted, and a
    // path that no quoting can carry is left out. The path never changes what parse reads.
    void libraryPathForTheShell_data()
    {
        QTest::addColumn<QString>("libraryPath");
        QTest::addColumn<QString>("element"); // empty: no LD_LIBRARY_PATH at all
        QTest::newRow("plain") << "/opt/tgs/lib"
                               << "LD_LIBRARY_PATH=/opt/tgs/lib";
        QTest::newRow("every character that needs no quotes")
            << "/opt/gs-1.2_x@y+z%,=a:/usr/lib"
            << "LD_LIBRARY_PATH=/opt/gs-1.2_x@y+z%,=a:/usr/lib";
        QTest::newRow("blanks") << "/home/me/My Games/gs/lib"
                                << "LD_LIBRARY_PATH='/home/me/My Games/gs/lib'";
        QTest::newRow("a dollar") << "/opt/$HOME/lib"
                                  << "LD_LIBRARY_PATH='/opt/$HOME/lib'";
        QTest::newRow("a letter outside ASCII") << "/home/j\u00fcrgen/gs"
                                                << "LD_LIBRARY_PATH='/home/j\u00fcrgen/gs'";
        QTest::newRow("shell characters") << "/opt/a;b&c|d"
                                          << "LD_LIBRARY_PATH='/opt/a;b&c|d'";
        QTest::newRow("option texts inside") << "/opt/x -w 5 -F fsr -r 9 GAMESCOPE_FRAMEGEN=auto -- %command%"
                                             << "LD_LIBRARY_PATH='/opt/x -w 5 -F fsr -r 9 "
                                                "GAMESCOPE_FRAMEGEN=auto -- %command%'";
        // The shell expands no "~" inside quotes, nor after the first colon of an assignment's value
        // in every shell: a folder from the home directory is written with "$HOME".
        QTest::newRow("a folder in the home directory") << "~/gs/lib"
                                                        << "LD_LIBRARY_PATH=\"$HOME\"/gs/lib";
        QTest::newRow("the home directory, and one with blanks after another folder")
            << "/opt/gs/lib:~:~/My Games/gs"
            << "LD_LIBRARY_PATH=/opt/gs/lib:\"$HOME\":\"$HOME\"/'My Games/gs'";
        QTest::newRow("a ~ inside a folder's name stays") << "/opt/~/lib"
                                                          << "LD_LIBRARY_PATH='/opt/~/lib'";
        QTest::newRow("another user's home stays") << "~games/lib"
                                                   << "LD_LIBRARY_PATH='~games/lib'";
        QTest::newRow("a single quote") << "/home/o'brien/gs"
                                        << "";
        QTest::newRow("a double quote") << "/opt/\"gs\""
                                        << "";
        QTest::newRow("a backslash") << "/opt/gs\\lib"
                                     << "";
        QTest::newRow("a control character") << "/opt/gs\tlib"
                                             << "";
    }

    void libraryPathForTheShell()
    {
        QFETCH(QString, libraryPath);
        QFETCH(QString, element);
        GameConfig c = allFramegenExtras();
        c.framegen = false;
        c.ownOptions = QStringLiteral("PROTON_LOG=1 %command% -dx11");
        const QString line = LaunchOptionsCodec::build(c, radeon, nvidia, libraryPath, lsfgDll, 144);
        if (element.isEmpty())
            QVERIFY2(!line.contains(QStringLiteral("LD_LIBRARY_PATH")), qPrintable(line));
        else
            QVERIFY2(line.startsWith("TARVIKSURGE=1 " + element +
                                     "${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} tarviksurge-gamescope "),
                     qPrintable(line));
        QCOMPARE(LaunchOptionsCodec::parse(line), LaunchOptionsCodec::parse(LaunchOptionsCodec::build(
                                                      c, radeon, nvidia, QString(), lsfgDll, 144)));
        QCOMPARE(unusablePrefixCharacter(libraryPath) < 0, !element.isEmpty());
    }

    // Gamescope lines the user wrote, read when the game is checked: what the controls start from,
    // what the game keeps, and what the tool's line leaves out.
    void gamescopeLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<GameConfig>("expected");
        QTest::addColumn<QStringList>("dropped");
        // Builds the expected record from plain numbers. Switches that no line in this table sets
        // are turned off here, as parse does.
        const auto record = [](int renderW, int renderH, int outputW, int outputH, int cap, bool fsr,
                               const QString &own) {
            GameConfig c;
            c.upscaling = fsr;
            // Without fsr parse ignores -w and -h, so the sizes passed in are replaced by the
            // defaults and callers need not think about it.
            if (!fsr) {
                renderW = 1280;
                renderH = 720;
            }
            c.renderW = renderW;
            c.renderH = renderH;
            c.outputW = outputW;
            c.outputH = outputH;
            c.framegen = false;
            // One number covers both fields: 0 means no cap in the line, anything above it a fixed
            // one.
            c.framecap = cap > 0;
            c.caphz = cap;
            c.renderres = false;
            c.ownOptions = own;
            return c;
        };
        QTest::newRow("plain, by name")
            << "gamescope -w 1920 -h 1080 -W 2560 -H 1440 -F fsr -r 60 -f -- %command%"
            << record(1920, 1080, 2560, 1440, 60, true, {}) << QStringList();
        // There is no -r, so the cap is off. The env behind "--" disappears from the own options
        // while its assignment and the wrapper stay.
        QTest::newRow("by path, the older -U, the game's own options")
            << "/usr/games/gamescope -w 1280 -h 720 -W 1920 -H 1080 -U -f -- env DXVK_ASYNC=1 mangohud "
               "%command% -dx11"
            << record(1280, 720, 1920, 1080, 0, true, "DXVK_ASYNC=1 mangohud %command% -dx11")
            << QStringList();
        // Each long option means the same as its short form. An option that is not carried over is
        // reported together with its value as one entry, "--fsr-sharpness 5".
        QTest::newRow("long options, the tool's own compositor")
            << "~/bin/tarviksurge-gamescope --nested-width 1600 --nested-height 900 --output-width 2560 "
               "--output-height 1440 --filter fsr --nested-refresh 72 --fsr-sharpness 5 -- %command%"
            << record(1600, 900, 2560, 1440, 72, true, {}) << QStringList{"--fsr-sharpness 5"};
        // Also the base for the record with mangoapp below, so the three frame generation fields
        // are set once.
        GameConfig framegen = record(1280, 720, 2560, 1440, 0, false, {});
        framegen.framegen = true;
        framegen.holdback = 2;
        GameConfig withMangoapp = framegen;
        withMangoapp.mangohud = true;
        // -o takes a value and -e and -b do not. The reader has to know the difference, or 30
        // would be listed as a word of its own. --mangoapp has a field in the record and so is not
        // reported.
        QTest::newRow("frame generation, options the tool does not carry")
            << "GAMESCOPE_FRAMEGEN=auto GAMESCOPE_FRAMEGEN_HOLDBACK=2 gamescope -W 2560 -H 1440 --mangoapp "
               "-o 30 "
               "-e -b -- %command%"
            << withMangoapp << QStringList{"-o 30", "-e", "-b"};
        GameConfig hdr = record(1280, 720, 3840, 2160, 0, false, "PROTON_LOG=1 %command%");
        hdr.hdr = true;
        // HDR is carried over, and with it DXVK_HDR, which the tool's line sets for HDR itself.
        QTest::newRow("commands and variables around the compositor")
            << "DXVK_HDR=1 gamemoderun gamescope --hdr-enabled -W 3840 -H 2160 -F nis --backend drm -- env "
               "DRI_PRIME=1 PROTON_LOG=1 %command%"
            << hdr << QStringList{"gamemoderun", "-F nis", "--backend drm", "DRI_PRIME=1"};
        // Nothing else in this line asks for HDR, so the variable is kept as an own option instead
        // of being folded into the HDR setting.
        GameConfig withoutHdr = record(1280, 720, 1920, 1080, 0, false, "DXVK_HDR=1 %command%");
        QTest::newRow("DXVK_HDR without HDR is the game's own")
            << "gamescope -- env DXVK_HDR=1 %command%" << withoutHdr << QStringList();
        // The variable stands before the compositor and applied to it, so it is reported with its
        // value and not handed to the game.
        QTest::newRow("the compositor's libraries")
            << "LD_LIBRARY_PATH=/opt/gs/lib gamescope -- %command%"
            << record(1280, 720, 1920, 1080, 0, false, {}) << QStringList{"LD_LIBRARY_PATH=/opt/gs/lib"};
        // The quotes make one word of the path in spite of its blank, and the name is taken from
        // its last part.
        QTest::newRow("a quoted path")
            << "\"/opt/My Games/gamescope\" -W 1920 -H 1200 -- %command% -windowed"
            << record(1280, 720, 1920, 1200, 0, false, "%command% -windowed") << QStringList();
        // Here %command% marks where the compositor's options end, in place of the "--".
        QTest::newRow("without --") << "gamescope -W 2560 -H 1440 %command%"
                                    << record(1280, 720, 2560, 1440, 0, false, {}) << QStringList();
    }

    void gamescopeLines()
    {
        QFETCH(QString, line);
        QFETCH(GameConfig, expected);
        QFETCH(QStringList, dropped);
        // Each line must belong to the kind these functions are meant for; otherwise the row would
        // test them on input they do not get.
        QVERIFY(LaunchOptionsCodec::isUnmarkedGamescopeLine(line));
        QCOMPARE(LaunchOptionsCodec::parse(line), expected);
        QCOMPARE(LaunchOptionsCodec::droppedGamescopeOptions(line), dropped);
        // The own options can also be asked for separately and must then be the same text that
        // parse stores in the record.
        QCOMPARE(LaunchOptionsCodec::takeOverOwnOptions(line), expected.ownOptions);
    }

    // Variables a gamescope line sets before the compositor reach the compositor and the game; in the
    // tool's line they follow its "--" and reach the game alone. Those still among the game's own
    // options are named.
    void gameOnlyVariables_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("ownOptions"); // what the user has made of them since
        QTest::addColumn<QString>("taken");      // the own options taken from the line
        QTest::addColumn<QStringList>("gameOnly");
        QTest::newRow("before the compositor")
            << "DXVK_HUD=1 PROTON_LOG=1 gamescope -W 2560 -H 1440 -- %command%"
            << "DXVK_HUD=1 PROTON_LOG=1 %command%"
            << "DXVK_HUD=1 PROTON_LOG=1 %command%" << QStringList{"DXVK_HUD", "PROTON_LOG"};
        QTest::newRow("after its -- they were the game's already") << "gamescope -- env DXVK_HUD=1 %command%"
                                                                   << "DXVK_HUD=1 %command%"
                                                                   << "DXVK_HUD=1 %command%" << QStringList();
        QTest::newRow("the tool's own and the library path are not the game's")
            << "GAMESCOPE_FRAMEGEN=auto LD_LIBRARY_PATH=/opt/gs/lib DRI_PRIME=1 MANGOHUD=1 gamescope -- "
               "%command%"
            << "MANGOHUD=1 %command%"
            << "MANGOHUD=1 %command%" << QStringList{"MANGOHUD"};
        QTest::newRow("one the user has taken out since")
            << "DXVK_HUD=1 PROTON_LOG=1 gamescope -- %command%"
            << "PROTON_LOG=1 %command% -dx11"
            << "DXVK_HUD=1 PROTON_LOG=1 %command%" << QStringList{"PROTON_LOG"};
        QTest::newRow("a ~ the shell expanded there")
            << "DXVK_CONFIG_FILE=~/dxvk.conf gamescope -- %command%"
            << "DXVK_CONFIG_FILE=~/dxvk.conf %command%"
            << "DXVK_CONFIG_FILE=~/dxvk.conf %command%" << QStringList{"DXVK_CONFIG_FILE"};
    }

    void gameOnlyVariables()
    {
        QFETCH(QString, line);
        QFETCH(QString, ownOptions);
        QFETCH(QString, taken);
        QFETCH(QStringList, gameOnly);
        QCOMPARE(LaunchOptionsCodec::takeOverOwnOptions(line), taken);
        QCOMPARE(LaunchOptionsCodec::gameOnlyGamescopeVariables(line, ownOptions), gameOnly);
    }

    // Each build of the compositor gets the line in the words its --help lists (the real texts the
    // project keeps): the options the lines can do without are left out where a build lacks them,
    // FSR is -U before -F existed, and the line reads back as the same record.
    void spellingByBuild_data()
    {
        QTest::addColumn<QString>("build"); // "" for a list that could not be read
        QTest::addColumn<GameConfig>("config");
        QTest::addColumn<QString>("arguments"); // between the program and its "--"
        QTest::addColumn<QStringList>("leftOut");
        const QString sizes = QStringLiteral("--prefer-vk-device 1002:73bf -w 1280 -h 720 -W 1920 -H 1080");
        const GameConfig upscaled;
        const GameConfig plain = with([](GameConfig &c) {
            c.upscaling = false;
            c.framecap = false;
            c.hdr = c.mangohud = true;
        });
        const QString plainSizes =
            QStringLiteral("--prefer-vk-device 1002:73bf -w 1920 -h 1080 -W 1920 -H 1080");
        const QStringList old{"--backend", "--force-windows-fullscreen", "-g"};
        QTest::newRow("3.11.49, upscaled") << "3.11.49" << upscaled << sizes + " -U -r 108 -f" << old;
        QTest::newRow("3.11.49, HDR and MangoHud kept: it asks before Apply")
            << "3.11.49" << plain << plainSizes + " --hdr-enabled --mangoapp -f" << old;
        QTest::newRow("3.12.5, upscaled")
            << "3.12.5" << upscaled << sizes + " -F fsr -r 108 -f --force-windows-fullscreen -g"
            << QStringList{"--backend"};
        QTest::newRow("3.14.2, HDR and MangoHud")
            << "3.14.2" << plain << plainSizes + " --hdr-enabled --mangoapp -f --force-windows-fullscreen -g"
            << QStringList{"--backend"};
        QTest::newRow("3.16.4, upscaled")
            << "3.16.4" << upscaled
            << "--backend sdl " + sizes + " -F fsr -r 108 -f --force-windows-fullscreen -g" << QStringList();
        QTest::newRow("an unknown list: the newest spelling")
            << "" << upscaled << "--backend sdl " + sizes + " -F fsr -r 108 -f --force-windows-fullscreen -g"
            << QStringList();
    }

    void spellingByBuild()
    {
        QFETCH(QString, build);
        QFETCH(GameConfig, config);
        QFETCH(QString, arguments);
        QFETCH(QStringList, leftOut);
        const CompositorHelp help =
            build.isEmpty() ? CompositorHelp()
                            : compositorHelpFromText(QString::fromUtf8(compositorHelpText(build)));
        QCOMPARE(help.known, !build.isEmpty());
        const LaunchOptionsCodec::CompositorSpelling spelling = LaunchOptionsCodec::compositorSpelling(help);
        QCOMPARE(LaunchOptionsCodec::leftOutOptions(spelling), leftOut);
        const QString line = LaunchOptionsCodec::build(config, radeon, radeon, {}, {}, 144, spelling);
        const QString compositor = QStringLiteral(" tarviksurge-gamescope ");
        const qsizetype start = line.indexOf(compositor) + compositor.size();
        QCOMPARE(line.mid(start, line.indexOf(QStringLiteral(" -- ")) - start), arguments);
        QCOMPARE(LaunchOptionsCodec::compositorArguments(config, radeon, 144, spelling).join(' '), arguments);
        // What the build must accept: every option of the line, in its order.
        QStringList options;
        for (const QString &word : arguments.split(' ')) {
            if (word.startsWith('-'))
                options << word;
        }
        QCOMPARE(LaunchOptionsCodec::compositorOptions(config, spelling), options);
        QCOMPARE(LaunchOptionsCodec::parse(line),
                 LaunchOptionsCodec::parse(LaunchOptionsCodec::build(config, radeon, radeon, {}, {}, 144)));
        QVERIFY(LaunchOptionsCodec::lineAgreesWithRecord(line, config));
    }

    // Lines as the build before the user's own options wrote them, with every kind of library path
    // it let through, read as they were: the line's part after "--" holds only the tool's.
    void linesWrittenBefore_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<GameConfig>("expected");
        // The device id here stands without an exclamation mark. parse must recognise both forms,
        // or the older one would turn up among the user's own options.
        const QString tail = QStringLiteral(
            "GAMESCOPE_FRAMEGEN=auto GAMESCOPE_FRAMEGEN_HOLDBACK=2 TARVIKSURGE_FG_RENDER_RES=1 "
            "tarviksurge-gamescope --backend sdl --prefer-vk-device 1002:73bf -w 1600 -h 900 -W 2560 -H 1440 "
            "-F fsr -r 72 -f --force-windows-fullscreen -g -- env MESA_VK_DEVICE_SELECT=10de:2820 "
            "DRI_PRIME=pci-0000_01_00_0 %command%");
        // Upscaling, frame generation and the cap are on by default, and so is renderres. The line
        // carries an element for each, so only the numbers need to be set.
        const GameConfig record = with([](GameConfig &c) {
            c.renderW = 1600;
            c.renderH = 900;
            c.outputW = 2560;
            c.outputH = 1440;
            c.holdback = 2;
            c.caphz = 72;
        });
        QTest::newRow("no library path") << "TARVIKSURGE=1 " + tail << record;
        QTest::newRow("a plain library path")
            << "TARVIKSURGE=1 LD_LIBRARY_PATH=/opt/tgs/lib " + tail << record;
        // Without quotes the path falls apart at its blank and leaves a stray word before the
        // compositor. It must not hide the compositor or become an own option.
        QTest::newRow("a library path with blanks")
            << "TARVIKSURGE=1 LD_LIBRARY_PATH=/home/me/My Games/gs/lib " + tail << record;
        // The single quote opens a quotation that is never closed. A reader that followed the
        // shell's rules strictly would swallow the rest of the line and find no settings.
        QTest::newRow("a library path with a single quote")
            << "TARVIKSURGE=1 LD_LIBRARY_PATH=/home/o'brien/gs " + tail << record;
        // renderres is off in the result although it is on by default: the line has no variable
        // for it, and parse reads that as off.
        QTest::newRow("example C") << "TARVIKSURGE=1 tarviksurge-gamescope --backend sdl --prefer-vk-device "
                                      "1002:73bf -w 1280 -h 720 "
                                      "-W 1920 -H 1080 -F fsr -f --force-windows-fullscreen -g -- %command%"
                                   << with([](GameConfig &c) {
                                          c.framegen = false;
                                          c.framecap = false;
                                          c.renderres = false;
                                      });
    }

    void linesWrittenBefore()
    {
        QFETCH(QString, line);
        QFETCH(GameConfig, expected);
        QVERIFY(LaunchOptionsCodec::isManaged(line));
        QCOMPARE(LaunchOptionsCodec::parse(line), expected);
    }

    // The options the compositor must accept for a record's line: the compositor part of the line
    // that build writes, option by option.
    void compositorOptions_data()
    {
        QTest::addColumn<GameConfig>("config");
        QTest::addColumn<QStringList>("options");
        // These six have a value each, but the list holds only the names. They are written for
        // every record, since sizes are given with upscaling on or off.
        const QStringList always{"--backend", "--prefer-vk-device", "-w", "-h", "-W", "-H"};
        const QStringList tail{"-f", "--force-windows-fullscreen", "-g"};
        QTest::newRow("defaults") << GameConfig() << always + QStringList{"-F", "-r"} + tail;
        QTest::newRow("no upscaling, no cap") << with([](GameConfig &c) {
            c.upscaling = false;
            c.framecap = false;
        }) << always + tail;
        // Both extra options stand after the cap and before -f, in the order in which build writes
        // them.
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
        // Starts behind the program's name and stops at "--", so the variables before and the
        // game's env after it stay out. The loop relies on build writing that "--" in every line.
        for (qsizetype i = words.indexOf("tarviksurge-gamescope") + 1; words[i] != "--"; ++i) {
            // Values such as sdl, 1280 or fsr do not begin with a dash, which leaves the option
            // names alone.
            if (words[i].startsWith('-'))
                inLine << words[i];
        }
        QCOMPARE(inLine, options);
    }

    // Each row changes fields of the default record; the expected record is the default changed by
    // `fixed`. The line built from the result never holds a negative number.
    void clampToEditorRanges_data()
    {
        QTest::addColumn<GameConfig>("config");
        QTest::addColumn<GameConfig>("expected");
        // Both functions get a fresh default record, so "fixed" must describe the whole result and
        // not just the step from the changed record.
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
        // The limits themselves are allowed: 320 to 7680 for widths and 200 to 4320 for heights,
        // for the render and the output size alike.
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
        // Each size is limited on its own, so one record can end with a width at the minimum and a
        // height at the maximum. No proportion between the two is kept.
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
        // An unknown holdback goes to the default and not to the nearest allowed value: 3 becomes
        // 1, not 2.
        row(
            "hold-back 3 is shown and kept as 1", [](GameConfig &c) { c.holdback = 3; }, same);
        row(
            "negative hold-back is 1", [](GameConfig &c) { c.holdback = -2; }, same);
        kept("LSFG stays", [](GameConfig &c) { c.fgbackend = 1; });
        // A number that names no backend is treated the same way and falls back to 0.
        row(
            "unknown backend is MCFI", [](GameConfig &c) { c.fgbackend = 7; }, same);
        row(
            "negative backend is MCFI", [](GameConfig &c) { c.fgbackend = -1; }, same);
        // Anything below 0 becomes 0, which means automatic. It is not raised to 20, as that would
        // turn an automatic cap into a fixed one.
        row(
            "negative cap is automatic", [](GameConfig &c) { c.caphz = -3; }, same);
        // A positive number is meant as a fixed cap, so it is raised to the smallest one offered
        // and does not become automatic.
        row(
            "cap 1 is the lowest fixed cap", [](GameConfig &c) { c.caphz = 1; },
            [](GameConfig &c) { c.caphz = 20; });
        kept("cap 20 stays", [](GameConfig &c) { c.caphz = 20; });
        kept("cap 480 stays", [](GameConfig &c) { c.caphz = 480; });
        row(
            "cap 481 is the highest", [](GameConfig &c) { c.caphz = 481; },
            [](GameConfig &c) { c.caphz = 480; });
        // The number is kept even though it has no effect while the switch is off, so turning the
        // limit on again brings 72 back.
        kept("cap kept while the limit is off", [](GameConfig &c) {
            c.framecap = false;
            c.caphz = 72;
        });
        kept("balanced pacing stays", [](GameConfig &c) { c.pacing = 22; });
        kept("aggressive pacing stays", [](GameConfig &c) { c.pacing = 14; });
        row(
            "negative pacing is off", [](GameConfig &c) { c.pacing = -14; }, same);
        // Pacing is a choice from a list and not a range: 0, 14 and 22 stay, and 125 becomes 0
        // instead of the nearest entry.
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
        // A second pass must change nothing; otherwise a record would drift each time it is
        // loaded.
        QCOMPARE(LaunchOptionsCodec::clampToEditorRanges(clamped), clamped);
        // Numbers behind a switch that is off would not reach the line, and a negative one among
        // them would go unnoticed. With all three switches on they are written.
        GameConfig everything = clamped;
        everything.framegen = everything.framecap = everything.upscaling = true;
        const QString line = LaunchOptionsCodec::build(everything, radeon, nvidia, {}, lsfgDll, 144);
        // Looks for a minus sign followed by a digit at the start of a value. Options such as -w
        // have a letter after the dash, and in pci-0000_01_00_0 the dash follows a letter, so
        // neither is taken for a negative number.
        QVERIFY2(!line.contains(QRegularExpression(QStringLiteral("[=. ]-\\d"))), qPrintable(line));
    }

    // A record agrees with a line unless the line says otherwise on something it carries. Each
    // line is built from `lineFrom` at 144 Hz on the fixture machine, unless the row says otherwise.
    void lineAgreesWithRecord_data()
    {
        QTest::addColumn<GameConfig>("record");
        QTest::addColumn<GameConfig>("lineFrom");
        QTest::addColumn<QString>("machine"); // "" the usual; "60 Hz", "no LSFG", "moved": built so
        QTest::addColumn<bool>("agrees");
        // The base uses LSFG because that is the setting a line can lose when it is built on a
        // machine without Lossless Scaling.
        const GameConfig base = with([](GameConfig &c) { c.fgbackend = 1; });
        const auto but = [&](const std::function<void(GameConfig &)> &change) {
            GameConfig c = base;
            change(c);
            return c;
        };
        QTest::newRow("its own line") << base << base << "" << true;
        // Library path and GPUs describe the machine and not the game's settings, so a difference
        // there is no disagreement.
        QTest::newRow("its own line on another machine: prefix, GPUs") << base << base << "moved" << true;
        QTest::newRow("another output width")
            << base << but([](GameConfig &c) { c.outputW = 2560; }) << "" << false;
        QTest::newRow("another output height")
            << base << but([](GameConfig &c) { c.outputH = 1440; }) << "" << false;
        QTest::newRow("no upscaling in the line")
            << base << but([](GameConfig &c) { c.upscaling = false; }) << "" << false;
        QTest::newRow("another render size")
            << base << but([](GameConfig &c) { c.renderH = 900; }) << "" << false;
        // With upscaling off the line gives the output size twice and says nothing about the
        // record's render width of 1600, so there is nothing to disagree about.
        QTest::newRow("render size of a record without upscaling") << but([](GameConfig &c) {
            c.upscaling = false;
            c.renderW = 1600;
        }) << but([](GameConfig &c) { c.upscaling = false; }) << "" << true;
        QTest::newRow("no frame generation in the line")
            << base << but([](GameConfig &c) { c.framegen = false; }) << "" << false;
        // A missing backend variable may only mean that the library was not found, so it does not
        // contradict the record. In the next row the line names lsfg outright, and that does
        // contradict a record with the other backend.
        QTest::newRow("LSFG, line built without Lossless Scaling") << base << base << "no LSFG" << true;
        QTest::newRow("MCFI, line says LSFG")
            << but([](GameConfig &c) { c.fgbackend = 0; }) << base << "" << false;
        QTest::newRow("another hold-back")
            << base << but([](GameConfig &c) { c.holdback = 2; }) << "" << false;
        QTest::newRow("interpolation at output size")
            << base << but([](GameConfig &c) { c.renderres = false; }) << "" << false;
        QTest::newRow("another pacing") << base << but([](GameConfig &c) { c.pacing = 22; }) << "" << false;
        QTest::newRow("overlay in the line")
            << base << but([](GameConfig &c) { c.debugoverlay = true; }) << "" << false;
        // Five details differ from the line's record, but with framegen off on both sides the line
        // holds none of them.
        QTest::newRow("frame generation's options while it is off") << but([](GameConfig &c) {
            c.framegen = false;
            c.fgbackend = 0;
            c.holdback = 2;
            c.renderres = false;
            c.pacing = 14;
            c.debugoverlay = true;
        }) << but([](GameConfig &c) { c.framegen = false; }) << "" << true;
        QTest::newRow("no cap in the line")
            << base << but([](GameConfig &c) { c.framecap = false; }) << "" << false;
        QTest::newRow("cap in the line, none in the record")
            << but([](GameConfig &c) { c.framecap = false; }) << base << "" << false;
        // The line says -r 45, from 60 Hz, while 144 Hz would give 108. A record with an automatic
        // cap accepts either, because the rate belongs to the display of the moment.
        QTest::newRow("automatic cap, worked out at another rate") << base << base << "60 Hz" << true;
        // The line holds a bare number and cannot tell whether it was chosen or worked out, so an
        // automatic record agrees with a fixed 90 as well.
        QTest::newRow("automatic cap against a fixed one")
            << base << but([](GameConfig &c) { c.caphz = 90; }) << "" << true;
        QTest::newRow("fixed cap, another number") << but([](GameConfig &c) { c.caphz = 72; })
                                                   << but([](GameConfig &c) { c.caphz = 90; }) << "" << false;
        // 144 Hz gives 108, the very number the record has fixed. Only the number is compared, not
        // how it came about.
        QTest::newRow("fixed cap against the automatic one of the time")
            << but([](GameConfig &c) { c.caphz = 108; }) << base << "" << true;
        QTest::newRow("fixed cap of a record without a cap") << but([](GameConfig &c) {
            c.framecap = false;
            c.caphz = 72;
        }) << but([](GameConfig &c) { c.framecap = false; }) << ""
                                                             << true;
    }

    void lineAgreesWithRecord()
    {
        QFETCH(GameConfig, record);
        QFETCH(GameConfig, lineFrom);
        QFETCH(QString, machine);
        QFETCH(bool, agrees);
        const bool moved = machine == "moved";
        // "moved" puts compositor and game on one other card and adds a library path, so that line
        // also loses the env that the usual machine's line has.
        const QString line = LaunchOptionsCodec::build(
            lineFrom, moved ? radeonInOtherSlot : radeon, moved ? radeonInOtherSlot : nvidia,
            moved ? QStringLiteral("/opt/tgs/lib") : QString(), machine == "no LSFG" ? QString() : lsfgDll,
            machine == "60 Hz" ? 60 : 144);
        QCOMPARE(LaunchOptionsCodec::lineAgreesWithRecord(line, record), agrees);
    }

    // Records within the editors' ranges come back from their line as they were, except where the
    // line cannot carry a setting, and agree with the line on any machine.
    void roundTrip()
    {
        // A fixed seed gives the same records on every run, so the number printed with a failure
        // can be found again.
        QRandomGenerator random(20240611);
        const int refreshRates[] = {0, 60, 75, 90, 120, 144, 165, 240};
        // Only values that clampToEditorRanges leaves alone, like all numbers drawn below; records
        // outside the ranges are not promised to come back unchanged.
        const int pacings[] = {0, 22, 14};
        const GpuInfo gpus[] = {radeon, radeonInOtherSlot, intel, nvidia};
        for (int i = 0; i < 5000; ++i) {
            GameConfig c;
            c.upscaling = random.bounded(2);
            // The upper bound of bounded() is excluded, so 7681 allows the full 7680.
            c.outputW = random.bounded(320, 7681);
            c.outputH = random.bounded(200, 4321);
            // Independent draws would hardly ever give equal sizes. One record in four is made so
            // on purpose, because upscaling between equal sizes cannot be read back from a line.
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
            // Half of the records get the automatic cap, which comes back as a fixed number; the
            // others get 20 to 480.
            c.caphz = random.bounded(2) ? 0 : random.bounded(20, 481);
            c.renderres = random.bounded(2);
            c.pacing = pacings[random.bounded(3)];
            c.debugoverlay = random.bounded(2);
            const int refreshHz = refreshRates[random.bounded(8)];
            const QString libraryPath = random.bounded(2) ? QStringLiteral("/opt/tgs/lib") : QString();
            const QString lsfgPath = random.bounded(2) ? lsfgDll : QString();
            // Both are drawn from the same four, so the case of one GPU for everything comes up
            // often, and so does the same model in another slot.
            const GpuInfo &compositor = gpus[random.bounded(4)];
            const GpuInfo &render = gpus[random.bounded(4)];

            // Each sample brings its text and the form in which parse should return it.
            const OwnOptionsSample &own =
                ownOptionsSamples()[random.bounded(int(ownOptionsSamples().size()))];
            c.ownOptions = own.text;
            const QString line =
                LaunchOptionsCodec::build(c, compositor, render, libraryPath, lsfgPath, refreshHz);

            const GameConfig expected = expectedRoundTrip(c, lsfgPath, refreshHz, own.back);

            QVERIFY2(LaunchOptionsCodec::isManaged(line), qPrintable(line));
            QVERIFY2(line.startsWith(QStringLiteral("TARVIKSURGE=1 ")), qPrintable(line));
            QVERIFY2(line.contains(QStringLiteral(" %command%")), qPrintable(line));
            // Two blanks in a row would point to an element written empty. Own options may hold
            // them inside quotes, so samples that do are left out of this check.
            if (!own.text.contains(QStringLiteral("  ")))
                QVERIFY2(!line.contains(QStringLiteral("  ")), qPrintable(line));
            const GameConfig parsed = LaunchOptionsCodec::parse(line);
            // Compared by hand first so that the record's number and its line are printed before
            // QCOMPARE reports the difference and ends the test.
            if (!(parsed == expected)) {
                qWarning("record %d, line: %s", i, qPrintable(line));
                QCOMPARE(parsed, expected);
            }
            // What parse gives builds the same line again.
            GameConfig again = c;
            // Only the own options are taken from the parsed record. The rest stays as drawn,
            // because the line may have lost some of it, such as the LSFG choice when no path was
            // given.
            again.ownOptions = parsed.ownOptions;
            QCOMPARE(LaunchOptionsCodec::build(again, compositor, render, libraryPath, lsfgPath, refreshHz),
                     line);
            // The record as drawn is compared here, not the parsed one: what the line cannot carry
            // must not count as a disagreement.
            QVERIFY2(LaunchOptionsCodec::lineAgreesWithRecord(line, c), qPrintable(line));
        }
    }
};

// The generated moc file has to be included below the class: the class is declared in a source
// file and not in a header, so its meta-object code can only be compiled here, where the
// declaration is visible.
TARVIK_TEST_MAIN(TestCodec)
#include "tst_codec.moc"
