// Every question the window asks and the game list's menu: each answer and entry has an access key
// (Alt and the underlined letter), and no two in one box or menu share it.

#include "dialogs/BackupsDialog.h"
#include "support/SteamClientFixture.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

#include <QAction>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The letter after the text's single "&", lower case; a null character when there is none.
QChar accessKey(const QString &text)
{
    const qsizetype at = QString(text).replace(QStringLiteral("&&"), QStringLiteral("__")).indexOf('&');
    return at >= 0 && at + 1 < text.size() && text[at + 1].isLetterOrNumber() ? text[at + 1].toLower()
                                                                              : QChar();
}

} // namespace

class TestAccessKeys : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QString compositor;

private slots:
    void initTestCase()
    {
        host = writeFakeMachine(fixtures.path());
        compositor = fixtures.path() + "/compositor/tarviksurge-gamescope";
        QVERIFY(QFile::exists(compositor));
    }

    void init() { resetHome(); }
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    void accessKeys_data()
    {
        QTest::addColumn<QString>("asked");     // what brings the box or the menu up
        QTest::addColumn<QStringList>("texts"); // its answers (or entries), in any order
        QTest::newRow("closing with changes not applied")
            << "close" << QStringList{"&Apply", "&Discard", "&Cancel"};
        QTest::newRow("discarding the changes") << "discard" << QStringList{"&Discard", "&Cancel"};
        QTest::newRow("closing Steam to apply")
            << "close Steam" << QStringList{"Close Steam and &apply", "&Cancel"};
        QTest::newRow("starting Steam again") << "restart Steam" << QStringList{"&Restart Steam", "&Cancel"};
        QTest::newRow("lines that will not start")
            << "write anyway" << QStringList{"&Write anyway", "&Cancel"};
        QTest::newRow("copying a game's settings") << "copy" << QStringList{"Cop&y settings", "&Cancel"};
        QTest::newRow("removing a backup") << "remove" << QStringList{"&Remove", "&Cancel"};
        QTest::newRow("restoring a backup") << "restore" << QStringList{"&Restore", "&Cancel"};
        QTest::newRow("closing Steam to restore")
            << "close Steam to restore" << QStringList{"Close Steam and &restore", "&Cancel"};
        QTest::newRow("the game's menu") << "menu"
                                         << QStringList{"Use these settings for &all managed games",
                                                        "Use these settings for games I &check from now on",
                                                        "&Reset defaults (none are set)"};
    }

    void accessKeys()
    {
        QFETCH(QString, asked);
        QFETCH(QStringList, texts);
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", "-dx11"}, {"20", "Beta", std::nullopt}});
        // A backup from before Alpha had its options.
        QVERIFY(
            writeTree(QFileInfo(config).absolutePath(),
                      {{"localconfig.vdf.bak-tarvik-1700000000",
                        localConfigText({{"10", "Alpha", std::nullopt}, {"20", "Beta", std::nullopt}})}}));
        const bool steamRuns =
            asked == "close Steam" || asked == "restart Steam" || asked == "close Steam to restore";
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        if (steamRuns)
            QVERIFY(steam.start());
        const bool withoutCompositor = asked == "write anyway";
        if (withoutCompositor)
            QVERIFY(QFile::rename(compositor, compositor + ".away"));
        const auto putBack = qScopeGuard([&] {
            if (withoutCompositor)
                QFile::rename(compositor + ".away", compositor);
        });

        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.setChecked("10", true);
        QList<SeenBox> seen;
        QStringList shown; // the texts of the box (or menu) in question
        if (asked == "close") {
            answerNextBox(QMessageBox::Cancel, &seen);
            w.window.close();
        } else if (asked == "discard") {
            answerNextBox(QMessageBox::Cancel, &seen);
            w.get<QPushButton>("discardButton")->click();
        } else if (asked == "close Steam" || asked == "write anyway") {
            answerNextBox(asked == "close Steam" ? QMessageBox::No : QMessageBox::Cancel, &seen);
            w.apply();
        } else if (asked == "restart Steam") {
            answerBoxes({QMessageBox::Yes, QMessageBox::No}, &seen);
            w.apply();
            QCOMPARE(seen.size(), 2);
            seen.removeFirst(); // the question before it, to close Steam
        } else if (asked == "copy" || asked == "menu") {
            w.setChecked("20", true);
            auto *filter = qobject_cast<QSortFilterProxyModel *>(w.list()->model());
            emit w.list()->customContextMenuRequested(
                w.list()->visualRect(filter->mapFromSource(w.item("10"))).center());
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    shown << action->text();
            }
            if (asked == "copy") {
                answerNextBox(QMessageBox::No, &seen);
                menu->actions().first()->trigger();
            }
            menu->close();
        } else {
            whenModalShows<BackupsDialog>(&w.window, [&](BackupsDialog *dialog) {
                auto *list = dialog->findChild<QTreeWidget *>("backupList");
                list->clearSelection();
                list->topLevelItem(0)->setSelected(true);
                if (asked == "remove") {
                    answerNextBox(QMessageBox::No, &seen);
                    dialog->findChild<QPushButton *>("removeButton")->click();
                } else if (asked == "restore") {
                    answerNextBox(QMessageBox::No, &seen);
                    dialog->findChild<QPushButton *>("restoreButton")->click();
                } else {
                    answerBoxes({QMessageBox::Yes, QMessageBox::No}, &seen);
                    dialog->findChild<QPushButton *>("restoreButton")->click();
                    if (seen.size() == 2)
                        seen.removeFirst(); // the question whether to restore
                }
                dialog->reject();
            });
            w.get<QPushButton>("backupsButton")->click();
        }
        stopAnsweringBoxes();
        if (asked != "menu") {
            QVERIFY(!seen.isEmpty());
            shown = seen.first().buttonTexts.values();
        }

        std::sort(shown.begin(), shown.end());
        std::sort(texts.begin(), texts.end());
        QCOMPARE(shown, texts);
        QSet<QChar> keys;
        for (const QString &text : std::as_const(shown)) {
            const QChar key = accessKey(text);
            QVERIFY2(!key.isNull(), qPrintable("no access key: " + text));
            QVERIFY2(!keys.contains(key), qPrintable("Alt+" + QString(key) + " twice, on " + text));
            keys.insert(key);
        }
        w.window.hide(); // closing would ask about the changes
    }
};

TARVIK_TEST_MAIN(TestAccessKeys)
#include "tst_accesskeys.moc"
