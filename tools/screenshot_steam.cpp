// Renders the real window against Steam installations that leave the game list empty, and one
// with two accounts, and saves PNGs:
//   screenshot_steam <out-dir>
// writes empty-no-steam.png, empty-flatpak.png, empty-snap.png, empty-no-login.png,
// empty-no-games.png, accounts.png and accounts-open.png (the choice opened), and shortcuts.png (the
// account's non-Steam games among the installed ones).

#include "app/MainWindow.h"
#include "support/ShortcutsFixtures.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Produces one scene per call: the home directory is reset, the callback fills it with a Steam
// layout, and a MainWindow built on that home is grabbed to a PNG. main makes six such calls on
// one shared fake machine, and the last also opens the account list for a seventh image. The
// window is local, so it is gone before the next call resets the home. The result is false if the
// window isn't exposed or a save fails, and main folds the results into its exit code.
bool shoot(const HostPaths &host, const QString &file, const std::function<void()> &setUp,
           bool openAccounts = false)
{
    resetHome();
    // The fixture has to be on disk before the window is constructed below, and after the reset,
    // which would otherwise undo it.
    setUp();
    MainWindow window(host);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QTest::qWait(100);
    bool saved = window.grab().save(file);
    if (openAccounts) {
        auto *combo = window.findChild<QComboBox *>(QStringLiteral("accountCombo"));
        combo->showPopup();
        QTest::qWait(300);
        // The popup is a window of its own, so window.grab() would miss it. This grabs a region of
        // the screen instead: x() and y() include the window frame, hence the size from
        // frameGeometry(). Testing the earlier result last lets this save run even if the first
        // failed.
        saved = QGuiApplication::primaryScreen()
                    ->grabWindow(0, window.x(), window.y(), window.frameGeometry().width(),
                                 window.frameGeometry().height())
                    .save(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-open.png"))) &&
                saved;
        combo->hidePopup();
    }
    std::printf("%s %s\n", qPrintable(QFileInfo(file).fileName()), saved ? "saved" : "FAILED");
    return saved;
}

QString root()
{
    // canonicalFilePath() resolves symlinks and returns an empty string for a path that doesn't
    // exist, so call this only once the Steam directory has been written.
    return QFileInfo(testHome() + QStringLiteral("/.local/share/Steam")).canonicalFilePath();
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    installTranslations();
    const QString out = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()) + QLatin1Char('/');

    QTemporaryDir fixtures;
    const HostPaths host = writeFakeMachine(fixtures.path(), QStringLiteral("143.97"));
    const QList<FixtureGame> games{{"1091500", "Cyberpunk 2077", std::nullopt},
                                   {"1245620", "ELDEN RING", std::nullopt},
                                   {"570", "Dota 2", QStringLiteral("-novid")}};

    bool ok = shoot(host, out + QStringLiteral("empty-no-steam.png"), [] {});
    ok = shoot(host, out + QStringLiteral("empty-flatpak.png"),
               [&] {
                   writeSteamFixture(testHome(), games,
                                     QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam"));
               }) &&
         ok;
    ok = shoot(host, out + QStringLiteral("empty-snap.png"),
               [&] {
                   writeSteamFixture(testHome(), games,
                                     QStringLiteral("snap/steam/common/.local/share/Steam"));
               }) &&
         ok;
    ok = shoot(host, out + QStringLiteral("empty-no-login.png"),
               [] {
                   writeTree(testHome(), {{".local/share/Steam/steamapps/", ""}});
               }) &&
         ok;
    ok = shoot(host, out + QStringLiteral("empty-no-games.png"),
               [] {
                   writeTree(testHome(),
                             {{".local/share/Steam/steamapps/libraryfolders.vdf",
                               libraryFoldersText({testHome() + QStringLiteral("/.local/share/Steam"),
                                                   testHome() + QStringLiteral("/Games/SteamLibrary")})},
                              {"Games/SteamLibrary/steamapps/", ""},
                              {".local/share/Steam/userdata/5/config/localconfig.vdf", localConfigText({})}});
               }) &&
         ok;
    ok = shoot(
             host, out + QStringLiteral("accounts.png"),
             [&] {
                 QFile::remove(writeSteamFixture(testHome(), games));
                 writeSteamAccounts(root(), {{"48213377", "Mira", true, games},
                                             {"90210555", "Jonas (kids)", false, {}},
                                             {"11002233", "", false, {}}});
             },
             true) &&
         ok;
    ok = shoot(host, out + QStringLiteral("shortcuts.png"),
               [&] {
                   const QString config = writeSteamFixture(testHome(), games);
                   using namespace vdfbin;
                   writeTree(QFileInfo(config).path(),
                             {{"shortcuts.vdf",
                               file({steamShortcut(-1536254631, "Heroic: Alan Wake", "/usr/bin/heroic", ""),
                                     steamShortcut(-912345678, "RetroArch", "/usr/bin/retroarch",
                                                   "-L /usr/lib/libretro/snes9x_libretro.so"),
                                     steamShortcut(
                                         77, "Cemu with a rather long name that runs on and on past the tag",
                                         "/opt/cemu", "")})}});
               }) &&
         ok;
    return ok ? 0 : 1;
}
