#include "app/GameSettingsPane.h"

#include "app/LaunchLineView.h"
#include "app/PaneSupport.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "library/GameLibrary.h"
#include "library/SettingRules.h"
#include "steam/VdfText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QStringList resolutionPresets = {
    QStringLiteral("3840x2160"), QStringLiteral("2560x1440"), QStringLiteral("1920x1080"),
    QStringLiteral("1600x900"),  QStringLiteral("1280x720"),  QStringLiteral("960x540"),
    QStringLiteral("854x480"),
};

// The presets, with the display's resolution (when known) first.
QStringList resolutionChoices(int width, int height)
{
    if (width <= 0 || height <= 0)
        return resolutionPresets;
    const QString display = QStringLiteral("%1x%2").arg(width).arg(height);
    QStringList choices{display};
    for (const QString &preset : resolutionPresets) {
        if (preset != display)
            choices << preset;
    }
    return choices;
}

QString resolutionText(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// The red frame of a resolution box whose text the line cannot take.
const QString invalidFrame = QStringLiteral("QComboBox { border: 1px solid #da4453; border-radius: 2px; }");

} // namespace

GameSettingsPane::GameSettingsPane(GameLibrary &library, QWidget *underLine, QWidget *parent)
    : QGroupBox(tr("Game settings"), parent), library(library)
{
    setObjectName(QStringLiteral("settingsGroup"));
    auto *layout = new QVBoxLayout(this);
    // The way in for an unchecked game, whose controls below are greyed. It stays readable in the
    // disabled box.
    manageHintLabel =
        named(new QLabel(tr("Check the game to manage it with TarvikSurge.")), "manageHintLabel");
    manageHintLabel->setWordWrap(true);
    {
        QPalette palette = manageHintLabel->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText,
                         palette.color(QPalette::Active, QPalette::WindowText));
        manageHintLabel->setPalette(palette);
    }
    manageHintLabel->hide();
    layout->addWidget(manageHintLabel);
    buildProfileRow(layout);
    upscaleCheck = named(new QCheckBox(tr("&Upscaling (FSR)")), "upscaleCheck");
    layout->addWidget(upscaleCheck);
    const MachineFacts &machine = library.machine();
    const QStringList resolutions = resolutionChoices(machine.displayWidth, machine.displayHeight);
    // Editable through a line edit of their own: setEditable() would also build the pop-up list,
    // which Qt otherwise builds when it is first opened.
    renderResCombo = named(new QComboBox, "renderResCombo");
    renderResCombo->setLineEdit(new QLineEdit);
    renderResCombo->addItems(resolutions);
    addRow(layout, tr("Re&nder resolution:"), renderResCombo);
    outputResCombo = named(new QComboBox, "outputResCombo");
    outputResCombo->setLineEdit(new QLineEdit);
    outputResCombo->addItems(resolutions);
    if (machine.displayWidth > 0 && machine.displayHeight > 0) {
        for (QComboBox *combo : {renderResCombo, outputResCombo})
            combo->setItemData(0, tr("The resolution of your display"), Qt::ToolTipRole);
    }
    addRow(layout, tr("Ou&tput resolution:"), outputResCombo);
    resolutionNoteLabel = named(new QLabel, "resolutionNoteLabel");
    resolutionNoteLabel->setWordWrap(true);
    resolutionNoteLabel->setTextFormat(Qt::PlainText); // it quotes what the user typed
    resolutionNoteLabel->setStyleSheet(warningStyle);
    resolutionNoteLabel->hide();
    layout->addWidget(resolutionNoteLabel);
    frameGenCheck = named(new QCheckBox(tr("&Frame generation")), "frameGenCheck");
    layout->addWidget(frameGenCheck);
    fgMethodCombo = named(new QComboBox, "fgMethodCombo");
    fgMethodCombo->addItems({tr("MCFI (built-in)"), tr("LSFG (Lossless Scaling)")});
    addRow(layout, tr("M&ethod:"), fgMethodCombo);
    holdBackCombo = named(new QComboBox, "holdBackCombo");
    holdBackCombo->addItems(
        {tr("1 frame (low latency)"), tr("2 frames (smoother when fps dips below ~30, +1 frame latency)")});
    addRow(layout, tr("&Hold-back:"), holdBackCombo);
    // Its text names the cap, which is the game's own when it has one (showGameConfig).
    frameCapCheck = named(new QCheckBox(frameCapText()), "frameCapCheck");
    frameCapCheck->setToolTip(tr(
        "Frame generation interpolates between the frames the game produces, so it works best when those "
        "arrive at a steady rate. Capping the game below your display's refresh rate is the biggest "
        "smoothness improvement available, and for games with no frame rate limit of their own it is the "
        "only way to get one. The cost is slightly more input delay. Use the Advanced\u2026 button to set an "
        "exact value."));
    layout->addWidget(frameCapCheck);
    ownOptionsEdit = named(new QLineEdit, "ownOptionsEdit");
    ownOptionsEdit->setPlaceholderText(QStringLiteral("PROTON_ENABLE_NVAPI=1 %command% -dx11"));
    {
        // The example is for typing. On an unchecked game's greyed pane it is drawn darker than the
        // greyed values around it, and reads as options the game has.
        QPalette palette = ownOptionsEdit->palette();
        palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, Qt::transparent);
        ownOptionsEdit->setPalette(palette);
    }
    ownOptionsEdit->setToolTip(
        tr("Your own launch options for this game, written as in Steam's launch options box. Variables "
           "and commands such as gamemoderun before %command% act on the game inside the compositor; "
           "what follows %command% goes to the game as its arguments. Without %command%, everything "
           "is the game's arguments."));
    addRow(layout, tr("Your own o&ptions:"), ownOptionsEdit);
    ownOptionsNoteLabel = named(new QLabel, "ownOptionsNoteLabel");
    ownOptionsNoteLabel->setWordWrap(true);
    ownOptionsNoteLabel->setTextFormat(Qt::PlainText); // it quotes the user's text
    ownOptionsNoteLabel->hide();
    layout->addWidget(ownOptionsNoteLabel);
    buildLaunchLine(layout);
    if (underLine)
        layout->addWidget(underLine);
    layout->addStretch(0);
    auto *advancedRow = new QHBoxLayout;
    advancedRow->addStretch(0);
    // Its icon comes from the desktop's theme once the pane has been painted (paintEvent).
    advancedButton = named(new QPushButton(tr("Ad&vanced\u2026")), "advancedButton");
    advancedButton->setToolTip(tr("Advanced settings for this game: exact frame rate cap, frame "
                                  "generation internals, and the in-game overlay."));
    advancedRow->addWidget(advancedButton);
    layout->addLayout(advancedRow);

    showLsfgAvailability();

    connect(advancedButton, &QPushButton::clicked, this, [this] { openAdvanced(); });
    for (QCheckBox *check : {upscaleCheck, frameGenCheck, frameCapCheck})
        connect(check, &QCheckBox::toggled, this, [this] { onControlChanged(); });
    for (QComboBox *combo : {renderResCombo, outputResCombo})
        connect(combo, &QComboBox::currentTextChanged, this, [this] { onControlChanged(); });
    connect(holdBackCombo, &QComboBox::currentIndexChanged, this, [this] { onControlChanged(); });
    connect(ownOptionsEdit, &QLineEdit::textChanged, this, [this] { onControlChanged(); });
    connect(fgMethodCombo, &QComboBox::currentIndexChanged, this, [this] { onControlChanged(); });

    connect(&library, &GameLibrary::gamesChanged, this,
            [this](const QStringList &appIds) { onGamesChanged(appIds); });
    // Whether Lossless Scaling is there is part of each look at Steam.
    connect(&library, &GameLibrary::gamesReset, this, [this] { showLsfgAvailability(); });
}

GameSettingsPane::~GameSettingsPane() = default;

// The first look-up in the desktop's icon theme reads the theme's index, which takes longer than
// building the rest of the window. The Advanced button's icon is therefore looked up once the
// window has been painted; a theme without it leaves the button as it was drawn, and one with it
// gives the button its icon, laid out anew.
void GameSettingsPane::paintEvent(QPaintEvent *event)
{
    QGroupBox::paintEvent(event);
    if (iconLookedUp)
        return;
    iconLookedUp = true;
    QTimer::singleShot(0, this, [this] {
        const QIcon icon = QIcon::fromTheme(QStringLiteral("preferences-system"));
        if (!icon.isNull())
            advancedButton->setIcon(icon);
    });
}

// Under the controls: what the line is, the line, its Copy button.
void GameSettingsPane::buildLaunchLine(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    noteCaptionLabel = named(new QLabel, "noteCaptionLabel");
    noteCaptionLabel->setStyleSheet(noteStyle);
    row->addWidget(noteCaptionLabel, 1);
    copyLineButton = named(new QPushButton(tr("Cop&y")), "copyLineButton");
    copyLineButton->setToolTip(tr("Copy this launch options line to the clipboard."));
    copyLineButton->setEnabled(false);
    row->addWidget(copyLineButton, 0);
    layout->addLayout(row);
    noteLabel = named(new LaunchLineView, "noteLabel");
    noteLabel->setStyleSheet(noteStyle);
    noteLabel->setPlaceholderText(tr("(no launch options)"));
    layout->addWidget(noteLabel);
    connect(copyLineButton, &QPushButton::clicked, this, [this] { copyLaunchLine(); });
}

QList<QWidget *> GameSettingsPane::tabOrder() const
{
    return {profileCombo,  editProfileButton, upscaleCheck,  renderResCombo, outputResCombo,
            frameGenCheck, fgMethodCombo,     holdBackCombo, frameCapCheck,  ownOptionsEdit,
            noteLabel,     copyLineButton,    advancedButton};
}

void GameSettingsPane::showGame(const QString &appId)
{
    current = appId;
    updateGameSettings();
}

const GameEntry *GameSettingsPane::currentGame() const
{
    return library.game(current);
}

void GameSettingsPane::updateGameSettings()
{
    const GameEntry *game = currentGame();
    if (!game) {
        setEnabled(false);
        setTitle(tr("Game settings"));
        manageHintLabel->hide();
        showLaunchPreview();
        return;
    }
    const bool managed = library.isManaged(game->appId);
    shownManaged = managed;
    setEnabled(managed);
    // A group box title reads "&" as a mnemonic; the name is shown as it is.
    setTitle(
        tr("Game settings: %1").arg(QString(game->name).replace(QLatin1Char('&'), QStringLiteral("&&"))));
    manageHintLabel->setVisible(!managed);
    showGameConfig();
}

void GameSettingsPane::showGameConfig()
{
    const GameEntry *game = currentGame();
    if (!game)
        return;
    const GameConfig config = library.config(game->appId);
    shownConfig = config;

    updatingControls = true;
    upscaleCheck->setChecked(config.upscaling);
    renderResCombo->setEditText(resolutionText(config.renderW, config.renderH));
    outputResCombo->setEditText(resolutionText(config.outputW, config.outputH));
    renderResCombo->setEnabled(config.upscaling);
    frameGenCheck->setChecked(config.framegen);
    fgMethodCombo->setCurrentIndex(config.fgbackend == 1 && library.lsfgAvailable() ? 1 : 0);
    fgMethodCombo->setEnabled(config.framegen);
    holdBackCombo->setCurrentIndex(config.holdback == 2 ? 1 : 0);
    holdBackCombo->setEnabled(config.framegen);
    frameCapCheck->setText(frameCapText());
    frameCapCheck->setChecked(config.framecap);
    if (ownOptionsEdit->text() != config.ownOptions) {
        ownOptionsEdit->setText(config.ownOptions);
        ownOptionsEdit->setCursorPosition(0); // where the options begin, like the other fields
    }
    updatingControls = false;

    showProfile();
    showResolutionCheck();
    showLaunchPreview();
}

QString GameSettingsPane::frameCapText() const
{
    int cap = LaunchOptionsCodec::autoFrameCap(library.machine().refreshHz);
    if (const GameEntry *game = currentGame()) {
        const int own = library.config(game->appId).caphz;
        if (own >= 1)
            cap = own;
    }
    return tr("&Limit frame rate to %1 fps (smoother)").arg(cap);
}

void GameSettingsPane::onControlChanged()
{
    if (updatingControls)
        return;
    const GameEntry *game = currentGame();
    if (!game)
        return;

    GameConfig config = library.config(game->appId);
    config.upscaling = upscaleCheck->isChecked();
    parseResolution(renderResCombo->currentText(), config.renderW, config.renderH);
    parseResolution(outputResCombo->currentText(), config.outputW, config.outputH);
    config.framegen = frameGenCheck->isChecked();
    config.fgbackend = fgMethodCombo->currentIndex() == 1 && library.lsfgAvailable() ? 1 : 0;
    config.holdback = holdBackCombo->currentIndex() == 1 ? 2 : 1;
    config.framecap = frameCapCheck->isChecked();
    config.ownOptions = ownOptionsEdit->text();

    renderResCombo->setEnabled(config.upscaling);
    fgMethodCombo->setEnabled(config.framegen);
    holdBackCombo->setEnabled(config.framegen);

    // The controls show it now: the library's signal then brings only the launch line along.
    shownConfig = config;
    library.setConfig(game->appId, config);
    showResolutionCheck();
}

// The current game's line may differ now. When something other than this pane changed its record
// or its check (a copy of settings, the defaults, Discard, the dialog), the controls show that too;
// after the pane's own edits they stay as they are, with whatever the user is typing.
void GameSettingsPane::onGamesChanged(const QStringList &appIds)
{
    if (!current.isEmpty() && appIds.contains(current)) {
        if (library.config(current) != shownConfig || library.isManaged(current) != shownManaged ||
            library.followedProfile(current) != shownProfile) {
            updateGameSettings();
            return;
        }
    }
    showLaunchPreview();
}

// A resolution box whose text is no size the line can carry gets a red frame and a tooltip with
// the form it takes; the note under the boxes says what the line keeps meanwhile, and warns when
// upscaling would scale the picture down.
void GameSettingsPane::showResolutionCheck()
{
    const GameEntry *game = currentGame();
    const GameConfig config = game ? library.config(game->appId) : GameConfig();
    QStringList notes;
    const auto check = [&](QComboBox *combo, const QString &invalidNote, int width, int height) {
        int w = 0;
        int h = 0;
        const bool valid = !game || parseResolution(combo->currentText(), w, h);
        // Only a change of the frame restyles the box; most keystrokes change nothing here.
        const QString frame = valid ? QString() : invalidFrame;
        if (combo->styleSheet() != frame)
            combo->setStyleSheet(frame);
        combo->setToolTip(valid ? QString() : resolutionHint());
        if (!valid)
            notes << invalidNote.arg(resolutionText(width, height));
    };
    //: %1: the size the line keeps, such as 1280x720.
    check(renderResCombo,
          tr("The render resolution is not a size from 320x200 to 7680x4320; the launch "
             "line keeps %1."),
          config.renderW, config.renderH);
    //: %1: the size the line keeps, such as 1920x1080.
    check(outputResCombo,
          tr("The output resolution is not a size from 320x200 to 7680x4320; the launch "
             "line keeps %1."),
          config.outputW, config.outputH);
    if (const QString downscale = downscaleWarning(config); game && !downscale.isEmpty())
        notes << downscale;
    resolutionNoteLabel->setText(notes.join(QLatin1Char('\n')));
    resolutionNoteLabel->setVisible(!notes.isEmpty());
}

void GameSettingsPane::openAdvanced()
{
    const GameEntry *game = currentGame();
    if (!game)
        return;
    const QString appId = game->appId;
    AdvancedDialog dialog(library.config(appId), library.machine().refreshHz, window());
    dialog.setGameName(game->name);
    dialog.setCompositorSupport(library.machine().optionSupport(QStringLiteral("--hdr-enabled")),
                                library.machine().optionSupport(QStringLiteral("--mangoapp")),
                                library.machine().compositor.mangoapp);
    if (dialog.exec() == QDialog::Accepted)
        library.setConfig(appId, dialog.config()); // shown here through the library's signal
}

// The line under the controls, and what it is: what Apply would write for the selected game when
// that changes anything, else what Steam holds now (the same text).
void GameSettingsPane::showLaunchPreview()
{
    const GameEntry *game = currentGame();
    const QString line = game ? library.desiredLine(*game) : QString();
    // What an unchecked game gets back is said: the line from before, or the own options the
    // user has changed since.
    QString caption;
    if (!game)
        caption = QString();
    else if (line == game->launchOptions)
        caption = tr("In Steam now:");
    else if (const GiveBack back = library.giveBack(*game); back == GiveBack::RememberedLine)
        caption = tr("Steam will get back your launch options from before:");
    else if (back == GiveBack::OwnOptions)
        caption = tr("Steam will get your changed own options:");
    else
        caption = tr("Steam will get:");
    noteCaptionLabel->setText(caption);
    // As Steam's launch options box shows it, without the escapes of Steam's file.
    noteLabel->setLine(unescapedVdfValue(line));
    noteLabel->setVisible(game != nullptr);
    copyLineButton->setEnabled(!line.isEmpty());
    showOwnOptionsNote();
}

void GameSettingsPane::copyLaunchLine()
{
    if (!noteLabel->line().isEmpty())
        QGuiApplication::clipboard()->setText(noteLabel->line());
}

void GameSettingsPane::showOwnOptionsNote()
{
    const GameEntry *game = currentGame();
    QStringList lines;
    QString problem;
    if (game) {
        problem = LaunchOptionsCodec::ownOptionsProblem(library.config(game->appId).ownOptions);
        if (!problem.isEmpty())
            lines << problem;
        const QStringList unused = library.unusedOwnVariables(game->appId);
        if (!unused.isEmpty())
            lines << tr("TarvikSurge sets these itself, so yours are not used: %1")
                         .arg(unused.join(QStringLiteral(", ")));
        const QStringList dropped = library.droppedGamescopeOptions(game->appId);
        if (!dropped.isEmpty())
            lines << tr("Not carried over from your gamescope line: %1")
                         .arg(dropped.join(QStringLiteral(", ")));
        const QStringList gameOnly = library.gameOnlyGamescopeVariables(game->appId);
        if (!gameOnly.isEmpty())
            //: %1 is a list of variable names.
            lines << tr("Your gamescope line set these for the compositor too; now only the game gets "
                        "them: %1")
                         .arg(gameOnly.join(QStringLiteral(", ")));
    }
    ownOptionsNoteLabel->setText(lines.join(QLatin1Char('\n')));
    ownOptionsNoteLabel->setStyleSheet(problem.isEmpty() ? noteStyle : invalidNoteStyle);
    ownOptionsNoteLabel->setVisible(!lines.isEmpty());
    ownOptionsEdit->setStyleSheet(problem.isEmpty() ? QString() : invalidEditStyle);
}

void GameSettingsPane::showLsfgAvailability()
{
    auto *model = qobject_cast<QStandardItemModel *>(fgMethodCombo->model());
    QStandardItem *lsfg = model ? model->item(1) : nullptr;
    if (!lsfg)
        return;
    if (library.lsfgAvailable()) {
        lsfg->setFlags(lsfg->flags() | Qt::ItemIsEnabled);
        lsfg->setData(QVariant(), Qt::ToolTipRole);
    } else {
        lsfg->setFlags(lsfg->flags() & ~Qt::ItemIsEnabled);
        lsfg->setToolTip(lsfgUnavailableText());
    }
}
