// Typing in the search field hides and shows rows of the game list. This measures one keystroke,
// from the key event to the list's repaint, with 2,000 listed games (half of them managed) in a
// window shown on the current platform, and the same for a click on "Managed only".

#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include "BenchStats.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Counts the paint events of one widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs `step`, then the event loop until the viewport has painted; milliseconds taken. A step
// that changes no row still gets one repaint, so every sample holds one.
template <typename F>
double untilRepainted(QWidget *viewport, PaintCounter &counter, F &&step)
{
    const int before = counter.paints;
    QElapsedTimer timer;
    timer.start();
    step();
    viewport->update();
    while (counter.paints == before && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);

    QTemporaryDir fixtures;
    const HostPaths host = writeFakeMachine(fixtures.path());
    const QList<GpuInfo> gpus = probeGpus(host.drmDir, host.pciIdsFiles);
    const QString managed = LaunchOptionsCodec::build(GameConfig(), gpus[0], gpus[1], {}, {}, 144);

    // Names of several words, some with accents, so that a prefix matches some rows and not others.
    const QStringList words = {
        QStringLiteral("Dark"),    QStringLiteral("Pokémon"), QStringLiteral("Forza"),
        QStringLiteral("Légende"), QStringLiteral("Hollow"),  QStringLiteral("Age"),
        QStringLiteral("Star"),    QStringLiteral("Über"),    QStringLiteral("Kingdom")};
    QList<FixtureGame> games;
    for (int i = 0; i < 2000; ++i) {
        const QString id = QString::number(100000 + i * 7);
        const QString name = QStringLiteral("%1 %2 %3")
                                 .arg(words[i % words.size()], words[(i / words.size()) % words.size()])
                                 .arg(i);
        games.append(
            {id, name, i % 2 ? std::optional(managed) : std::optional(QStringLiteral("%command% -novid"))});
    }
    writeSteamFixture(testHome(), games);

    MainWindow window(host);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    auto *list = window.findChild<QListView *>(QStringLiteral("gameList"));
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    auto *managedOnly = window.findChild<QCheckBox *>(QStringLiteral("managedOnlyCheck"));
    PaintCounter counter;
    list->viewport()->installEventFilter(&counter);
    search->setFocus();
    QCoreApplication::processEvents();

    // Typing a word and deleting it again: the first letters hide most rows, the last
    // backspace shows all 2,000 again; digits also match app ids.
    const QList<QString> typed = {QStringLiteral("legende"), QStringLiteral("pokemon 1"),
                                  QStringLiteral("1003"), QStringLiteral("zzz")};
    QList<double> keystrokes;
    for (int round = 0; round < 5; ++round) {
        for (const QString &text : typed) {
            for (const QChar c : text) {
                keystrokes.append(untilRepainted(list->viewport(), counter,
                                                 [&] { QTest::keyClick(search, c.toLatin1()); }));
            }
            for (qsizetype i = 0; i < text.size(); ++i) {
                keystrokes.append(untilRepainted(list->viewport(), counter,
                                                 [&] { QTest::keyClick(search, Qt::Key_Backspace); }));
            }
        }
    }
    QList<double> toggles;
    for (int round = 0; round < 20; ++round)
        toggles.append(untilRepainted(list->viewport(), counter, [&] { managedOnly->toggle(); }));

    std::printf("games listed: %lld (managed: 1000), platform %s\n",
                static_cast<long long>(list->model()->rowCount()),
                qPrintable(QGuiApplication::platformName()));
    reportSamples("one search keystroke to repainted list", keystrokes);
    reportSamples("\"Managed only\" toggled to repainted list", toggles);
    return 0;
}
