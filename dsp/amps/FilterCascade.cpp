/*
 * Filters a block of samples through a chain of second-order bands and builds the peaking bands
 * for such a chain. The first band carries the signal from input to output and the later ones work
 * in place on output, so no scratch buffer is needed. Coefficients and histories live in each
 * band, which lets consecutive blocks join without a break.
 */
#include "dsp/amps/FilterCascade.h"

namespace Vantor
{

namespace
{
// The coefficients and the histories sit in locals across the block, so that the stores to output do not make every
// sample reload them.
void runBand(VicanekFilter<double>& f, const double* input, double* output, int numSamples) noexcept
{
    const double wet = static_cast<double>(f.mix);
    const double dry = static_cast<double>(1.0f - f.mix);
    const double b0 = f.b0, b1 = f.b1, b2 = f.b2, a1 = f.a1, a2 = f.a2;
    double x1 = f.x1, x2 = f.x2, y1 = f.y1, y2 = f.y2;
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = input[i];
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        // The history keeps the unmixed y, so mix does not affect the recursion; a mix of 0.25
        // gives 0.25 * y + 0.75 * x.
        output[i] = wet * y + dry * x;
    }
    f.x1 = x1;
    f.x2 = x2;
    f.y1 = y1;
    f.y2 = y2;
}
} // namespace

void processFilterCascade(EqualiserBands& bands, const double* input, double* output, int numSamples) noexcept
{
    // With no samples or no bands, output is left as it was; input is not copied to it.
    if (numSamples <= 0 || bands.empty())
        return;
    runBand(bands[0], input, output, numSamples);
    for (size_t k = 1; k < bands.size(); ++k)
        runBand(bands[k], output, output, numSamples);
}

VicanekFilter<double> makeFlatBand()
{
    return makePeakBand(44100.0f, 1000.0f, 0.70710677f, 1.0f, 1.0f);
}

VicanekFilter<double> makePeakBand(float sampleRate, float frequency, float q, float gain, float outputGain)
{
    VicanekFilter<double> band;
    band.sampleRate = sampleRate;
    band.frequency = frequency;
    band.q = q;
    band.gain = gain;
    band.outputGain = outputGain;
    band.mix = 1.0f;
    band.type = VicanekFilter<double>::peak;
    band.variant = false;
    band.update();
    return band;
}

} // namespace Vantor
