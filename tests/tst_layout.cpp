#include "app/LaunchLineView.h"
#include "app/MainWindow.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace {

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

const QStringList presets = {"3840x2160", "2560x1440", "1920x1080", "1600x900",
                             "1280x720",  "960x540",   "854x480"};

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

    // A machine with no GPU, no display and no Steam: the window as it stands before anything is found.
    QTemporaryDir fixtures;
    HostPaths host;

private slots:
    void initTestCase()
    {
        writeFakeProgram(fixtures.path() + "/bin", "xrandr", "exit 1");
        qputenv("PATH", QFile::encodeName(fixtures.path()) + "/bin:" + qgetenv("PATH"));
        host = {fixtures.path() + "/drm", {}};
    }

    void init() { resetHome(); }
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    void titleAndSize()
    {
        MainWindow window(host);
        QCOMPARE(window.windowTitle(), QStringLiteral("TarvikSurge"));
        QCOMPARE(window.size(), QSize(900, 620));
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
                                      << "Upscaling (FSR)"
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
                                       << "Frame generation"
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
            << ""
            << "Frame generation interpolates between the frames the game produces, so it works best when "
               "those arrive at a steady rate. Capping the game below your display's refresh rate is the "
               "biggest smoothness improvement available, and for games with no frame rate limit of their "
               "own it is the only way to get one. The cost is slightly more input delay. Use the "
               "Advanced\u2026 button to set an exact value.";
        QTest::newRow("advancedButton") << "advancedButton"
                                        << "QPushButton"
                                        << "Advanced\u2026"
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
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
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
        QVERIFY(copyBudget->isHidden()); // no GPU, no game
        // Under the launch line, in the settings box.
        auto *settings = qobject_cast<QBoxLayout *>(window.findChild<QGroupBox *>("settingsGroup")->layout());
        QVERIFY(settings);
        QCOMPARE(settings->indexOf(copyBudget), settings->indexOf(note) + 1);
        QVERIFY(window.findChild<QLabel *>("gpuInfoLabel")->wordWrap());
        QCOMPARE(window.findChild<QListView *>("gameList")->iconSize(), QSize(32, 32));
    }

    void resolutionBoxesAcceptFreeText()
    {
        MainWindow window(host);
        auto *combo = window.findChild<QComboBox *>("outputResCombo");
        QVERIFY(!combo->validator());
        combo->setEditText(QStringLiteral("3440x1440"));
        QCOMPARE(combo->currentText(), QStringLiteral("3440x1440"));
    }

    void lsfgItemDisabledWithoutLosslessScaling()
    {
        MainWindow window(host); // the test HOME has no Steam, so no Lossless Scaling
        auto *combo = window.findChild<QComboBox *>("fgMethodCombo");
        auto *model = qobject_cast<QStandardItemModel *>(combo->model());
        QVERIFY(model);
        QVERIFY(model->item(0)->isEnabled());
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
        target->setEnabled(true);
        QSignalSpy clicked(target, &QAbstractButton::clicked);
        // Apply and Backups without Steam say so in a box; close it so the click can return.
        QList<SeenBox> seen;
        if (button == QLatin1String("applyButton") || button == QLatin1String("backupsButton"))
            answerNextBox(QMessageBox::Ok, &seen);
        QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(clicked.size(), 1);
        stopAnsweringBoxes();
        window.close();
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
        QCOMPARE(splitter->indexOf(pane), 0);
        QCOMPARE(splitter->indexOf(group), 1);
        QCOMPARE(pane->sizePolicy().horizontalStretch(), 3);
        QCOMPARE(group->sizePolicy().horizontalStretch(), 2);
        const int listBefore = list->width();
        const int groupBefore = group->width();
        window.resize(window.width() + 500, window.height());
        QTRY_VERIFY(list->width() > listBefore);
        QVERIFY(group->width() > groupBefore);
        window.close();
    }
};

TARVIK_TEST_MAIN(TestLayout)
#include "tst_layout.moc"
