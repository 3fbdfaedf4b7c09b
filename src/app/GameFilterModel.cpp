#include "app/GameFilterModel.h"

#include "app/GameListModel.h"
#include "library/SettingRules.h"

namespace {

bool isDecimal(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

} // namespace

GameFilterModel::GameFilterModel(QObject *parent) : QSortFilterProxyModel(parent) {}

GameFilterModel::~GameFilterModel() = default;

void GameFilterModel::setSearchText(const QString &text)
{
    QString key = nameSearchKey(text.trimmed());
    if (key == needle)
        return;
    needle = std::move(key);
    matchIds = isDecimal(needle);
    invalidateFilter();
}

void GameFilterModel::setManagedOnly(bool on)
{
    if (on == managedOnly)
        return;
    managedOnly = on;
    invalidateFilter();
}

bool GameFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!managedOnly && needle.isEmpty())
        return true;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    if (managedOnly && row.data(Qt::CheckStateRole).toInt() != Qt::Checked)
        return false;
    if (needle.isEmpty())
        return true;
    const QString name = row.data(Qt::DisplayRole).toString();
    auto key = searchKeys.constFind(name);
    if (key == searchKeys.cend())
        key = searchKeys.insert(name, nameSearchKey(name));
    return key->contains(needle) ||
           (matchIds && row.data(GameListModel::AppIdRole).toString().contains(needle));
}
