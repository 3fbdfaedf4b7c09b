// The "GPUs" box: the compositing GPU, the choice of the rendering GPU, and the cost of copying
// frames between the two.

#include "app/CopyBudget.h"
#include "app/MainWindow.h"
#include "library/GameLibrary.h"
#include "library/GpuChoice.h"
#include "probe/PcieLink.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <utility>

void MainWindow::setupGpuPanel(QList<GpuInfo> found)
{
    library->setGpus(std::move(found));
    const QList<GpuInfo> &gpus = library->gpus();
    const int compositingGpu = library->compositingGpu();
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

    // Filling the box chooses its first entry, which tells the library; the proposal comes first.
    const int proposed = library->renderGpu();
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
    connect(renderGpuCombo, &QComboBox::currentIndexChanged, this, [this] { updateGpuNote(); });
    renderGpuCombo->setCurrentIndex(proposed);
    library->setRenderGpu(proposed);
    showChosenLinks();
    updateGpuNote();
}

// Two cards of the same model have the same vendor:device pair. The compositor's --prefer-vk-device
// and Mesa's MESA_VK_DEVICE_SELECT name a device by that pair alone, so only DRI_PRIME's PCI address
// points a game at one of them (see LaunchOptionsCodec::renderGpuEnvironment).
void MainWindow::updateGpuNote()
{
    const QList<GpuInfo> &gpus = library->gpus();
    const int compositingGpu = library->compositingGpu();
    const int render = library->renderGpu();
    const bool ownRenderGpu = render >= 0 && render != compositingGpu;
    QString note;
    if (compositingGpu >= 0 && gpus[compositingGpu].pciIdShared) {
        //: %1 is the vendor:device pair of the two cards, such as 1002:73bf.
        note = tr("Another GPU here is the same model as the compositing GPU (%1). The compositor's "
                  "--prefer-vk-device cannot tell the two cards apart, so it may composite on either of "
                  "them.")
                   .arg(gpus[compositingGpu].pciId);
        if (ownRenderGpu)
            note += QLatin1Char(' ') + tr("Games are pointed at the rendering GPU by its PCI address alone "
                                          "(DRI_PRIME).");
    } else if (ownRenderGpu && gpus[render].pciIdShared) {
        //: %1 is the vendor:device pair of the two cards, such as 1002:73bf.
        note = tr("Another GPU here is the same model as the rendering GPU (%1), so games are pointed at it "
                  "by its PCI address alone (DRI_PRIME).")
                   .arg(gpus[render].pciId);
    }
    gpuNoteLabel->setText(note);
    gpuNoteLabel->setVisible(!note.isEmpty());
}

void MainWindow::updateCopyBudget()
{
    // Only a managed game started on another GPU than the display's copies its frames.
    const GameEntry *game = currentGame();
    const int compositingGpu = library->compositingGpu();
    const int render = library->renderGpu();
    if (!game || !library->isManaged(game->appId) || compositingGpu < 0 || render == compositingGpu) {
        copyBudgetLabel->hide();
        return;
    }
    const CopyBudget budget = estimateCopyBudget(library->config(game->appId), library->refreshHz(),
                                                 library->gpus()[compositingGpu], library->gpus()[render]);
    copyBudgetLabel->setText(copyBudgetText(budget));
    copyBudgetLabel->setStyleSheet(budget.warning ? QStringLiteral("color: #d35400;") : noteStyle);
    copyBudgetLabel->show();
}
