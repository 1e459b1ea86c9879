/*
 * Maps a stage index and third-band flag to a kernel group, then walks its kernels from shortest
 * to longest until one reaches the attenuation.
 */
#include "dsp/resampler/HalfBandKernels.h"

namespace Vantor::r8b
{

const HalfBandKernelGroup& getHalfBandKernelGroup(int stageIndex, bool thirdBand)
{
    const int group = stageIndex <= 0 ? 0 : stageIndex <= 3 ? stageIndex : stageIndex <= 5 ? 4 : 5;
    return halfBandKernelGroups[thirdBand ? 1 : 0][group];
}

HalfBandKernel selectHalfBandKernel(double attenuation, int stageIndex, bool thirdBand)
{
    const auto& group = getHalfBandKernelGroup(stageIndex, thirdBand);
    int i = 0;
    // Stopping at count - 1 keeps i on a kernel when none reaches the attenuation.
    while (i < group.count - 1 && group.attenuations[i] < attenuation)
        ++i;
    return { group.kernels[i], group.firstPairs + i };
}

} // namespace Vantor::r8b
