#pragma once

#include "records/GameConfig.h"

#include <QGroupBox>
#include <QList>
#include <QString>

class GameLibrary;
class LaunchLineView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
struct GameEntry;

// The "Game settings" box: the current game's record in the controls, its own launch options, the
// launch line Apply would give it (with Copy), and the Advanced… button. Every edit goes into the
// library; whatever else changes the game's record there (a copy, the defaults, Discard, a look at
// Steam's file) shows here through the library's signals. An unchecked game's settings are shown
// greyed.
class GameSettingsPane : public QGroupBox
{
    Q_OBJECT

public:
    // `underLine`, when given, is shown under the launch line (the GPU panel's estimate of what
    // copying the game's frames costs).
    explicit GameSettingsPane(GameLibrary &library, QWidget *underLine = nullptr, QWidget *parent = nullptr);
    ~GameSettingsPane() override;

    // The game the pane shows; empty for none.
    void showGame(const QString &appId);
    // The pane's controls, in the order Tab goes through them.
    QList<QWidget *> tabOrder() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLaunchLine(QVBoxLayout *layout);
    // "Settings: [This game only | <profile>… | Save as profile… | Profiles…]" and Edit profile….
    void buildProfileRow(QVBoxLayout *layout);
    // The profile choice for the current game; a follower's settings read-only.
    void showProfile();
    void onProfileChosen(int index);
    void editProfile();
    void saveAsProfile();
    void openProfiles();
    const GameEntry *currentGame() const;
    // The title, whether the box can be edited, and the record in the controls.
    void updateGameSettings();
    void showGameConfig();
    QString frameCapText() const;
    void onControlChanged();
    void onGamesChanged(const QStringList &appIds);
    void openAdvanced();
    // The line under the controls and what it is; then the notes that depend on it.
    void showLaunchPreview();
    // Under the game's own options: why they cannot be used, or what of them the line leaves out.
    void showOwnOptionsNote();
    void copyLaunchLine();
    // Marks a resolution box whose text is not a valid size, and says what the line keeps.
    void showResolutionCheck();
    // The LSFG method can be chosen only while Lossless Scaling is installed.
    void showLsfgAvailability();

    GameLibrary &library;
    QString current;
    bool updatingControls = false; // the pane itself fills the controls
    GameConfig shownConfig;        // the record the controls show (or the pane just wrote)
    bool shownManaged = false;     // whether the box was enabled for it
    QString shownProfile;          // the profile it followed
    bool iconLookedUp = false;     // the Advanced button's icon was asked of the theme

    QLabel *manageHintLabel = nullptr;
    QComboBox *profileCombo = nullptr;
    QPushButton *editProfileButton = nullptr;
    QCheckBox *upscaleCheck = nullptr;
    QComboBox *renderResCombo = nullptr;
    QComboBox *outputResCombo = nullptr;
    QLabel *resolutionNoteLabel = nullptr;
    QCheckBox *frameGenCheck = nullptr;
    QComboBox *fgMethodCombo = nullptr;
    QComboBox *holdBackCombo = nullptr;
    QCheckBox *frameCapCheck = nullptr;
    QLineEdit *ownOptionsEdit = nullptr;
    QLabel *ownOptionsNoteLabel = nullptr;
    QLabel *noteCaptionLabel = nullptr;
    QPushButton *copyLineButton = nullptr;
    LaunchLineView *noteLabel = nullptr;
    QPushButton *advancedButton = nullptr;
};
