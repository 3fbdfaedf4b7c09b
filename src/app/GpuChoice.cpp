/*
 * Scans a GPU list once per choice and returns positions in that list, so an index is only good
 * for the list it came from.
 */
#include "app/GpuChoice.h"

int pickCompositingGpu(const QList<GpuInfo> &gpus)
{
    if (gpus.isEmpty())
        return -1;
    int best = -1;
    for (int i = 0; i < gpus.size(); ++i) {
        if (!gpus[i].hasConnectedOutput)
            continue;
        // A later GPU takes over only as boot VGA from one that is not.
        if (best < 0 || (gpus[i].bootVga && !gpus[best].bootVga))
            best = i;
    }
    return best < 0 ? 0 : best;
}

int pickRenderingGpu(const QList<GpuInfo> &gpus, int excluded)
{
    int best = -1;
    for (int i = 0; i < gpus.size(); ++i) {
        if (i == excluded)
            continue;
        // Strictly wider: widths 8, 16, 16 with 0 excluded give 1.
        if (best < 0 || gpus[i].linkWidth > gpus[best].linkWidth)
            best = i;
    }
    return best < 0 ? excluded : best;
}

QString gpuDisplayName(const GpuInfo &gpu)
{
    // One-step substitution: a "%2" inside the model name stays as it is.
    return QStringLiteral("%1 (%2)").arg(gpu.name, gpu.pciId);
}
