// The settings pane's profile row: which profile the current game follows, and the ways to edit,
// save and manage profiles.

#include "app/GameSettingsPane.h"
#include "app/PaneSupport.h"
#include "dialogs/ProfileDialogs.h"
#include "dialogs/Question.h"
#include "library/GameLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What an entry of the profile choice stands for beside the profiles, under this role.
constexpr int actionRole = Qt::UserRole + 1;
enum ProfileAction { FollowAction, SaveAction, ManageAction };

} // namespace

void GameSettingsPane::buildProfileRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    profileCombo = named(new QComboBox, "profileCombo");
    profileCombo->setToolTip(tr("A game that follows a profile has the profile's settings; editing the "
                                "profile changes every game that follows it. Your own options stay "
                                "the game's."));
    auto *label = new QLabel(tr("&Settings:"));
    label->setBuddy(profileCombo);
    row->addWidget(label, 0);
    row->addWidget(profileCombo, 1);
    editProfileButton = named(new QPushButton(tr("Ed&it profile\u2026")), "editProfileButton");
    editProfileButton->setToolTip(tr("Change the profile's settings for every game that follows it."));
    row->addWidget(editProfileButton, 0);
    layout->addLayout(row);

    connect(profileCombo, &QComboBox::activated, this, [this](int index) { onProfileChosen(index); });
    connect(editProfileButton, &QPushButton::clicked, this, [this] { editProfile(); });
    connect(&library, &GameLibrary::profilesChanged, this, [this] { showProfile(); });
}

// The choice lists "This game only", the profiles, then what makes and manages them.
void GameSettingsPane::showProfile()
{
    const QString followed = current.isEmpty() ? QString() : library.followedProfile(current);
    shownProfile = followed;
    const QSignalBlocker blocker(profileCombo);
    profileCombo->clear();
    profileCombo->addItem(tr("This game only"));
    for (const Profile &profile : library.profiles()) {
        profileCombo->addItem(profile.name, profile.id);
        if (profile.id == followed)
            profileCombo->setCurrentIndex(profileCombo->count() - 1);
    }
    profileCombo->insertSeparator(profileCombo->count());
    profileCombo->addItem(tr("Save as profile\u2026"));
    profileCombo->setItemData(profileCombo->count() - 1, SaveAction, actionRole);
    profileCombo->setItemData(profileCombo->count() - 1,
                              tr("Save this game's settings, without its own options, as a profile that "
                                 "other games can follow."),
                              Qt::ToolTipRole);
    profileCombo->addItem(tr("Profiles\u2026"));
    profileCombo->setItemData(profileCombo->count() - 1, ManageAction, actionRole);
    profileCombo->setItemData(profileCombo->count() - 1,
                              tr("Rename or delete profiles, and choose the one that games you check "
                                 "from now on follow."),
                              Qt::ToolTipRole);
    // A follower shows the profile's settings; they are changed through Edit profile…. Its own
    // options stay its own.
    const bool own = followed.isEmpty();
    editProfileButton->setVisible(!own);
    const GameConfig config = library.config(current);
    for (QWidget *control : {static_cast<QWidget *>(upscaleCheck), static_cast<QWidget *>(outputResCombo),
                             static_cast<QWidget *>(frameGenCheck), static_cast<QWidget *>(frameCapCheck),
                             static_cast<QWidget *>(advancedButton)})
        control->setEnabled(own);
    renderResCombo->setEnabled(own && config.upscaling);
    fgMethodCombo->setEnabled(own && config.framegen);
    holdBackCombo->setEnabled(own && config.framegen);
}

void GameSettingsPane::onProfileChosen(int index)
{
    if (current.isEmpty())
        return;
    switch (profileCombo->itemData(index, actionRole).toInt()) {
    case SaveAction:
        saveAsProfile();
        break;
    case ManageAction:
        openProfiles();
        break;
    default:
        if (const QString id = profileCombo->itemData(index).toString(); id.isEmpty())
            library.followNoProfile(current);
        else
            library.followProfile(current, id);
        break;
    }
    // The library's signal shows what changed; after an action, or with nothing changed, the
    // choice goes back to what the game follows.
    showGameConfig();
}

void GameSettingsPane::editProfile()
{
    const Profile *profile = library.profile(library.followedProfile(current));
    if (!profile)
        return;
    const Profile editing = *profile;
    ProfileEditDialog dialog(editing, library.followers(editing.id).size(), library.machine().refreshHz,
                             library.lsfgAvailable(), window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!library.editProfile(editing.id, dialog.settings(), &error))
        QMessageBox::warning(window(), boxTitle, tr("The profile was not saved: %1.").arg(error));
}

void GameSettingsPane::saveAsProfile()
{
    if (current.isEmpty())
        return;
    const QString appId = current;
    const QString name = askProfileName(window(), tr("Save as profile"));
    if (name.isEmpty())
        return;
    if (const Profile *existing = library.profileNamed(name)) {
        const int followers = int(library.followers(existing->id).size());
        const QString question =
            followers == 0
                ? tr("A profile called %1 exists already. Replace its settings with these?").arg(name)
                : tr("A profile called %1 exists already, and %n game(s) follow it. Replace its settings "
                     "with these?",
                     "", followers)
                      .arg(name);
        if (!confirmAction(window(), boxTitle, question, tr("Replace")))
            return;
    }
    QString error;
    if (library.saveProfileFrom(appId, name, &error).isEmpty())
        QMessageBox::warning(window(), boxTitle, tr("The profile was not saved: %1.").arg(error));
}

void GameSettingsPane::openProfiles()
{
    ProfilesDialog dialog(library, window());
    dialog.exec();
}
