#include "app/CopyBudget.h"
#include "library/GpuChoice.h"
#include "app/MainWindow.h"
#include "config/GameConfigStore.h"
#include "probe/PcieLink.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <utility>

void MainWindow::setupGpuPanel(QList<GpuInfo> found)
{
    gpus = std::move(found);
    compositingGpu = pickCompositingGpu(gpus);
    if (compositingGpu < 0) {
        gpuInfoLabel->setText(tr("<b>No GPU detected.</b> TarvikSurge needs /sys/class/drm access."));
        applyButton->setEnabled(false);
        return;
    }

    // Model names come from pci.ids and sysfs: they are text, not markup.
    const GpuInfo &compositor = gpus[compositingGpu];
    gpuInfoLabel->setText(
        tr("Compositing GPU (drives the display): <b>%1</b><br>Link: %2")
            .arg(gpuDisplayName(compositor).toHtmlEscaped(), pcieLinkText(compositor).toHtmlEscaped()));
    gpuInfoLabel->setToolTip(pcieLinkPathText(compositor));

    for (int i = 0; i < gpus.size(); ++i) {
        QString text = gpuDisplayName(gpus[i]) + QStringLiteral(", ") + pcieLinkText(gpus[i]);
        if (i == compositingGpu)
            //: %1 is a GPU's name and link, as in the other entries of the list.
            text = tr("%1  [same as compositing GPU]").arg(text);
        renderGpuCombo->addItem(text, i);
        renderGpuCombo->setItemData(i, pcieLinkPathText(gpus[i]), Qt::ToolTipRole);
    }
    // The open list shows each entry's links; the closed box those of the chosen GPU.
    const auto showChosenLinks = [this] {
        renderGpuCombo->setToolTip(renderGpuCombo->currentData(Qt::ToolTipRole).toString());
    };
    connect(renderGpuCombo, &QComboBox::currentIndexChanged, this, showChosenLinks);
    renderGpuCombo->setCurrentIndex(initialRenderGpu());
    showChosenLinks();
}

// The GPU chosen before and saved by Apply, when it is still in the machine; otherwise the default.
// Games that were applied with it then build the same line again and are not pending.
int MainWindow::initialRenderGpu() const
{
    const int remembered = GameConfigStore(settings).findRenderGpu(gpus);
    return remembered >= 0 ? remembered : pickRenderingGpu(gpus, compositingGpu);
}

// Index in `gpus` of the GPU chosen in the rendering-GPU box; the compositing GPU while the box has
// no valid entry.
int MainWindow::renderGpuIndex() const
{
    bool ok = false;
    const int render = renderGpuCombo->currentData().toInt(&ok);
    return ok && render >= 0 && render < gpus.size() ? render : compositingGpu;
}

// Saved with the records by Apply, so that the next start proposes the same GPU. The entry of the
// compositing GPU is remembered like any other.
void MainWindow::rememberRenderGpu(GameConfigStore &store)
{
    const int render = renderGpuIndex();
    if (render >= 0)
        store.saveRenderGpu(gpus[render]);
}

void MainWindow::updateCopyBudget()
{
    // Only a managed game started on another GPU than the display's copies its frames.
    const GameEntry *game = currentGame();
    const int render = renderGpuIndex();
    if (!game || !enabledGames.contains(game->appId) || compositingGpu < 0 || render == compositingGpu) {
        copyBudgetLabel->hide();
        return;
    }
    const CopyBudget budget =
        estimateCopyBudget(configs.value(game->appId), refreshHz, gpus[compositingGpu], gpus[render]);
    copyBudgetLabel->setText(copyBudgetText(budget));
    copyBudgetLabel->setStyleSheet(budget.warning ? QStringLiteral("color: #d35400;") : noteStyle);
    copyBudgetLabel->show();
}
