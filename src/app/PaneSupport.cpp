#include "app/PaneSupport.h"

#include "steam/SteamPaths.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QString accountDescription(const SteamAccount &account)
{
    return account.personaName.isEmpty() ? account.id
                                         : QStringLiteral("%1 (%2)").arg(account.personaName, account.id);
}

void addRow(QVBoxLayout *layout, const QString &label, QWidget *widget)
{
    auto *row = new QHBoxLayout;
    auto *text = new QLabel(label);
    text->setBuddy(widget);
    row->addWidget(text, 0);
    row->addWidget(widget, 1);
    layout->addLayout(row);
}
