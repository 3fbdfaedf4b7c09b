#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class GameFilterModel;
class GameLibrary;
class GameListModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPoint;
class SelectionBar;

// The game list with the search field and "Managed only" above it, the Steam account choice, what
// the list says when it lists nothing, and the context menu of a game. The list shows the library's
// games through its model and the search's filter; which row is current is this pane's, and it
// says so through currentGameChanged. Checking a row goes through the model to the library.
//
// The account choice stands above the split between this pane and the settings, across the whole
// window: the window places accountChoice() there.
class GameListPane : public QWidget
{
    Q_OBJECT

public:
    GameListPane(GameLibrary &library, GameListModel &model, GameFilterModel &filter,
                 QWidget *parent = nullptr);
    ~GameListPane() override;

    // The app id of the current row; empty for none.
    QString currentAppId() const;
    // The selected games' app ids, in the order the list shows them.
    QStringList selectedAppIds() const;
    // The "Steam account:" row, shown only while more than one account can be chosen.
    QWidget *accountChoice() const { return accountRow; }
    // The pane's controls, in the order Tab goes through them.
    QList<QWidget *> tabOrder() const;

signals:
    // Another game is current (or the same one after the library listed its games anew); empty for
    // none.
    void currentGameChanged(const QString &appId);
    // The selected games changed: their app ids in list order (the current one among them).
    void selectionChanged(const QStringList &appIds);
    // What an entry of the game menu did, for the status line.
    void statusMessage(const QString &message);

private:
    void buildAccountRow();
    void buildEmptyState();
    void setupSearch();
    void setupGameMenu();
    // Makes the game current when the list shows it, else the first row shown; none without rows.
    // The current row is set quietly: the caller announces it.
    void showCurrentOrFirst(const QString &appId);
    // Says which game is current now.
    void announceCurrent();
    void applyGameFilter();
    void onGamesReset();
    // The library changed some games: when the one that was current has left the rows shown (under
    // "Managed only"), the first row shown takes its place.
    void onGamesChanged();
    void showEmptyResult();
    // The accounts to choose from, and why the list is empty when it is.
    void showSteamScan();
    void chooseAccount(int index);
    // The menu of the game in the row, at a global position; nothing for an invalid row.
    void openGameMenu(const QModelIndex &row, const QPoint &at);
    void copySettingsToManagedGames(const QString &appId);
    // Space with several games selected; false when it is not theirs.
    bool checkSelection();
    // The record as the defaults for games checked from now on.
    void useAsDefaults(const QString &appId);

    GameLibrary &library;
    GameListModel &model;
    GameFilterModel &filter;
    bool followingFilter = false; // the list's rows change under the current game
    QString announced;            // the game last said to be current
    QString currentBeforeReset;   // the current game while the library lists its games anew

    QWidget *accountRow = nullptr;
    QComboBox *accountCombo = nullptr;
    QLineEdit *searchEdit = nullptr;
    QCheckBox *managedOnlyCheck = nullptr;
    QListView *gameList = nullptr;
    QLabel *emptyStateLabel = nullptr;
    SelectionBar *selectionBar = nullptr;
};
