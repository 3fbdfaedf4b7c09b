// The "Game settings" box: the current game's record shown in the controls, edits written back to
// the library, the advanced dialog, the grey launch line and the pending summary.

#include "app/MainWindow.h"
#include "app/Resolution.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"
#include "library/GameLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace {

QString resolutionText(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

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
        showLaunchPreview();
        return;
    }
    settingsGroup->setEnabled(library->isManaged(game->appId));
    settingsGroup->setTitle(tr("Game settings: %1").arg(game->name));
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
    updatingControls = false;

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
    return tr("Limit frame rate to %1 fps (smoother)").arg(cap);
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

    renderResCombo->setEnabled(config.upscaling);
    fgMethodCombo->setEnabled(config.framegen);
    holdBackCombo->setEnabled(config.framegen);

    library->setConfig(game->appId, config); // the library's signal updates the launch line
}

void MainWindow::openAdvanced()
{
    const GameEntry *game = currentGame();
    if (!game)
        return;
    const QString appId = game->appId;
    AdvancedDialog dialog(library->config(appId), library->refreshHz(), this);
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
    statusLabel->setText(
        pending > 0
            ? tr("%n game(s) with pending changes. Steam must close briefly to apply.", nullptr, int(pending))
            : tr("No pending changes."));
    showLaunchPreview();
}

// The grey line under the controls: what Apply would write for the selected game, and under it the
// cost of copying its frames between the GPUs. Every change of an input of that line ends in
// updatePendingSummary(), which calls this.
void MainWindow::showLaunchPreview()
{
    const GameEntry *game = currentGame();
    noteLabel->setText(game ? library->desiredLine(*game) : QString());
    updateCopyBudget();
}
