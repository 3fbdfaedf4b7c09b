/*
 * Presses Apply in the main window while a fake Steam client is running, then checks how the
 * attempt ended: the message boxes shown, the requests the fake received, the time taken and the
 * state of the disk. Each test sets up the fake, the window and a checked game, and registers its
 * answers to the dialogs before w.apply(), since the dialogs come up during that call. The bytes
 * init() stores are what verifyNothingChanged() compares with at the end of each test.
 */
#include "app/MainWindow.h"
#include "support/SteamClientFixture.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

// The wait for Steam to exit, with a Steam that ignores the request to close: it runs out, it is
// cancelled, or it cannot even begin. Nothing is written in any of these cases.
class TestApplyWait : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QString config;
    QByteArray before;

    // Comparing the file alone would miss a backup left beside it, so the folder must hold nothing
    // but localconfig.vdf. The tool's own settings and the account's memory file must not have
    // been written either.
    void verifyNothingChanged()
    {
        QCOMPARE(readFileBytes(config), before);
        QCOMPARE(QDir(QFileInfo(config).absolutePath()).entryList(QDir::Files),
                 QStringList{"localconfig.vdf"});
        QCOMPARE(storedSettingsKeys(), QStringList());
        QVERIFY(!QFile::exists(AccountMemoryFiles().path(fixtureAccountId)));
    }

private slots:
    void initTestCase() { host = writeFakeMachine(fixtures.path(), "60.00"); }

    void init()
    {
        resetHome();
        config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        before = readFileBytes(config);
    }

    // Qt Test runs this after a failed test too. A window or dialog still visible fails the test
    // that left it.
    void cleanup()
    {
        stopAnsweringBoxes();
        QCOMPARE(visibleTopLevelWidgets(), QWidgetList());
    }

    // The wait runs its whole time (two seconds here, 90 by default), counting down, then gives up.
    void steamDoesNotExit()
    {
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Ignore);
        QVERIFY(steam.start());
        TestWindow w(host);
        w.window.setSteamExitTimeout(2);
        w.setChecked("10", true);
        QStringList labels;
        whenProgressDialogShows(&w.window, [&](QProgressDialog *progress) {
            auto *look = new QTimer(progress);
            // The timer belongs to the dialog, so it stops when the dialog is destroyed. On the
            // empty list value(-1) gives an empty string, so the first text needs no special case;
            // after that a text is added only when it differs from the last one.
            connect(look, &QTimer::timeout, progress, [&labels, progress] {
                if (labels.value(labels.size() - 1) != progress->labelText())
                    labels << progress->labelText();
            });
            // At 50 ms a text that stands for one second is looked at about 20 times, so the
            // countdown's last second is not missed.
            look->start(50);
        });

        QList<SeenBox> seen;
        answerBoxes({QMessageBox::Yes, QMessageBox::Ok}, &seen);
        QElapsedTimer clock;
        clock.start();
        w.apply();
        const qint64 waited = clock.elapsed();

        QCOMPARE(boxTexts(seen),
                 (QStringList{closeSteamQuestion(), "Steam did not exit; nothing was changed."}));
        // The comparison above returns on failure, so seen is known to hold two boxes here.
        QCOMPARE(seen[1].icon, QMessageBox::Warning);
        QVERIFY2(waited >= 2000, qPrintable(QString::number(waited)));
        QVERIFY2(labels.contains(QStringLiteral("Waiting for Steam to close\u2026\nGiving up in 1 second.")),
                 qPrintable(labels.join(" | ")));
        // Well below the default of 90 seconds: the timeout set on the window is the one that
        // counted.
        QVERIFY2(waited < 60000, qPrintable(QString::number(waited)));
        QCOMPARE(steam.calls(), QStringList{"-shutdown"});
        QVERIFY(steam.running());
        verifyNothingChanged();
    }

    // Without a `steam` program nobody can be asked to close, so there is nothing to wait for.
    void shutdownCommandMissing()
    {
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Ignore);
        QVERIFY(steam.start());
        TestWindow w(host); // waits the full 90 seconds, should it wait at all
        w.setChecked("10", true);
        const QString emptyDir = fixtures.path() + "/empty";
        QVERIFY(QDir().mkpath(emptyDir));
        ScopedPath path(emptyDir, true);

        QList<SeenBox> seen;
        answerBoxes({QMessageBox::Yes, QMessageBox::Ok}, &seen);
        QElapsedTimer clock;
        clock.start();
        w.apply();

        // A wait of the full 90 seconds would fail here even if the boxes were right.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(boxTexts(seen),
                 (QStringList{closeSteamQuestion(),
                              QStringLiteral("Could not run \u201Csteam -shutdown\u201D. Close Steam "
                                             "yourself, then apply again.")}));
        QCOMPARE(seen[1].icon, QMessageBox::Warning);
        QCOMPARE(steam.calls(), QStringList());
        QVERIFY(steam.running());
        verifyNothingChanged();
    }

    // The Cancel button, Escape and the dialog's close button all cancel. Clicks that reach the
    // window while the cancelled wait winds down start no second Apply.
    void cancelTheWait_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Escape, then Apply") << "escape";
        QTest::newRow("close button, then Apply") << "close";
    }

    void cancelTheWait()
    {
        QFETCH(QString, how);
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Ignore);
        QVERIFY(steam.start());
        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.setChecked("10", true);
        auto *apply = w.get<QPushButton>("applyButton");

        // Without this flag the test could pass with no progress dialog ever shown. A failed
        // QCOMPARE in the callback leaves only the callback, not the test.
        bool acted = false;
        whenProgressDialogShows(&w.window, [&](QProgressDialog *progress) {
            acted = true;
            if (how == "button") {
                const QList<QPushButton *> buttons = progress->findChildren<QPushButton *>();
                QCOMPARE(buttons.size(), 1);
                QCOMPARE(buttons[0]->text(), QStringLiteral("Cancel"));
                buttons[0]->click();
                return;
            }
            if (how == "escape")
                QTest::keyClick(progress, Qt::Key_Escape);
            else
                progress->close();
            // Runs while w.apply() has not yet returned, so this click arrives in the middle of
            // the first Apply.
            apply->click();
        });
        QList<SeenBox> seen;
        // One box is expected. The spare answers let a wrongly started second Apply run on and
        // show up in seen, instead of leaving its question open.
        answerBoxes({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok}, &seen);
        QElapsedTimer clock;
        clock.start();
        w.apply();

        QVERIFY(acted);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(boxTexts(seen), QStringList{closeSteamQuestion()});
        QCOMPARE(w.status(), QStringLiteral("Apply cancelled; nothing was changed."));
        QVERIFY(apply->isEnabled());
        QCOMPARE(steam.calls(), QStringList{"-shutdown"});
        QVERIFY(steam.running());
        verifyNothingChanged();
        w.window.hide(); // closing would ask about the edits
    }
};

TARVIK_TEST_MAIN(TestApplyWait)
#include "tst_applywait.moc"
