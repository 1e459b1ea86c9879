/*
 * Picks a chain of stages from the ratio of the rates at construction, then runs each piece of
 * input through it. addStages tries the exact ratios first and falls back to a fractional
 * interpolator. Each stage is given the fractional latency of the one before, so stages must be
 * created in signal order. They write in turn into two parts of one buffer, whose sizes addStage
 * collects before the constructor allocates it.
 */
#include "dsp/resampler/CDSPResampler.h"

#include "dsp/resampler/CDSPBlockConvolver.h"
#include "dsp/resampler/CDSPFracInterpolator.h"
#include "dsp/resampler/HalfBandStage.h"

#include <algorithm>
#include <cmath>

namespace Vantor::r8b
{

CDSPResampler::CDSPResampler(double s, double d, int maxInput, double transitionBand, double att, PhaseResponse ph)
    : maxInputLength(std::max(maxInput, 1)), maxOutputLength(maxInput), attenuation(att), phase(ph)
{
    if (s != d)
        addStages(s, d, transitionBand);

    const int total = capacity[0] + capacity[1];
    if (total > 0)
        buffers.allocate(static_cast<std::size_t>(total));
}

void CDSPResampler::addStages(double s, double d, double transitionBand)
{
    // 48000 to 32000 matches the factors 2 and 3, so the convolver goes up by 2 and down by 3. The
    // cutoff is a fraction of the upsampled band: 1/3 of 48000 is 16000, half the new rate. The
    // gain equals the upsampling factor.
    struct SingleConvolver
    {
        double sourceFactor, destinationFactor;
        int up, down;
        double cutoff, gain;
    };
    static const SingleConvolver singles[] = {
        { 1, 2, 1, 2, 1.0 / 2, 1 }, { 1, 3, 1, 3, 1.0 / 3, 1 }, { 2, 3, 2, 3, 1.0 / 3, 2 },
        { 3, 2, 3, 2, 1.0 / 3, 3 }, { 3, 4, 3, 4, 1.0 / 4, 3 },
    };

    // s = 2d, s = 3d, 2s = 3d, 3s = 2d, 3s = 4d: one convolver does it all.
    for (const auto& single : singles)
        if (s * single.sourceFactor == d * single.destinationFactor)
        {
            addBlockConvolver(single.cutoff, transitionBand, single.gain, single.up, single.down);
            return;
        }

    // d = s m 2^c: a convolver up by m, then c half-band upsamplers.
    for (int m = 2; m <= 3; ++m)
    {
        // For 44100 to 176400 with m = 2, the rate 88200 is doubled once, so one half-band stage
        // follows the convolver.
        double rate = s * m;
        int c = 0;
        while (rate < d)
        {
            rate *= 2;
            ++c;
        }
        if (rate == d)
        {
            addBlockConvolver(1.0 / m, transitionBand, m, m, 1);
            for (int i = 0; i < c; ++i)
                addStage(std::make_unique<CDSPHBUpsampler>(attenuation, i, m == 3, fractionalLatency));
            return;
        }
    }

    if (2 * d > s)
    {
        // The cutoff refers to the band at 2 * s: 0.5 keeps the whole band of the source, while
        // going down 0.5 * d / s ends at half the new rate.
        addBlockConvolver(d > s ? 0.5 : 0.5 * d / s, transitionBand, 2, 2, 1);

        // The interpolator may deliver the lower rate d / doubling, which later stages raise to d.
        // The factor 1.01 keeps that rate at least 1 percent above s. For 44100 to 192000 doubling
        // becomes 4 and the interpolator delivers 48000.
        const double t = 1.01 * s;
        double doubling = 1;
        int c = 0;
        while (2 * doubling * t <= d)
        {
            doubling *= 2;
            ++c;
        }

        // The alternative is one tripling followed by doublings, so threeBased runs through 3, 6,
        // 12.
        double threeBased = 1;
        int c3 = 0;
        for (double k = 3; k * threeBased * t <= d; k = 2)
        {
            threeBased *= k;
            ++c3;
        }

        // For 44100 to 96000 one doubling would fit, but 88200 to 96000 has the whole steps 147
        // and 160, so the interpolator goes straight to d.
        if (c == 1 && wholeStepping(2 * s, d))
            c = 0;

        if (c == 0)
            addStage(std::make_unique<CDSPFracInterpolator>(2 * s, d, attenuation, false, fractionalLatency));
        else
        {
            int n = 2;
            if (c3 > 0 && threeBased > doubling)
            {
                doubling = threeBased;
                c = c3;
                n = 3;
            }
            // Multiplying the source rate gives the same ratio as dividing d by the factor.
            addStage(
                std::make_unique<CDSPFracInterpolator>(2 * s * doubling, d, attenuation, false, fractionalLatency));
            // The transition band follows the gap between the source's band and half the
            // interpolator's rate: 44100 to 192000 gives (1 - 176400 / 192000) * 100 / 1.75, about
            // 4.6 percent. This convolver makes the first of the c steps, which leaves c - 1 for
            // half-band stages.
            addBlockConvolver(1.0 / n, (1 - doubling * s / d) * 100 / 1.75, n, n, 1);
            for (int i = 0; i < c - 1; ++i)
                addStage(std::make_unique<CDSPHBUpsampler>(attenuation, i, n == 3, fractionalLatency));
        }
        return;
    }

    // Downsampling by 2 or more: half-band downsamplers, then one convolver, then perhaps an
    // interpolator for what is left.
    int k = 0;
    double gain = 1;
    // Each half-band stage takes a factor of 2 until the ratio left, s / q, is at least 2 and
    // below 4: 192000 to 44100 gives k = 1 and q = 88200. The convolver's gain is halved along
    // with each of them.
    for (double limit = 4 * d; s >= limit; limit *= 2)
    {
        ++k;
        gain /= 2;
    }
    const double q = std::ldexp(d, k);
    int down = 1;
    double cutoff = q / s;
    bool thirdBand = 3 * cutoff <= 1;
    bool interpolate = true;
    // If exactly 2 or 3 is left, the convolver drops the samples itself: 192000 to 48000 has q =
    // 96000 and down = 2.
    if (2 * q == s)
    {
        down = 2, cutoff = 0.5, thirdBand = false, interpolate = false;
    }
    else if (3 * q == s)
    {
        down = 3, cutoff = 1.0 / 3, thirdBand = true, interpolate = false;
    }

    // The index falls to 0 at the stage next to the convolver, just as the upsamplers count up
    // from theirs.
    for (int i = k - 1; i >= 0; --i)
        addStage(std::make_unique<CDSPHBDownsampler>(attenuation, i, thirdBand, fractionalLatency));
    addBlockConvolver(cutoff, transitionBand, gain, 1, down);
    if (interpolate)
        addStage(std::make_unique<CDSPFracInterpolator>(s, q, attenuation, thirdBand, fractionalLatency));
}

void CDSPResampler::addBlockConvolver(double cutoff, double transitionBand, double gain, int upFactor, int downFactor)
{
    auto& filter = getLowPassFilter(cutoff, transitionBand, attenuation, phase, gain);
    addStage(std::make_unique<CDSPBlockConvolver>(filter, upFactor, downFactor, fractionalLatency));
}

void CDSPResampler::addStage(std::unique_ptr<CDSPProcessor> stage)
{
    fractionalLatency = stage->getFractionalLatency();
    // The most this stage can deliver is the longest input of the next one.
    maxOutputLength = stage->getMaxOutputLength(maxOutputLength);
    // Every second stage shares the same part, so the part must hold the largest of their outputs.
    capacity[nextBuffer] = std::max(capacity[nextBuffer], maxOutputLength);
    nextBuffer ^= 1;
    stages.push_back(std::move(stage));
}

void CDSPResampler::clear()
{
    for (auto& stage : stages)
        stage->clear();
}

int CDSPResampler::process(const double* input, int length, double*& output)
{
    if (stages.empty())
    {
        output = const_cast<double*>(input);
        return length;
    }

    const double* in = input;
    double* out = nullptr;
    for (std::size_t i = 0; i < stages.size(); ++i)
    {
        // Alternating parts keep a stage from writing over the samples it reads. They are sized
        // for at most maxInputLength input samples. A stage may return 0, and the later ones then
        // run on an empty piece.
        out = buffers.get() + (i % 2 == 0 ? 0 : capacity[0]);
        length = stages[i]->process(in, length, out);
        in = out;
    }
    output = out;
    return length;
}

void CDSPResampler::processWhole(const float* source, int sourceLength, float* destination, int destinationLength)
{
    // A converter that stops delivering (it never should) must not hold the loop forever.
    constexpr long long longestSilentInput = 1 << 22;
    std::vector<double> piece(static_cast<std::size_t>(maxInputLength), 0.0);
    int consumed = 0;
    int written = 0;
    long long silentInput = 0;
    while (written < destinationLength && silentInput < longestSilentInput)
    {
        const int length = std::min(maxInputLength, std::max(sourceLength - consumed, 0));
        if (length > 0)
            std::copy(source + consumed, source + consumed + length, piece.begin());
        // Pieces are passed at full length: with a maximum of 512 and a source of 1000, the second
        // holds 488 samples and 24 zeros, and later ones only zeros.
        if (length < maxInputLength)
            std::fill(piece.begin() + length, piece.end(), 0.0);
        consumed += length;
        double* output = nullptr;
        const int produced = process(piece.data(), maxInputLength, output);
        const int taken = std::min(produced, destinationLength - written);
        for (int i = 0; i < taken; ++i)
            destination[written + i] = static_cast<float>(output[i]);
        written += taken;
        silentInput = taken > 0 ? 0 : silentInput + maxInputLength;
    }
    // Has something to fill only when the silence limit ended the loop.
    std::fill(destination + written, destination + destinationLength, 0.0f);
    clear();
}

} // namespace Vantor::r8b
