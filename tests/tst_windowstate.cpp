// What the window shows of its state, and how it keeps the user's work: pending rows, Discard,
// the question on closing, the labelled launch line and its copy, resolution texts that say when
// they are wrong, the empty list's texts, typing in the list, and the status line's mention of
// closing Steam.

#include "app/LaunchLineView.h"
#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "probe/GpuProbe.h"
#include "support/SteamClientFixture.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

namespace {

const QString userOptions = QStringLiteral("-novid %command%");

GameConfig withOwnOptions(const QString &ownOptions)
{
    GameConfig config;
    config.ownOptions = ownOptions;
    return config;
}

QMap<QMessageBox::StandardButton, QString> closeAnswers()
{
    return {{QMessageBox::Save, QStringLiteral("&Apply")},
            {QMessageBox::Discard, QStringLiteral("&Discard")},
            {QMessageBox::Cancel, QStringLiteral("&Cancel")}};
}

} // namespace

class TestWindowState : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QList<GpuInfo> probed;

    QString built(const GameConfig &config)
    {
        return LaunchOptionsCodec::build(config, probed[0], probed[1], QString(), QString(), 144);
    }

    // Alpha is managed with the defaults, Beta has the user's own options, Gamma has none.
    QString writeLibrary()
    {
        return writeSteamFixture(testHome(), {{"10", "Alpha", built(GameConfig())},
                                              {"20", "Beta", userOptions},
                                              {"30", "Gamma", std::nullopt}});
    }

    static bool pending(TestWindow &w, const QString &appId)
    {
        return w.item(appId).data(Qt::UserRole + 1).toBool();
    }

    static QStringList pendingRows(TestWindow &w)
    {
        QStringList rows;
        for (const QString appId : {"10", "20", "30"}) {
            if (pending(w, appId))
                rows << appId;
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        host = writeFakeMachine(fixtures.path());
        probed = probeGpus(host.drmDir, host.pciIdsFiles);
        QCOMPARE(probed.size(), 2);
    }

    void init() { resetHome(); }
    void cleanup()
    {
        stopAnsweringBoxes();
        QCOMPARE(visibleTopLevelWidgets(), QWidgetList());
    }

    // Each row whose line would change says so, and its tooltip gives the line; the marks follow
    // every edit, Apply and Refresh.
    void pendingRows()
    {
        const QString config = writeLibrary();
        TestWindow w(host);
        QCOMPARE(pendingRows(w), QStringList());
        QCOMPARE(w.toolTip("10"), QStringLiteral("Alpha\nApp id 10"));

        w.setChecked("20", true);
        w.setChecked("10", false);
        QCOMPARE(pendingRows(w), (QStringList{"10", "20"}));
        QCOMPARE(w.toolTip("20"),
                 shownToolTip("Beta\nApp id 20\n\nSteam will get:\n" + built(withOwnOptions(userOptions))));
        QCOMPARE(w.toolTip("10"), QStringLiteral("Alpha\nApp id 10\n\nSteam will get: no launch options"));
        w.setChecked("10", true);
        QCOMPARE(pendingRows(w), QStringList{"20"});

        w.select("20");
        w.get<QCheckBox>("frameGenCheck")->setChecked(false);
        GameConfig edited = withOwnOptions(userOptions); // taken over with the game
        edited.framegen = false;
        QCOMPARE(w.toolTip("20"), shownToolTip("Beta\nApp id 20\n\nSteam will get:\n" + built(edited)));

        w.apply();
        QCOMPARE(w.status(), QStringLiteral("Changes applied."));
        QCOMPARE(pendingRows(w), QStringList());
        QCOMPARE(w.toolTip("20"), QStringLiteral("Beta\nApp id 20"));

        // Someone puts their own options back on Beta in Steam: after Refresh it is theirs again, as
        // after a restart, and nothing is pending.
        QVERIFY(writeTree(QFileInfo(config).absolutePath(),
                          {{"localconfig.vdf", localConfigText({{"10", "Alpha", built(GameConfig())},
                                                                {"20", "Beta", userOptions},
                                                                {"30", "Gamma", std::nullopt}})}}));
        w.refresh();
        QCOMPARE(pendingRows(w), QStringList());
        QVERIFY(!w.checked("20"));
        QVERIFY(!w.toolTip("20").contains(QStringLiteral("Steam will get")));
    }

    // Discard asks once and then gives back what Steam's file and the store hold.
    void discard_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Discard drops the edits") << QMessageBox::Discard;
        QTest::newRow("Cancel keeps them") << QMessageBox::Cancel;
    }

    void discard()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        const QString config = writeLibrary();
        const QByteArray before = readFileBytes(config);
        TestWindow w(host);
        auto *discard = w.get<QPushButton>("discardButton");
        QVERIFY(!discard->isEnabled());
        w.setChecked("20", true);
        w.select("10");
        w.get<QCheckBox>("upscaleCheck")->setChecked(false);
        QVERIFY(discard->isEnabled());

        QList<SeenBox> seen;
        answerNextBox(answer, &seen);
        discard->click();
        QCOMPARE(boxTexts(seen), QStringList{"Discard the changes to 2 games that are not applied yet? Their "
                                             "check marks and settings go back to what Steam and TarvikSurge "
                                             "hold now."});
        QCOMPARE(seen[0].buttonTexts,
                 (QMap<QMessageBox::StandardButton, QString>{{QMessageBox::Discard, "&Discard"},
                                                             {QMessageBox::Cancel, "&Cancel"}}));
        const bool dropped = answer == QMessageBox::Discard;
        QCOMPARE(w.checked("20"), !dropped);
        QCOMPARE(w.get<QCheckBox>("upscaleCheck")->isChecked(), dropped); // Alpha is still shown
        QCOMPARE(w.status(), pendingStatus(dropped ? 0 : 2));
        QCOMPARE(discard->isEnabled(), !dropped);
        QCOMPARE(w.get<QPushButton>("applyButton")->isEnabled(), !dropped);
        QCOMPARE(w.note(), dropped ? built(GameConfig()) : built([] {
                     GameConfig c;
                     c.upscaling = false;
                     return c;
                 }()));
        QCOMPARE(readFileBytes(config), before);
    }

    // Closing with edits that Apply would write asks; without any it closes at once. Apply closes
    // only once everything is written.
    void closing_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("steamRunning");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        using B = QMessageBox::StandardButton;
        QTest::newRow("nothing to lose") << false << false << QList<B>{} << true << false;
        QTest::newRow("Cancel keeps the window") << true << false << QList<B>{B::Cancel} << false << false;
        QTest::newRow("Discard closes") << true << false << QList<B>{B::Discard} << true << false;
        QTest::newRow("Apply writes, then closes") << true << false << QList<B>{B::Save} << true << true;
        QTest::newRow("Apply kept from writing stays")
            << true << true << QList<B>{B::Save, B::No} << false << false;
    }

    void closing()
    {
        QFETCH(bool, edit);
        QFETCH(bool, steamRunning);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        const QString config = writeLibrary();
        const QByteArray before = readFileBytes(config);
        FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
        if (steamRunning)
            QVERIFY(steam.start());
        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        if (edit) {
            w.setChecked("20", true);
            w.setChecked("30", true);
        }

        QList<SeenBox> seen;
        if (!answers.isEmpty())
            answerBoxes(answers, &seen);
        QCOMPARE(w.window.close(), closed);
        QCOMPARE(w.window.isVisible(), !closed);
        if (edit) {
            QCOMPARE(seen.value(0).text, QStringLiteral("Apply the changes to 2 games before closing?"));
            QCOMPARE(seen.value(0).buttonTexts, closeAnswers());
        }
        QCOMPARE(seen.size(), answers.size());
        if (written) {
            QCOMPARE(vdfLaunchOptions(config).value("20"), built(withOwnOptions(userOptions)));
        } else {
            QCOMPARE(readFileBytes(config), before);
        }
        // What was not applied is still there when the window stays.
        if (!closed)
            QCOMPARE(w.status(), pendingStatus(2, steamRunning));
        w.window.hide();
    }

    // Ctrl+Q quits through the same question.
    void ctrlQAsksToo()
    {
        writeLibrary();
        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.setChecked("30", true);
        QList<SeenBox> seen;
        answerNextBox(QMessageBox::Cancel, &seen);
        QTest::keyClick(&w.window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text, QStringLiteral("Apply the changes to 1 game before closing?"));
        QVERIFY(w.window.isVisible());

        w.window.activateWindow(); // as the window manager does when the box goes
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        answerNextBox(QMessageBox::Discard, &seen);
        QTest::keyClick(&w.window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(seen.size(), 2);
        QTRY_VERIFY(!w.window.isVisible());
    }

    // The label says whether the line is what Apply would write or what Steam holds; Copy and a
    // selection copy the line exactly.
    void labelledLine()
    {
        writeLibrary();
        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto *caption = w.get<QLabel>("noteCaptionLabel");
        auto *copy = w.get<QPushButton>("copyLineButton");
        auto *line = w.get<LaunchLineView>("noteLabel");
        // The layout gives the line the height its text takes at its width.
        w.select("10");
        QTRY_COMPARE(line->height(), line->heightForWidth(line->width()));
        QVERIFY(line->height() > line->fontMetrics().height() * 2); // the long line wraps

        w.select("30"); // nothing in Steam, nothing to change
        QCOMPARE(caption->text(), QStringLiteral("In Steam now:"));
        QCOMPARE(w.note(), QString());
        QCOMPARE(line->placeholderText(), QStringLiteral("(no launch options)"));
        QVERIFY(!copy->isEnabled());

        w.select("20");
        QCOMPARE(caption->text(), QStringLiteral("In Steam now:"));
        QCOMPARE(w.note(), userOptions);

        w.setChecked("30", true);
        QCOMPARE(caption->text(), QStringLiteral("Steam will get:"));
        QCOMPARE(w.note(), built(GameConfig()));
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&w.window, Qt::Key_Y, Qt::AltModifier); // Cop&y
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), built(GameConfig()));

        QGuiApplication::clipboard()->clear();
        line->selectAll();
        line->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), built(GameConfig()));

        // Unchecked, the tool's line goes and nothing of the user's comes back: still said.
        w.setChecked("10", false);
        QCOMPARE(caption->text(), QStringLiteral("Steam will get back your launch options from before:"));
        QCOMPARE(w.note(), QString());
        QVERIFY(!copy->isEnabled());
        w.window.hide();
    }

    // The line breaks only where it has a blank, and what is copied of it is its own text.
    void lineWrapsOnlyAtBlanks()
    {
        const QString text =
            QStringLiteral("TARVIKSURGE=1 LD_LIBRARY_PATH=/opt/tarvik-surge/lib:/usr/lib/x86_64-linux-gnu "
                           "tarviksurge-gamescope -w 1280 -h 720 -W 1920 -H 1080 -F fsr -r 108 -- %command%");
        LaunchLineView view;
        view.setLine(text);
        // Wide enough for the longest word, which would otherwise break where it must.
        int longest = 0;
        for (const QString &word : text.split(' '))
            longest = std::max(longest, view.fontMetrics().horizontalAdvance(word));
        view.resize(longest * 5 / 4, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QTextBlock block = view.document()->firstBlock();
        QTextLayout *layout = block.layout();
        QVERIFY(layout->lineCount() > 2);
        const QString shown = block.text();
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            QVERIFY2(shown.at(start - 1).isSpace(), qPrintable(shown.left(start)));
        }

        // Part of it: from inside one word to inside another.
        QTextCursor cursor(view.document());
        cursor.setPosition(shown.indexOf(QStringLiteral("gamescope")));
        cursor.setPosition(shown.indexOf(QStringLiteral("fsr")) + 2, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("gamescope -w 1280 -h 720 -W 1920 -H 1080 -F fs"));
        view.hide();
    }

    // An unchecked game's greyed settings say how to get in.
    void wayIn()
    {
        writeLibrary();
        TestWindow w(host);
        auto *hint = w.get<QLabel>("manageHintLabel");
        w.select("20");
        QVERIFY(!w.get<QGroupBox>("settingsGroup")->isEnabled());
        QVERIFY(hint->isVisibleTo(&w.window));
        QCOMPARE(hint->text(), QStringLiteral("Check the game to manage it with TarvikSurge."));
        w.setChecked("20", true);
        QVERIFY(!hint->isVisibleTo(&w.window));
        w.select("10");
        QVERIFY(!hint->isVisibleTo(&w.window));
    }

    // A text that is no size is marked and explained, and the line keeps the last valid size.
    void resolutionTexts_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("upscaling");
        QTest::addColumn<QString>("note"); // empty: valid, and nothing to say
        const QString keepsRender = QStringLiteral(
            "The render resolution is not a size from 320x200 to 7680x4320; the launch line keeps 1280x720.");
        const QString keepsOutput = QStringLiteral("The output resolution is not a size from 320x200 to "
                                                   "7680x4320; the launch line keeps 1920x1080.");
        QTest::newRow("letters") << "renderResCombo"
                                 << "abc" << true << keepsRender;
        QTest::newRow("too large") << "renderResCombo"
                                   << "8000x4500" << true << keepsRender;
        QTest::newRow("half typed") << "outputResCombo"
                                    << "1920x" << true << keepsOutput;
        QTest::newRow("capital X") << "outputResCombo"
                                   << "2560X1440" << true << keepsOutput;
        QTest::newRow("valid, with blanks") << "renderResCombo"
                                            << " 1600x900 " << true << "";
        QTest::newRow("render above output") << "renderResCombo"
                                             << "2560x1440" << true
                                             << "The render resolution is larger than the output resolution, "
                                                "so FSR would scale the picture down.";
        QTest::newRow("render above output, no upscaling") << "renderResCombo"
                                                           << "2560x1440" << false << "";
    }

    void resolutionTexts()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, upscaling);
        QFETCH(QString, note);
        writeLibrary();
        TestWindow w(host);
        w.select("10");
        w.get<QCheckBox>("upscaleCheck")->setChecked(upscaling);
        const QString lineBefore = w.note();
        auto *combo = w.get<QComboBox>(qPrintable(box));
        auto *shown = w.get<QLabel>("resolutionNoteLabel");
        combo->setEditText(text);

        const bool invalid = note.contains(QLatin1String("not a size"));
        QCOMPARE(combo->styleSheet().isEmpty(), !invalid);
        QCOMPARE(combo->toolTip(),
                 invalid ? QStringLiteral("Type the size as WIDTHxHEIGHT, such as 1920x1080, from 320x200 to "
                                          "7680x4320.")
                         : QString());
        QCOMPARE(shown->text(), note);
        QCOMPARE(shown->isVisibleTo(&w.window), !note.isEmpty());
        if (invalid) {
            QCOMPARE(w.note(), lineBefore); // nothing invalid reaches the line
            combo->setEditText(QStringLiteral("1280x800"));
            QVERIFY(combo->styleSheet().isEmpty());
            QVERIFY(!shown->isVisibleTo(&w.window));
        } else {
            GameConfig expected;
            expected.upscaling = upscaling;
            expected.renderW = text.trimmed().section('x', 0, 0).toInt();
            expected.renderH = text.trimmed().section('x', 1, 1).toInt();
            QCOMPARE(w.note(), built(expected));
        }
        // Another game shows its own, valid, sizes.
        w.setChecked("30", true);
        w.select("30");
        QVERIFY(combo->styleSheet().isEmpty());
        QVERIFY(!shown->isVisibleTo(&w.window));
    }

    void advancedNamesTheGame()
    {
        writeLibrary();
        TestWindow w(host);
        w.select("10");
        QString title;
        whenModalShows<AdvancedDialog>(&w.window, [&](AdvancedDialog *dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        });
        w.get<QPushButton>("advancedButton")->click();
        QCOMPARE(title, QStringLiteral("Advanced settings: Alpha"));
    }

    // The status line asks to close Steam only while it runs, looked at again when the window
    // becomes active and after each Apply.
    void statusMentionsSteamOnlyWhileItRuns()
    {
        writeLibrary();
        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.setChecked("30", true);
        QCOMPARE(w.status(), pendingStatus(1));
        QWidget elsewhere;
        const auto comeBack = [&] {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
            w.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
        };
        {
            FakeSteamClient steam(FakeSteamClient::OnShutdown::Exit);
            QVERIFY(steam.start());
            QCOMPARE(w.status(), pendingStatus(1)); // not looked at yet
            comeBack();
            QTRY_COMPARE(w.status(), pendingStatus(1, true));

            // Apply closes Steam; the user does not start it again, and a game is still pending.
            w.setChecked("20", true);
            QList<SeenBox> seen;
            answerBoxes({QMessageBox::Yes, QMessageBox::No}, &seen);
            w.apply();
            QCOMPARE(seen.size(), 2);
            w.setChecked("20", false);
            QCOMPARE(w.status(), pendingStatus(1));
        }
        elsewhere.hide();
        w.window.hide();
    }

    // An empty list says why: no match for the search, or no managed game at all.
    void emptyResults()
    {
        writeLibrary();
        TestWindow w(host);
        auto *empty = w.get<QLabel>("emptyStateLabel");
        auto *search = w.get<QLineEdit>("searchEdit");
        auto *managedOnly = w.get<QCheckBox>("managedOnlyCheck");
        QVERIFY(!empty->isVisibleTo(&w.window));

        search->setText(" zzz ");
        QVERIFY(empty->isVisibleTo(&w.window));
        QCOMPARE(empty->text(), QStringLiteral("No game matches \u201Czzz\u201D."));
        search->clear();
        QVERIFY(!empty->isVisibleTo(&w.window));

        w.setChecked("10", false);
        managedOnly->setChecked(true);
        QCOMPARE(w.rows(), 0);
        QVERIFY(empty->isVisibleTo(&w.window));
        QCOMPARE(empty->text(), QStringLiteral("No game is managed yet. Check a game to manage it."));
        w.setChecked("20", true); // from elsewhere, such as Discard: the list follows
        QCOMPARE(w.rows(), 1);
        QVERIFY(!empty->isVisibleTo(&w.window));
        search->setText("gamma");
        QCOMPARE(empty->text(), QStringLiteral("No game matches \u201Cgamma\u201D."));
        w.setChecked("20", false);
        QCOMPARE(empty->text(), QStringLiteral("No game is managed yet. Check a game to manage it."));
    }

    // Letters typed in the list go to the search; Space checks the current game and does nothing
    // else.
    void typingGoesToTheSearch()
    {
        writeSteamFixture(testHome(), {{"10", "Dota 2", std::nullopt},
                                       {"20", "The Legend of Heroes", std::nullopt},
                                       {"30", "The Witcher 3", std::nullopt}});
        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto *search = w.get<QLineEdit>("searchEdit");
        w.list()->setFocus();
        w.select("20");
        // Each key goes where the focus is, as the keyboard's do.
        for (const char c : QByteArray("the w"))
            QTest::keyClick(QApplication::focusWidget(), c);
        QCOMPARE(search->text(), QStringLiteral("the w"));
        QCOMPARE(QApplication::focusWidget(), search);
        QCOMPARE(shownGames(w.window), QStringList{"30"});
        for (const QString id : {"10", "20", "30"})
            QVERIFY(!w.checked(id));

        search->clear();
        w.list()->setFocus();
        w.select("20");
        QTest::keyClick(w.list(), Qt::Key_Space);
        QVERIFY(w.checked("20"));
        QVERIFY(!w.checked("10"));
        QVERIFY(!w.checked("30"));
        QCOMPARE(w.current(), QStringLiteral("20"));
        QVERIFY(search->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w.list());
        w.window.hide();
    }
};

TARVIK_TEST_MAIN(TestWindowState)
#include "tst_windowstate.moc"
