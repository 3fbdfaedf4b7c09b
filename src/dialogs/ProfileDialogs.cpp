#include "dialogs/ProfileDialogs.h"

#include "app/PaneSupport.h"
#include "config/SettingsExchange.h"
#include "dialogs/AdvancedDialog.h"
#include "dialogs/Question.h"
#include "library/GameLibrary.h"
#include "library/SettingRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

QString resolutionText(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

QComboBox *resolutionCombo(const char *name)
{
    auto *combo = named(new QComboBox, name);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("3840x2160"), QStringLiteral("2560x1440"), QStringLiteral("1920x1080"),
                     QStringLiteral("1600x900"), QStringLiteral("1280x720"), QStringLiteral("960x540")});
    return combo;
}

} // namespace

ProfileEditDialog::ProfileEditDialog(const Profile &profile, qsizetype followers, int refreshHz,
                                     bool lsfgAvailable, QWidget *parent)
    : QDialog(parent), edited(profile.settings), refreshHz(refreshHz), lsfgAvailable(lsfgAvailable)
{
    setObjectName(QStringLiteral("profileEditDialog"));
    setWindowTitle(tr("Profile: %1").arg(profile.name));
    auto *layout = new QVBoxLayout(this);
    auto *followersLabel =
        named(new QLabel(tr("%n game(s) follow this profile; each one's launch line changes with it.", "",
                            int(followers))),
              "followersLabel");
    followersLabel->setWordWrap(true);
    followersLabel->setStyleSheet(noteStyle);
    layout->addWidget(followersLabel);
    upscaleCheck = named(new QCheckBox(tr("&Upscaling (FSR)")), "upscaleCheck");
    layout->addWidget(upscaleCheck);
    renderResCombo = resolutionCombo("renderResCombo");
    addRow(layout, tr("Re&nder resolution:"), renderResCombo);
    outputResCombo = resolutionCombo("outputResCombo");
    addRow(layout, tr("Ou&tput resolution:"), outputResCombo);
    frameGenCheck = named(new QCheckBox(tr("&Frame generation")), "frameGenCheck");
    layout->addWidget(frameGenCheck);
    fgMethodCombo = named(new QComboBox, "fgMethodCombo");
    fgMethodCombo->addItems({tr("MCFI (built-in)"), tr("LSFG (Lossless Scaling)")});
    if (!lsfgAvailable) {
        if (auto *model = qobject_cast<QStandardItemModel *>(fgMethodCombo->model()))
            model->item(1)->setFlags(model->item(1)->flags() & ~Qt::ItemIsEnabled);
    }
    addRow(layout, tr("M&ethod:"), fgMethodCombo);
    holdBackCombo = named(new QComboBox, "holdBackCombo");
    holdBackCombo->addItems({tr("1 frame (low latency)"), tr("2 frames (smoother, +1 frame latency)")});
    addRow(layout, tr("&Hold-back:"), holdBackCombo);
    frameCapCheck = named(new QCheckBox(tr("&Limit frame rate (smoother)")), "frameCapCheck");
    layout->addWidget(frameCapCheck);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    advancedButton = named(new QPushButton(tr("Ad&vanced\u2026")), "advancedButton");
    buttons->addButton(advancedButton, QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    show(edited);

    connect(upscaleCheck, &QCheckBox::toggled, renderResCombo, &QWidget::setEnabled);
    connect(frameGenCheck, &QCheckBox::toggled, this, [this](bool on) {
        fgMethodCombo->setEnabled(on);
        holdBackCombo->setEnabled(on);
    });
    connect(advancedButton, &QPushButton::clicked, this, [this] { openAdvanced(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ProfileEditDialog::~ProfileEditDialog() = default;

void ProfileEditDialog::show(const GameConfig &config)
{
    upscaleCheck->setChecked(config.upscaling);
    renderResCombo->setEditText(resolutionText(config.renderW, config.renderH));
    renderResCombo->setEnabled(config.upscaling);
    outputResCombo->setEditText(resolutionText(config.outputW, config.outputH));
    frameGenCheck->setChecked(config.framegen);
    fgMethodCombo->setCurrentIndex(config.fgbackend == 1 && lsfgAvailable ? 1 : 0);
    holdBackCombo->setCurrentIndex(config.holdback == 2 ? 1 : 0);
    fgMethodCombo->setEnabled(config.framegen);
    holdBackCombo->setEnabled(config.framegen);
    frameCapCheck->setChecked(config.framecap);
}

GameConfig ProfileEditDialog::settings() const
{
    GameConfig config = edited;
    config.upscaling = upscaleCheck->isChecked();
    // A text that is no size keeps the size the profile had.
    parseResolution(renderResCombo->currentText(), config.renderW, config.renderH);
    parseResolution(outputResCombo->currentText(), config.outputW, config.outputH);
    config.framegen = frameGenCheck->isChecked();
    config.fgbackend = fgMethodCombo->currentIndex() == 1 && lsfgAvailable ? 1 : 0;
    config.holdback = holdBackCombo->currentIndex() == 1 ? 2 : 1;
    config.framecap = frameCapCheck->isChecked();
    config.ownOptions.clear();
    return config;
}

void ProfileEditDialog::openAdvanced()
{
    AdvancedDialog dialog(settings(), refreshHz, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    edited = dialog.config();
    edited.ownOptions.clear();
    show(edited);
}

ProfilesDialog::ProfilesDialog(GameLibrary &library, QWidget *parent) : QDialog(parent), library(library)
{
    setObjectName(QStringLiteral("profilesDialog"));
    setWindowTitle(tr("Profiles"));
    auto *outer = new QVBoxLayout(this);
    newGameProfileCombo = named(new QComboBox, "newGameProfileCombo");
    newGameProfileCombo->setToolTip(tr("What a game starts from when you check it and it has no settings "
                                       "of its own yet: TarvikSurge's own record for your display, or a "
                                       "profile, which the game then follows."));
    addRow(outer, tr("&Games I check from now on follow:"), newGameProfileCombo);
    auto *layout = new QHBoxLayout;
    outer->addLayout(layout);
    profileList = named(new QListWidget, "profileList");
    layout->addWidget(profileList, 1);
    auto *side = new QVBoxLayout;
    renameButton = named(new QPushButton(tr("&Rename\u2026")), "renameButton");
    deleteButton = named(new QPushButton(tr("&Delete\u2026")), "deleteButton");
    auto *closeButton = named(new QPushButton(tr("Close")), "closeButton");
    exportButton = named(new QPushButton(tr("E&xport\u2026")), "exportButton");
    exportButton->setToolTip(tr("Write profiles and games' settings into a file to share or keep."));
    importButton = named(new QPushButton(tr("&Import\u2026")), "importButton");
    importButton->setToolTip(tr("Take profiles and games' settings from such a file. Nothing is written "
                                "to Steam until you apply."));
    side->addWidget(renameButton);
    side->addWidget(deleteButton);
    side->addSpacing(12);
    side->addWidget(exportButton);
    side->addWidget(importButton);
    side->addStretch(1);
    side->addWidget(closeButton);
    layout->addLayout(side);
    fill();

    connect(renameButton, &QPushButton::clicked, this, [this] { renameCurrent(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportSettings(); });
    connect(importButton, &QPushButton::clicked, this, [this] { chooseImport(); });
    connect(newGameProfileCombo, &QComboBox::activated, this, [this](int index) {
        this->library.setNewGameProfile(newGameProfileCombo->itemData(index).toString());
    });
    connect(profileList, &QListWidget::currentRowChanged, this, [this](int row) {
        renameButton->setEnabled(row >= 0);
        deleteButton->setEnabled(row >= 0);
    });
}

ProfilesDialog::~ProfilesDialog() = default;

void ProfilesDialog::fill()
{
    const QString keep = currentId();
    profileList->clear();
    for (const Profile &profile : library.profiles()) {
        auto *item = new QListWidgetItem(profile.name, profileList);
        item->setData(Qt::UserRole, profile.id);
        if (profile.id == keep)
            profileList->setCurrentItem(item);
    }
    if (profileList->currentRow() < 0 && profileList->count() > 0)
        profileList->setCurrentRow(0);
    const bool any = profileList->currentRow() >= 0;
    renameButton->setEnabled(any);
    deleteButton->setEnabled(any);

    newGameProfileCombo->clear();
    newGameProfileCombo->addItem(tr("built-in (display size)"));
    for (const Profile &profile : library.profiles()) {
        newGameProfileCombo->addItem(profile.name, profile.id);
        if (profile.id == library.newGameProfile())
            newGameProfileCombo->setCurrentIndex(newGameProfileCombo->count() - 1);
    }
}

QString ProfilesDialog::currentId() const
{
    const QListWidgetItem *item = profileList->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void ProfilesDialog::renameCurrent()
{
    const Profile *profile = library.profile(currentId());
    if (!profile)
        return;
    const QString id = profile->id;
    const QString name = askProfileName(this, tr("Rename profile"), profile->name);
    if (name.isEmpty())
        return;
    QString error;
    if (!library.renameProfile(id, name, &error)) {
        QMessageBox::warning(this, boxTitle, tr("The profile was not renamed: %1.").arg(error));
        return;
    }
    fill();
}

void ProfilesDialog::deleteCurrent()
{
    const Profile *profile = library.profile(currentId());
    if (!profile)
        return;
    const QString id = profile->id;
    const int followers = int(library.followers(id).size());
    const QString question =
        followers == 0
            ? tr("No game follows %1. Delete it?").arg(profile->name)
            : tr("%n game(s) follow %1. Delete it? They keep its settings as their own.", "", followers)
                  .arg(profile->name);
    if (!confirmAction(this, boxTitle, question, tr("Delete")))
        return;
    QString error;
    if (!library.deleteProfile(id, &error)) {
        QMessageBox::warning(this, boxTitle, tr("The profile was not deleted: %1.").arg(error));
        return;
    }
    fill();
}

QString ProfilesDialog::previewText(const ImportPreview &preview)
{
    QStringList parts;
    const auto add = [&parts](const QString &title, const QStringList &items) {
        if (!items.isEmpty())
            parts << title + QLatin1Char('\n') + QStringLiteral("  ") + items.join(QStringLiteral("\n  "));
    };
    add(tr("New profiles:"), preview.newProfiles);
    add(tr("Profiles whose settings it replaces:"), preview.replacedProfiles);
    add(tr("Games that would follow a profile:"), preview.followers);
    add(tr("Games that would get settings of their own:"), preview.ownSettings);
    add(tr("Games not installed here, left out:"), preview.notInstalled);
    add(tr("Options the compositor here does not list:"), preview.lackingOptions);
    if (parts.isEmpty())
        return tr("The file changes nothing here.");
    parts << tr("Nothing is written to Steam until you apply.");
    return parts.join(QStringLiteral("\n\n"));
}

void ProfilesDialog::importFile(const QString &path)
{
    QString error;
    const std::optional<SharedSettings> shared = SettingsExchange::read(path, &error);
    if (!shared) {
        QMessageBox::warning(this, boxTitle, tr("The file cannot be imported.\n\n%1").arg(error));
        return;
    }
    const ImportPreview preview = library.previewImport(*shared);
    if (askQuestion(this, boxTitle, previewText(preview),
                    {{QMessageBox::Yes, tr("Import")}, {QMessageBox::No, tr("Cancel")}}) != QMessageBox::Yes)
        return;
    if (!library.importSettings(*shared, &error)) {
        QMessageBox::warning(this, boxTitle, tr("Nothing was imported: %1.").arg(error));
        return;
    }
    fill();
}

void ProfilesDialog::chooseImport()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Import settings"), QDir::homePath(),
        tr("TarvikSurge settings (*%1);;All files (*)").arg(SettingsExchange::fileSuffix));
    if (!path.isEmpty())
        importFile(path);
}

void ProfilesDialog::exportSettings()
{
    ExportDialog choice(library, this);
    if (choice.exec() != QDialog::Accepted)
        return;
    QString path = QFileDialog::getSaveFileName(
        this, tr("Export settings"),
        QDir::homePath() + QStringLiteral("/settings") + SettingsExchange::fileSuffix,
        tr("TarvikSurge settings (*%1)").arg(SettingsExchange::fileSuffix));
    if (path.isEmpty())
        return;
    if (!path.endsWith(SettingsExchange::fileSuffix))
        path += SettingsExchange::fileSuffix;
    QString error;
    if (!SettingsExchange::write(
            path, library.exportSettings(choice.profileIds(), choice.appIds(), choice.withOwnOptions()),
            &error))
        QMessageBox::warning(this, boxTitle, tr("The settings were not exported: %1.").arg(error));
}

ExportDialog::ExportDialog(const GameLibrary &library, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("exportDialog"));
    setWindowTitle(tr("Export settings"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Profiles:")));
    exportProfileList = named(new QListWidget, "exportProfileList");
    for (const Profile &profile : library.profiles()) {
        auto *item = new QListWidgetItem(profile.name, exportProfileList);
        item->setData(Qt::UserRole, profile.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(exportProfileList);
    layout->addWidget(new QLabel(tr("Games (a game that follows a profile brings it along):")));
    exportGameList = named(new QListWidget, "exportGameList");
    for (const GameEntry &game : library.games()) {
        if (!library.isManaged(game.appId) ||
            library.rowOf(game.appId) != &game - library.games().constData())
            continue;
        auto *item = new QListWidgetItem(game.name, exportGameList);
        item->setData(Qt::UserRole, game.appId);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(exportGameList);
    ownOptionsCheck = named(new QCheckBox(tr("Include the games' &own options")), "ownOptionsCheck");
    layout->addWidget(ownOptionsCheck);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ExportDialog::~ExportDialog() = default;

namespace {

QStringList checkedData(const QListWidget *list)
{
    QStringList data;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() == Qt::Checked)
            data << list->item(row)->data(Qt::UserRole).toString();
    }
    return data;
}

} // namespace

QStringList ExportDialog::profileIds() const
{
    return checkedData(exportProfileList);
}

QStringList ExportDialog::appIds() const
{
    return checkedData(exportGameList);
}

bool ExportDialog::withOwnOptions() const
{
    return ownOptionsCheck->isChecked();
}

QString askProfileName(QWidget *parent, const QString &title, const QString &initial)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("profileNameDialog"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(QCoreApplication::translate("ProfilesDialog", "Profile name:"));
    dialog.setTextValue(initial);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue().trimmed();
}
