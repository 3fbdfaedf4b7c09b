/*
 * Estimates how much of a PCIe link is taken up by copying rendered frames between two GPUs, and
 * puts the result into words. The estimate fills a CopyBudget, and the text is built from that
 * record alone. A link of 0 means unknown throughout: the estimate skips it, and the text then
 * leaves out the share.
 */
#include "app/CopyBudget.h"

#include "config/LaunchOptionsCodec.h"

#include <QCoreApplication>

namespace {

// The link an estimate is measured against: a card's slot link; an integrated GPU's frames live in
// system memory and cross no slot of their own, and an unknown link says nothing.
double slotLinkGBps(const GpuInfo &gpu)
{
    return gpu.integrated ? 0.0 : gpu.bandwidthGBps;
}

// One decimal, two below 1 GB/s: "0.71", "2.7", "15.8".
QString gigabytes(double value)
{
    return QString::number(value, 'f', value < 1.0 ? 2 : 1);
}

} // namespace

CopyBudget estimateCopyBudget(const GameConfig &config, int refreshHz, const GpuInfo &compositingGpu,
                              const GpuInfo &renderingGpu)
{
    const double width = config.upscaling ? config.renderW : config.outputW;
    const double height = config.upscaling ? config.renderH : config.outputH;
    int fps = refreshHz >= 1 ? refreshHz : 60;
    // An automatic cap (caphz below 1) is worked out from refreshHz as given, not from the
    // fallback of 60.
    if (config.framecap)
        fps = config.caphz >= 1 ? config.caphz : LaunchOptionsCodec::autoFrameCap(refreshHz);

    CopyBudget budget;
    // Example: 3840 x 2160 x 4 bytes x 120 fps is about 3.98 GB/s.
    budget.framesGBps = width * height * 4.0 * fps / 1e9;
    for (const GpuInfo *gpu : {&compositingGpu, &renderingGpu}) {
        const double link = slotLinkGBps(*gpu);
        // A budget link still at 0 means none was found yet, so the first known link is taken
        // whatever its size. Links of 7.9 and 3.9 leave 3.9; so do 0 and 3.9.
        if (link > 0.0 && (budget.linkGBps == 0.0 || link < budget.linkGBps))
            budget.linkGBps = link;
    }
    if (budget.linkGBps > 0.0) {
        budget.share = budget.framesGBps / budget.linkGBps;
        budget.warning = budget.share > copyWarningShare;
    }
    return budget;
}

QString copyBudgetText(const CopyBudget &budget)
{
    if (budget.linkGBps <= 0.0)
        return QCoreApplication::translate(
                   "CopyBudget", "Frames copied between GPUs: about %1 GB/s (the PCIe link speed is unknown)")
            .arg(gigabytes(budget.framesGBps));
    const QString text =
        budget.warning
            ? QCoreApplication::translate(
                  "CopyBudget", "Frames copied between GPUs: about %1 of %2 GB/s (%3 %). The link may not "
                                "keep up, so frames can come late or be dropped. A lower frame cap or "
                                "render resolution helps, or rendering on the display GPU.")
            : QCoreApplication::translate("CopyBudget",
                                          "Frames copied between GPUs: about %1 of %2 GB/s (%3 %)");
    // The percentage is rounded only here, so a share of 0.604 shows as 60 % and still carries the
    // warning.
    return text.arg(gigabytes(budget.framesGBps), gigabytes(budget.linkGBps),
                    QString::number(qRound(budget.share * 100.0)));
}
