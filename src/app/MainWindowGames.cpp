#include "app/LazyFileIcon.h"
#include "app/MainWindow.h"
#include "app/Resolution.h"
#include "config/GameConfigStore.h"
#include "config/LaunchOptionsCodec.h"
#include "dialogs/AdvancedDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <optional>
#include <utility>

namespace {

QString resolutionText(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

} // namespace

void MainWindow::loadGames(std::optional<SteamScan> scanned)
{
    const QListWidgetItem *current = gameList->currentItem();
    const QString rememberedId = current ? current->data(Qt::UserRole).toString() : QString();

    updatingControls = true;
    gameList->clear();
    games = scanSteamGames(std::move(scanned));
    for (const GameEntry &game : games) {
        if (!configs.contains(game.appId)) {
            auto [config, enabled] = firstRecord(game);
            configs.insert(game.appId, config);
            if (enabled)
                enabledGames.insert(game.appId);
        }

        auto *item = new QListWidgetItem(game.name);
        if (!game.iconPath.isEmpty())
            item->setIcon(lazyFileIcon(game.iconPath));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, game.appId);
        const bool enabled = enabledGames.contains(game.appId);
        item->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
        if (!enabled && !game.launchOptions.isEmpty() && !LaunchOptionsCodec::isManaged(game.launchOptions)) {
            // The fixed first line holds no markup, so Qt shows the whole tooltip as plain text.
            item->setToolTip(
                tr("Has custom launch options; enabling will replace them (restored on disable):\n%1")
                    .arg(game.launchOptions));
        }
        gameList->addItem(item);
    }
    updatingControls = false;

    int row = 0;
    if (!rememberedId.isEmpty()) {
        for (int i = 0; i < gameList->count(); ++i) {
            if (gameList->item(i)->data(Qt::UserRole).toString() == rememberedId) {
                row = i;
                break;
            }
        }
    }
    if (gameList->count() > 0)
        gameList->setCurrentRow(row);

    updateGameSettings();
    updatePendingSummary();
    applyGameFilter();
}

QString MainWindow::localConfigPath() const
{
    return steam.localConfigPath; // the chosen account's, as the last scan found it
}

const GameEntry *MainWindow::currentGame() const
{
    const QListWidgetItem *item = gameList->currentItem();
    if (!item)
        return nullptr;
    return gameById(item->data(Qt::UserRole).toString());
}

const GameEntry *MainWindow::gameById(const QString &appId) const
{
    for (const GameEntry &game : games) {
        if (game.appId == appId)
            return &game;
    }
    return nullptr;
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
    settingsGroup->setEnabled(enabledGames.contains(game->appId));
    settingsGroup->setTitle(tr("Game settings: %1").arg(game->name));
    showGameConfig();
}

void MainWindow::showGameConfig()
{
    const GameEntry *game = currentGame();
    if (!game)
        return;
    const GameConfig &config = configs[game->appId];

    updatingControls = true;
    upscaleCheck->setChecked(config.upscaling);
    renderResCombo->setEditText(resolutionText(config.renderW, config.renderH));
    outputResCombo->setEditText(resolutionText(config.outputW, config.outputH));
    renderResCombo->setEnabled(config.upscaling);
    frameGenCheck->setChecked(config.framegen);
    fgMethodCombo->setCurrentIndex(config.fgbackend == 1 && lsfgAvailable ? 1 : 0);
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
    int cap = LaunchOptionsCodec::autoFrameCap(refreshHz);
    if (const GameEntry *game = currentGame()) {
        const auto it = configs.constFind(game->appId);
        if (it != configs.constEnd() && it->caphz >= 1)
            cap = it->caphz;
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

    GameConfig &config = configs[game->appId];
    config.upscaling = upscaleCheck->isChecked();
    parseResolution(renderResCombo->currentText(), config.renderW, config.renderH);
    parseResolution(outputResCombo->currentText(), config.outputW, config.outputH);
    config.framegen = frameGenCheck->isChecked();
    config.fgbackend = fgMethodCombo->currentIndex() == 1 && lsfgAvailable ? 1 : 0;
    config.holdback = holdBackCombo->currentIndex() == 1 ? 2 : 1;
    config.framecap = frameCapCheck->isChecked();

    renderResCombo->setEnabled(config.upscaling);
    fgMethodCombo->setEnabled(config.framegen);
    holdBackCombo->setEnabled(config.framegen);

    updatePendingSummary(); // and with it the launch line
}

void MainWindow::onItemChanged(QListWidgetItem *item)
{
    if (updatingControls)
        return;
    const QString appId = item->data(Qt::UserRole).toString();
    if (item->checkState() == Qt::Checked)
        enabledGames.insert(appId);
    else
        enabledGames.remove(appId);
    gameList->setCurrentItem(item);
    updateGameSettings();
    updatePendingSummary();
}

void MainWindow::openAdvanced()
{
    const GameEntry *game = currentGame();
    if (!game)
        return;
    const QString appId = game->appId;
    AdvancedDialog dialog(configs[appId], refreshHz, this);
    if (dialog.exec() == QDialog::Accepted) {
        configs[appId] = dialog.config();
        showGameConfig();
        updatePendingSummary();
    }
}

QString MainWindow::desiredLaunchOptions(const GameEntry &game) const
{
    if (compositingGpu < 0)
        return game.launchOptions; // without a GPU the tool changes nothing

    if (enabledGames.contains(game.appId))
        return buildLine(configs.value(game.appId));

    // Unchecked: only the tool's own line is taken back; a line the user wrote stays theirs.
    if (LaunchOptionsCodec::isManaged(game.launchOptions))
        return GameConfigStore(settings).previousLaunchOptions(game.appId);
    return game.launchOptions;
}

// Every listed game whose desired line differs from its current one, as (app id, new line), in
// list order: what the summary counts and what Apply writes.
QList<std::pair<QString, QString>> MainWindow::pendingChanges() const
{
    QList<std::pair<QString, QString>> changes;
    for (const GameEntry &game : games) {
        QString line = desiredLaunchOptions(game);
        if (line != game.launchOptions)
            changes.append({game.appId, std::move(line)});
    }
    return changes;
}

void MainWindow::updatePendingSummary()
{
    const qsizetype pending = pendingChanges().size();
    applyButton->setEnabled(pending > 0);
    statusLabel->setText(
        pending > 0
            ? tr("%n game(s) with pending changes. Steam must close briefly to apply.", nullptr, int(pending))
            : tr("No pending changes."));
    showLaunchPreview();
}

// The record a game gets when it is first listed, and whether it starts checked.
std::pair<GameConfig, bool> MainWindow::firstRecord(const GameEntry &game) const
{
    using namespace LaunchOptionsCodec;
    const GameConfigStore store(settings);
    const QString &line = game.launchOptions;
    const std::optional<GameConfig> stored = store.load(game.appId);

    if (isManaged(line)) {
        // The line cannot tell an automatic cap from a fixed one, nor carry what frame generation
        // or upscaling left out; the record Apply stored beside it can, as long as it is what the
        // line was built from. Otherwise the line was changed elsewhere and speaks for itself.
        // parse() reads only unsigned digits, so the line rebuilt from its result is well formed;
        // it is not clamped, which would make a game pending that nobody touched.
        if (stored) {
            const GameConfig config = clampToEditorRanges(*stored);
            if (builtFromStoredRecord(config, line))
                return {config, true};
        }
        return {parse(line), true};
    }

    // The user's own gamescope line stays theirs and unchecked; its settings are where the controls
    // start when the user checks it. It wins over a stored record, because Apply stores a record
    // for every listed game, so a stored record does not show that the user ever chose it, while
    // the line is what the game runs with. The tool's line replaces this one, so it is clamped to
    // what the editors show.
    if (isUnmarkedGamescopeLine(line))
        return {clampToEditorRanges(parse(line)), false};

    // A stored record may hold anything the settings file was edited to.
    return {clampToEditorRanges(stored.value_or(GameConfig())), false};
}

// Whether `line` is the line built from the stored record: with today's GPUs, prefix, Lossless
// Scaling path and refresh rate, or, for an automatic cap, with the cap the line carries, which was
// worked out from the refresh rate at the time it was written. In that case the cap follows the
// new rate and the game becomes pending.
bool MainWindow::builtFromStoredRecord(const GameConfig &stored, const QString &line) const
{
    if (compositingGpu < 0)
        return false;
    if (buildLine(stored) == line)
        return true;
    if (!stored.framecap || stored.caphz >= 1)
        return false;
    GameConfig atWrittenRate = stored;
    atWrittenRate.caphz = LaunchOptionsCodec::parse(line).caphz;
    return atWrittenRate.caphz >= 1 && buildLine(atWrittenRate) == line;
}

// The managed line for a record on this machine as it is now: the compositing GPU, the chosen
// rendering GPU, the gamescope prefix, the Lossless Scaling path and the refresh rate. Needs a GPU.
QString MainWindow::buildLine(const GameConfig &config) const
{
    return LaunchOptionsCodec::build(config, gpus[compositingGpu], gpus[renderGpuIndex()], gamescopePrefix,
                                     lsfgDllPath, refreshHz);
}

// The grey line under the controls: what Apply would write for the selected game, and under it the
// cost of copying its frames between the GPUs. Every change of an input of that line ends in
// updatePendingSummary(), which calls this.
void MainWindow::showLaunchPreview()
{
    const GameEntry *game = currentGame();
    noteLabel->setText(game ? desiredLaunchOptions(*game) : QString());
    updateCopyBudget();
}
