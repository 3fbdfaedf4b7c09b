// The widgets of the window, where each stands, and their connections.

#include "app/GameFilterModel.h"
#include "app/MainWindow.h"
#include "library/GameLibrary.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// These strings have the same WIDTHxHEIGHT form as resolutionText(), so a preset picked from a box
// is parsed like typed text and can be compared with the display's size as plain text.
const QStringList resolutionPresets = {
    QStringLiteral("3840x2160"), QStringLiteral("2560x1440"), QStringLiteral("1920x1080"),
    QStringLiteral("1600x900"),  QStringLiteral("1280x720"),  QStringLiteral("960x540"),
    QStringLiteral("854x480"),
};

// The presets, with the display's resolution (when known) first.
QStringList resolutionChoices(int width, int height)
{
    // A width or height of zero or less means the display's size is unknown. The first entry is
    // then the plain preset 3840x2160, so buildUi() repeats this test before it calls entry 0 the
    // display's resolution.
    if (width <= 0 || height <= 0)
        return resolutionPresets;
    const QString display = QStringLiteral("%1x%2").arg(width).arg(height);
    QStringList choices{display};
    for (const QString &preset : resolutionPresets) {
        // The display's own size is not listed twice. A 1920x1080 display gives 1920x1080,
        // 3840x2160, 2560x1440, 1600x900 and so on, seven entries in all; a 2560x1600 display
        // matches no preset and gives eight.
        if (preset != display)
            choices << preset;
    }
    return choices;
}

// A "Label: [widget]" row whose widget takes the spare width; the label's mnemonic goes to it.
void addRow(QVBoxLayout *layout, const QString &label, QWidget *widget)
{
    auto *row = new QHBoxLayout;
    auto *text = new QLabel(label);
    text->setBuddy(widget);
    row->addWidget(text, 0);
    row->addWidget(widget, 1);
    layout->addLayout(row);
}

// Returns the widget with its own type, so that creating, naming and storing it in a member fits
// in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

void MainWindow::buildUi()
{
    auto *central = new QWidget;
    auto *root = new QVBoxLayout(central);
    root->addWidget(buildCompositorWarning(), 0);

    auto *gpuBox = new QGroupBox(tr("GPUs"));
    auto *gpuLayout = new QVBoxLayout(gpuBox);
    gpuInfoLabel = named(new QLabel, "gpuInfoLabel");
    gpuInfoLabel->setWordWrap(true);
    gpuLayout->addWidget(gpuInfoLabel);
    renderGpuCombo = named(new QComboBox, "renderGpuCombo");
    addRow(gpuLayout, tr("Rendering &GPU:"), renderGpuCombo);
    gpuNoteLabel = named(new QLabel, "gpuNoteLabel");
    gpuNoteLabel->setWordWrap(true);
    gpuNoteLabel->setTextFormat(Qt::PlainText);
    gpuNoteLabel->setStyleSheet(noteStyle);
    gpuNoteLabel->hide();
    gpuLayout->addWidget(gpuNoteLabel);
    root->addWidget(gpuBox, 0);
    root->addWidget(buildAccountRow(), 0);

    listSplitter = named(new QSplitter, "listSplitter");
    auto *splitter = listSplitter;
    gameList = named(new QListView, "gameList");
    gameList->setModel(gameFilter.get());
    gameList->setIconSize(QSize(32, 32));
    buildEmptyState();
    splitter->addWidget(buildGameListPane());

    settingsGroup = named(new QGroupBox(tr("Game settings")), "settingsGroup");
    auto *settingsLayout = new QVBoxLayout(settingsGroup);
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
    settingsLayout->addWidget(manageHintLabel);
    upscaleCheck = named(new QCheckBox(tr("&Upscaling (FSR)")), "upscaleCheck");
    settingsLayout->addWidget(upscaleCheck);
    renderResCombo = named(new QComboBox, "renderResCombo");
    renderResCombo->setEditable(true);
    const QStringList resolutions = resolutionChoices(library->displayWidth(), library->displayHeight());
    renderResCombo->addItems(resolutions);
    addRow(settingsLayout, tr("Re&nder resolution:"), renderResCombo);
    outputResCombo = named(new QComboBox, "outputResCombo");
    outputResCombo->setEditable(true);
    outputResCombo->addItems(resolutions);
    if (library->displayWidth() > 0 && library->displayHeight() > 0) {
        for (QComboBox *combo : {renderResCombo, outputResCombo})
            combo->setItemData(0, tr("The resolution of your display"), Qt::ToolTipRole);
    }
    addRow(settingsLayout, tr("Ou&tput resolution:"), outputResCombo);
    resolutionNoteLabel = named(new QLabel, "resolutionNoteLabel");
    resolutionNoteLabel->setWordWrap(true);
    resolutionNoteLabel->setTextFormat(Qt::PlainText); // it quotes what the user typed
    resolutionNoteLabel->setStyleSheet(warningStyle);
    resolutionNoteLabel->hide();
    settingsLayout->addWidget(resolutionNoteLabel);
    frameGenCheck = named(new QCheckBox(tr("&Frame generation")), "frameGenCheck");
    settingsLayout->addWidget(frameGenCheck);
    fgMethodCombo = named(new QComboBox, "fgMethodCombo");
    fgMethodCombo->addItems({tr("MCFI (built-in)"), tr("LSFG (Lossless Scaling)")});
    addRow(settingsLayout, tr("M&ethod:"), fgMethodCombo);
    holdBackCombo = named(new QComboBox, "holdBackCombo");
    holdBackCombo->addItems(
        {tr("1 frame (low latency)"), tr("2 frames (smoother when fps dips below ~30, +1 frame latency)")});
    addRow(settingsLayout, tr("&Hold-back:"), holdBackCombo);
    frameCapCheck = named(new QCheckBox, "frameCapCheck");
    frameCapCheck->setToolTip(tr(
        "Frame generation interpolates between the frames the game produces, so it works best when those "
        "arrive at a steady rate. Capping the game below your display's refresh rate is the biggest "
        "smoothness improvement available, and for games with no frame rate limit of their own it is the "
        "only way to get one. The cost is slightly more input delay. Use the Advanced\u2026 button to set an "
        "exact value."));
    settingsLayout->addWidget(frameCapCheck);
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
    addRow(settingsLayout, tr("Your own o&ptions:"), ownOptionsEdit);
    ownOptionsNoteLabel = named(new QLabel, "ownOptionsNoteLabel");
    ownOptionsNoteLabel->setWordWrap(true);
    ownOptionsNoteLabel->setTextFormat(Qt::PlainText); // it quotes the user's text
    ownOptionsNoteLabel->hide();
    settingsLayout->addWidget(ownOptionsNoteLabel);
    buildLaunchLine(settingsLayout);
    copyBudgetLabel = named(new QLabel, "copyBudgetLabel");
    copyBudgetLabel->setWordWrap(true);
    copyBudgetLabel->setTextFormat(Qt::PlainText);
    copyBudgetLabel->hide();
    settingsLayout->addWidget(copyBudgetLabel);
    settingsLayout->addStretch(0);
    auto *advancedRow = new QHBoxLayout;
    advancedRow->addStretch(0);
    advancedButton = named(new QPushButton(tr("Ad&vanced\u2026")), "advancedButton");
    advancedButton->setIcon(QIcon::fromTheme(QStringLiteral("preferences-system")));
    advancedButton->setToolTip(tr("Advanced settings for this game: exact frame rate cap, frame "
                                  "generation internals, and the in-game overlay."));
    advancedRow->addWidget(advancedButton);
    settingsLayout->addLayout(advancedRow);
    splitter->addWidget(settingsGroup);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    root->addWidget(splitter, 1);

    auto *bottomRow = new QHBoxLayout;
    statusLabel = named(new QLabel, "statusLabel");
    bottomRow->addWidget(statusLabel, 1);
    backupsButton = named(new QPushButton(tr("&Backups\u2026")), "backupsButton");
    bottomRow->addWidget(backupsButton, 0);
    refreshButton = named(new QPushButton(tr("&Refresh")), "refreshButton");
    refreshButton->setToolTip(
        tr("Re-scan installed Steam games (e.g. after installing one). Keeps unsaved changes."));
    bottomRow->addWidget(refreshButton, 0);
    discardButton = named(new QPushButton(tr("&Discard")), "discardButton");
    discardButton->setToolTip(tr("Drop the changes not applied yet: check marks and settings go back to "
                                 "what Steam and TarvikSurge hold now."));
    bottomRow->addWidget(discardButton, 0);
    applyButton = named(new QPushButton(tr("&Apply")), "applyButton");
    bottomRow->addWidget(applyButton, 0);
    root->addLayout(bottomRow, 0);

    showLsfgAvailability();

    setCentralWidget(central);

    connect(gameList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!followingFilter)
            updateGameSettings();
    });
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { loadGames(); });
    // Each entry's data is its GPU's index in the library's list.
    connect(renderGpuCombo, &QComboBox::currentIndexChanged, this, [this] {
        bool ok = false;
        const int index = renderGpuCombo->currentData().toInt(&ok);
        library->setRenderGpu(ok ? index : -1);
    });
    connect(advancedButton, &QPushButton::clicked, this, [this] { openAdvanced(); });
    for (QCheckBox *check : {upscaleCheck, frameGenCheck, frameCapCheck})
        connect(check, &QCheckBox::toggled, this, [this] { onControlChanged(); });
    for (QComboBox *combo : {renderResCombo, outputResCombo})
        connect(combo, &QComboBox::currentTextChanged, this, [this] { onControlChanged(); });
    connect(holdBackCombo, &QComboBox::currentIndexChanged, this, [this] { onControlChanged(); });
    connect(ownOptionsEdit, &QLineEdit::textChanged, this, [this] { onControlChanged(); });
    connect(fgMethodCombo, &QComboBox::currentIndexChanged, this, [this] { onControlChanged(); });
    setupSearch();
    setupSettingsCopy();
    setupBackups();
    setupPendingEdits();
    setTabOrderAsLaidOut();
}

// Tab goes through the controls as they are laid out: top to bottom, the list's pane before the
// settings, the buttons at the bottom last. Widgets are created in another order (the list before
// the search above it), so the order is set here, in one place.
void MainWindow::setTabOrderAsLaidOut()
{
    const QList<QWidget *> order{
        compositorWarning->findChild<QAbstractButton *>(),
        renderGpuCombo,
        accountCombo,
        searchEdit,
        managedOnlyCheck,
        gameList,
        upscaleCheck,
        renderResCombo,
        outputResCombo,
        frameGenCheck,
        fgMethodCombo,
        holdBackCombo,
        frameCapCheck,
        ownOptionsEdit,
        copyLineButton,
        advancedButton,
        backupsButton,
        refreshButton,
        discardButton,
        applyButton,
    };
    QWidget *previous = nullptr;
    for (QWidget *widget : order) {
        // The warning may hold no button, in which case findChild() returns null. Skipping it
        // without touching previous keeps the chain whole, which then starts at renderGpuCombo.
        if (!widget)
            continue;
        // Each call links one neighbouring pair, and the pairs must be made from front to back: A
        // to B, then B to C. The first widget has no predecessor, so twenty widgets take nineteen
        // calls.
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
}
