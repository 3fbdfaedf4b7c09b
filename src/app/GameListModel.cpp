#include "app/GameListModel.h"

#include "app/LazyFileIcon.h"
#include "app/ToolTips.h"
#include "config/LaunchOptionsCodec.h"
#include "library/GameLibrary.h"
#include "steam/LibraryScan.h"
#include "steam/ShortcutsFile.h"
#include "steam/VdfText.h"

#include <QStringList>

#include <algorithm>

GameListModel::GameListModel(GameLibrary &library, QObject *parent)
    : QAbstractListModel(parent), library(library)
{
    connect(&library, &GameLibrary::gamesAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&library, &GameLibrary::gamesReset, this, [this] {
        icons.clear();
        endResetModel();
    });
    connect(&library, &GameLibrary::gamesChanged, this,
            [this](const QStringList &appIds) { changed(appIds); });
}

GameListModel::~GameListModel() = default;

int GameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(library.games().size());
}

QVariant GameListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GameEntry &game = library.games()[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return game.name;
    case AppIdRole:
        return game.appId;
    case Qt::DecorationRole: {
        auto icon = icons.constFind(index.row());
        if (icon == icons.cend()) {
            // A scan that left the icons for later gives none; the library cache is asked when the
            // row is first drawn.
            icon = icons.insert(index.row(),
                                game.iconPath.isEmpty()
                                    ? lazyFileIcon([root = library.steam().root, appId = game.appId] {
                                          return libraryCacheIcon(root, appId);
                                      })
                                    : lazyFileIcon(game.iconPath));
        }
        return *icon;
    }
    case Qt::CheckStateRole:
        return int(library.isManaged(game.appId) ? Qt::Checked : Qt::Unchecked);
    case Qt::ToolTipRole: {
        QString text = toolTip(game);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case PendingRole:
        return library.isPending(game);
    case NonSteamRole:
        return isShortcutKey(game.appId);
    default:
        return {};
    }
}

// The row's tooltip, one piece after the other, an empty line between two.
QString GameListModel::toolTip(const GameEntry &game) const
{
    // The full name, which a narrow list cuts off, and the app id, which tells games of one name
    // apart.
    QStringList pieces;
    if (isShortcutKey(game.appId)) {
        //: %1: the shortcut's name, %2: the program Steam starts for it.
        pieces << tr("%1\nNon-Steam game: %2").arg(game.name, game.exe);
        if (!game.readOnly.isEmpty())
            //: %1: why, such as "another shortcut has the same id".
            pieces << tr("Its launch options cannot be changed: %1").arg(game.readOnly);
    } else {
        pieces << tr("%1\nApp id %2").arg(game.name, game.appId);
    }
    // Launch options of the user's own, which checking the game keeps inside the tool's line.
    if (!library.isManaged(game.appId) && !game.launchOptions.isEmpty() &&
        !LaunchOptionsCodec::isManaged(game.launchOptions)) {
        //: %1: the launch options the user wrote in Steam.
        pieces << tr("Has custom launch options; checking the game keeps them for it inside TarvikSurge's "
                     "line; unchecking it gives them back:\n%1")
                      .arg(unescapedVdfValue(game.launchOptions));
    }
    // What Apply would write for a pending game.
    if (const QString line = library.desiredLine(game); line != game.launchOptions) {
        pieces << (line.isEmpty() ? tr("Steam will get: no launch options")
                                  //: %1: the launch options line Apply writes.
                                  : tr("Steam will get:\n%1").arg(unescapedVdfValue(line)));
    }
    // Names and launch options come from outside: the tooltip is escaped rich text, never markup.
    return wrappedToolTip(pieces.join(QStringLiteral("\n\n")));
}

bool GameListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const QString appId = library.games()[index.row()].appId;
    const bool on = value.toInt() == Qt::Checked;
    if (library.isManaged(appId) == on)
        return true;
    library.setManaged(appId, on); // the library's signal brings this row up to date
    emit checkEdited(appId);
    return true;
}

Qt::ItemFlags GameListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (!library.games()[index.row()].readOnly.isEmpty())
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

QModelIndex GameListModel::indexOf(const QString &appId) const
{
    const int row = library.rowOf(appId);
    return row >= 0 ? index(row) : QModelIndex();
}

// One signal for the rows between the first and the last changed game: views repaint that band.
void GameListModel::changed(const QStringList &appIds)
{
    int first = -1;
    int last = -1;
    for (const QString &appId : appIds) {
        const int row = library.rowOf(appId);
        if (row < 0)
            continue;
        first = first < 0 ? row : std::min(first, row);
        last = std::max(last, row);
    }
    if (first >= 0)
        emit dataChanged(index(first), index(last), {Qt::CheckStateRole, Qt::ToolTipRole, PendingRole});
}
