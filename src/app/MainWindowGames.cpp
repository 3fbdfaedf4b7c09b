// The "Game settings" box: the current game's record shown in the controls, edits written back to
// the library, the resolution check, the advanced dialog, the labelled launch line with its Copy
// button, and the pending summary.

#include "app/LaunchLineView.h"
#include "app/MainWindow.h"
#include "app/Resolution.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "library/GameLibrary.h"
#include "steam/VdfText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QString resolutionText(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// The red frame of a resolution box whose text the line cannot take.
const QString invalidFrame = QStringLiteral("QComboBox { border: 1px solid #da4453; border-radius: 2px; }");

} // namespace

// Lists the games of `scanned`, or of a scan made now; the library's reset brings the window along.
void MainWindow::loadGames(std::optional<SteamScan> scanned)
{
    if (scanned)
        library->load(std::move(*scanned));
    else
        library->rescan();
}

void MainWindow::updateGameSettings()
{
    const GameEntry *game = currentGame();
    if (!game) {
        settingsGroup->setEnabled(false);
        settingsGroup->setTitle(tr("Game settings"));
        manageHintLabel->hide();
        showLaunchPreview();
        return;
    }
    const bool managed = library->isManaged(game->appId);
    settingsGroup->setEnabled(managed);
    // A group box title reads "&" as a mnemonic; the name is shown as it is.
    settingsGroup->setTitle(
        tr("Game settings: %1").arg(QString(game->name).replace(QLatin1Char('&'), QStringLiteral("&&"))));
    manageHintLabel->setVisible(!managed);
    showGameConfig();
}

void MainWindow::showGameConfig()
{
    const GameEntry *game = currentGame();
    if (!game)
        return;
    const GameConfig config = library->config(game->appId);

    updatingControls = true;
    upscaleCheck->setChecked(config.upscaling);
    renderResCombo->setEditText(resolutionText(config.renderW, config.renderH));
    outputResCombo->setEditText(resolutionText(config.outputW, config.outputH));
    renderResCombo->setEnabled(config.upscaling);
    frameGenCheck->setChecked(config.framegen);
    fgMethodCombo->setCurrentIndex(config.fgbackend == 1 && library->lsfgAvailable() ? 1 : 0);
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

    showResolutionCheck();
    showLaunchPreview();
}

QString MainWindow::frameCapText() const
{
    int cap = LaunchOptionsCodec::autoFrameCap(library->refreshHz());
    if (const GameEntry *game = currentGame()) {
        const int own = library->config(game->appId).caphz;
        if (own >= 1)
            cap = own;
    }
    return tr("&Limit frame rate to %1 fps (smoother)").arg(cap);
}

void MainWindow::onControlChanged()
{
    if (updatingControls)
        return;
    const GameEntry *game = currentGame();
    if (!game)
        return;

    GameConfig config = library->config(game->appId);
    config.upscaling = upscaleCheck->isChecked();
    parseResolution(renderResCombo->currentText(), config.renderW, config.renderH);
    parseResolution(outputResCombo->currentText(), config.outputW, config.outputH);
    config.framegen = frameGenCheck->isChecked();
    config.fgbackend = fgMethodCombo->currentIndex() == 1 && library->lsfgAvailable() ? 1 : 0;
    config.holdback = holdBackCombo->currentIndex() == 1 ? 2 : 1;
    config.framecap = frameCapCheck->isChecked();
    config.ownOptions = ownOptionsEdit->text();

    renderResCombo->setEnabled(config.upscaling);
    fgMethodCombo->setEnabled(config.framegen);
    holdBackCombo->setEnabled(config.framegen);

    library->setConfig(game->appId, config); // the library's signal updates the launch line
    showResolutionCheck();
}

// A resolution box whose text is no size the line can carry gets a red frame and a tooltip with
// the form it takes; the note under the boxes says what the line keeps meanwhile, and warns when
// upscaling would scale the picture down.
void MainWindow::showResolutionCheck()
{
    const GameEntry *game = currentGame();
    const GameConfig config = game ? library->config(game->appId) : GameConfig();
    QStringList notes;
    const auto check = [&](QComboBox *combo, const QString &invalidNote, int width, int height) {
        int w = 0;
        int h = 0;
        const bool valid = !game || parseResolution(combo->currentText(), w, h);
        // Only a change of the frame restyles the box; most keystrokes change nothing here.
        const QString frame = valid ? QString() : invalidFrame;
        if (combo->styleSheet() != frame)
            combo->setStyleSheet(frame);
        combo->setToolTip(valid ? QString()
                                : tr("Type the size as WIDTHxHEIGHT, such as 1920x1080, from 320x200 "
                                     "to 7680x4320."));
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
    if (game && config.upscaling && (config.renderW > config.outputW || config.renderH > config.outputH)) {
        notes << tr("The render resolution is larger than the output resolution, so FSR would scale "
                    "the picture down.");
    }
    resolutionNoteLabel->setText(notes.join(QLatin1Char('\n')));
    resolutionNoteLabel->setVisible(!notes.isEmpty());
}

void MainWindow::openAdvanced()
{
    const GameEntry *game = currentGame();
    if (!game)
        return;
    const QString appId = game->appId;
    AdvancedDialog dialog(library->config(appId), library->refreshHz(), this);
    dialog.setGameName(game->name);
    dialog.setCompositorSupport(library->optionSupport(QStringLiteral("--hdr-enabled")),
                                library->optionSupport(QStringLiteral("--mangoapp")),
                                library->compositor().mangoapp);
    if (dialog.exec() == QDialog::Accepted) {
        library->setConfig(appId, dialog.config());
        showGameConfig();
    }
}

void MainWindow::updatePendingSummary()
{
    const qsizetype pending = library->pendingCount();
    applyButton->setEnabled(pending > 0);
    discardButton->setEnabled(library->hasPendingEdits());
    // Apply closes Steam only when it runs.
    statusLabel->setText(
        pending == 0 ? tr("No pending changes.")
        : steamRunning
            ? tr("%n game(s) with pending changes. Steam must close briefly to apply.", nullptr, int(pending))
            : tr("%n game(s) with pending changes.", nullptr, int(pending)));
    statusShowsSummary = true;
    showLaunchPreview();
}

// Under the controls: what the line is, the line, its Copy button.
void MainWindow::buildLaunchLine(QVBoxLayout *settingsLayout)
{
    auto *row = new QHBoxLayout;
    noteCaptionLabel = new QLabel;
    noteCaptionLabel->setObjectName(QStringLiteral("noteCaptionLabel"));
    noteCaptionLabel->setStyleSheet(noteStyle);
    row->addWidget(noteCaptionLabel, 1);
    copyLineButton = new QPushButton(tr("Cop&y"));
    copyLineButton->setObjectName(QStringLiteral("copyLineButton"));
    copyLineButton->setToolTip(tr("Copy this launch options line to the clipboard."));
    copyLineButton->setEnabled(false);
    row->addWidget(copyLineButton, 0);
    settingsLayout->addLayout(row);
    noteLabel = new LaunchLineView;
    noteLabel->setObjectName(QStringLiteral("noteLabel"));
    noteLabel->setStyleSheet(noteStyle);
    noteLabel->setPlaceholderText(tr("(no launch options)"));
    settingsLayout->addWidget(noteLabel);
    connect(copyLineButton, &QPushButton::clicked, this, [this] { copyLaunchLine(); });
}

// The line under the controls, and what it is: what Apply would write for the selected game when
// that changes anything, else what Steam holds now (the same text). Under it, the cost of copying
// its frames between the GPUs. Every change of an input of that line ends in
// updatePendingSummary(), which calls this.
void MainWindow::showLaunchPreview()
{
    const GameEntry *game = currentGame();
    const QString line = game ? library->desiredLine(*game) : QString();
    noteCaptionLabel->setText(!game                         ? QString()
                              : line != game->launchOptions ? tr("Steam will get:")
                                                            : tr("In Steam now:"));
    // As Steam's launch options box shows it, without the escapes of Steam's file.
    noteLabel->setLine(unescapedVdfValue(line));
    noteLabel->setVisible(game != nullptr);
    copyLineButton->setEnabled(!line.isEmpty());
    showOwnOptionsNote();
    updateCopyBudget();
}

void MainWindow::copyLaunchLine()
{
    if (!noteLabel->line().isEmpty())
        QGuiApplication::clipboard()->setText(noteLabel->line());
}

void MainWindow::showOwnOptionsNote()
{
    const GameEntry *game = currentGame();
    QStringList lines;
    QString problem;
    if (game) {
        problem = LaunchOptionsCodec::ownOptionsProblem(library->config(game->appId).ownOptions);
        if (!problem.isEmpty())
            lines << problem;
        const QStringList unused = library->unusedOwnVariables(game->appId);
        if (!unused.isEmpty())
            lines << tr("TarvikSurge sets these itself, so yours are not used: %1")
                         .arg(unused.join(QStringLiteral(", ")));
        const QStringList dropped = library->droppedGamescopeOptions(game->appId);
        if (!dropped.isEmpty())
            lines << tr("Not carried over from your gamescope line: %1")
                         .arg(dropped.join(QStringLiteral(", ")));
    }
    ownOptionsNoteLabel->setText(lines.join(QLatin1Char('\n')));
    ownOptionsNoteLabel->setStyleSheet(problem.isEmpty() ? noteStyle : invalidNoteStyle);
    ownOptionsNoteLabel->setVisible(!lines.isEmpty());
    ownOptionsEdit->setStyleSheet(problem.isEmpty() ? QString() : invalidEditStyle);
}
