// Renders the real window with profiles on a fake machine and saves PNGs:
//   screenshot_profiles <out-dir>
// writes profile.png (a game that follows a profile: its settings read-only, Edit profile… beside
// the choice), selection.png (three games selected, with what applies to all of them), and
// import.png (what a settings file would change, asked before importing it). Run it on a real
// display, or under Xvfb with QT_QPA_PLATFORM=xcb, for the look of a desktop.

#include "app/MainWindow.h"
#include "app/ToolTips.h"
#include "config/AccountMemory.h"
#include "config/LaunchOptionsCodec.h"
#include "config/ProfileFile.h"
#include "dialogs/ProfileDialogs.h"
#include "probe/GpuProbe.h"
#include "steam/VdfText.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    installTranslations();
    installToolTipWrapping();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    QTemporaryDir fixtures;
    const HostPaths host = writeFakeMachine(fixtures.path(), QStringLiteral("143.97"));
    const QList<GpuInfo> gpus = probeGpus(host.drmDir, host.pciIdsFiles);
    GameConfig quality;
    quality.outputW = 2560;
    quality.outputH = 1440;
    quality.renderW = 1707;
    quality.renderH = 960;
    quality.caphz = 90;
    GameConfig handheld;
    handheld.outputW = 1280;
    handheld.outputH = 800;
    handheld.renderW = 960;
    handheld.renderH = 600;
    handheld.holdback = 2;
    if (!ProfileFile().write({{QStringLiteral("quality"), QStringLiteral("Quality 1440p"), quality},
                              {QStringLiteral("handheld"), QStringLiteral("Handheld"), handheld}}))
        return 1;
    const auto line = [&](GameConfig config, const QString &own = QString()) {
        config.ownOptions = own;
        return escapedVdfValue(LaunchOptionsCodec::build(config, gpus[0], gpus[1], {}, {}, 144));
    };
    const QString nvapi = QStringLiteral("PROTON_ENABLE_NVAPI=1 %command%");
    const QList<FixtureGame> library = {
        {"1091500", "Cyberpunk 2077", line(quality, nvapi)},
        {"1245620", "ELDEN RING", line(quality)},
        {"292030", "The Witcher 3: Wild Hunt", line(quality)},
        {"570", "Dota 2", std::nullopt},
        {"1174180", "Red Dead Redemption 2", std::nullopt},
        {"413150", "Stardew Valley", QStringLiteral("gamemoderun %command%")},
    };
    writeSteamFixture(testHome(), library);
    // As Apply left them: the three follow "Quality 1440p".
    if (!rememberForAccount([&](AccountMemory &memory) {
            for (int i = 0; i < 3; ++i) {
                GameConfig record = quality;
                record.ownOptions = i == 0 ? nvapi : QString();
                memory.setRecord(library[i].appId, record);
                memory.setProfile(library[i].appId, QStringLiteral("quality"));
            }
        }))
        return 1;

    MainWindow window(host);
    auto *list = window.findChild<QListView *>(QStringLiteral("gameList"));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::qWait(200);
    const bool savedProfile = window.grab().save(out + QStringLiteral("/profile.png"));

    // Dota 2, Red Dead Redemption 2 and Stardew Valley selected together.
    list->setCurrentIndex(list->model()->index(3, 0));
    list->selectionModel()->select(QItemSelection(list->model()->index(3, 0), list->model()->index(5, 0)),
                                   QItemSelectionModel::ClearAndSelect);
    QTest::qWait(200);
    const bool savedSelection = window.grab().save(out + QStringLiteral("/selection.png"));

    // A file shared by a friend: a new profile, one that replaces "Handheld", and three games.
    const QString file = fixtures.path() + QStringLiteral("/friends.tarviksurge.json");
    {
        QFile shared(file);
        if (!shared.open(QIODevice::WriteOnly))
            return 1;
        shared.write(R"({"tarviksurge": 1,
            "profiles": [{"name": "Handheld", "settings": {"outputW": 1280, "outputH": 800,
                          "renderW": 854, "renderH": 534}},
                         {"name": "Competitive", "settings": {"framegen": false, "upscaling": false}}],
            "games": [{"appId": "570", "name": "Dota 2", "profile": "Competitive"},
                      {"appId": "1174180", "name": "Red Dead Redemption 2", "profile": "Handheld"},
                      {"appId": "730", "name": "Counter-Strike 2", "profile": "Competitive"}]})");
    }
    bool savedImport = false;
    QTimer::singleShot(300, [&] {
        auto *dialog = dynamic_cast<ProfilesDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QTimer::singleShot(300, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                savedImport = box->grab().save(out + QStringLiteral("/import.png"));
                box->button(QMessageBox::No)->click();
            }
        });
        dialog->importFile(file);
        dialog->reject();
    });
    list->setCurrentIndex(list->model()->index(0, 0));
    auto *choice = window.findChild<QComboBox *>(QStringLiteral("profileCombo"));
    const int manage = choice->count() - 1;
    choice->setCurrentIndex(manage);
    emit choice->activated(manage);

    std::printf("profile.png %s, selection.png %s, import.png %s\n", savedProfile ? "saved" : "FAILED",
                savedSelection ? "saved" : "FAILED", savedImport ? "saved" : "FAILED");
    return savedProfile && savedSelection && savedImport ? 0 : 1;
}
