#pragma once

#include "records/GameConfig.h"

#include <QCoreApplication>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

// Per-game dialog for the exact frame-rate cap, frame-generation internals and the overlay.
class AdvancedDialog : public QDialog
{
    Q_DECLARE_TR_FUNCTIONS(AdvancedDialog)

public:
    AdvancedDialog(const GameConfig &config, int refreshHz, QWidget *parent = nullptr);
    ~AdvancedDialog() override;

    GameConfig config() const;
    // Names the game in the title: "Advanced settings: <game>".
    void setGameName(const QString &name);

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
};
