#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "probe/GpuProbe.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

namespace {

const QString copyText = QStringLiteral("Use these settings for &all managed games");
const QString defaultsText = QStringLiteral("Use these settings for games I &check from now on");
const QString resetText = QStringLiteral("&Reset defaults");

struct Window : TestWindow
{
    using TestWindow::TestWindow;
    // The grey line of a game: what Apply would write for it.
    QString line(const QString &appId)
    {
        select(appId);
        return note();
    }

    // Opens the list's context menu on the game, as a right click does; returns the menu.
    QMenu *contextMenu(const QString &appId)
    {
        const auto *filter = qobject_cast<QSortFilterProxyModel *>(list()->model());
        emit list()->customContextMenuRequested(
            list()->visualRect(filter->mapFromSource(item(appId))).center());
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
};

// The entry of that text; a disabled one says why after it, in parentheses.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text || action->text().startsWith(text + " ("))
            return action;
    }
    return nullptr;
}

} // namespace

class TestCopySettings : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QList<GpuInfo> gpus;

    QString built(const GameConfig &config)
    {
        return LaunchOptionsCodec::build(config, gpus[0], gpus[1], QString(), QString(), 144);
    }

    // Alpha, Beta and Gamma are managed with the defaults; Delta is not managed.
    QString writeLibrary()
    {
        return writeSteamFixture(testHome(), {
                                                 {"10", "Alpha", built(GameConfig())},
                                                 {"20", "Beta", built(GameConfig())},
                                                 {"30", "Gamma", built(GameConfig())},
                                                 {"40", "Delta", QStringLiteral("-novid %command%")},
                                             });
    }

private slots:
    void initTestCase()
    {
        host = writeFakeMachine(fixtures.path());
        gpus = probeGpus(host.drmDir, host.pciIdsFiles);
        QCOMPARE(gpus.size(), 2);
    }

    void init() { resetHome(); }
    void cleanup()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QCOMPARE(visibleTopLevelWidgets(), QWidgetList());
    }

    void copy_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Yes copies") << QMessageBox::Yes;
        QTest::newRow("No changes nothing") << QMessageBox::No;
    }

    // The question counts every other managed game, hidden ones too; Yes gives each a copy of the
    // record, and nothing is written until Apply.
    void copy()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        const QString config = writeLibrary();
        const QByteArray before = readFileBytes(config);
        Window w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.select("10");
        w.get<QCheckBox>("upscaleCheck")->setChecked(false);
        GameConfig edited;
        edited.upscaling = false;
        QCOMPARE(w.line("10"), built(edited));
        QCOMPARE(w.status(), pendingStatus(1));
        w.get<QLineEdit>("searchEdit")->setText("alpha"); // Beta and Gamma are hidden

        QMenu *menu = w.contextMenu("10");
        QVERIFY(menu);
        QAction *copy = actionNamed(menu, copyText);
        QVERIFY(copy);
        QVERIFY(copy->isEnabled());
        QList<SeenBox> seen;
        answerNextBox(answer, &seen);
        copy->trigger();
        menu->close();

        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("TarvikSurge"));
        QCOMPARE(seen[0].text, QStringLiteral("Copy the settings of Alpha to 2 other managed games?"));
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen[0].buttonTexts.value(QMessageBox::Yes), QStringLiteral("Cop&y settings"));
        QCOMPARE(seen[0].buttonTexts.value(QMessageBox::No), QStringLiteral("&Cancel"));
        w.get<QLineEdit>("searchEdit")->clear();
        const bool copied = answer == QMessageBox::Yes;
        QCOMPARE(w.status(), copied ? pendingStatus(3) : pendingStatus(1));
        QCOMPARE(w.line("20"), built(copied ? edited : GameConfig()));
        QCOMPARE(w.line("30"), built(copied ? edited : GameConfig()));
        QCOMPARE(w.get<QCheckBox>("upscaleCheck")->isChecked(), !copied); // Gamma's record as shown
        QCOMPARE(w.line("40"), QStringLiteral("-novid %command%"));       // not managed: left alone
        QCOMPARE(w.checkState("40"), Qt::Unchecked);
        QCOMPARE(readFileBytes(config), before);
        w.window.hide(); // closing would ask about the edits
    }

    // The entry is offered where it can do something; elsewhere it is disabled and says why.
    void offeredOnlyWithOthersToCopyTo_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a managed game") << "20" << QStringList{} << copyText;
        QTest::newRow("an unmanaged game") << "40" << QStringList{} << copyText + " (check the game first)";
        QTest::newRow("the only managed game")
            << "10" << QStringList{"20", "30"} << copyText + " (no other game is checked)";
    }

    void offeredOnlyWithOthersToCopyTo()
    {
        QFETCH(QString, appId);
        QFETCH(QStringList, unchecked);
        QFETCH(QString, shown);
        writeLibrary();
        Window w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        for (const QString &id : unchecked)
            w.setChecked(id, false);
        QMenu *menu = w.contextMenu(appId);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 4); // copy, a separator, and the two entries of the defaults
        QAction *copy = menu->actions().first();
        QCOMPARE(copy->text(), shown);
        QCOMPARE(copy->isEnabled(), shown == copyText);
        menu->close();
        w.window.hide(); // closing would ask about the edits
    }

    // The Menu key and Shift+F10 open the menu of the current row, just below it, wherever the row
    // is scrolled to.
    void keyboardOpensTheMenuAtTheCurrentRow_data()
    {
        QTest::addColumn<bool>("menuKey");
        QTest::newRow("Menu key") << true;
        QTest::newRow("Shift+F10") << false;
    }

    void keyboardOpensTheMenuAtTheCurrentRow()
    {
        QFETCH(bool, menuKey);
        writeLibrary();
        Window w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.select("30");
        QListView *list = w.list();
        list->setFocus();
        if (menuKey) {
            // What Qt sends the focus widget for the key: a keyboard request at its input cursor.
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(2, list->height() - 2),
                                      list->mapToGlobal(QPoint(2, list->height() - 2)));
            QApplication::sendEvent(list, &request);
        } else {
            QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        }
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->text(), copyText);
        const QRect row = list->visualRect(list->currentIndex());
        const QPoint rowBottom = list->viewport()->mapToGlobal(row.bottomLeft());
        QVERIFY2(
            qAbs(menu->pos().y() - rowBottom.y()) <= 2,
            qPrintable(QStringLiteral("menu at %1, row ends at %2").arg(menu->pos().y()).arg(rowBottom.y())));
        menu->close();
        w.window.hide(); // closing would ask about the edits
    }

    // "Use these settings for games I check from now on": the record becomes what games without a
    // record or a readable line of their own start from, at once and at the next start. "Reset
    // defaults" forgets them; a game checked before keeps them.
    void defaultsForGamesCheckedLater()
    {
        const QString config =
            writeSteamFixture(testHome(), {
                                              {"10", "Alpha", built(GameConfig())},
                                              {"20", "Beta", std::nullopt},
                                              {"40", "Delta", QStringLiteral("-novid %command%")},
                                          });
        const QByteArray before = readFileBytes(config);
        GameConfig chosen;
        chosen.framegen = false;
        chosen.outputW = 2560;
        chosen.outputH = 1440;
        {
            Window w(host);
            w.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w.window));
            QMenu *menu = w.contextMenu("20");
            QVERIFY(!actionNamed(menu, defaultsText)->isEnabled()); // not set up: nothing to take
            QVERIFY(!actionNamed(menu, resetText)->isEnabled());    // nothing to reset
            menu->close();

            w.select("10");
            w.get<QCheckBox>("frameGenCheck")->setChecked(false);
            w.get<QComboBox>("outputResCombo")->setEditText("2560x1440");
            menu = w.contextMenu("10");
            QAction *asDefaults = actionNamed(menu, defaultsText);
            QVERIFY(asDefaults->isEnabled());
            asDefaults->trigger();
            menu->close();
            QCOMPARE(w.status(),
                     QStringLiteral("Games you check from now on start with the settings of Alpha."));
            w.setChecked("20", true);
            QCOMPARE(w.line("20"), built(chosen));
            w.setChecked("40", true);
            GameConfig chosenForDelta = chosen; // its own options stay its own
            chosenForDelta.ownOptions = QStringLiteral("-novid %command%");
            QCOMPARE(w.line("40"), built(chosenForDelta));
            w.window.hide(); // closing would ask about the edits
        }
        QCOMPARE(readFileBytes(config), before); // nothing is written without Apply

        Window w(host);
        w.setChecked("20", true);
        QCOMPARE(w.line("20"), built(chosen)); // stored
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QMenu *menu = w.contextMenu("40");
        QAction *reset = actionNamed(menu, resetText);
        QVERIFY(reset->isEnabled());
        reset->trigger();
        menu->close();
        QCOMPARE(w.line("20"), built(chosen)); // checked before the reset: keeps them
        w.setChecked("40", true);
        GameConfig ownForDelta;
        ownForDelta.ownOptions = QStringLiteral("-novid %command%");
        QCOMPARE(w.line("40"), built(ownForDelta));
        w.window.hide(); // closing would ask about the edits
    }
};

TARVIK_TEST_MAIN(TestCopySettings)
#include "tst_copysettings.moc"
