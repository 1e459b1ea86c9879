#include "dsp/amps/FilterCascade.h"

namespace Vantor
{

namespace
{
void runBand(VicanekFilter<double>& f, const double* input, double* output, int numSamples) noexcept
{
    const double wet = (double)f.mix;
    const double dry = (double)(1.0f - f.mix);
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = input[i];
        const double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
        f.x2 = f.x1;
        f.x1 = x;
        f.y2 = f.y1;
        f.y1 = y;
        output[i] = wet * y + dry * x;
    }
}
} // namespace

void processFilterCascade(EqualiserBands& bands, const double* input, double* output, int numSamples) noexcept
{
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
