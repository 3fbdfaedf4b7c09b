#include "dialogs/AdvancedDialog.h"

#include "config/LaunchOptionsCodec.h"
#include "library/SettingRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

// Small grey explanatory text under a group of controls.
QLabel *makeHelpLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: gray; font-size: 8pt;"));
    return label;
}

// Sets the object name, by which findChild can reach the widget, and returns the same pointer with
// its own type, so creating, naming and storing a widget fit in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

AdvancedDialog::AdvancedDialog(const GameConfig &config, int refreshHz, QWidget *parent)
    : QDialog(parent), edited(config), refreshHz(refreshHz)
{
    setWindowTitle(tr("Advanced settings"));
    setMinimumWidth(480);
    auto *root = new QVBoxLayout(this);

    auto *capBox = new QGroupBox(tr("Frame rate cap"));
    auto *capLayout = new QVBoxLayout(capBox);
    limitCheck = named(new QCheckBox(tr("&Limit the game's frame rate")), "limitCheck");
    limitCheck->setChecked(config.framecap);
    capLayout->addWidget(limitCheck);
    autoCheck = named(new QCheckBox(tr("A&utomatic (75% of the display refresh rate)")), "autoCheck");
    autoCheck->setChecked(config.caphz < 1);
    capLayout->addWidget(autoCheck);
    auto *capRow = new QHBoxLayout;
    capRow->addWidget(new QLabel(tr("Cap at:")));
    capSpin = named(new QSpinBox, "capSpin");
    capSpin->setRange(lowestFixedCap, highestFixedCap);
    capSpin->setSuffix(tr(" fps"));
    capSpin->setValue(config.caphz >= 1 ? config.caphz : LaunchOptionsCodec::autoFrameCap(refreshHz));
    capRow->addWidget(capSpin);
    capRow->addStretch();
    capLayout->addLayout(capRow);
    // The rate the automatic cap is worked out from, where it is easily seen.
    auto *refreshLabel = named(new QLabel(refreshHz < 1 ? tr("Display refresh rate: unknown, assuming 60 Hz")
                                                        : tr("Display refresh rate: %1 Hz").arg(refreshHz)),
                               "refreshRateLabel");
    capLayout->addWidget(refreshLabel);
    capLayout->addWidget(makeHelpLabel(
        tr("A steady base frame rate is what frame generation interpolates from, so capping the "
           "game is the single biggest smoothness improvement available, and it is the only "
           "limiter for games that have none of their own. It costs a little input delay, "
           "because a lower base rate means each frame is held slightly longer.")));
    root->addWidget(capBox);

    auto *fgBox = new QGroupBox(tr("Frame generation"));
    auto *fgLayout = new QVBoxLayout(fgBox);
    renderResCheck =
        named(new QCheckBox(tr("&Interpolate before upscaling (recommended)")), "renderResCheck");
    renderResCheck->setChecked(config.renderres);
    renderResCheck->setToolTip(
        tr("Generate frames at the game's render resolution instead of the output resolution. "
           "Roughly halves the cost of frame generation. Needs a compositor built with LSFG "
           "support."));
    fgLayout->addWidget(renderResCheck);
    auto *pacingRow = new QHBoxLayout;
    auto *pacingLabel = new QLabel(tr("Presenter pacing:"));
    pacingRow->addWidget(pacingLabel);
    pacingCombo = named(new QComboBox, "pacingCombo");
    pacingCombo->addItem(tr("Off (recommended)"), 0);
    pacingCombo->addItem(tr("Balanced"), 22);
    pacingCombo->addItem(tr("Aggressive"), 14);
    const int pacingIndex = pacingCombo->findData(config.pacing, Qt::UserRole, Qt::MatchExactly);
    pacingCombo->setCurrentIndex(pacingIndex >= 0 ? pacingIndex : 0);
    pacingRow->addWidget(pacingCombo, 1);
    fgLayout->addLayout(pacingRow);
    fgLayout->addWidget(
        makeHelpLabel(tr("Experimental. Holds fewer finished frames in the display queue, which cuts input "
                         "delay, but leaves less slack to absorb a heavy scene. In testing it saved a few "
                         "milliseconds and cost occasional dropped frames, so Off is the tested default.")));
    root->addWidget(fgBox);

    auto *diagBox = new QGroupBox(tr("Diagnostics"));
    auto *diagLayout = new QVBoxLayout(diagBox);
    overlayCheck = named(new QCheckBox(tr("Show frame generation &overlay in game")), "overlayCheck");
    overlayCheck->setChecked(config.debugoverlay);
    overlayCheck->setToolTip(
        tr("Draws live counters in the top-left corner: target and effective frame rate, "
           "generated and duplicated frames, and dropped frames."));
    diagLayout->addWidget(overlayCheck);
    mangohudCheck = named(new QCheckBox(tr("Performance overlay (&MangoHud)")), "mangohudCheck");
    mangohudCheck->setChecked(config.mangohud);
    diagLayout->addWidget(mangohudCheck);
    root->addWidget(diagBox);

    // The line carries these only for frame generation: without it they would change nothing.
    if (!config.framegen) {
        for (QWidget *widget :
             std::initializer_list<QWidget *>{renderResCheck, pacingLabel, pacingCombo, overlayCheck})
            widget->setEnabled(false);
        fgLayout->addWidget(makeHelpLabel(tr(
            "Frame generation is off for this game. Turn it on in the main window to use these options.")));
    }
    auto *outputBox = new QGroupBox(tr("Output"));
    auto *outputLayout = new QVBoxLayout(outputBox);
    hdrCheck = named(new QCheckBox(tr("&HDR output")), "hdrCheck");
    hdrCheck->setChecked(config.hdr);
    outputLayout->addWidget(hdrCheck);
    root->addWidget(outputBox);
    // Until told what the compositor accepts, neither is offered.
    setCompositorSupport(OptionSupport::Unknown, OptionSupport::Unknown, false);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    connect(limitCheck, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(autoCheck, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    updateEnabled();
}

AdvancedDialog::~AdvancedDialog() = default;

void AdvancedDialog::setGameName(const QString &name)
{
    setWindowTitle(name.isEmpty() ? tr("Advanced settings") : tr("Advanced settings: %1").arg(name));
}

// Runs after each change of the two check boxes. The spin box can be edited only with the limit on
// and automatic off, but its number follows the automatic cap even when the limit is off.
void AdvancedDialog::updateEnabled()
{
    const bool limit = limitCheck->isChecked();
    const bool automatic = autoCheck->isChecked();
    autoCheck->setEnabled(limit);
    capSpin->setEnabled(limit && !automatic);
    // The disabled spin box still shows what the automatic cap works out to, as the main window
    // does; a fixed cap keeps to the range the user can set.
    const int automaticCap = LaunchOptionsCodec::autoFrameCap(refreshHz);
    // The minimum has to go down before the value is set, or the spin box would raise the value.
    // At 24 Hz the automatic cap is 18, so the minimum becomes 18 and 18 is shown; when automatic
    // is turned off, the minimum returns to 20 and the spin box lifts 18 to 20. At 60 Hz the 45
    // stays and becomes the starting point for a fixed cap.
    capSpin->setMinimum(automatic ? std::min(lowestFixedCap, automaticCap) : lowestFixedCap);
    if (automatic)
        capSpin->setValue(automaticCap);
}

// Starts from the record the dialog was opened with, so fields without a control here, such as
// ownOptions, come back unchanged. A fixed cap is returned even with the limit off, which lets the
// user turn the limit on again later with the same number.
GameConfig AdvancedDialog::config() const
{
    GameConfig result = edited;
    result.framecap = limitCheck->isChecked();
    result.caphz = autoCheck->isChecked() ? 0 : capSpin->value();
    result.renderres = renderResCheck->isChecked();
    result.pacing = pacingCombo->currentData(Qt::UserRole).toInt();
    result.debugoverlay = overlayCheck->isChecked();
    result.hdr = hdrCheck->isChecked();
    result.mangohud = mangohudCheck->isChecked();
    return result;
}

namespace {

// An empty reason means the option can be used. The checked state is looked at only during this
// call: a box that is unchecked afterwards stays enabled, and can be checked again, until support
// is set anew.
void offer(QCheckBox *check, const QString &unsupported, const QString &whatItDoes)
{
    check->setEnabled(unsupported.isEmpty() || check->isChecked());
    check->setToolTip(unsupported.isEmpty() ? whatItDoes : unsupported);
}

} // namespace

void AdvancedDialog::setCompositorSupport(OptionSupport hdr, OptionSupport mangoapp, bool mangoappFound)
{
    offer(hdrCheck, compositorOptionProblem(hdr, QStringLiteral("--hdr-enabled")),
          tr("Sends the game's picture to the display in HDR: the compositor runs with --hdr-enabled, and "
             "DXVK offers HDR to the game (DXVK_HDR=1). Needs a display with HDR turned on in your "
             "desktop's settings, and a game that supports HDR."));
    QString noOverlay = compositorOptionProblem(mangoapp, QStringLiteral("--mangoapp"));
    if (noOverlay.isEmpty() && !mangoappFound)
        noOverlay = mangoappMissingText();
    offer(mangohudCheck, noOverlay,
          tr("Shows MangoHud's overlay in the game: frame rate, frame times, and GPU and CPU load. Under "
             "the compositor MangoHud works only through its --mangoapp option, which this uses."));
}
