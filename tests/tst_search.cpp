#include "app/GameFilterModel.h"
#include "app/GameListModel.h"
#include "app/GameListPane.h"
#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "library/GameLibrary.h"
#include "probe/GpuProbe.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

struct Window : TestWindow
{
    using TestWindow::TestWindow;
    QLineEdit *search() { return get<QLineEdit>("searchEdit"); }
    QCheckBox *managedOnly() { return get<QCheckBox>("managedOnlyCheck"); }
    // App ids of the rows that are shown, sorted as text.
    QStringList visible()
    {
        // Text order compares character by character: "10" comes before "1245620" because '0' is
        // less than '2', and both come before "20". Expected lists have to be written in that
        // order.
        QStringList ids = shownGames(window);
        ids.sort();
        return ids;
    }
};

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QString managedLine;

    // Alpha and ELDEN RING are managed; the app ids hold digits that the names do not.
    void writeLibrary()
    {
        // managedLine is empty until initTestCase() has built it, so this gives managed games only
        // after that. A game added here changes the counts of five and the expected lists below.
        writeSteamFixture(testHome(), {
                                          {"10", "Alpha", managedLine},
                                          {"20", "Pokémon Légendes", std::nullopt},
                                          {"30", "ÉLAN Racing", std::nullopt},
                                          {"1245620", "ELDEN RING", managedLine},
                                          {"570", "Dota 2", std::nullopt},
                                      });
    }

private slots:
    void initTestCase()
    {
        host = writeFakeMachine(fixtures.path());
        const QList<GpuInfo> gpus = probeGpus(host.drmDir, host.pciIdsFiles);
        // Stops here if the probe finds another number of cards, since gpus[0] and gpus[1] are
        // read next.
        QCOMPARE(gpus.size(), 2);
        managedLine = LaunchOptionsCodec::build(GameConfig(), gpus[0], gpus[1], QString(), QString(), 144);
    }

    void init() { resetHome(); }
    // Runs after each test, when its local Window is gone: a dialog or window still open fails the
    // test that left it.
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    void field()
    {
        writeLibrary();
        Window w(host);
        QCOMPARE(w.search()->placeholderText(), QStringLiteral("Search games"));
        QVERIFY(w.search()->text().isEmpty());
        QVERIFY(!w.managedOnly()->isChecked());
        QCOMPARE(w.visible(), QStringList({"10", "1245620", "20", "30", "570"}));
    }

    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("other case") << "alpha" << QStringList{"10"};
        // Typed text and names are compared without case and accents, whichever side has them:
        // "legende" finds "Légendes", "Éldén" finds "ELDEN".
        QTest::newRow("plain letters find accented ones") << "legende" << QStringList{"20"};
        QTest::newRow("accented letters find plain ones") << "Éldén" << QStringList{"1245620"};
        QTest::newRow("capital accented letter") << "elan" << QStringList{"30"};
        QTest::newRow("part of a word") << "mon lé" << QStringList{"20"};
        QTest::newRow("letters common to several") << "l" << QStringList{"10", "1245620", "20", "30"};
        QTest::newRow("digits in an app id") << "4562" << QStringList{"1245620"};
        // "2" is in the app ids 1245620 and 20 and in the name "Dota 2", whose id 570 has none.
        QTest::newRow("digits in a name or an app id") << "2" << QStringList{"1245620", "20", "570"};
        QTest::newRow("whole app id") << "570" << QStringList{"570"};
        // Alpha ends in "a" and its app id starts with "1": matching against name and id joined as
        // "alpha10" would find it, so the two have to be matched apart.
        QTest::newRow("letters never match app ids") << "a1" << QStringList{};
        QTest::newRow("blanks around are ignored") << "  dota " << QStringList{"570"};
        QTest::newRow("only blanks") << "   " << QStringList{"10", "1245620", "20", "30", "570"};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }

    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        writeLibrary();
        Window w(host);
        w.search()->setText(text);
        QCOMPARE(w.visible(), shown);
        w.search()->clear();
        QCOMPARE(w.visible().size(), 5);
    }

    // Hiding rows changes no record, check or count: a hidden pending game stays pending.
    void hidingChangesNothingElse()
    {
        writeLibrary();
        Window w(host);
        w.setChecked("20", true);
        const QString pending = w.status();
        QCOMPARE(pending, pendingStatus(1));
        w.search()->setText("dota");
        QCOMPARE(w.visible(), QStringList{"570"});
        QCOMPARE(w.status(), pending);
        QCOMPARE(w.checkState("20"), Qt::Checked);
        // The second pending change is made while the first is filtered out, so the count of two
        // includes a hidden row.
        w.setChecked("570", true);
        QCOMPARE(w.status(), pendingStatus(2));
        QVERIFY(w.get<QPushButton>("applyButton")->isEnabled());
    }

    void hiddenCurrentGame()
    {
        writeLibrary();
        Window w(host);
        auto *settings = w.get<QGroupBox>("settingsGroup");
        w.select("30");
        QCOMPARE(settings->title(), QStringLiteral("Game settings: ÉLAN Racing"));

        w.search()->setText("l"); // ÉLAN Racing stays visible, and selected
        QCOMPARE(w.current(), "30");

        // Only ELDEN RING holds "ring"; "Racing" ends in "cing".
        w.search()->setText("ring"); // hidden: the first visible game takes its place
        QCOMPARE(w.current(), "1245620");
        QCOMPARE(settings->title(), QStringLiteral("Game settings: ELDEN RING"));
        QVERIFY(settings->isEnabled()); // a managed game

        w.search()->setText("zzz");
        QCOMPARE(w.current(), QString());
        QVERIFY(!settings->isEnabled());
        QCOMPARE(settings->title(), QStringLiteral("Game settings"));

        // With no current game left to keep, the first row of the full list is selected, not the
        // game chosen before the search.
        w.search()->clear();
        QCOMPARE(w.current(), "10");
        QVERIFY(settings->isEnabled());
        QCOMPARE(settings->title(), QStringLiteral("Game settings: Alpha"));
    }

    void managedOnly()
    {
        writeLibrary();
        Window w(host);
        // The current game is one without the managed line, so turning the filter on hides it and
        // the selection falls to the first managed row.
        w.select("20");
        w.managedOnly()->setChecked(true);
        QCOMPARE(w.visible(), QStringList({"10", "1245620"}));
        QCOMPARE(w.current(), "10");

        w.search()->setText("ring");
        QCOMPARE(w.visible(), QStringList{"1245620"});
        w.search()->clear();

        // A game checked meanwhile is shown; one unchecked leaves the list.
        w.managedOnly()->setChecked(false);
        w.setChecked("570", true);
        w.managedOnly()->setChecked(true);
        QCOMPARE(w.visible(), QStringList({"10", "1245620", "570"}));
        w.setChecked("10", false);
        QCOMPARE(w.visible(), QStringList({"1245620", "570"}));
        QCOMPARE(w.current(), "570"); // Dota 2 sorts before ELDEN RING
        // Dota 2 newly checked and Alpha newly unchecked are the two pending changes; hiding
        // Alpha's row does not drop its change.
        QCOMPARE(w.status(), pendingStatus(2));

        w.managedOnly()->setChecked(false);
        QCOMPARE(w.visible().size(), 5);
    }

    // Under "Managed only", a game that the library stops managing (Discard, or a check from
    // elsewhere) leaves the rows; the first row shown becomes current, and the pane says so.
    void currentGameLeavesTheRows()
    {
        writeLibrary();
        GameLibrary library;
        fillLibrary(library, host);
        GameListModel model(library);
        GameFilterModel filter;
        filter.setSourceModel(&model);
        GameListPane pane(library, model, filter);
        QSignalSpy current(&pane, &GameListPane::currentGameChanged);
        library.load(scanSteam({}, QDir::homePath())); // listed anew: the first row is current
        QCOMPARE(current.takeLast().value(0).toString(), QStringLiteral("10"));

        library.setManaged("570", true); // Dota 2, an edit
        pane.findChild<QCheckBox *>("managedOnlyCheck")->setChecked(true);
        auto *list = pane.findChild<QListView *>("gameList");
        list->setCurrentIndex(filter.mapFromSource(model.indexOf("570")));
        QCOMPARE(current.takeLast().value(0).toString(), QStringLiteral("570"));

        library.discardEdits();
        QCOMPARE(pane.currentAppId(), QStringLiteral("10"));
        QCOMPARE(current.takeLast().value(0).toString(), QStringLiteral("10"));
        QVERIFY(current.isEmpty());

        library.setManaged("10", false);
        QCOMPARE(pane.currentAppId(), QStringLiteral("1245620"));
        QCOMPARE(current.takeLast().value(0).toString(), QStringLiteral("1245620"));
        library.setManaged("1245620", false); // none left
        QCOMPARE(pane.currentAppId(), QString());
        QCOMPARE(current.takeLast().value(0).toString(), QString());
        QCOMPARE(pane.findChild<QLabel *>("emptyStateLabel")->text(),
                 QStringLiteral("No game is managed yet. Check a game to manage it."));
    }

    // Refresh builds the list anew; the search still applies to it.
    void refreshKeepsTheFilter()
    {
        writeLibrary();
        Window w(host);
        w.search()->setText("ring");
        w.refresh();
        QCOMPARE(w.visible(), QStringList{"1245620"});
        QCOMPARE(w.current(), "1245620");
    }

    void shortcuts()
    {
        writeLibrary();
        Window w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.list()->setFocus();
        // The clear button comes with the first use of the field, before it shows with a text; a
        // hidden one takes no room, so the field is as wide as it was.
        const QSize field = w.search()->sizeHint();
        QVERIFY(!w.search()->isClearButtonEnabled());
        QTest::keyClick(&w.window, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), w.search());
        QVERIFY(w.search()->isClearButtonEnabled());
        QCOMPARE(w.search()->sizeHint(), field);

        QTest::keyClicks(w.search(), "dota");
        QCOMPARE(w.visible(), QStringList{"570"});
        QTest::keyClick(w.search(), Qt::Key_Escape);
        QVERIFY(w.search()->text().isEmpty());
        QCOMPARE(w.visible().size(), 5);

        // Ctrl+F selects what was typed, so typing replaces it; Escape in the list clears too.
        w.search()->setText("alpha");
        w.list()->setFocus();
        QTest::keyClick(&w.window, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.search(), "dota");
        QCOMPARE(w.search()->text(), QStringLiteral("dota"));
        w.list()->setFocus();
        QTest::keyClick(w.list(), Qt::Key_Escape);
        QVERIFY(w.search()->text().isEmpty());
        w.window.close();
    }
};

TARVIK_TEST_MAIN(TestSearch)
#include "tst_search.moc"
