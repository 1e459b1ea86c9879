#pragma once

namespace Vantor::r8b
{

// The half-band kernels of one third-band flag and stage group, shortest first: kernel i has
// firstPairs + i coefficients c[k] (response 1 + 2 sum c[k] cos(2 pi (2k+1) v)) and reaches
// attenuations[i] dB over the stop band 1/2 - 1/passbandDivisor ... 1/2.
struct HalfBandKernelGroup
{
    const double* const* kernels;
    const double* attenuations;
    int count;
    int firstPairs;
    int passbandDivisor;
};

// [third-band flag][group]: groups for stage index 0 or less, 1, 2, 3, 4 or 5, 6 or more.
extern const HalfBandKernelGroup halfBandKernelGroups[2][6];

struct HalfBandKernel
{
    const double* coefficients;
    int pairs;
};

const HalfBandKernelGroup& getHalfBandKernelGroup(int stageIndex, bool thirdBand);

// The shortest kernel of the group that reaches the attenuation, else the longest.
HalfBandKernel selectHalfBandKernel(double attenuation, int stageIndex, bool thirdBand);

} // namespace Vantor::r8b
