// The settings pane's profile choice on the real window: following a profile makes the settings
// read-only, Edit profile… changes every follower's line, Save as profile… asks a name (and before
// replacing one), and Profiles… renames and deletes, saying how many games follow.

#include "app/MainWindow.h"
#include "config/LaunchOptionsCodec.h"
#include "config/ProfileFile.h"
#include "dialogs/ProfileDialogs.h"
#include "library/GameLibrary.h"
#include "probe/GpuProbe.h"
#include "support/TestSupport.h"
#include "support/WindowDriver.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

GameConfig quality()
{
    GameConfig c;
    c.upscaling = false;
    c.holdback = 2;
    return c;
}

} // namespace

class TestProfilePane : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QList<GpuInfo> gpus;

    QString built(const GameConfig &config)
    {
        return LaunchOptionsCodec::build(config, gpus[0], gpus[1], QString(), QString(), 144);
    }

    static void choose(TestWindow &w, const QString &text)
    {
        auto *combo = w.get<QComboBox>("profileCombo");
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text + " is not offered: " + comboTexts(combo).join(", ")));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    static void answerName(QObject *owner, const QString &name)
    {
        whenModalShows<QInputDialog>(owner, [name](QInputDialog *dialog) {
            dialog->setTextValue(name);
            dialog->accept();
        });
    }

    // Whether the settings can be changed, as the user sees them (own options aside).
    static QString editable(TestWindow &w)
    {
        QStringList parts;
        for (const char *name : {"upscaleCheck", "outputResCombo", "frameGenCheck", "frameCapCheck",
                                 "advancedButton", "ownOptionsEdit"})
            parts << (w.get<QWidget>(name)->isEnabled() ? QString::fromLatin1(name) : QStringLiteral("-"));
        return parts.join(' ');
    }

private slots:
    void initTestCase()
    {
        host = writeFakeMachine(fixtures.path());
        gpus = probeGpus(host.drmDir, host.pciIdsFiles);
        QCOMPARE(gpus.size(), 2);
    }

    void init() { resetHome(); }
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    // Alpha and Beta are managed with the defaults; "Quality" follows nothing yet. Each step is
    // done on Alpha unless it names Beta.
    void pane_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");     // the choice Alpha shows
        QTest::addColumn<QString>("editable");  // what can be changed on Alpha
        QTest::addColumn<QStringList>("boxes"); // the questions asked
        QTest::addColumn<QString>("alpha");     // Alpha's line: built from "quality" or "default"
        QTest::addColumn<QString>("beta");
        const QString all = "upscaleCheck outputResCombo frameGenCheck frameCapCheck advancedButton "
                            "ownOptionsEdit";
        const QString readOnly = "- - - - - ownOptionsEdit";
        QTest::newRow("nothing followed")
            << QStringList() << "This game only" << all << QStringList() << "default"
            << "default";
        QTest::newRow("follow: read-only, the profile's line")
            << QStringList{"choose Quality"} << "Quality" << readOnly << QStringList() << "quality"
            << "default";
        QTest::newRow("this game only: editable again, values kept")
            << QStringList{"choose Quality", "choose This game only"} << "This game only" << all
            << QStringList() << "quality"
            << "default";
        QTest::newRow("edit profile: every follower's line")
            << QStringList{"choose Quality", "beta", "choose Quality", "alpha", "edit upscaling on"}
            << "Quality" << readOnly << QStringList() << "holdback"
            << "holdback";
        QTest::newRow("save as a new profile: followed")
            << QStringList{"name Mine", "choose Save as profile\u2026"} << "Mine" << readOnly << QStringList()
            << "default"
            << "default";
        QTest::newRow("save under a name in use, replaced")
            << QStringList{"beta",       "choose Quality", "alpha",
                           "answer yes", "name Quality",   "choose Save as profile\u2026"}
            << "Quality" << readOnly
            << QStringList{"A profile called Quality exists already, and 1 game follows it. Replace its "
                           "settings with these?"}
            << "default"
            << "default";
        QTest::newRow("save under a name in use, kept")
            << QStringList{"answer no", "name Quality", "choose Save as profile\u2026"} << "This game only"
            << all << QStringList{"A profile called Quality exists already. Replace its settings with these?"}
            << "default"
            << "default";
        QTest::newRow("delete: says how many follow; they keep the values")
            << QStringList{"choose Quality", "beta", "choose Quality", "alpha", "answer yes", "delete"}
            << "This game only" << all
            << QStringList{"2 games follow Quality. Delete it? They keep its settings as their own."}
            << "quality"
            << "quality";
        QTest::newRow("delete cancelled")
            << QStringList{"choose Quality", "answer no", "delete"} << "Quality" << readOnly
            << QStringList{"1 game follows Quality. Delete it? It keeps its settings as its own."}
            << "quality"
            << "default";
        QTest::newRow("renamed: still followed") << QStringList{"choose Quality", "name Best", "rename"}
                                                 << "Best" << readOnly << QStringList() << "quality"
                                                 << "default";
    }

    void pane()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(QString, editable);
        QFETCH(QStringList, boxes);
        QFETCH(QString, alpha);
        QFETCH(QString, beta);
        QVERIFY(ProfileFile().write({{"q-id", "Quality", quality()}}));
        writeSteamFixture(testHome(),
                          {{"10", "Alpha", built(GameConfig())}, {"20", "Beta", built(GameConfig())}});
        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.select("10");
        QList<SeenBox> seen;
        QList<QMessageBox::StandardButton> answers;
        for (const QString &step : steps) {
            const QString rest = step.section(' ', 1);
            if (step.startsWith("choose ")) {
                if (!answers.isEmpty())
                    answerBoxes(std::exchange(answers, {}), &seen);
                choose(w, rest);
            } else if (step == "alpha" || step == "beta") {
                w.select(step == "alpha" ? "10" : "20");
            } else if (step.startsWith("name ")) {
                answerName(&w.window, rest);
            } else if (step.startsWith("answer ")) {
                answers << (rest == "yes" ? QMessageBox::Yes : QMessageBox::No);
            } else if (step == "edit upscaling on") {
                whenModalShows<ProfileEditDialog>(&w.window, [](ProfileEditDialog *dialog) {
                    dialog->findChild<QCheckBox *>("upscaleCheck")->setChecked(true);
                    dialog->accept();
                });
                w.get<QPushButton>("editProfileButton")->click();
            } else if (step == "delete" || step == "rename") {
                const QList<QMessageBox::StandardButton> pending = std::exchange(answers, {});
                const bool rename = step == "rename";
                whenModalShows<ProfilesDialog>(&w.window, [&seen, pending, rename](ProfilesDialog *dialog) {
                    if (!pending.isEmpty())
                        answerBoxes(pending, &seen);
                    dialog->findChild<QPushButton *>(rename ? "renameButton" : "deleteButton")->click();
                    dialog->accept();
                });
                choose(w, QStringLiteral("Profiles\u2026"));
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        stopAnsweringBoxes();
        w.select("20");
        w.select("10");
        QCOMPARE(w.get<QComboBox>("profileCombo")->currentText(), shown);
        QCOMPARE(TestProfilePane::editable(w), editable);
        QCOMPARE(w.get<QPushButton>("editProfileButton")->isVisible(), shown != "This game only");
        QCOMPARE(boxTexts(seen), boxes);
        GameConfig edited = quality();
        edited.upscaling = true;
        const auto line = [&](const QString &which) {
            return built(which == "quality" ? quality() : which == "holdback" ? edited : GameConfig());
        };
        w.select("10");
        QCOMPARE(w.note(), line(alpha));
        w.select("20");
        QCOMPARE(w.note(), line(beta));
    }

    // Import… shows what the file would change and changes nothing until the user agrees; a file
    // that cannot be taken says why and changes nothing.
    void importPreview_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("alphaFollows");
        QTest::newRow("imported")
            << QByteArray(R"({"tarviksurge": 1, "profiles": [{"name": "Night", "settings": {"pacing": 22}}],
                   "games": [{"appId": "10", "profile": "Night"}, {"appId": "77", "name": "Gone", "profile": "Night"}]})")
            << QMessageBox::Yes
            << "New profiles:\n  Night\n\nGames that would follow a profile:\n  Alpha (Night)\n\nGames not "
               "installed here, left out:\n  Gone (77)\n\nNothing is written to Steam until you apply."
            << "Night";
        QTest::newRow("cancelled")
            << QByteArray(R"({"tarviksurge": 1, "profiles": [{"name": "Night", "settings": {}}],
                   "games": [{"appId": "10", "profile": "Night"}]})")
            << QMessageBox::No
            << "New profiles:\n  Night\n\nGames that would follow a profile:\n  Alpha "
               "(Night)\n\nNothing is written to Steam until you apply."
            << "This game only";
        QTest::newRow("refused")
            << QByteArray(
                   R"({"tarviksurge": 1, "profiles": [{"name": "Night", "settings": {"holdback": 3}}]})")
            << QMessageBox::Ok
            << "The file cannot be imported.\n\nFILE: profiles[0].settings.holdback: 3 is "
               "out of range"
            << "This game only";
    }

    void importPreview()
    {
        QFETCH(QByteArray, content);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, shown);
        QFETCH(QString, alphaFollows);
        QTemporaryDir dir;
        const QString path = dir.filePath("shared.tarviksurge.json");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        writeSteamFixture(testHome(), {{"10", "Alpha", built(GameConfig())}});
        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.select("10");
        QList<SeenBox> seen;
        whenModalShows<ProfilesDialog>(&w.window, [&](ProfilesDialog *dialog) {
            answerNextBox(answer, &seen);
            dialog->importFile(path);
            dialog->accept();
        });
        choose(w, QStringLiteral("Profiles\u2026"));
        QCOMPARE(boxTexts(seen), QStringList{QString(shown).replace("FILE", path)});
        QCOMPARE(w.get<QComboBox>("profileCombo")->currentText(), alphaFollows);
    }

    // Several games selected with the keyboard: the list says how many, Space checks them all, the
    // bar unchecks them, makes them follow a profile or copies the current game's settings to them;
    // typing still goes to the search.
    void multiSelection()
    {
        QVERIFY(ProfileFile().write({{"q-id", "Quality", quality()}}));
        writeSteamFixture(testHome(), {{"10", "Alpha", std::nullopt},
                                       {"20", "Bravo", std::nullopt},
                                       {"30", "Charlie", std::nullopt},
                                       {"40", "Delta", std::nullopt}});
        TestWindow w(host);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QListView *list = w.list();
        w.select("10");
        list->setFocus();
        auto *bar = w.get<QWidget>("selectionBar");
        QVERIFY(!bar->isVisible());
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QVERIFY(bar->isVisible());
        QCOMPARE(w.get<QLabel>("selectionLabel")->text(), QStringLiteral("3 games selected"));
        const auto checks = [&] {
            QString marks;
            for (const char *appId : {"10", "20", "30", "40"})
                marks += w.checked(appId) ? 'x' : '-';
            return marks;
        };
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(checks(), QStringLiteral("xxx-"));
        QCOMPARE(w.current(), QStringLiteral("30"));
        auto *actions = w.get<QLabel>("selectionActionsLabel");
        QVERIFY(actions->text().contains("Copy the settings of Charlie to them"));
        emit actions->linkActivated("uncheck");
        QCOMPARE(checks(), QStringLiteral("----"));
        emit actions->linkActivated("check");
        QCOMPARE(checks(), QStringLiteral("xxx-"));

        auto *follow = w.get<QComboBox>("selectionProfileCombo");
        QCOMPARE(comboTexts(follow), (QStringList{"as they are", "follow Quality", "This game only"}));
        follow->setCurrentIndex(1);
        emit follow->activated(1);
        QCOMPARE(follow->currentIndex(), 0);
        auto *profile = w.get<QComboBox>("profileCombo");
        for (const char *appId : {"10", "20", "30"}) {
            w.select(appId);
            QCOMPARE(profile->currentText(), QStringLiteral("Quality"));
        }
        w.select("40");
        QCOMPARE(profile->currentText(), QStringLiteral("This game only"));

        // Charlie gets settings of its own; copied to the selection, they are Alpha's and Bravo's.
        w.select("30");
        choose(w, "This game only");
        w.get<QComboBox>("holdBackCombo")->setCurrentIndex(0);
        w.select("10");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        emit actions->linkActivated("copy");
        GameConfig charlie = quality();
        charlie.holdback = 1;
        for (const char *appId : {"10", "20"}) {
            w.select(appId);
            QCOMPARE(profile->currentText(), QStringLiteral("This game only"));
            QCOMPARE(w.note(), built(charlie));
        }

        // Typing still searches, with several games selected too.
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClicks(list, "de");
        QCOMPARE(w.get<QLineEdit>("searchEdit")->text(), QStringLiteral("de"));
    }
};

TARVIK_TEST_MAIN(TestProfilePane)
#include "tst_profilepane.moc"
