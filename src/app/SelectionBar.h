#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class GameLibrary;
class QComboBox;
class QLabel;

// Under the game list while several games are selected: "N games selected" and what applies to
// all of them: checking or unchecking them, making them follow a profile or have settings of their
// own, and copying the current game's settings to them. Hidden otherwise.
class SelectionBar : public QWidget
{
    Q_OBJECT

public:
    explicit SelectionBar(GameLibrary &library, QWidget *parent = nullptr);
    ~SelectionBar() override;

    // The bar's controls, in the order Tab goes through them.
    QList<QWidget *> tabOrder() const;
    // The selected games in list order, and the current one among them.
    void showSelection(const QStringList &appIds, const QString &current);

private:
    void fillProfiles();
    void act(const QString &action);
    void onProfileChosen(int index);

    GameLibrary &library;
    QStringList selected;
    QString current;

    QLabel *selectionLabel = nullptr;
    QLabel *selectionActionsLabel = nullptr;
    QComboBox *selectionProfileCombo = nullptr;
};
