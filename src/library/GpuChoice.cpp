#include "library/GpuChoice.h"

int pickCompositingGpu(const QList<GpuInfo> &gpus)
{
    if (gpus.isEmpty())
        return -1;
    int best = -1;
    for (int i = 0; i < gpus.size(); ++i) {
        if (!gpus[i].hasConnectedOutput)
            continue;
        if (best < 0 || (gpus[i].bootVga && !gpus[best].bootVga))
            best = i;
    }
    return best < 0 ? 0 : best;
}

int pickRenderingGpu(const QList<GpuInfo> &gpus, int compositingGpu)
{
    // Desktops with a Ryzen 7000 or later, or an Intel CPU with graphics, have the integrated GPU
    // enabled beside the card that drives the monitor. Rendering there and copying every frame to the
    // card would make games slower, not faster, so while a discrete GPU drives the display an
    // integrated one is never proposed: the display GPU renders itself unless another card is there.
    // With an integrated GPU driving the display (laptops), any other GPU is better than none, and a
    // discrete one better than an integrated one.
    const bool discreteDisplay =
        compositingGpu >= 0 && compositingGpu < gpus.size() && !gpus[compositingGpu].integrated;
    int best = -1;
    for (int i = 0; i < gpus.size(); ++i) {
        if (i == compositingGpu || (discreteDisplay && gpus[i].integrated))
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        if (gpus[i].integrated != gpus[best].integrated) {
            if (!gpus[i].integrated)
                best = i;
        } else if (gpus[i].linkWidth > gpus[best].linkWidth) {
            best = i;
        }
    }
    return best < 0 ? compositingGpu : best;
}

QString gpuDisplayName(const GpuInfo &gpu)
{
    // One-step substitution: a "%2" inside the model name stays as it is.
    return QStringLiteral("%1 (%2)").arg(gpu.name, gpu.pciId);
}
