#include "app/GpuPanel.h"

#include "app/CopyBudget.h"
#include "app/PaneSupport.h"
#include "library/GameLibrary.h"
#include "library/GpuChoice.h"
#include "probe/PcieLink.h"

#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

GpuPanel::GpuPanel(GameLibrary &library, QWidget *parent) : QGroupBox(tr("GPUs"), parent), library(library)
{
    auto *layout = new QVBoxLayout(this);
    gpuInfoLabel = named(new QLabel, "gpuInfoLabel");
    gpuInfoLabel->setWordWrap(true);
    layout->addWidget(gpuInfoLabel);
    renderGpuCombo = named(new QComboBox, "renderGpuCombo");
    addRow(layout, tr("Rendering &GPU:"), renderGpuCombo);
    gpuNoteLabel = named(new QLabel, "gpuNoteLabel");
    gpuNoteLabel->setWordWrap(true);
    gpuNoteLabel->setTextFormat(Qt::PlainText);
    gpuNoteLabel->setStyleSheet(noteStyle);
    gpuNoteLabel->hide();
    layout->addWidget(gpuNoteLabel);

    // Shown in the settings pane, whose layout adopts it.
    copyBudgetLabel = named(new QLabel(this), "copyBudgetLabel");
    copyBudgetLabel->setWordWrap(true);
    copyBudgetLabel->setTextFormat(Qt::PlainText);
    copyBudgetLabel->hide();

    connect(&library, &GameLibrary::gamesChanged, this, [this] { updateCopyBudget(); });
    connect(&library, &GameLibrary::gamesReset, this, [this] { updateCopyBudget(); });
}

GpuPanel::~GpuPanel() = default;

void GpuPanel::showGpus()
{
    const QList<GpuInfo> &gpus = library.machine().gpus;
    const int compositingGpu = library.machine().compositingGpu;
    if (compositingGpu < 0) {
        gpuInfoLabel->setText(tr("<b>No GPU detected.</b> TarvikSurge needs /sys/class/drm access."));
        return;
    }

    // Model names come from pci.ids and sysfs: they are text, not markup.
    const GpuInfo &compositor = gpus[compositingGpu];
    gpuInfoLabel->setText(
        tr("Compositing GPU (drives the display): <b>%1</b><br>Link: %2")
            .arg(gpuDisplayName(compositor).toHtmlEscaped(), pcieLinkText(compositor).toHtmlEscaped()));
    gpuInfoLabel->setToolTip(pcieLinkPathText(compositor));

    // The library proposes the rendering GPU; the box shows it, and from then on tells the library
    // what the user chooses. Each entry's data is its GPU's index in the library's list.
    const int proposed = library.machine().renderGpu;
    QStringList names;
    for (const GpuInfo &gpu : gpus)
        names << gpuDisplayName(gpu);
    for (int i = 0; i < gpus.size(); ++i) {
        // Two cards of one model would differ only by their links: each says its slot too.
        const QString name = names.count(names[i]) > 1
                                 //: %1 is a GPU's name, %2 its PCI address, such as 0000:03:00.0.
                                 ? tr("%1 at %2").arg(names[i], gpus[i].pciAddress)
                                 : names[i];
        QString text = name + QStringLiteral(", ") + pcieLinkText(gpus[i]);
        if (i == compositingGpu)
            //: %1 is a GPU's name and link, as in the other entries of the list.
            text = tr("%1  [same as compositing GPU]").arg(text);
        renderGpuCombo->addItem(text, i);
        renderGpuCombo->setItemData(i, pcieLinkPathText(gpus[i]), Qt::ToolTipRole);
    }
    renderGpuCombo->setCurrentIndex(proposed);
    connect(renderGpuCombo, &QComboBox::currentIndexChanged, this, [this] {
        bool ok = false;
        const int index = renderGpuCombo->currentData().toInt(&ok);
        library.setRenderGpu(ok ? index : -1);
    });
    // The open list shows each entry's links; the closed box those of the chosen GPU.
    const auto showChosenLinks = [this] {
        renderGpuCombo->setToolTip(renderGpuCombo->currentData(Qt::ToolTipRole).toString());
    };
    connect(renderGpuCombo, &QComboBox::currentIndexChanged, this, showChosenLinks);
    connect(renderGpuCombo, &QComboBox::currentIndexChanged, this, [this] { updateGpuNote(); });
    showChosenLinks();
    updateGpuNote();
}

void GpuPanel::showGame(const QString &appId)
{
    currentGame = appId;
    updateCopyBudget();
}

QList<QWidget *> GpuPanel::tabOrder() const
{
    return {renderGpuCombo};
}

// Two cards of the same model have the same vendor:device pair. The compositor's --prefer-vk-device
// and Mesa's MESA_VK_DEVICE_SELECT name a device by that pair alone, so only DRI_PRIME's PCI address
// points a game at one of them (see LaunchOptionsCodec::renderGpuEnvironment).
void GpuPanel::updateGpuNote()
{
    const MachineFacts &machine = library.machine();
    const QList<GpuInfo> &gpus = machine.gpus;
    const int compositingGpu = machine.compositingGpu;
    const int render = machine.renderGpu;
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

void GpuPanel::updateCopyBudget()
{
    // Only a managed game started on another GPU than the display's copies its frames.
    const MachineFacts &machine = library.machine();
    const GameEntry *game = library.game(currentGame);
    const int compositingGpu = machine.compositingGpu;
    const int render = machine.renderGpu;
    if (!game || !library.isManaged(game->appId) || compositingGpu < 0 || render == compositingGpu) {
        copyBudgetLabel->hide();
        return;
    }
    const CopyBudget budget = estimateCopyBudget(library.config(game->appId), machine.refreshHz,
                                                 machine.gpus[compositingGpu], machine.gpus[render]);
    copyBudgetLabel->setText(copyBudgetText(budget));
    copyBudgetLabel->setStyleSheet(budget.warning ? warningStyle : noteStyle);
    copyBudgetLabel->show();
}
