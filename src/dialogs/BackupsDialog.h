#pragma once

#include "steam/LocalConfigBackups.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// When a backup was made, in local time: the locale's long date without its weekday, with the year
// in full, and the time with seconds ("4 January 2027, 06:42:10").
QString backupTimeText(qint64 madeAt);

// What the user chose to restore from one backup: the launch options of some games, or the whole
// file.
struct RestoreRequest
{
    LocalConfigBackup backup;
    QStringList appIds; // the games whose launch options go back; empty for the whole file
    bool wholeFile = false;
};

// Lists the backups of one localconfig.vdf, newest first, the oldest marked "Oldest backup" (pruning
// keeps it), with what restoring each would change: the games whose launch options differ, each with
// its line in the backup and now and a check box.
// Restores the launch options of the checked games, or the whole file, through the caller, and
// removes the selected backups.
class BackupsDialog : public QDialog
{
    Q_DECLARE_TR_FUNCTIONS(BackupsDialog)

public:
    // Restores what was chosen. It runs while the dialog is open (and disabled); afterwards the
    // dialog lists the backups again.
    using RestoreHandler = std::function<void(const RestoreRequest &)>;

    // gameNames maps app ids (and the shortcuts' keys) to the names shown for them. With a
    // shortcutsPath, a choice above the list shows the backups of that file (the account's
    // non-Steam games) instead.
    BackupsDialog(const QString &configPath, const QHash<QString, QString> &gameNames, RestoreHandler restore,
                  QWidget *parent = nullptr, const QString &shortcutsPath = QString());
    ~BackupsDialog() override;

    void reject() override; // not while a restore runs

private:
    void reload();
    QList<LocalConfigBackup> selectedBackups() const;
    // The selected backup when exactly one is selected; null otherwise.
    const LocalConfigBackup *selectedBackup() const;
    void updateSelection();
    void showGames(const LocalConfigBackup *backup);
    QStringList checkedGames() const;
    void updateButtons();
    void runRestore(const RestoreRequest &request);
    void removeSelected();
    bool isOldest(qsizetype index) const;
    QString gameName(const QString &appId) const;
    QList<LaunchOptionsDifference> byName(QList<LaunchOptionsDifference> differences) const;

    QString configPath; // the file whose backups are listed
    QString localConfigPath;
    QString shortcutsPath;
    QHash<QString, QString> gameNames;
    RestoreHandler restore;
    QList<LocalConfigBackup> backups;
    bool restoring = false;

    QComboBox *fileChoice = nullptr;
    QLabel *pathLabel = nullptr;
    QTreeWidget *backupList = nullptr;
    QLabel *detailsLabel = nullptr;
    QTreeWidget *restoreGamesList = nullptr;
    QPushButton *restoreButton = nullptr;
    QPushButton *restoreFileButton = nullptr;
    QPushButton *removeButton = nullptr;
    QDialogButtonBox *buttons = nullptr;
};
