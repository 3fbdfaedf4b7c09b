#pragma once

#include "records/Profile.h"

#include <QCoreApplication>
#include <QDialog>
#include <QString>

class GameLibrary;
struct ImportPreview;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

// The settings of one profile, as the settings pane shows a game's, with Advanced… for the rest.
// Own options are a game's, so a profile has none. It says how many games follow the profile.
class ProfileEditDialog : public QDialog
{
    Q_DECLARE_TR_FUNCTIONS(ProfileEditDialog)

public:
    ProfileEditDialog(const Profile &profile, qsizetype followers, int refreshHz, bool lsfgAvailable,
                      QWidget *parent = nullptr);
    ~ProfileEditDialog() override;

    GameConfig settings() const;

private:
    void show(const GameConfig &config);
    void openAdvanced();

    GameConfig edited;
    int refreshHz = 0;
    bool lsfgAvailable = false;
    QCheckBox *upscaleCheck = nullptr;
    QComboBox *renderResCombo = nullptr;
    QComboBox *outputResCombo = nullptr;
    QCheckBox *frameGenCheck = nullptr;
    QComboBox *fgMethodCombo = nullptr;
    QComboBox *holdBackCombo = nullptr;
    QCheckBox *frameCapCheck = nullptr;
    QPushButton *advancedButton = nullptr;
};

// "Profiles…": the desktop user's profiles, renamed and deleted here, and the one that games checked
// from now on follow. Deleting says how many games follow the profile first; they keep its settings
// as their own.
class ProfilesDialog : public QDialog
{
    Q_DECLARE_TR_FUNCTIONS(ProfilesDialog)

public:
    explicit ProfilesDialog(GameLibrary &library, QWidget *parent = nullptr);
    ~ProfilesDialog() override;

    // Reads a settings file, shows what it would change and, when the user agrees, imports it; a
    // file that cannot be taken says why. Import… asks for the file first.
    void importFile(const QString &path);
    // What a file would change, as the question before importing shows it.
    static QString previewText(const ImportPreview &preview);

private:
    void fill();
    QString currentId() const;
    void renameCurrent();
    void deleteCurrent();
    void exportSettings();
    void chooseImport();

    GameLibrary &library;
    QComboBox *newGameProfileCombo = nullptr;
    QListWidget *profileList = nullptr;
    QPushButton *renameButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *importButton = nullptr;
};

// Export…: the profiles and the games to put in a settings file, and whether with the games' own
// options.
class ExportDialog : public QDialog
{
    Q_DECLARE_TR_FUNCTIONS(ExportDialog)

public:
    explicit ExportDialog(const GameLibrary &library, QWidget *parent = nullptr);
    ~ExportDialog() override;

    QStringList profileIds() const;
    QStringList appIds() const;
    bool withOwnOptions() const;

private:
    QListWidget *exportProfileList = nullptr;
    QListWidget *exportGameList = nullptr;
    QCheckBox *ownOptionsCheck = nullptr;
};

// Asks for a profile's name; empty when the user cancelled or gave none.
QString askProfileName(QWidget *parent, const QString &title, const QString &initial = QString());
