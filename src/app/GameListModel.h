#pragma once

#include "records/GameEntry.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QVariant>

struct GameEntry;

class GameLibrary;

// The listed games of a GameLibrary, one row each in the library's order: the name, the image from
// Steam's library cache (or a placeholder), the check mark (the game is managed), whether its line
// would change, and a tooltip with the full name and the app id, a note about launch options of the
// user's own, and the line a pending game will get. Checking a row manages the game; everything
// else only shows what the library holds, and follows its signals.
class GameListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The game's app id, the row's only link to the library.
    static constexpr int AppIdRole = Qt::UserRole;
    // A bool: Apply would change the game's line (the library's pending rule).
    static constexpr int PendingRole = Qt::UserRole + 1;
    // A bool: the row is one of the account's non-Steam shortcuts.
    static constexpr int NonSteamRole = Qt::UserRole + 2;

    explicit GameListModel(GameLibrary &library, QObject *parent = nullptr);
    ~GameListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Qt::CheckStateRole only: Qt::Checked manages the game, anything else stops managing it.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The game's row; invalid when it is not listed.
    QModelIndex indexOf(const QString &appId) const;

signals:
    // setData changed the check mark of the game: the user checked or unchecked it.
    void checkEdited(const QString &appId);

private:
    void changed(const QStringList &appIds);
    // The row's tooltip, one piece per thing worth saying.
    QString toolTip(const GameEntry &game) const;

    GameLibrary &library;
    // Row -> its image, made when it is first asked for and read from disk when first drawn.
    mutable QHash<int, QIcon> icons;
};
