#pragma once

#include <QHash>
#include <QSortFilterProxyModel>
#include <QString>

// The rows of a GameListModel that the search field and "Managed only" let through, in the same
// order. Hiding a row changes nothing else: checks, records and the pending count still cover every
// game.
class GameFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit GameFilterModel(QObject *parent = nullptr);
    ~GameFilterModel() override;

    // Games whose name contains the text, compared without case and accents; a text of digits also
    // matches app ids. Blanks around it do not count; an empty text lets every game through.
    void setSearchText(const QString &text);
    // Only the checked games.
    void setManagedOnly(bool on);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString needle; // the search text, case-folded without accents
    bool matchIds = false;
    bool managedOnly = false;
    mutable QHash<QString, QString> searchKeys; // game name -> the form the search compares
};
