/*
 * Drives an AdvancedDialog through its own widgets and checks what they show for a given record
 * and refresh rate, how they enable and disable one another, and which record config() gives back.
 * Most tests come in pairs: a _data slot fills a table, and the slot of the same name runs once
 * per row, fetching the columns by name and building a new dialog on the stack. The editors are
 * then found by object name and changed with setBox or a setter, so the dialog's signal handling
 * runs as in real use. The tests call neither show() nor exec(); accept(), reject() or a button
 * click ends the dialog directly, with no event loop.
 */
#include "dialogs/AdvancedDialog.h"
#include "support/RecordPrinting.h"
#include "support/TestSupport.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <initializer_list>

namespace {

// Builds both inputs and expected results. Every field but these two keeps its GameConfig default,
// so comparing a dialog's result with it also checks that nothing else changed. A caphz of 0
// stands for the automatic cap; withCap(true, 72) is a fixed cap of 72.
GameConfig withCap(bool framecap, int caphz)
{
    GameConfig c;
    c.framecap = framecap;
    c.caphz = caphz;
    return c;
}

// The six editing widgets, looked up the way a user-facing test sees them: by object name.
struct Widgets
{
    // findChild searches the whole child tree and gives null when the name is absent or belongs to
    // another widget type. Renaming an object in the dialog therefore shows up as a null pointer
    // here, not as a build error.
    explicit Widgets(AdvancedDialog &dialog)
        : limit(dialog.findChild<QCheckBox *>(QStringLiteral("limitCheck"))),
          automatic(dialog.findChild<QCheckBox *>(QStringLiteral("autoCheck"))),
          cap(dialog.findChild<QSpinBox *>(QStringLiteral("capSpin"))),
          renderRes(dialog.findChild<QCheckBox *>(QStringLiteral("renderResCheck"))),
          pacing(dialog.findChild<QComboBox *>(QStringLiteral("pacingCombo"))),
          overlay(dialog.findChild<QCheckBox *>(QStringLiteral("overlayCheck")))
    {}
    // Must be checked before any of the pointers is used, otherwise a missing widget crashes the
    // test program instead of failing one test.
    bool complete() const { return limit && automatic && cap && renderRes && pacing && overlay; }

    // The dialog owns all six widgets; these pointers are borrowed and valid only while it lives.
    QCheckBox *limit;
    QCheckBox *automatic;
    QSpinBox *cap;
    QCheckBox *renderRes;
    QComboBox *pacing;
    QCheckBox *overlay;
};

// Edits in the table rows: -1 leaves a box alone, 0 unchecks it, 1 checks it.
enum Tri { Leave = -1, Off = 0, On = 1 };

// Clicks the box as a user would, so a disabled box cannot be changed behind the dialog's back.
void setBox(QCheckBox *box, int want)
{
    // Leave needs its own test because bool(-1) is true: without it, a row that wants the box left
    // alone would check it. A box already in the wanted state is not clicked, since a click would
    // toggle it away.
    if (want == Leave || box->isChecked() == bool(want))
        return;
    // click() does nothing on a disabled button, so this reports the real cause before the state
    // comparison below fails. By default a failed check returns from setBox only: the row counts
    // as failed, but the calling test goes on.
    QVERIFY2(box->isEnabled(), qPrintable(box->objectName() + QStringLiteral(" is disabled")));
    box->click();
    // Catches a handler in the dialog that puts the box back in response to the click.
    QCOMPARE(box->isChecked(), bool(want));
}

// Finds a label by the start of its text, for labels looked up without an object name. The first
// match wins, so the prefix has to be unique within the dialog. Hidden labels are found too, which
// makes a null result mean that no such label exists at all.
QLabel *labelStartingWith(QWidget &parent, const QString &start)
{
    for (QLabel *label : parent.findChildren<QLabel *>()) {
        if (label->text().startsWith(start))
            return label;
    }
    return nullptr;
}

// Prefixes long enough to tell the two help labels apart; the tests compare the full texts
// separately. Rewording the start of either text in the dialog means changing it here too.
const QString capHelpStart = QStringLiteral("A steady base frame rate");
const QString pacingHelpStart = QStringLiteral("Experimental.");

} // namespace

// Qt Test runs the private slots in the order they are declared. The class has no data members, so
// no test can depend on what an earlier one left behind.
class TestAdvancedDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and every table row. The stack dialog is already destroyed by
    // then, so anything still listed is a window that outlived its test, and the failure is
    // charged to that row.
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    void textsAndChoices()
    {
        AdvancedDialog dialog(GameConfig(), 144);
        Widgets w(dialog);
        QVERIFY(w.complete());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Advanced settings"));
        QCOMPARE(dialog.minimumWidth(), 480);

        QStringList groups;
        // The list follows the order in which the boxes became children, so this comparison fixes
        // their order as well as their titles.
        for (QGroupBox *box : dialog.findChildren<QGroupBox *>())
            groups << box->title();
        QCOMPARE(groups, QStringList({"Frame rate cap", "Frame generation", "Diagnostics", "Output"}));

        // text() returns the ampersand that marks the keyboard shortcut, so moving a shortcut to
        // another letter fails these comparisons.
        QCOMPARE(w.limit->text(), QStringLiteral("&Limit the game's frame rate"));
        QCOMPARE(w.automatic->text(), QStringLiteral("A&utomatic (75% of the display refresh rate)"));
        QCOMPARE(w.cap->minimum(), 20);
        QCOMPARE(w.cap->maximum(), 480);
        QCOMPARE(w.cap->suffix(), QStringLiteral(" fps"));
        QCOMPARE(w.renderRes->text(), QStringLiteral("&Interpolate before upscaling (recommended)"));
        QCOMPARE(w.renderRes->toolTip(),
                 QStringLiteral("Generate frames at the game's render resolution instead of the output "
                                "resolution. Roughly halves the cost of frame generation. Needs a compositor "
                                "built with LSFG support."));
        QCOMPARE(w.overlay->text(), QStringLiteral("Show frame generation &overlay in game"));
        QCOMPARE(w.overlay->toolTip(),
                 QStringLiteral("Draws live counters in the top-left corner: target and effective frame "
                                "rate, generated and duplicated frames, and dropped frames."));

        QStringList items;
        QList<int> data;
        // The record stores the item's user data, not its index: index 1 is 22 and index 2 is 14.
        // Reordering the items is harmless to stored records as long as each text keeps its
        // number.
        for (int i = 0; i < w.pacing->count(); ++i) {
            items << w.pacing->itemText(i);
            data << w.pacing->itemData(i, Qt::UserRole).toInt();
        }
        QCOMPARE(items, QStringList({"Off (recommended)", "Balanced", "Aggressive"}));
        QCOMPARE(data, QList<int>({0, 22, 14}));

        QLabel *pacingHelp = labelStartingWith(dialog, pacingHelpStart);
        QVERIFY(pacingHelp);
        QCOMPARE(pacingHelp->text(),
                 QStringLiteral("Experimental. Holds fewer finished frames in the display queue, which cuts "
                                "input delay, but leaves less slack to absorb a heavy scene. In testing it "
                                "saved a few milliseconds and cost occasional dropped frames, so Off is the "
                                "tested default."));
        // The label for the cap has not been checked for null yet, hence the check inside the
        // loop.
        for (QLabel *help : {labelStartingWith(dialog, capHelpStart), pacingHelp}) {
            QVERIFY(help);
            QVERIFY(help->wordWrap());
            QCOMPARE(help->styleSheet(), QStringLiteral("color: gray; font-size: 8pt;"));
        }
    }

    void openingState_data()
    {
        // QFETCH looks a column up by this name and needs exactly this type, so both places have
        // to change together. Values streamed into a row must follow the column order.
        QTest::addColumn<GameConfig>("config");
        QTest::addColumn<int>("refreshHz");
        QTest::addColumn<bool>("autoChecked");
        QTest::addColumn<bool>("autoEnabled");
        QTest::addColumn<bool>("spinEnabled");
        // Expected even where the spin box is disabled: it then displays the cap that would apply.
        QTest::addColumn<int>("spinValue");

        // The automatic cap is 75 percent of the refresh rate: the assumed 60 Hz gives 45, and 144
        // Hz gives 108.
        QTest::newRow("automatic cap assumes 60 Hz when the rate is unknown")
            << withCap(true, 0) << 0 << true << true << false << 45;
        QTest::newRow("automatic cap is 75 percent of 144 Hz")
            << withCap(true, 0) << 144 << true << true << false << 108;
        // A spin box forces values into its range, so showing 18 requires the lower limit to drop
        // below the usual 20 while the cap is automatic.
        QTest::newRow("automatic cap of 24 Hz is 18, below what can be set")
            << withCap(true, 0) << 24 << true << true << false << 18;
        QTest::newRow("fixed cap is shown and editable")
            << withCap(true, 72) << 144 << false << true << true << 72;
        // Any caphz of zero or less opens as automatic; the -5 itself is not displayed.
        QTest::newRow("negative cap counts as automatic")
            << withCap(true, -5) << 144 << true << true << false << 108;
        // Automatic stays checked although it is disabled, because caphz is still 0. Turning the
        // limit back on can thus restore the earlier choice.
        QTest::newRow("no limit disables automatic and the spin box")
            << withCap(false, 0) << 144 << true << false << false << 108;
        QTest::newRow("no limit with a fixed cap still shows it")
            << withCap(false, 72) << 144 << false << false << false << 72;
        // Out-of-range fixed values are pulled to the nearest end of 20 to 480; they do not turn
        // into the automatic cap.
        QTest::newRow("hand-edited 500 clamps to 480")
            << withCap(true, 500) << 144 << false << true << true << 480;
        QTest::newRow("hand-edited 10 clamps to 20")
            << withCap(true, 10) << 144 << false << true << true << 20;
    }

    void openingState()
    {
        QFETCH(GameConfig, config);
        QFETCH(int, refreshHz);
        QFETCH(bool, autoChecked);
        QFETCH(bool, autoEnabled);
        QFETCH(bool, spinEnabled);
        QFETCH(int, spinValue);

        AdvancedDialog dialog(config, refreshHz);
        Widgets w(dialog);
        QVERIFY(w.complete());
        QCOMPARE(w.limit->isChecked(), config.framecap);
        // The limit box has to stay usable in every state, since it is the one that brings the
        // other two back.
        QVERIFY(w.limit->isEnabled());
        QCOMPARE(w.automatic->isChecked(), autoChecked);
        QCOMPARE(w.automatic->isEnabled(), autoEnabled);
        QCOMPARE(w.cap->isEnabled(), spinEnabled);
        QCOMPARE(w.cap->value(), spinValue);
    }

    // The rate the automatic cap comes from stands on a line of its own, above the explanation.
    void refreshRateLine_data()
    {
        QTest::addColumn<int>("refreshHz");
        QTest::addColumn<QString>("line");
        QTest::newRow("no rate known") << 0 << "Display refresh rate: unknown, assuming 60 Hz";
        // Zero and negative rates share one path, the same one that makes the automatic cap 45.
        QTest::newRow("negative rate treated as unknown")
            << -1 << "Display refresh rate: unknown, assuming 60 Hz";
        QTest::newRow("144 Hz") << 144 << "Display refresh rate: 144 Hz";
    }

    void refreshRateLine()
    {
        QFETCH(int, refreshHz);
        QFETCH(QString, line);
        AdvancedDialog dialog(GameConfig(), refreshHz);
        auto *rate = dialog.findChild<QLabel *>("refreshRateLabel");
        QVERIFY(rate);
        QCOMPARE(rate->text(), line);
        QLabel *help = labelStartingWith(dialog, capHelpStart);
        QVERIFY(help);
        QCOMPARE(
            help->text(),
            QStringLiteral("A steady base frame rate is what frame generation interpolates from, so "
                           "capping the game is the single biggest smoothness improvement available, and "
                           "it is the only limiter for games that have none of their own. It costs a "
                           "little input delay, because a lower base rate means each frame is held "
                           "slightly longer."));
        // Both labels must sit directly in the box layout of their parent. Moving one into a
        // nested layout, or putting an item between them, breaks the index comparison below.
        auto *layout = qobject_cast<QBoxLayout *>(help->parentWidget()->layout());
        QVERIFY(layout);
        QCOMPARE(layout->indexOf(help), layout->indexOf(rate) + 1);
    }

    // The title names the game the settings are for.
    void titleNamesTheGame()
    {
        AdvancedDialog dialog(GameConfig(), 144);
        // The name arrives after construction; until then the title is the plain one that
        // textsAndChoices expects.
        dialog.setGameName(QStringLiteral("Stardew Valley"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Advanced settings: Stardew Valley"));
    }

    void pacingSelection_data()
    {
        QTest::addColumn<int>("pacing");
        QTest::addColumn<QString>("shown");
        QTest::newRow("off") << 0 << "Off (recommended)";
        QTest::newRow("balanced") << 22 << "Balanced";
        QTest::newRow("aggressive") << 14 << "Aggressive";
        // 30 matches no item's data, so the combo box must select the first item rather than show
        // an empty selection.
        QTest::newRow("unknown value from a hand-edited line falls back to off") << 30 << "Off (recommended)";
    }

    void pacingSelection()
    {
        QFETCH(int, pacing);
        QFETCH(QString, shown);
        GameConfig config;
        config.pacing = pacing;
        AdvancedDialog dialog(config, 144);
        Widgets w(dialog);
        QVERIFY(w.complete());
        QCOMPARE(w.pacing->currentText(), shown);
    }

    // Checking Automatic puts the automatic cap into the spin box; unchecking it keeps that value
    // there as the new starting point for a fixed cap.
    void automaticResetsSpin_data()
    {
        QTest::addColumn<int>("refreshHz");
        QTest::addColumn<int>("automaticCap");
        QTest::addColumn<int>("fixedCap"); // what the spin box holds once automatic is off
        QTest::newRow("unknown rate") << 0 << 45 << 45;
        QTest::newRow("144 Hz") << 144 << 108 << 108;
        // 90 * 0.75 is 67.5, which integer division would cut to 67; this row requires rounding to
        // 68.
        QTest::newRow("90 Hz rounds 67.5 up") << 90 << 68 << 68;
        // With automatic on, the spin box may show 18. Turning it off brings back the minimum of
        // 20, which lifts the value to 20.
        QTest::newRow("24 Hz: 18, and 20 at least when fixed") << 24 << 18 << 20;
    }

    void automaticResetsSpin()
    {
        QFETCH(int, refreshHz);
        QFETCH(int, automaticCap);
        QFETCH(int, fixedCap);
        // Starts from a fixed 72, which differs from every automatic cap in the table, so checking
        // the box must visibly change the value.
        AdvancedDialog dialog(withCap(true, 72), refreshHz);
        Widgets w(dialog);
        QVERIFY(w.complete());
        QCOMPARE(w.cap->value(), 72);

        setBox(w.automatic, On);
        QCOMPARE(w.cap->value(), automaticCap);
        QVERIFY(!w.cap->isEnabled());

        setBox(w.automatic, Off);
        QCOMPARE(w.cap->value(), fixedCap);
        // The lowered limit of the automatic state must not linger, or a user could then type a
        // cap below 20.
        QCOMPARE(w.cap->minimum(), 20);
        QVERIFY(w.cap->isEnabled());

        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The 72 from the start is gone for good: at 144 Hz the spin box goes 72, 108, 108, and
        // 108 is stored.
        QCOMPARE(dialog.config(), withCap(true, fixedCap));
    }

    // What only frame generation uses cannot be changed while it is off, since no line would carry
    // it; the record keeps what it had.
    void frameGenerationOnlyOptions_data()
    {
        QTest::addColumn<bool>("framegen");
        QTest::newRow("frame generation on") << true;
        QTest::newRow("frame generation off") << false;
    }

    void frameGenerationOnlyOptions()
    {
        QFETCH(bool, framegen);
        GameConfig config;
        config.framegen = framegen;
        // Neither value is the default, so a dialog that reset its disabled widgets would be
        // caught by the final comparison.
        config.pacing = 22;
        config.debugoverlay = true;
        AdvancedDialog dialog(config, 144);
        Widgets w(dialog);
        QVERIFY(w.complete());
        // The list type is spelled out because the three pointers have different types, from which
        // none could be deduced.
        for (QWidget *widget : std::initializer_list<QWidget *>{w.renderRes, w.pacing, w.overlay})
            QVERIFY2(widget->isEnabled() == framegen, qPrintable(widget->objectName()));
        // The frame rate cap works without frame generation and must not be disabled along with
        // it.
        QVERIFY(w.limit->isEnabled());
        QLabel *note = labelStartingWith(dialog, QStringLiteral("Frame generation is off"));
        // The note has to be absent, not just hidden, when frame generation is on.
        QCOMPARE(note != nullptr, !framegen);
        if (note)
            QCOMPARE(note->text(), QStringLiteral("Frame generation is off for this game. Turn it on in the "
                                                  "main window to use these options."));
        dialog.accept();
        // Being disabled affects editing only: values from disabled widgets still reach the record
        // unchanged.
        QCOMPARE(dialog.config(), config);
    }

    void limitToggleEnables()
    {
        // A fixed cap is needed here: with automatic checked, the spin box would stay disabled
        // even after the limit is turned back on.
        AdvancedDialog dialog(withCap(true, 72), 144);
        Widgets w(dialog);
        QVERIFY(w.complete());
        setBox(w.limit, Off);
        QVERIFY(!w.automatic->isEnabled());
        QVERIFY(!w.cap->isEnabled());
        setBox(w.limit, On);
        QVERIFY(w.automatic->isEnabled());
        QVERIFY(w.cap->isEnabled());
        QCOMPARE(w.cap->value(), 72);
    }

    void accepted_data()
    {
        QTest::addColumn<GameConfig>("config");
        // The edit columns hold Tri values as plain int, which is why the rows cast them with
        // int().
        QTest::addColumn<int>("automatic");
        // Zero can serve as the marker because it lies below the minimum of 20 and is never a cap
        // to type in.
        QTest::addColumn<int>("spin"); // 0 leaves the spin box alone
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("pacing"); // empty leaves the combo alone
        QTest::addColumn<int>("renderRes");
        QTest::addColumn<int>("overlay");
        QTest::addColumn<GameConfig>("expected");

        // Opens as Off, like the unknown value in pacingSelection_data.
        GameConfig pacing30;
        pacing30.pacing = 30;
        GameConfig balanced;
        balanced.pacing = 22;
        GameConfig aggressive;
        aggressive.pacing = 14;
        GameConfig flipped;
        flipped.renderres = false;
        flipped.debugoverlay = true;

        // Fields the dialog does not edit must come back exactly as they went in.
        GameConfig untouched;
        // With framegen off, the render resolution, pacing and overlay widgets are disabled, so
        // this record also checks that their values survive in that state.
        untouched.upscaling = false;
        untouched.renderW = 1600;
        untouched.renderH = 900;
        untouched.outputW = 2560;
        untouched.outputH = 1440;
        untouched.framegen = false;
        untouched.fgbackend = 1;
        untouched.holdback = 2;
        untouched.caphz = 60;
        untouched.renderres = false;
        untouched.pacing = 14;
        untouched.debugoverlay = true;

        QTest::newRow("unchanged automatic stays 0") << GameConfig() << int(Leave) << 0 << int(Leave) << ""
                                                     << int(Leave) << int(Leave) << GameConfig();
        QTest::newRow("unchanged 72 stays 72") << withCap(true, 72) << int(Leave) << 0 << int(Leave) << ""
                                               << int(Leave) << int(Leave) << withCap(true, 72);
        QTest::newRow("other fields pass through")
            << untouched << int(Leave) << 0 << int(Leave) << "" << int(Leave) << int(Leave) << untouched;
        // The spin box shows 108 at 144 Hz, but the record must keep 0; storing 108 would freeze
        // the cap at today's display.
        QTest::newRow("no limit keeps automatic as 0") << GameConfig() << int(Leave) << 0 << int(Off) << ""
                                                       << int(Leave) << int(Leave) << withCap(false, 0);
        QTest::newRow("no limit keeps the fixed value")
            << withCap(true, 72) << int(Leave) << 0 << int(Off) << "" << int(Leave) << int(Leave)
            << withCap(false, 72);
        // Unchecking automatic first leaves 108 in the spin box, then the row sets 90, and 90 is
        // what gets stored.
        QTest::newRow("new fixed cap") << GameConfig() << int(Off) << 90 << int(Leave) << "" << int(Leave)
                                       << int(Leave) << withCap(true, 90);
        // Automatic is stored as 0, not as the 108 on display.
        QTest::newRow("fixed cap back to automatic") << withCap(true, 72) << int(On) << 0 << int(Leave) << ""
                                                     << int(Leave) << int(Leave) << withCap(true, 0);
        // Accepting without any edit still changes the record, because the cap is read back from a
        // spin box that could not hold 500.
        QTest::newRow("hand-edited 500 is stored clamped")
            << withCap(true, 500) << int(Leave) << 0 << int(Leave) << "" << int(Leave) << int(Leave)
            << withCap(true, 480);
        QTest::newRow("hand-edited 500 with automatic stores 0")
            << withCap(true, 500) << int(On) << 0 << int(Leave) << "" << int(Leave) << int(Leave)
            << withCap(true, 0);
        // The fallback is written back: the 30 becomes 0, which makes the result equal to a
        // default record.
        QTest::newRow("unknown pacing 30 is stored as off")
            << pacing30 << int(Leave) << 0 << int(Leave) << "" << int(Leave) << int(Leave) << GameConfig();
        QTest::newRow("balanced pacing stores 22") << GameConfig() << int(Leave) << 0 << int(Leave)
                                                   << "Balanced" << int(Leave) << int(Leave) << balanced;
        QTest::newRow("aggressive pacing stores 14")
            << GameConfig() << int(Leave) << 0 << int(Leave) << "Aggressive" << int(Leave) << int(Leave)
            << aggressive;
        QTest::newRow("off pacing stores 0")
            << balanced << int(Leave) << 0 << int(Leave) << "Off (recommended)" << int(Leave) << int(Leave)
            << GameConfig();
        // This row and the next are inverses, so each of the two boxes is tested in both
        // directions.
        QTest::newRow("render resolution off, overlay on")
            << GameConfig() << int(Leave) << 0 << int(Leave) << "" << int(Off) << int(On) << flipped;
        QTest::newRow("render resolution on, overlay off")
            << flipped << int(Leave) << 0 << int(Leave) << "" << int(On) << int(Off) << GameConfig();
    }

    void accepted()
    {
        QFETCH(GameConfig, config);
        QFETCH(int, automatic);
        QFETCH(int, spin);
        QFETCH(int, limit);
        QFETCH(QString, pacing);
        QFETCH(int, renderRes);
        QFETCH(int, overlay);
        QFETCH(GameConfig, expected);

        AdvancedDialog dialog(config, 144);
        Widgets w(dialog);
        QVERIFY(w.complete());
        // The order of the edits matters: the spin box is enabled only once automatic is off, and
        // turning the limit off disables both, so the limit comes last.
        setBox(w.automatic, automatic);
        if (spin) {
            // setValue() works on a disabled spin box too, so without this check a row could make
            // an edit that no user could.
            QVERIFY(w.cap->isEnabled());
            w.cap->setValue(spin);
        }
        setBox(w.limit, limit);
        if (!pacing.isEmpty()) {
            const int index = w.pacing->findText(pacing);
            // findText gives -1 for an unknown text, and setting that index would clear the
            // selection instead of failing.
            QVERIFY(index >= 0);
            w.pacing->setCurrentIndex(index);
        }
        setBox(w.renderRes, renderRes);
        setBox(w.overlay, overlay);

        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Compares the whole record, so a field changed by accident fails the row as well.
        QCOMPARE(dialog.config(), expected);
    }

    // The button box decides what the caller does: only Ok hands back a record to apply.
    void buttons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("ok accepts") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("cancel rejects") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    }

    void buttons()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        AdvancedDialog dialog(withCap(true, 72), 144);
        auto *box = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        // Gives null when the box lacks that standard button.
        QPushButton *push = box->button(QDialogButtonBox::StandardButton(button));
        QVERIFY(push);
        // A new dialog's result is already 0, which equals Rejected, so the cancel row would pass
        // even if its button did nothing. -1 is neither outcome.
        dialog.setResult(-1);
        push->click();
        QCOMPARE(dialog.result(), result);
    }

    // HDR and MangoHud are offered by what the compositor on PATH accepts: each box is enabled only
    // when its option can be used (MangoHud also needs mangoapp), and its tooltip says why not. A
    // box the record has checked stays enabled, so that the user can turn the option off.
    void compositorSupport_data()
    {
        QTest::addColumn<int>("hdr"); // OptionSupport
        QTest::addColumn<int>("mangoapp");
        QTest::addColumn<bool>("mangoappFound");
        QTest::addColumn<bool>("checked"); // the record has both on
        QTest::addColumn<bool>("hdrEnabled");
        QTest::addColumn<QString>("hdrTip"); // the start of the tooltip
        QTest::addColumn<bool>("mangoEnabled");
        QTest::addColumn<QString>("mangoTip");
        const int accepted = int(OptionSupport::Accepted), lacking = int(OptionSupport::Lacking),
                  unknown = int(OptionSupport::Unknown), none = int(OptionSupport::NoCompositor);
        // Only the start of each tooltip is compared, so the rest of the sentence can change
        // without touching the table.
        const QString hdrDoes = "Sends the game's picture to the display in HDR";
        const QString mangoDoes = "Shows MangoHud's overlay";
        QTest::newRow("both accepted")
            << accepted << accepted << true << false << true << hdrDoes << true << mangoDoes;
        QTest::newRow("both lacking") << lacking << lacking << true << false << false
                                      << "This tarviksurge-gamescope does not accept --hdr-enabled" << false
                                      << "This tarviksurge-gamescope does not accept --mangoapp";
        // A missing mangoapp affects only the MangoHud box; HDR stays available.
        QTest::newRow("mangoapp not installed") << accepted << accepted << false << false << true << hdrDoes
                                                << false << "mangoapp was not found on PATH";
        QTest::newRow("unknown list") << unknown << unknown << true << false << false
                                      << "The options of tarviksurge-gamescope could not be read" << false
                                      << "The options of tarviksurge-gamescope could not be read";
        // The missing compositor is what both tooltips must name, even though mangoapp itself is
        // present.
        QTest::newRow("no compositor")
            << none << none << true << false << false << "tarviksurge-gamescope was not found on PATH"
            << false << "tarviksurge-gamescope was not found on PATH";
        // Both reasons against MangoHud hold here, and the tooltip must give the compositor's lack
        // of the option rather than the missing mangoapp.
        QTest::newRow("checked boxes stay enabled to be turned off")
            << lacking << lacking << false << true << true
            << "This tarviksurge-gamescope does not accept --hdr-enabled" << true
            << "This tarviksurge-gamescope does not accept --mangoapp";
    }

    void compositorSupport()
    {
        QFETCH(int, hdr);
        QFETCH(int, mangoapp);
        QFETCH(bool, mangoappFound);
        QFETCH(bool, checked);
        QFETCH(bool, hdrEnabled);
        QFETCH(QString, hdrTip);
        QFETCH(bool, mangoEnabled);
        QFETCH(QString, mangoTip);
        GameConfig config;
        config.hdr = config.mangohud = checked;
        AdvancedDialog dialog(config, 144);
        // The enum values travel through the table as int and are turned back here.
        dialog.setCompositorSupport(OptionSupport(hdr), OptionSupport(mangoapp), mangoappFound);
        auto *hdrCheck = dialog.findChild<QCheckBox *>("hdrCheck");
        auto *mangohudCheck = dialog.findChild<QCheckBox *>("mangohudCheck");
        QCOMPARE(hdrCheck->text(), QStringLiteral("&HDR output"));
        QCOMPARE(mangohudCheck->text(), QStringLiteral("Performance overlay (&MangoHud)"));
        QCOMPARE(hdrCheck->isEnabled(), hdrEnabled);
        QVERIFY2(hdrCheck->toolTip().startsWith(hdrTip), qPrintable(hdrCheck->toolTip()));
        QCOMPARE(mangohudCheck->isEnabled(), mangoEnabled);
        QVERIFY2(mangohudCheck->toolTip().startsWith(mangoTip), qPrintable(mangohudCheck->toolTip()));
        // setBox fails on a disabled box, so only enabled ones are flipped. The bool converts to 0
        // or 1, which are Off and On.
        if (hdrEnabled)
            setBox(hdrCheck, !checked);
        if (mangoEnabled)
            setBox(mangohudCheck, !checked);
        // Read without accept(): config() has to reflect the boxes as they stand at this moment.
        const GameConfig result = dialog.config();
        // An enabled box must deliver the flipped value, a disabled one the value it came with.
        // With both accepted, false becomes true; in the row with checked boxes, true becomes
        // false.
        QCOMPARE(result.hdr, hdrEnabled ? !checked : checked);
        QCOMPARE(result.mangohud, mangoEnabled ? !checked : checked);
    }

    // Until the window says what the compositor accepts, neither option is offered.
    void notOfferedByDefault()
    {
        AdvancedDialog dialog(GameConfig(), 144);
        QVERIFY(!dialog.findChild<QCheckBox *>("hdrCheck")->isEnabled());
        QVERIFY(!dialog.findChild<QCheckBox *>("mangohudCheck")->isEnabled());
    }

    void rejectedAfterEdits()
    {
        AdvancedDialog dialog(withCap(true, 72), 144);
        Widgets w(dialog);
        QVERIFY(w.complete());
        // Changes one widget in each of three groups before rejecting, so that pending edits
        // cannot turn the outcome into Accepted. The result code is what tells the caller to drop
        // them.
        setBox(w.automatic, On);
        setBox(w.overlay, On);
        w.pacing->setCurrentIndex(1);
        dialog.reject();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a source
// file, not in a header.
TARVIK_TEST_MAIN(TestAdvancedDialog)
#include "tst_advanceddialog.moc"
