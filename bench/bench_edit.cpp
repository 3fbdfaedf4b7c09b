// Typing in a resolution box rebuilds every listed game's line (the pending summary). This measures
// one keystroke's handler with 2,000 listed games, half of them managed, on a fake two-GPU machine.

#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include "BenchStats.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

// Builds a temporary home of 2,000 fixture games, opens the main window on it, selects a managed
// game and replaces the text of the output resolution box again and again, timing each
// replacement. The fixture has to be written before the window is constructed, since the window
// lists what it finds there. The window is not shown and no event loop runs here, so a sample
// holds the synchronous work of the text change and no repaint.
int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);

    QTemporaryDir fixtures;
    const HostPaths host = writeFakeMachine(fixtures.path());
    const QList<GpuInfo> gpus = probeGpus(host.drmDir, host.pciIdsFiles);
    const QString managed = LaunchOptionsCodec::build(GameConfig(), gpus[0], gpus[1], {}, {}, 144);

    QList<FixtureGame> games;
    // Odd numbers get the managed line, which makes 1,000 of the 2,000. Names are padded to four
    // digits so that sorting by name or by id gives the same order, and row 1 is Game 0001, a
    // managed one.
    for (int i = 0; i < 2000; ++i) {
        const QString id = QString::number(100000 + i);
        games.append({id, QStringLiteral("Game %1").arg(i, 4, 10, QLatin1Char('0')),
                      i % 2 ? std::optional(managed) : std::optional(QStringLiteral("%command% -novid"))});
    }
    writeSteamFixture(testHome(), games);

    MainWindow window(host);
    auto *list = window.findChild<QListView *>(QStringLiteral("gameList"));
    list->setCurrentIndex(list->model()->index(1, 0)); // a managed game, so its settings can be edited
    auto *output = window.findChild<QComboBox *>(QStringLiteral("outputResCombo"));

    const QStringList keystrokes = {
        QStringLiteral("2"),       QStringLiteral("25"),       QStringLiteral("256"),
        QStringLiteral("2560"),    QStringLiteral("2560x"),    QStringLiteral("2560x1"),
        QStringLiteral("2560x14"), QStringLiteral("2560x144"), QStringLiteral("2560x1440")};
    QList<double> samples;
    // Ten rounds of nine texts give 90 samples. Each text differs from the one before it, also
    // where a round wraps from 2560x1440 to 2, so every call is a real change of text.
    for (int round = 0; round < 10; ++round) {
        for (const QString &text : keystrokes) {
            QElapsedTimer timer;
            timer.start();
            output->setEditText(text); // currentTextChanged -> onControlChanged -> updatePendingSummary
            samples.append(timer.nsecsElapsed() / 1e6);
        }
    }
    std::printf("games listed: %lld (managed: 1000)\n", static_cast<long long>(list->model()->rowCount()));
    reportSamples("one resolution keystroke", samples);
    return 0;
}
