#pragma once

#include "config/CompositorCheck.h"
#include "records/GameConfig.h"

#include <QCoreApplication>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

// Per-game dialog for the exact frame-rate cap, frame-generation internals, HDR and the overlays.
class AdvancedDialog : public QDialog
{
    Q_DECLARE_TR_FUNCTIONS(AdvancedDialog)

public:
    AdvancedDialog(const GameConfig &config, int refreshHz, QWidget *parent = nullptr);
    ~AdvancedDialog() override;

    GameConfig config() const;
    // Names the game in the title: "Advanced settings: <game>".
    void setGameName(const QString &name);

    // What the compositor on PATH accepts of --hdr-enabled and --mangoapp, and whether mangoapp
    // itself is on PATH. Each option's box is enabled only when it can be used; otherwise its
    // tooltip says why. A box that is checked stays enabled, so that the option can be turned off.
    void setCompositorSupport(OptionSupport hdr, OptionSupport mangoapp, bool mangoappFound);

private:
    void updateEnabled();

    GameConfig edited;
    int refreshHz = 0;
    QCheckBox *limitCheck = nullptr;
    QCheckBox *autoCheck = nullptr;
    QSpinBox *capSpin = nullptr;
    QCheckBox *renderResCheck = nullptr;
    QComboBox *pacingCombo = nullptr;
    QCheckBox *overlayCheck = nullptr;
    QCheckBox *hdrCheck = nullptr;
    QCheckBox *mangohudCheck = nullptr;
};
