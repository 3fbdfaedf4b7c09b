#include "app/LaunchLineView.h"
#include "app/MainWindow.h"
#include "app/ToolTips.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

namespace {

// Reads the caption by trying the button, label and group box types in turn. Other widgets, such
// as combo boxes, the list, the search field and the launch line view, give an empty string, so an
// empty text in their rows of widgets_data() says nothing about what they contain.
QString widgetText(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return {};
}

// Shared by the render and output resolution rows of choiceLists_data(). Lists are compared item
// by item, so the order, from largest to smallest, counts as much as the values.
const QStringList presets = {"3840x2160", "2560x1440", "1920x1080", "1600x900",
                             "1280x720",  "960x540",   "854x480"};

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

    // A machine with no GPU, no display and no Steam: the window as it stands before anything is found.
    QTemporaryDir fixtures;
    // Filled in initTestCase(), before the first test, and only read afterwards.
    HostPaths host;

private slots:
    void initTestCase()
    {
        writeFakeProgram(fixtures.path() + "/bin", "xrandr", "exit 1");
        // The fixture's bin directory goes in front so that the fake program is found before a
        // real xrandr. The old PATH stays behind it for other programs.
        qputenv("PATH", QFile::encodeName(fixtures.path()) + "/bin:" + qgetenv("PATH"));
        // Nothing in this class creates the drm directory, so looking for GPUs there finds none
        // even when the machine running the tests has one.
        host = {fixtures.path() + "/drm", {}};
    }

    void init() { resetHome(); }
    // Runs after each test function and each data row. The windows are locals of the tests and are
    // gone by now, so a top-level widget still visible here, such as a dialog nobody closed, fails
    // the test that left it behind.
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    // The size itself, from the screen, is tst_windowstate's.
    void title()
    {
        MainWindow window(host);
        QCOMPARE(window.windowTitle(), QStringLiteral("TarvikSurge"));
    }

    void widgets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("gpuInfoLabel") << "gpuInfoLabel"
                                      << "QLabel"
                                      << "<b>No GPU detected.</b> TarvikSurge needs /sys/class/drm access."
                                      << "";
        QTest::newRow("renderGpuCombo") << "renderGpuCombo"
                                        << "QComboBox"
                                        << ""
                                        << "";
        QTest::newRow("gameList") << "gameList"
                                  << "QListView"
                                  << ""
                                  << "";
        QTest::newRow("settingsGroup") << "settingsGroup"
                                       << "QGroupBox"
                                       << "Game settings"
                                       << "";
        QTest::newRow("upscaleCheck") << "upscaleCheck"
                                      << "QCheckBox"
                                      << "&Upscaling (FSR)"
                                      << "";
        QTest::newRow("renderResCombo") << "renderResCombo"
                                        << "QComboBox"
                                        << ""
                                        << "";
        QTest::newRow("outputResCombo") << "outputResCombo"
                                        << "QComboBox"
                                        << ""
                                        << "";
        QTest::newRow("frameGenCheck") << "frameGenCheck"
                                       << "QCheckBox"
                                       << "&Frame generation"
                                       << "";
        QTest::newRow("fgMethodCombo") << "fgMethodCombo"
                                       << "QComboBox"
                                       << ""
                                       << "";
        QTest::newRow("holdBackCombo") << "holdBackCombo"
                                       << "QComboBox"
                                       << ""
                                       << "";
        QTest::newRow("frameCapCheck")
            << "frameCapCheck"
            << "QCheckBox"
            << "&Limit frame rate to 45 fps (smoother)" // no refresh rate known
            << "Frame generation interpolates between the frames the game produces, so it works best when "
               "those arrive at a steady rate. Capping the game below your display's refresh rate is the "
               "biggest smoothness improvement available, and for games with no frame rate limit of their "
               "own it is the only way to get one. The cost is slightly more input delay. Use the "
               "Advanced\u2026 button to set an exact value.";
        QTest::newRow("advancedButton") << "advancedButton"
                                        << "QPushButton"
                                        << "Ad&vanced\u2026"
                                        << "Advanced settings for this game: exact frame rate cap, frame "
                                           "generation internals, and the in-game overlay.";
        QTest::newRow("manageHintLabel") << "manageHintLabel"
                                         << "QLabel"
                                         << "Check the game to manage it with TarvikSurge."
                                         << "";
        QTest::newRow("resolutionNoteLabel") << "resolutionNoteLabel"
                                             << "QLabel"
                                             << ""
                                             << "";
        QTest::newRow("noteCaptionLabel") << "noteCaptionLabel"
                                          << "QLabel"
                                          << ""
                                          << "";
        QTest::newRow("noteLabel") << "noteLabel"
                                   << "LaunchLineView"
                                   << ""
                                   << "";
        QTest::newRow("copyLineButton") << "copyLineButton"
                                        << "QPushButton"
                                        << "Cop&y"
                                        << "Copy this launch options line to the clipboard.";
        QTest::newRow("copyBudgetLabel") << "copyBudgetLabel"
                                         << "QLabel"
                                         << ""
                                         << "";
        QTest::newRow("refreshButton")
            << "refreshButton"
            << "QPushButton"
            << "&Refresh"
            << "Re-scan installed Steam games (e.g. after installing one). Keeps unsaved changes.";
        QTest::newRow("discardButton")
            << "discardButton"
            << "QPushButton"
            << "&Discard"
            << "Drop the changes not applied yet: check marks and settings go back "
               "to what Steam and TarvikSurge hold now.";
        QTest::newRow("applyButton") << "applyButton"
                                     << "QPushButton"
                                     << "&Apply"
                                     << "";
        QTest::newRow("statusLabel") << "statusLabel"
                                     << "QLabel"
                                     << "No pending changes."
                                     << "";
        QTest::newRow("searchEdit") << "searchEdit"
                                    << "QLineEdit"
                                    << ""
                                    << "Show only the games whose name contains this text; digits also match "
                                       "app ids. Ctrl+F comes here, Escape clears it.";
        QTest::newRow("managedOnlyCheck") << "managedOnlyCheck"
                                          << "QCheckBox"
                                          << "&Managed only"
                                          << "Show only the checked games, the ones TarvikSurge manages.";
        QTest::newRow("backupsButton") << "backupsButton"
                                       << "QPushButton"
                                       << "&Backups\u2026"
                                       << "See the backups of Steam's launch options that TarvikSurge has "
                                          "made, and restore or remove them.";
    }

    void widgets()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        MainWindow window(host);
        const auto found = window.findChildren<QWidget *>(name);
        QCOMPARE(found.size(), 1);
        QWidget *w = found.first();
        // A pane that is one of these widgets is one of its own class.
        QVERIFY2(w->inherits(className.toLatin1().constData()), w->metaObject()->className());
        QCOMPARE(widgetText(w), text);
        QCOMPARE(w->toolTip(), toolTip);
    }

    void choiceLists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("render resolution") << "renderResCombo" << true << presets;
        QTest::newRow("output resolution") << "outputResCombo" << true << presets;
        QTest::newRow("method") << "fgMethodCombo" << false
                                << QStringList{"MCFI (built-in)", "LSFG (Lossless Scaling)"};
        QTest::newRow("hold-back") << "holdBackCombo" << false
                                   << QStringList{
                                          "1 frame (low latency)",
                                          "2 frames (smoother when fps dips below ~30, +1 frame latency)"};
        // An empty list is the expected result, not a missing one: with no GPU on this host the
        // combo has nothing to offer.
        QTest::newRow("rendering GPU, before the probe") << "renderGpuCombo" << false << QStringList{};
    }

    void choiceLists()
    {
        QFETCH(QString, name);
        QFETCH(bool, editable);
        QFETCH(QStringList, items);
        MainWindow window(host);
        auto *combo = window.findChild<QComboBox *>(name);
        QVERIFY(combo);
        QCOMPARE(combo->isEditable(), editable);
        QCOMPARE(comboTexts(combo), items);
        // The choices carry neither an icon nor user data, so an entry is told apart by its text
        // or its position alone.
        for (int i = 0; i < combo->count(); ++i) {
            QVERIFY(combo->itemIcon(i).isNull());
            QVERIFY(!combo->itemData(i).isValid());
        }
    }

    void styleAndFormat()
    {
        MainWindow window(host);
        auto *note = window.findChild<LaunchLineView *>("noteLabel");
        QCOMPARE(note->styleSheet(), QStringLiteral("color: gray; font-size: 8pt;"));
        QVERIFY(note->isReadOnly());
        QVERIFY(!note->acceptRichText());
        QCOMPARE(note->lineWrapMode(), QTextEdit::WidgetWidth);
        auto *copyBudget = window.findChild<QLabel *>("copyBudgetLabel");
        QVERIFY(copyBudget->wordWrap());
        QCOMPARE(copyBudget->textFormat(), Qt::PlainText);
        // isHidden() reads the label's own state. isVisible() would be false for all the children
        // here, because the window itself is never shown, and so would prove nothing.
        QVERIFY(copyBudget->isHidden()); // no GPU, no game
        // Under the launch line, in the settings box.
        auto *settings = qobject_cast<QBoxLayout *>(window.findChild<QGroupBox *>("settingsGroup")->layout());
        QVERIFY(settings);
        // Positions in the layout count spacers and nested layouts as well as widgets. With the
        // launch line at 4 the label must be at 5, so an item slipped in between them fails the
        // check.
        QCOMPARE(settings->indexOf(copyBudget), settings->indexOf(note) + 1);
        QVERIFY(window.findChild<QLabel *>("gpuInfoLabel")->wordWrap());
        QCOMPARE(window.findChild<QListView *>("gameList")->iconSize(), QSize(32, 32));
    }

    void resolutionBoxesAcceptFreeText()
    {
        MainWindow window(host);
        auto *combo = window.findChild<QComboBox *>("outputResCombo");
        // No validator may restrict what is typed. The size set next is not among the presets, so
        // reading it back shows that the box keeps text matching none of its items.
        QVERIFY(!combo->validator());
        combo->setEditText(QStringLiteral("3440x1440"));
        QCOMPARE(combo->currentText(), QStringLiteral("3440x1440"));
    }

    void lsfgItemDisabledWithoutLosslessScaling()
    {
        MainWindow window(host); // the test HOME has no Steam, so no Lossless Scaling
        auto *combo = window.findChild<QComboBox *>("fgMethodCombo");
        // A plain QComboBox stores its items in a QStandardItemModel, which lets a single item be
        // disabled. The cast fails if the combo is given another kind of model.
        auto *model = qobject_cast<QStandardItemModel *>(combo->model());
        QVERIFY(model);
        QVERIFY(model->item(0)->isEnabled());
        // Items are addressed by position: 0 is MCFI and 1 is LSFG, in the order
        // choiceLists_data() fixes. The LSFG entry stays in the list, greyed out, with a tooltip
        // that tells the user why.
        QVERIFY(!model->item(1)->isEnabled());
        QCOMPARE(model->item(1)->toolTip(),
                 QStringLiteral(
                     "Lossless Scaling not found. Install it on Steam to enable LSFG frame generation."));
        QVERIFY(model->item(0)->toolTip().isEmpty());
    }

    void mnemonics_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("Alt+R refreshes") << "refreshButton" << int(Qt::Key_R);
        QTest::newRow("Alt+A applies") << "applyButton" << int(Qt::Key_A);
        QTest::newRow("Alt+B opens the backups") << "backupsButton" << int(Qt::Key_B);
        QTest::newRow("Alt+M shows managed games only") << "managedOnlyCheck" << int(Qt::Key_M);
        QTest::newRow("Alt+D discards") << "discardButton" << int(Qt::Key_D);
    }

    void mnemonics()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        MainWindow window(host);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *target = window.findChild<QAbstractButton *>(button);
        // A disabled button ignores its shortcut, and with no pending changes some of these may be
        // disabled. Enabling the target keeps the test about the letter and not about the window's
        // state.
        target->setEnabled(true);
        QSignalSpy clicked(target, &QAbstractButton::clicked);
        // Apply and Backups without Steam say so in a box; close it so the click can return.
        QList<SeenBox> seen;
        // The answer has to be arranged before the key press, because the box opens inside the
        // click handler and holds it up until someone closes it.
        if (button == QLatin1String("applyButton") || button == QLatin1String("backupsButton"))
            answerNextBox(QMessageBox::Ok, &seen);
        // The key goes to the window and not to the button, so the click can only come about
        // through Qt's shortcut handling finding the letter.
        QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(clicked.size(), 1);
        // Ends the waiting for boxes, so that an answer left over from this row can't act on a box
        // of a later one.
        stopAnsweringBoxes();
        window.close();
    }

    void wrappedToolTip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines"); // as shown; empty: the text comes back as it is
        QTest::newRow("short") << "Show only the checked games." << QStringList{};
        QTest::newRow("own line breaks, each short")
            << "Account 111\n/home/a/localconfig.vdf" << QStringList{};
        // The words are packed greedily. The first line has 57 characters, and adding "produces,"
        // would make 67; the second has 56, and adding "rate." would make 62, so that word stands
        // alone on the third.
        QTest::newRow("long")
            << "Frame generation interpolates between the frames the game produces, so it works best when "
               "those arrive at a steady rate."
            << QStringList{"Frame generation interpolates between the frames the game",
                           "produces, so it works best when those arrive at a steady", "rate."};
        // The path is one word of 66 characters. It is not cut but gets a line to itself, and the
        // words before and after it go on lines of their own.
        QTest::newRow("a word longer than a line stays whole")
            << "Has custom launch options: "
               "LD_PRELOAD=/very/long/path/that/does/not/fit/in/one/line/libfoo.so "
               "%command%"
            << QStringList{"Has custom launch options:",
                           "LD_PRELOAD=/very/long/path/that/does/not/fit/in/one/line/libfoo.so", "%command%"};
        // Short as it is, this text can't come back unchanged: Qt would take the tags for markup,
        // show Quake in bold and merge the two blanks. The expected line has the tags and both
        // blanks as typed.
        QTest::newRow("markup and blanks are kept as text")
            << "<b>Quake</b>  %command%" << QStringList{"<b>Quake</b>  %command%"};
    }

    void wrappedToolTip()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        // The leading colons are needed: inside this class the plain name finds the test slot,
        // which takes no arguments and hides the free function.
        const QString wrapped = ::wrappedToolTip(text);
        if (lines.isEmpty()) {
            QCOMPARE(wrapped, text);
            return;
        }
        // QToolTip uses this same guess to choose between plain and rich text. If the result were
        // not recognised as rich, the user would see the tags.
        QVERIFY(Qt::mightBeRichText(wrapped));
        QCOMPARE(shownText(wrapped).split('\n'), lines);
    }

    // The frame cap's tooltip, some 380 characters, is shown in lines of about 60.
    void longToolTipsAreShownWrapped()
    {
        // Must come before the tooltip event is sent, or the text would be shown unwrapped.
        installToolTipWrapping();
        MainWindow window(host);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *cap = window.findChild<QCheckBox *>("frameCapCheck");
        // Sending the help event directly stands in for resting the mouse on the check box and
        // does away with the hover delay. It carries the same point twice, in the widget's
        // coordinates and in the screen's.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), cap->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(cap, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        const QStringList lines = shownText(QToolTip::text()).split('\n');
        // Some 380 characters at about 60 to a line need more than six lines, so asking for six
        // leaves room for small changes to the wording.
        QVERIFY(lines.size() >= 6);
        for (const QString &line : lines)
            QVERIFY2(line.size() <= toolTipLineLength, qPrintable(line));
        // Each break replaces one blank, so joining the lines with blanks must give back the whole
        // text. It also shows that the wrapping happens on display and leaves the widget's own
        // tooltip as it was set.
        QCOMPARE(lines.join(' '), cap->toolTip());
        QToolTip::hideText();
        window.close();
    }

    // Every button and check box, of the window and of its advanced dialog, can be reached with Alt
    // and a letter of its own, and no label's letter takes one of theirs.
    void everyButtonHasItsOwnMnemonic()
    {
        // Written before the window is built, so that there is a game to check. Without one the
        // Advanced button could not be enabled further down.
        writeSteamFixture(testHome(), {{"1", "Alpha", std::nullopt}});
        MainWindow window(host);
        // Maps each letter in use, in lower case, to the caption that holds it, so a clash can be
        // reported with both captions.
        QMap<QChar, QString> taken;
        const auto check = [&](QWidget *parent) {
            for (QAbstractButton *button : parent->findChildren<QAbstractButton *>()) {
                auto *box = qobject_cast<QDialogButtonBox *>(button->parentWidget());
                // standardButton() gives NoButton for a button added to the box with a caption of
                // its own. Such a button is not skipped and needs a letter like the rest.
                if (box && box->standardButton(button) != QDialogButtonBox::NoButton)
                    continue; // OK, Cancel and Close answer to Enter and Escape
                if (button->text().isEmpty())
                    continue; // Qt's own icon buttons, such as the search field's clear button
                const QString text = button->text();
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                // In "Ad&vanced" the ampersand is at 2 and the letter at 3. A caption without an
                // ampersand gives -1, one at the very end has nothing after it, and a doubled one,
                // which Qt shows as a plain ampersand, is not followed by a letter; all three
                // fail.
                QVERIFY2(at >= 0 && at + 1 < text.size() && text[at + 1].isLetter(),
                         qPrintable("no mnemonic: " + text));
                // Alt shortcuts take no notice of case, so the A of "&Apply" and an a inside
                // another caption would be the same key.
                const QChar key = text[at + 1].toLower();
                QVERIFY2(!taken.contains(key),
                         qPrintable(text + " takes Alt+" + key + " of " + taken.value(key)));
                taken.insert(key, text);
            }
            // A label's letter moves the focus to the box beside it; it must not be a button's.
            for (QLabel *label : parent->findChildren<QLabel *>()) {
                const QString text = label->text();
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                // An ampersand in a label is a shortcut only when the label has a buddy to pass
                // the focus to; otherwise it is ordinary text. The buttons were gathered first, so
                // a clash with one is reported here, and so is a clash between two labels.
                if (!label->buddy() || at < 0 || at + 1 >= text.size())
                    continue;
                const QChar key = text[at + 1].toLower();
                QVERIFY2(!taken.contains(key),
                         qPrintable(text + " takes Alt+" + key + " of " + taken.value(key)));
                taken.insert(key, text);
            }
        };
        check(&window);
        // The advanced dialog's own letters need only differ from one another.
        taken = {};
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *list = window.findChild<QListView *>("gameList");
        // Sets the check mark through the model the list shows, as a click on the box would. A
        // managed game is what makes the Advanced button available.
        list->model()->setData(list->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        QVERIFY(window.findChild<QPushButton *>("advancedButton")->isEnabled());
        bool checked = false;
        // Queued before the click because the dialog runs its own event loop and click() does not
        // return until it closes. The timer fires inside that loop, checks the dialog and rejects
        // it, which lets the click finish.
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                check(dialog);
                checked = true;
                dialog->reject();
            }
        });
        window.findChild<QPushButton *>("advancedButton")->click();
        // If no dialog was up when the timer fired, the flag is still false. Without this line the
        // test would pass with the dialog's letters never looked at.
        QVERIFY(checked);
        window.close();
    }

    // Every button and check box shown says what it is, whatever the list holds.
    void nothingUnlabelled_data()
    {
        QTest::addColumn<bool>("steam");
        QTest::addColumn<QList<FixtureGame>>("games");
        QTest::newRow("no Steam") << false << QList<FixtureGame>{};
        QTest::newRow("no games") << true << QList<FixtureGame>{};
        QTest::newRow("one game") << true << QList<FixtureGame>{{"10", "Alpha", std::nullopt}};
    }

    void nothingUnlabelled()
    {
        QFETCH(bool, steam);
        QFETCH(QList<FixtureGame>, games);
        if (steam)
            writeSteamFixture(testHome(), games);
        MainWindow window(host);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
            if (button->isVisibleTo(&window))
                QVERIFY2(!button->text().isEmpty() || !button->icon().isNull(),
                         qPrintable(button->objectName()));
        }
        window.close();
    }

    // The Advanced button's icon is the desktop theme's "preferences-system", asked for once the
    // window has been painted: the theme's first look-up reads its whole index.
    void iconsFromTheDesktopTheme()
    {
        QTemporaryDir themes;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(writeTree(themes.path(), {{"fixture/index.theme", "[Icon Theme]\nName=fixture\n"
                                                                  "Directories=16x16/apps\n\n"
                                                                  "[16x16/apps]\nSize=16\nType=Fixed\n"},
                                          {"fixture/16x16/apps/", ""}}));
        QVERIFY(image.save(themes.path() + "/fixture/16x16/apps/preferences-system.png"));
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString themeName = QIcon::themeName();
        const auto restore = qScopeGuard([&] {
            QIcon::setThemeSearchPaths(searchPaths);
            QIcon::setThemeName(themeName);
        });
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName("fixture");

        MainWindow window(host);
        auto *advanced = window.findChild<QPushButton *>("advancedButton");
        QVERIFY(advanced->icon().isNull());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!advanced->icon().isNull());
        QCOMPARE(advanced->icon().name(), QStringLiteral("preferences-system"));
        window.close();
    }

    // Tab goes through the controls in reading order: top to bottom, the list's pane before the
    // settings, the line and its Copy button after the game's own options, then the warning
    // strip's button, the buttons at the bottom last. The whole chain, once round from the GPU
    // choice, holds nothing else that Tab can reach.
    void tabOrderFollowsTheLayout()
    {
        MainWindow window(host);
        const QStringList expected{"renderGpuCombo",
                                   "accountCombo",
                                   "searchEdit",
                                   "managedOnlyCheck",
                                   "gameList",
                                   "selectionActionsLabel",
                                   "selectionProfileCombo",
                                   "profileCombo",
                                   "editProfileButton",
                                   "upscaleCheck",
                                   "renderResCombo",
                                   "outputResCombo",
                                   "frameGenCheck",
                                   "fgMethodCombo",
                                   "holdBackCombo",
                                   "frameCapCheck",
                                   "ownOptionsEdit",
                                   "noteLabel",
                                   "copyLineButton",
                                   "advancedButton",
                                   "againButton",
                                   "backupsButton",
                                   "refreshButton",
                                   "discardButton",
                                   "applyButton"};
        QWidget *first = window.findChild<QWidget *>(expected.first());
        QStringList order;
        QWidget *widget = first;
        do {
            // A combo box's own line edit hands its focus to the box.
            if ((widget->focusPolicy() & Qt::TabFocus) && !qobject_cast<QComboBox *>(widget->parentWidget()))
                order << (widget->objectName().isEmpty() ? QString(widget->metaObject()->className())
                                                         : widget->objectName());
            widget = widget->nextInFocusChain();
        } while (widget != first && order.size() < 100);
        QCOMPARE(order, expected);
    }

    // QSplitter turns the stretch factors into its panes' horizontal stretch; a wider window widens both.
    // The list's pane holds the search row above the list.
    void splitterStretchIsThreeToTwo()
    {
        MainWindow window(host);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *list = window.findChild<QListView *>("gameList");
        auto *group = window.findChild<QGroupBox *>("settingsGroup");
        QWidget *pane = list->parentWidget();
        QCOMPARE(window.findChild<QLineEdit *>("searchEdit")->parentWidget(), pane);
        QVERIFY(window.findChild<QLineEdit *>("searchEdit")->y() < list->y());
        auto *splitter = qobject_cast<QSplitter *>(pane->parentWidget());
        QVERIFY(splitter);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        // The settings scroll when the window is too low for them.
        auto *settings = window.findChild<QScrollArea *>("settingsScroll");
        QCOMPARE(settings->widget(), group);
        QCOMPARE(splitter->indexOf(pane), 0);
        QCOMPARE(splitter->indexOf(settings), 1);
        QCOMPARE(pane->sizePolicy().horizontalStretch(), 3);
        QCOMPARE(settings->sizePolicy().horizontalStretch(), 2);
        const int listBefore = list->width();
        const int groupBefore = group->width();
        window.resize(window.width() + 500, window.height());
        QTRY_VERIFY(list->width() > listBefore);
        QVERIFY(group->width() > groupBefore);
        window.close();
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header. Without it the class's meta-object would be missing when linking.
TARVIK_TEST_MAIN(TestLayout)
#include "tst_layout.moc"
