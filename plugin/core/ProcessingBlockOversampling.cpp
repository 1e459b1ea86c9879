#include "plugin/core/ProcessingBlockOversampling.h"

#include <cmath>

int oversamplingFactorForRate(double sampleRate, int maximumFactor)
{
    const double wanted = std::ceil(44100.0 / sampleRate * 4.0);
    int factor = 1;
    while (factor < wanted && factor < maximumFactor)
        factor *= 2;
    return factor;
}
