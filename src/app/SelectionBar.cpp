#include "app/SelectionBar.h"

#include "app/PaneSupport.h"
#include "library/GameLibrary.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// What an entry of the profile choice does, under this role: nothing (the first entry says what
// the choice is), follow the profile in the entry's data, or settings of their own.
constexpr int actionRole = Qt::UserRole + 1;
enum ProfileEntry { Prompt, Follow, Own };

QString link(const QString &action, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(action, text.toHtmlEscaped());
}

} // namespace

SelectionBar::SelectionBar(GameLibrary &library, QWidget *parent) : QWidget(parent), library(library)
{
    setObjectName(QStringLiteral("selectionBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    selectionLabel = named(new QLabel, "selectionLabel");
    QFont bold = selectionLabel->font();
    bold.setBold(true);
    selectionLabel->setFont(bold);
    top->addWidget(selectionLabel, 0);
    selectionActionsLabel = named(new QLabel, "selectionActionsLabel");
    selectionActionsLabel->setTextFormat(Qt::RichText);
    selectionActionsLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                                   Qt::LinksAccessibleByKeyboard);
    selectionActionsLabel->setWordWrap(true);
    top->addWidget(selectionActionsLabel, 1);
    layout->addLayout(top);
    selectionProfileCombo = named(new QComboBox, "selectionProfileCombo");
    selectionProfileCombo->setToolTip(tr("Make every selected game follow a profile, or have settings of "
                                         "its own: they keep the values they have, and their own options."));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Settings:")), 0);
    row->addWidget(selectionProfileCombo, 1);
    layout->addLayout(row);
    hide();

    connect(selectionActionsLabel, &QLabel::linkActivated, this,
            [this](const QString &action) { act(action); });
    connect(selectionProfileCombo, &QComboBox::activated, this,
            [this](int index) { onProfileChosen(index); });
    connect(&library, &GameLibrary::profilesChanged, this, [this] { fillProfiles(); });
}

SelectionBar::~SelectionBar() = default;

QList<QWidget *> SelectionBar::tabOrder() const
{
    return {selectionActionsLabel, selectionProfileCombo};
}

void SelectionBar::showSelection(const QStringList &appIds, const QString &currentAppId)
{
    selected = appIds;
    current = currentAppId;
    if (selected.size() < 2) {
        hide();
        return;
    }
    selectionLabel->setText(tr("%n game(s) selected", "", int(selected.size())));
    const GameEntry *game = library.game(current);
    QStringList links{link(QStringLiteral("check"), tr("Check")),
                      link(QStringLiteral("uncheck"), tr("Uncheck"))};
    if (game && selected.contains(current)) {
        //: %1 is the current game's name.
        links << link(QStringLiteral("copy"), tr("Copy the settings of %1 to them").arg(game->name));
    }
    selectionActionsLabel->setText(links.join(QStringLiteral(" \u00b7 ")));
    fillProfiles();
    show();
}

void SelectionBar::fillProfiles()
{
    const QSignalBlocker blocker(selectionProfileCombo);
    selectionProfileCombo->clear();
    selectionProfileCombo->addItem(tr("as they are"));
    selectionProfileCombo->setItemData(0, Prompt, actionRole);
    for (const Profile &profile : library.profiles()) {
        //: %1 is a profile's name.
        selectionProfileCombo->addItem(tr("follow %1").arg(profile.name), profile.id);
        selectionProfileCombo->setItemData(selectionProfileCombo->count() - 1, Follow, actionRole);
    }
    selectionProfileCombo->addItem(tr("This game only"));
    selectionProfileCombo->setItemData(selectionProfileCombo->count() - 1, Own, actionRole);
}

void SelectionBar::act(const QString &action)
{
    const QStringList games = selected;
    if (action == QLatin1String("check") || action == QLatin1String("uncheck")) {
        for (const QString &appId : games)
            library.setManaged(appId, action == QLatin1String("check"));
    } else if (action == QLatin1String("copy")) {
        library.copySettingsTo(current, games);
    }
}

void SelectionBar::onProfileChosen(int index)
{
    const int entry = selectionProfileCombo->itemData(index, actionRole).toInt();
    const QString id = selectionProfileCombo->itemData(index).toString();
    const QStringList games = selected;
    for (const QString &appId : games) {
        if (entry == Follow)
            library.followProfile(appId, id);
        else if (entry == Own)
            library.followNoProfile(appId);
    }
    selectionProfileCombo->setCurrentIndex(0);
}
