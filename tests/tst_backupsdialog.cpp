#include "app/LaunchLineView.h"
#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/BackupsDialog.h"
#include "probe/GpuProbe.h"
#include "steam/VdfText.h"
#include "support/SteamClientFixture.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>

namespace {

// Gives the text of one column from top to bottom, so a comparison covers the order of the rows as
// well as their texts.
QStringList column(QTreeWidget *list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// Replaces the selection: earlier rows are cleared first, and an empty `rows` leaves nothing
// selected. Passing several rows works only while the list allows more than one to be selected.
void selectRows(QTreeWidget *list, const QList<int> &rows)
{
    list->clearSelection();
    for (int row : rows)
        list->topLevelItem(row)->setSelected(true);
}

// Searches all descendants by object name and gives null when there is no match of that type. The
// tests use the result directly, so the object names in the dialog have to stay in step with the
// ones used here.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Runs `act` on the backups dialog once it shows, then closes it; gives up as whenModalShows does.
void whenBackupsOpen(QObject *owner, const std::function<void(BackupsDialog *)> &act)
{
    // The inner function runs only once the dialog is up, after this one has returned, so it holds
    // its own copy of `act`. What `act` refers to has to stay alive until then.
    whenModalShows<BackupsDialog>(owner, [act](BackupsDialog *dialog) {
        act(dialog);
        // Closing the dialog lets the click that opened it return to the test.
        dialog->reject();
    });
}

} // namespace

class TestBackupsDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    // Filled once by initTestCase() and shared by all tests: the main windows run on `host`, and
    // built() needs `gpus`.
    HostPaths host;
    QList<GpuInfo> gpus;

    // Makes the launch line for a game's settings on the fake machine. The restore test uses it
    // both to plant lines in the files and to compute what it expects, so the same fixed arguments
    // have to go into both.
    QString built(const GameConfig &config)
    {
        return LaunchOptionsCodec::build(config, gpus[0], gpus[1], QString(), QString(), 144);
    }

private slots:
    void initTestCase()
    {
        // The fake machine has to be written before the probe, which reads the folders and files
        // that `host` points to.
        host = writeFakeMachine(fixtures.path());
        gpus = probeGpus(host.drmDir, host.pciIdsFiles);
        // built() takes gpus[0] and gpus[1] without checking, so the run stops here if the probe
        // finds any other number.
        QCOMPARE(gpus.size(), 2);
    }

    void init() { resetHome(); }
    // Fails a test that leaves a window or message box open, which could otherwise disturb the
    // tests after it.
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    // When a backup was made, as the locale writes a long date, without the weekday, with the year in
    // full and the time to the second.
    void madeAt_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("British English")
            << QLocale(QLocale::English, QLocale::UnitedKingdom) << "4 January 2027, 06:42:10";
        QTest::newRow("American English")
            << QLocale(QLocale::English, QLocale::UnitedStates) << "January 4, 2027, 6:42:10 AM";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "4. Januar 2027, 06:42:10";
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << "2027年1月4日, 6:42:10";
        QTest::newRow("Hungarian: the weekday last")
            << QLocale(QLocale::Hungarian, QLocale::Hungary) << "2027. január 4., 6:42:10";
    }

    void madeAt()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        const QLocale before;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        const qint64 madeAt = QDateTime(QDate(2027, 1, 4), QTime(6, 42, 10)).toSecsSinceEpoch();
        QCOMPARE(backupTimeText(madeAt), text);
    }

    // At the dialog's first size, the selected backup's explanation shows whole (the oldest one's
    // is the longest), and a launch line wraps in its column: its row is as tall as the wrapped
    // line. Its tooltip holds it whole.
    void readableAtFirstSize()
    {
        GameConfig tuned;
        tuned.ownOptions =
            R"(PROTON_ENABLE_NVAPI=1 WINEDLLOVERRIDES="winmm,version=n,b" %command% -skipintro)";
        const QString managed = built(tuned);
        const QString config = writeSteamFixture(
            testHome(), {{"10", "Alpha", escapedVdfValue(managed)}, {"20", "Beta", "-now"}});
        writeTree(QFileInfo(config).absolutePath(),
                  {{"localconfig.vdf.bak-tarvik-1700000000",
                    localConfigText({{"10", "Alpha", "-then"}, {"20", "Beta", "-then"}})},
                   {"localconfig.vdf.bak-tarvik-1700000500", readFileBytes(config)}});
        BackupsDialog dialog(config, {{"10", "Alpha"}, {"20", "Beta"}}, nullptr);
        auto *list = child<QTreeWidget>(&dialog, "backupList");
        selectRows(list, {1});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        auto *details = child<QLabel>(&dialog, "detailsLabel");
        QVERIFY(details->text().contains("Oldest backup: normally Steam's file"));
        QTRY_VERIFY(details->height() >= details->heightForWidth(details->width()));
        QVERIFY(details->heightForWidth(details->width()) > 4 * details->fontMetrics().lineSpacing());

        auto *games = child<QTreeWidget>(&dialog, "restoreGamesList");
        QCOMPARE(column(games, 0), QStringList({"Alpha", "Beta"}));
        const QModelIndex line = games->model()->index(0, 2);
        QCOMPARE(line.data().toString(), managed);
        QCOMPARE(games->topLevelItem(0)->toolTip(2), managed);
        const QRect wrapped = games->fontMetrics().boundingRect(
            QRect(0, 0, games->header()->sectionSize(2), 10000), Qt::TextWordWrap, managed);
        QVERIFY(wrapped.height() > 3 * games->fontMetrics().lineSpacing());
        QTRY_VERIFY(games->visualRect(line).height() >= wrapped.height());
        // The short lines' row stays one line high.
        QVERIFY(games->visualRect(games->model()->index(1, 2)).height() <
                2 * games->fontMetrics().lineSpacing());
        dialog.reject();
    }

    // Newest first, with size and what differs; names come from the caller, unknown apps by id.
    void listAndDetails()
    {
        const QString config =
            writeSteamFixture(testHome(), {{"10", "Alpha", "-now"}, {"20", "Beta", std::nullopt}});
        const QByteArray older =
            localConfigText({{"10", "Alpha", "-then"}, {"20", "Beta", "-beta"}, {"99", "Gone", "-gone"}})
                .toUtf8();
        const QByteArray same = readFileBytes(config);
        writeTree(QFileInfo(config).absolutePath(),
                  {
                      {"localconfig.vdf.bak-tarvik-1700000000", older},
                      {"localconfig.vdf.bak-tarvik-1700000500", same},
                      {"localconfig.vdf.bak-tarvik-1700000500-1", "\xff\xfe"},
                  });
        BackupsDialog dialog(config, {{"10", "Alpha"}, {"20", "Beta"}}, nullptr);
        auto *list = child<QTreeWidget>(&dialog, "backupList");
        QCOMPARE(column(list, 0), QStringList({backupTimeText(1700000500), backupTimeText(1700000500),
                                               backupTimeText(1700000000) + " (Oldest backup)"}));
        QCOMPARE(column(list, 1),
                 QStringList({QLocale().formattedDataSize(2), QLocale().formattedDataSize(same.size()),
                              QLocale().formattedDataSize(older.size())}));
        QCOMPARE(column(list, 2),
                 QStringList({"Unusable: not valid UTF-8", "Same launch options", "3 games differ"}));
        QCOMPARE(list->topLevelItem(2)->toolTip(2), QStringLiteral("Alpha\nApp 99\nBeta")); // by name
        QCOMPARE(list->topLevelItem(0)->toolTip(0),
                 QFileInfo(config).absolutePath() + "/localconfig.vdf.bak-tarvik-1700000500-1");

        auto *restore = child<QPushButton>(&dialog, "restoreButton");
        auto *remove = child<QPushButton>(&dialog, "removeButton");
        auto *details = child<QLabel>(&dialog, "detailsLabel");
        // The newest is selected at first; it is unusable, so it can be removed but not restored.
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(0)});
        QVERIFY(!restore->isEnabled());
        QVERIFY(remove->isEnabled());
        QVERIFY(details->text().contains("cannot be restored: not valid UTF-8"));

        auto *restoreFile = child<QPushButton>(&dialog, "restoreFileButton");
        auto *games = child<QTreeWidget>(&dialog, "restoreGamesList");
        QVERIFY(!restoreFile->isEnabled());
        QCOMPARE(games->topLevelItemCount(), 0);
        QCOMPARE(restoreFile->text(), QStringLiteral("Restore &whole file\u2026"));

        // The games that differ, by name, each with its line in the backup and now, all checked.
        selectRows(list, {2});
        QVERIFY(restore->isEnabled());
        QVERIFY(restoreFile->isEnabled());
        QCOMPARE(details->text(),
                 "localconfig.vdf.bak-tarvik-1700000000\n\nOldest backup: normally Steam's file as it was "
                 "before TarvikSurge first changed it. It is kept when older backups are removed.\n\n"
                 "The launch options of 3 games differ from the current file. Restore puts back those of "
                 "the games checked below and leaves everything else in Steam's file as it is.");
        QCOMPARE(column(games, 0), (QStringList{"Alpha", "App 99", "Beta"}));
        QCOMPARE(column(games, 1), (QStringList{"-then", "-gone", "-beta"}));
        QCOMPARE(column(games, 2), (QStringList{"-now", "(none)", "(none)"}));
        for (int i = 0; i < games->topLevelItemCount(); ++i)
            QCOMPARE(games->topLevelItem(i)->checkState(0), Qt::Checked);
        // Nothing checked, nothing to restore but the whole file.
        for (int i = 0; i < games->topLevelItemCount(); ++i)
            games->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        QVERIFY(!restore->isEnabled());
        QVERIFY(restoreFile->isEnabled());
        games->topLevelItem(1)->setCheckState(0, Qt::Checked);
        QVERIFY(restore->isEnabled());

        // A backup with the same launch options has no game to restore; its whole file still can be.
        selectRows(list, {1});
        QCOMPARE(games->topLevelItemCount(), 0);
        QVERIFY(!games->isEnabled());
        QVERIFY(!restore->isEnabled());
        QVERIFY(restoreFile->isEnabled());

        selectRows(list, {1, 2});
        QVERIFY(!restore->isEnabled());
        QVERIFY(!restoreFile->isEnabled());
        QVERIFY(remove->isEnabled());
        QCOMPARE(games->topLevelItemCount(), 0);
        selectRows(list, {});
        QVERIFY(!restore->isEnabled());
        QVERIFY(!remove->isEnabled());
    }

    void noBackupsYet()
    {
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        BackupsDialog dialog(config, {}, nullptr);
        QCOMPARE(child<QTreeWidget>(&dialog, "backupList")->topLevelItemCount(), 0);
        QVERIFY(!child<QPushButton>(&dialog, "restoreButton")->isEnabled());
        QVERIFY(!child<QPushButton>(&dialog, "removeButton")->isEnabled());
        QVERIFY(child<QLabel>(&dialog, "detailsLabel")->text().contains("no backups yet"));
    }

    void remove_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Yes removes") << QMessageBox::Yes;
        QTest::newRow("No keeps them") << QMessageBox::No;
    }

    void remove()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}});
        const QByteArray current = readFileBytes(config);
        const QString folder = QFileInfo(config).absolutePath();
        writeTree(folder, {{"localconfig.vdf.bak-tarvik-1700000000", current},
                           {"localconfig.vdf.bak-tarvik-1700000001", current},
                           {"localconfig.vdf.bak-tarvik-1700000002", "\xff"}});
        BackupsDialog dialog(config, {}, nullptr);
        auto *list = child<QTreeWidget>(&dialog, "backupList");
        selectRows(list, {0, 1}); // an unusable one can be removed too
        QList<SeenBox> seen;
        answerNextBox(answer, &seen);
        child<QPushButton>(&dialog, "removeButton")->click();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text, QStringLiteral("Remove the 2 selected backups? They cannot be brought back."));
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen[0].buttonTexts.value(QMessageBox::Yes), QStringLiteral("&Remove"));
        QCOMPARE(seen[0].buttonTexts.value(QMessageBox::No), QStringLiteral("&Cancel"));
        const QStringList all = {"localconfig.vdf.bak-tarvik-1700000000",
                                 "localconfig.vdf.bak-tarvik-1700000001",
                                 "localconfig.vdf.bak-tarvik-1700000002"};
        if (answer == QMessageBox::Yes) {
            QCOMPARE(localConfigBackups(config), QStringList{"localconfig.vdf.bak-tarvik-1700000000"});
            QCOMPARE(list->topLevelItemCount(), 1);
        } else {
            QCOMPARE(localConfigBackups(config), all);
            QCOMPARE(list->topLevelItemCount(), 3);
        }
        QCOMPARE(readFileBytes(config), current);

        // One backup is named by its time; the oldest one says what it is.
        selectRows(list, {0});
        seen.clear();
        answerNextBox(QMessageBox::No, &seen);
        child<QPushButton>(&dialog, "removeButton")->click();
        const QString named = QStringLiteral("Remove the backup from %1? It cannot be brought back.")
                                  .arg(backupTimeText(answer == QMessageBox::Yes ? 1700000000 : 1700000002));
        QCOMPARE(seen.value(0).text,
                 answer == QMessageBox::Yes
                     ? named + "\n\nIt is the oldest backup: normally Steam's file as it was before "
                               "TarvikSurge first changed it."
                     : named);
        QCOMPARE(localConfigBackups(config).size(), answer == QMessageBox::Yes ? 1 : 3);
    }

    // The answers come in the order of the questions: restore, close Steam, restart Steam. The
    // calls expected of the client are "-shutdown" for closing and an empty entry for a start
    // without arguments.
    void restore_data()
    {
        QTest::addColumn<bool>("wholeFile");
        QTest::addColumn<bool>("steamRunning");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QStringList>("steamCalls");
        QTest::addColumn<QString>("statusLine");
        using B = QMessageBox::StandardButton;
        const QString done = QStringLiteral("Backup restored.");
        // Used when the user agrees to restore but then keeps Steam open. Declining the first
        // question is not reported this way: the status line keeps its count of changes not
        // applied.
        const QString kept = QStringLiteral("Restore cancelled; nothing was changed.");
        // Answered in the dialog the user is looking at: the status line goes on counting.
        const QString counting = pendingStatus(1, true);
        QTest::newRow("Steam not running")
            << false << false << QList<B>{B::Yes} << true << QStringList{} << done;
        QTest::newRow("Steam closed and restarted") << false << true << QList<B>{B::Yes, B::Yes, B::Yes}
                                                    << true << QStringList{"-shutdown", ""} << done;
        QTest::newRow("Steam closed, not restarted")
            << false << true << QList<B>{B::Yes, B::Yes, B::No} << true << QStringList{"-shutdown"} << done;
        QTest::newRow("Steam kept open")
            << false << true << QList<B>{B::Yes, B::No} << false << QStringList{} << kept;
        QTest::newRow("restore declined")
            << false << true << QList<B>{B::No} << false << QStringList{} << counting;
        QTest::newRow("whole file") << true << false << QList<B>{B::Yes} << true << QStringList{} << done;
        QTest::newRow("whole file declined")
            << true << false << QList<B>{B::No} << false << QStringList{} << pendingStatus(1);
    }

    // Through the window: the file gets the backup's launch options (or, for the whole file, its
    // bytes), the replaced file lands in a new backup, and the window shows the restored lines,
    // dropping edits not applied.
    void restore()
    {
        QFETCH(bool, wholeFile);
        QFETCH(bool, steamRunning);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(bool, restored);
        QFETCH(QStringList, steamCalls);
        QFETCH(QString, statusLine);

        GameConfig earlier; // Beta's record when the backup was made
        earlier.upscaling = false;
        earlier.caphz = 90;
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", built(GameConfig())},
                                                              {"20", "Beta", "-now %command%"},
                                                              {"30", "Gamma", std::nullopt}});
        QVERIFY(writeTree(QFileInfo(config).absolutePath(),
                          {{"localconfig.vdf", readFileBytes(config).replace("\"Playtime\"\t\t\"42\"",
                                                                             "\"Playtime\"\t\t\"77\"")}}));
        const QByteArray current = readFileBytes(config);
        QVERIFY(current.contains("\"77\""));
        const QByteArray backupBytes = localConfigText({{"10", "Alpha", "-then %command%"},
                                                        {"20", "Beta", built(earlier)},
                                                        {"30", "Gamma", std::nullopt}})
                                           .toUtf8();
        const QString backup = config + ".bak-tarvik-1700000000";
        writeTree(QFileInfo(config).absolutePath(), {{QFileInfo(backup).fileName(), backupBytes}});

        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        if (steamRunning)
            QVERIFY(steam.start());
        MainWindow window(host);
        QAbstractItemModel *list = window.findChild<QListView *>("gameList")->model();
        const auto checkState = [list](int row) {
            return static_cast<Qt::CheckState>(list->index(row, 0).data(Qt::CheckStateRole).toInt());
        };
        list->setData(list->index(2, 0), Qt::Checked, Qt::CheckStateRole); // Gamma: an edit not applied

        QList<SeenBox> seen;
        QStringList listedAfter;
        whenBackupsOpen(&window, [&](BackupsDialog *dialog) {
            auto *backups = child<QTreeWidget>(dialog, "backupList");
            selectRows(backups, {0});
            answerBoxes(answers, &seen);
            child<QPushButton>(dialog, wholeFile ? "restoreFileButton" : "restoreButton")->click();
            listedAfter = column(backups, 2);
        });
        window.findChild<QPushButton *>("backupsButton")->click();
        stopAnsweringBoxes();

        QCOMPARE(seen.size(), answers.size());
        QCOMPARE(seen[0].text,
                 (wholeFile
                      ? QStringLiteral("Restore the whole file from %1?\n\nEvery other setting Steam saved "
                                       "since then goes back too, play time and last-played dates "
                                       "included. The launch options of 2 games change to those in the "
                                       "backup.")
                      : QStringLiteral("Restore the launch options of 2 games from the backup of %1?\n\n"
                                       "Nothing else in Steam's file changes."))
                         .arg(backupTimeText(1700000000)) +
                     " The current file is backed up first. Changes you have not applied are discarded.");
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen[0].buttonTexts.value(QMessageBox::Yes), QStringLiteral("&Restore"));
        if (steamRunning && answers.size() > 1) {
            QCOMPARE(seen[1].text, closeSteamQuestion());
            QCOMPARE(seen[1].buttonTexts.value(QMessageBox::Yes), QStringLiteral("Close Steam and &restore"));
        }
        if (steamRunning && restored)
            QCOMPARE(seen[2].text, QStringLiteral("Backup restored. Restart Steam now?"));
        QTRY_COMPARE(steam.calls(), steamCalls);

        auto *status = window.findChild<QLabel *>("statusLabel");
        if (!restored) {
            QCOMPARE(readFileBytes(config), current);
            QCOMPARE(localConfigBackups(config), QStringList{"localconfig.vdf.bak-tarvik-1700000000"});
            QCOMPARE(listedAfter, QStringList{"2 games differ"});
            QCOMPARE(checkState(2), Qt::Checked);
            QCOMPARE(status->text(), statusLine);
            QCOMPARE(steam.running(), steamRunning);
            return;
        }
        if (wholeFile) {
            QCOMPARE(readFileBytes(config), backupBytes);
        } else {
            // The two lines, and nothing else: Steam's play time since the backup stays.
            QString expected = QString::fromUtf8(current);
            expected.replace(built(GameConfig()), "-then %command%")
                .replace("-now %command%", built(earlier));
            QCOMPARE(QString::fromUtf8(readFileBytes(config)), expected);
        }
        const QStringList names = localConfigBackups(config);
        QCOMPARE(names.size(), 2);
        QCOMPARE(readFileBytes(QFileInfo(config).absolutePath() + "/" + names.last()), current);
        QCOMPARE(readFileBytes(backup), backupBytes);
        // The newest backup now holds the replaced file; the restored one matches the file.
        QCOMPARE(listedAfter, QStringList({"2 games differ", "Same launch options"}));

        // Read again as at start-up: Alpha has the user's line, Beta is managed with its record.
        QCOMPARE(checkState(0), Qt::Unchecked);
        QCOMPARE(checkState(1), Qt::Checked);
        QCOMPARE(checkState(2), Qt::Unchecked);
        QCOMPARE(status->text(), statusLine);
        auto *view = window.findChild<QListView *>("gameList");
        view->setCurrentIndex(list->index(1, 0));
        QCOMPARE(window.findChild<LaunchLineView *>("noteLabel")->line(), built(earlier));
        QVERIFY(!window.findChild<QCheckBox *>("upscaleCheck")->isChecked());
        QCOMPARE(window.findChild<QCheckBox *>("frameCapCheck")->text(),
                 QStringLiteral("&Limit frame rate to 90 fps (smoother)"));
    }

    // A backup damaged after it was listed is refused when restored; the file stays as it was.
    void restoreOfABackupDamagedMeanwhile()
    {
        const QString config = writeSteamFixture(testHome(), {{"10", "Alpha", "-now"}});
        const QByteArray current = readFileBytes(config);
        const QString backup = config + ".bak-tarvik-1700000000";
        writeTree(QFileInfo(config).absolutePath(),
                  {{QFileInfo(backup).fileName(), localConfigText({{"10", "Alpha", "-then"}})}});
        MainWindow window(host);
        QList<SeenBox> seen;
        QStringList listedAfter;
        whenBackupsOpen(&window, [&](BackupsDialog *dialog) {
            auto *backups = child<QTreeWidget>(dialog, "backupList");
            selectRows(backups, {0});
            // Damaged only after the dialog has listed and selected it as usable, so the restore
            // button is still enabled. The restore therefore has to check the bytes itself and
            // cannot rely on the listing.
            writeTree(QFileInfo(config).absolutePath(), {{QFileInfo(backup).fileName(), "\xff\xfe"}});
            // Yes agrees to the restore, and Ok closes the warning that it failed.
            answerBoxes({QMessageBox::Yes, QMessageBox::Ok}, &seen);
            child<QPushButton>(dialog, "restoreButton")->click();
            listedAfter = column(backups, 2);
        });
        window.findChild<QPushButton *>("backupsButton")->click();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].icon, QMessageBox::Warning);
        QCOMPARE(seen[1].text,
                 QStringLiteral("Could not restore the backup; Steam's file was not changed.\n\n"
                                "the backup cannot be restored: not valid UTF-8"));
        QCOMPARE(readFileBytes(config), current);
        QCOMPARE(localConfigBackups(config), QStringList{QFileInfo(backup).fileName()});
        // The dialog reads the backups again after the failure too, so the damaged one is now
        // marked as unusable.
        QCOMPARE(listedAfter, QStringList{"Unusable: not valid UTF-8"});
    }

    // Backups lie beside the account's localconfig.vdf: without one, or without Steam, there are
    // none to offer.
    void withoutLocalConfig_data()
    {
        QTest::addColumn<bool>("steam");
        QTest::newRow("Steam without a localconfig.vdf") << true;
        QTest::newRow("no Steam") << false;
    }

    void withoutLocalConfig()
    {
        QFETCH(bool, steam);
        // Writing the fixture and then deleting just its localconfig.vdf leaves the rest of the
        // Steam folders in place. The other row writes nothing, so the home folder holds no Steam.
        if (steam)
            QFile::remove(writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt}}));
        MainWindow window(host);
        QVERIFY(!window.findChild<QPushButton *>("backupsButton")->isEnabled());
    }
};

TARVIK_TEST_MAIN(TestBackupsDialog)
#include "tst_backupsdialog.moc"
