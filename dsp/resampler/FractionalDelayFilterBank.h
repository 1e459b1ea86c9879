#pragma once

#include "dsp/resampler/AlignedBuffer.h"
#include "dsp/resampler/CDSPProcessor.h"

namespace Vantor::r8b
{

// Windowed-sinc fractional-delay filters of length L for F phases, one row of E * L doubles
// per phase: with E = 1 the taps of phase j (an output j / F of an input sample after the
// window's tap h - 1), with E = 3 the coefficients a0, a1, a2 of each tap, for fractions
// u = 0 ... 1 between phases r and r + 1.
struct FractionalDelayFilterBank : public CStdClassAllocator
{
    int filterLength = 0;
    int phaseCount = 0;
    int requestedPhaseCount = 0; // the output step, or -1 for a count derived from the attenuation
    int elementSize = 1;
    int interpolationPoints = 2;
    double attenuation = 0; // of the table row used
    bool thirdBand = false;
    AlignedBuffer<double> table;
    FractionalDelayFilterBank* next = nullptr;
    int referenceCount = 0;

    const double* row(int phase) const noexcept
    {
        return table.get() + static_cast<std::size_t>(phase) * elementSize * filterLength;
    }
};

// The cached or new bank. Static banks (without whole stepping) live for the process;
// dynamic ones are reference-counted; beyond 12 a new one replaces the last if it is unused.
FractionalDelayFilterBank& getFilterBank(int phaseCount, int elementSize, int interpolationPoints, double attenuation,
                                         bool thirdBand, bool isStatic);

// Drops one reference of a bank.
void releaseFilterBank(FractionalDelayFilterBank& bank);

// How many banks of the given list have been built so far.
int getFilterBankBuildCount(bool isStatic);

} // namespace Vantor::r8b
