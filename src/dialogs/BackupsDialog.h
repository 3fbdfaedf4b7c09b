#pragma once

#include "steam/LocalConfigBackups.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QDialogButtonBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// When a backup was made, in local time, as the user's locale writes date and time (with seconds).
QString backupTimeText(qint64 madeAt);

// Lists the backups of one localconfig.vdf, newest first, with what restoring each would change,
// the oldest marked "Oldest backup" (pruning keeps it); restores one through the caller and removes
// the selected ones.
class BackupsDialog : public QDialog
{
    Q_DECLARE_TR_FUNCTIONS(BackupsDialog)

public:
    // Restores the backup. It runs while the dialog is open (and disabled); afterwards the dialog
    // lists the backups again.
    using RestoreHandler = std::function<void(const LocalConfigBackup &)>;

    // gameNames maps app ids to the names shown for them.
    BackupsDialog(const QString &configPath, const QHash<QString, QString> &gameNames, RestoreHandler restore,
                  QWidget *parent = nullptr);
    ~BackupsDialog() override;

    void reject() override; // not while a restore runs

private:
    void reload();
    QList<LocalConfigBackup> selectedBackups() const;
    void updateSelection();
    void restoreSelected();
    void removeSelected();
    bool isOldest(qsizetype index) const;
    QString gameName(const QString &appId) const;
    QList<LaunchOptionsDifference> byName(QList<LaunchOptionsDifference> differences) const;

    QString configPath;
    QHash<QString, QString> gameNames;
    RestoreHandler restore;
    QList<LocalConfigBackup> backups;
    bool restoring = false;

    QTreeWidget *backupList = nullptr;
    QPlainTextEdit *detailsView = nullptr;
    QPushButton *restoreButton = nullptr;
    QPushButton *removeButton = nullptr;
    QDialogButtonBox *buttons = nullptr;
};
