/*
 * Measures the quality of whole conversions: level, images, aliases and waveform. Test signals are
 * functions of time, sampled at the source rate, sent through a resampler and judged at the
 * destination rate. Steady sines are fitted or measured by their power, while a sweep is compared
 * with the same function sampled directly at the destination rate. The edges of the output are
 * left out of each measurement, and the measured figures are printed even when a test passes.
 */
#include "dsp/resampler/CDSPResampler.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Vantor::r8b::CDSPResampler24;

// Converts the whole signal the way the cabinet does: once, then zeros until enough output.
std::vector<double> convert(const std::vector<double>& input, double s, double d, std::size_t wanted)
{
    // The input length is also the resampler's maximal block, so the signal and each block of
    // zeros fit in one call.
    const int n = static_cast<int>(input.size());
    CDSPResampler24 resampler(s, d, n);
    std::vector<double> zeros(input.size(), 0.0), output;
    double* out = nullptr;
    int produced = resampler.process(input.data(), n, out);
    // Both copies are cut to what is still wanted, so the result has exactly that length however
    // much a call produces.
    output.assign(out, out + std::min<std::size_t>(static_cast<std::size_t>(produced), wanted));
    while (output.size() < wanted)
    {
        produced = resampler.process(zeros.data(), n, out);
        output.insert(output.end(), out,
                      out + std::min<std::size_t>(static_cast<std::size_t>(produced), wanted - output.size()));
    }
    return output;
}

// Sample j is taken at time j / rate, so one function sampled at two rates gives signals that
// match in time.
std::vector<double> sample(const std::function<double(double)>& signal, double rate, std::size_t length)
{
    std::vector<double> x(length);
    for (std::size_t j = 0; j < length; ++j)
        x[j] = signal(static_cast<double>(j) / rate);
    return x;
}

struct SineFit
{
    double gainDb;     // fitted amplitude against the input's
    double residualDb; // what is not the sine, against the sine
};

// Least-squares fit of a sine of known frequency over [begin, end); the rest is images,
// aliases and noise.
SineFit fitSine(const std::vector<double>& y, double frequency, double rate, std::size_t begin, std::size_t end,
                double amplitude)
{
    // Sums for the two normal equations of y = a * cos + b * sin. Fitting both parts leaves the
    // phase free, so a delay does not count as an error.
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
    for (std::size_t k = begin; k < end; ++k)
    {
        const double c = std::cos(2 * Vantor::pi<double> * frequency * static_cast<double>(k) / rate),
                     s = std::sin(2 * Vantor::pi<double> * frequency * static_cast<double>(k) / rate);
        cc += c * c, ss += s * s, cs += c * s, yc += y[k] * c, ys += y[k] * s;
    }
    // Solved by Cramer's rule. The determinant would vanish if the sine column were all zero, as
    // at 0 Hz or exactly at Nyquist, so the frequency must lie between them.
    const double det = cc * ss - cs * cs;
    const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
    double residual = 0, power = 0;
    for (std::size_t k = begin; k < end; ++k)
    {
        const double fit = a * std::cos(2 * Vantor::pi<double> * frequency * static_cast<double>(k) / rate) +
                           b * std::sin(2 * Vantor::pi<double> * frequency * static_cast<double>(k) / rate);
        residual += (y[k] - fit) * (y[k] - fit);
        power += fit * fit;
    }
    // hypot(a, b) is the amplitude whatever the phase. The residual is a ratio of powers, hence
    // the factor 10: a ratio of 1e-17 is -170 dB. The floor of 1e-300 keeps the logarithm finite
    // for a perfect fit.
    return { decibels(std::hypot(a, b) / amplitude), 10.0 * std::log10(std::max(residual, 1e-300) / power) };
}

struct RatePair
{
    double source, destination;
};

std::vector<RatePair> ratePairs()
{
#ifdef NDEBUG
    // Builds with NDEBUG cover all 20 ordered pairs of the five rates; others use the short list
    // below to save time.
    const double rates[] = { 44100, 48000, 88200, 96000, 192000 };
    std::vector<RatePair> pairs;
    for (double s : rates)
        for (double d : rates)
            if (s != d)
                pairs.push_back({ s, d });
    return pairs;
#else
    // Every kind of chain once: whole-number ratio, interpolated up, interpolated down,
    // half-band down with interpolation.
    return { { 44100, 88200 }, { 44100, 48000 }, { 96000, 44100 }, { 192000, 44100 }, { 48000, 192000 } };
#endif
}

// Images and aliases must sit this far below the signal; the preset's 180.15 dB is reached by
// the converter's filters, the rest of the margin is the interpolator's and rounding.
const double requiredRejectionDb = 170.0;

TEST(ResamplerEndToEnd, SinesKeepFrequencyAndLevelWithImagesAndAliasesFarDown)
{
    const std::size_t inputLength = 8192;
    for (const auto& pair : ratePairs())
    {
        const double low = std::min(pair.source, pair.destination);
        // The second sine sits close to the band edge: with 44100 as the lower rate it is 19845
        // Hz, below the Nyquist frequency of 22050 Hz.
        for (double frequency : { 997.0, 0.45 * low })
        {
            const double amplitude = 0.5;
            const auto input =
                sample([&](double t) { return amplitude * std::sin(2 * Vantor::pi<double> * frequency * t); },
                       pair.source, inputLength);
            // The output covers the same time span as the input, rounded down: 8192 samples from
            // 44100 to 48000 give 8916.
            const std::size_t outputLength =
                static_cast<std::size_t>(static_cast<double>(inputLength) * pair.destination / pair.source);
            const auto output = convert(input, pair.source, pair.destination, outputLength);

            // Away from the abrupt start and end of the input.
            const std::size_t margin = outputLength / 4;
            // Only the middle half is fitted, for 8916 samples those from 2229 up to 6687.
            const auto fit = fitSine(output, frequency, pair.destination, margin, outputLength - margin, amplitude);
            std::printf("%6.0f -> %6.0f Hz, sine %7.1f Hz: level %+.2e dB, images and aliases %.1f dB\n", pair.source,
                        pair.destination, frequency, fit.gainDb, fit.residualDb);
            EXPECT_LT(std::fabs(fit.gainDb), 0.1) << pair.source << " -> " << pair.destination << " at " << frequency;
            EXPECT_LT(fit.residualDb, -requiredRejectionDb)
                << pair.source << " -> " << pair.destination << " at " << frequency;
        }
    }
}

TEST(ResamplerEndToEnd, SineAboveTheLowerNyquistFrequencyIsRemoved)
{
    const std::size_t inputLength = 8192;
    for (const auto& pair : ratePairs())
    {
        // Going up, the output can hold everything in the input, so there is nothing to remove.
        if (pair.destination > pair.source)
            continue;
        // For 48000 to 44100 this is 23814 Hz, above the output's 22050 Hz but still below the
        // input's 24000 Hz, so the input itself is not aliased.
        const double frequency = 0.54 * pair.destination; // above the output's Nyquist frequency
        const auto input = sample([&](double t) { return std::sin(2 * Vantor::pi<double> * frequency * t); },
                                  pair.source, inputLength);
        const std::size_t outputLength =
            static_cast<std::size_t>(static_cast<double>(inputLength) * pair.destination / pair.source);
        const auto output = convert(input, pair.source, pair.destination, outputLength);
        const std::size_t margin = outputLength / 4;
        // A sine's amplitude is its rms times the square root of 2. The input has amplitude 1, so
        // the result reads directly as the level relative to it.
        const double aliasDb = decibels(rms(output, margin, outputLength - margin) * std::sqrt(2.0));
        std::printf("%6.0f -> %6.0f Hz, sine %7.1f Hz: alias %.1f dB\n", pair.source, pair.destination, frequency,
                    aliasDb);
        EXPECT_LT(aliasDb, -requiredRejectionDb) << pair.source << " -> " << pair.destination;
    }
}

TEST(ResamplerEndToEnd, SweptSineFollowsTheIdealSweepInThePassBand)
{
    const std::size_t inputLength = 16384;
    for (const auto& pair : ratePairs())
    {
        const double low = std::min(pair.source, pair.destination);
        const double duration = static_cast<double>(inputLength) / pair.source;
        const double f0 = 20.0, f1 = 0.45 * low;
        // Linear sweep, faded in and out over its first and last eighth so that its spectrum stays in band.
        auto sweep = [&](double t)
        {
            // The smallest of the three terms wins: the rise, full level, or the fall. Past the
            // end the last term turns negative, which the envelope maps to silence.
            const double fade = std::min({ 1.0, t / (duration / 8), (duration - t) / (duration / 8) });
            // The squared sine rounds off the ramp: a fade of 0.5 gives 0.5, and the slope is zero
            // at both ends.
            const double envelope =
                fade <= 0 ? 0.0 : std::sin(0.5 * Vantor::pi<double> * fade) * std::sin(0.5 * Vantor::pi<double> * fade);
            // The phase is the integral of the frequency, hence the 0.5 on the t * t term: the
            // frequency itself runs linearly from f0 at 0 to f1 at the full duration.
            return 0.5 * envelope * std::sin(2 * Vantor::pi<double> * (f0 * t + 0.5 * (f1 - f0) * t * t / duration));
        };
        const auto input = sample(sweep, pair.source, inputLength);
        const std::size_t outputLength =
            static_cast<std::size_t>(static_cast<double>(inputLength) * pair.destination / pair.source);
        const auto output = convert(input, pair.source, pair.destination, outputLength);
        // The reference never passes through the resampler. Unlike a fit, comparing with it also
        // counts errors of time and phase.
        const auto ideal = sample(sweep, pair.destination, outputLength);

        double error = 0, power = 0, worstLevelDb = 0;
        const std::size_t window = outputLength / 32;
        // Four windows of a 32nd each are skipped at both ends, the same eighths in which the
        // sweep fades, so the ideal level is steady in the 24 windows left.
        for (std::size_t begin = window * 4; begin + window <= outputLength - window * 4; begin += window)
        {
            // Keeping the worst window shows a dip at one frequency that an average over the sweep
            // would hide.
            worstLevelDb =
                std::max(worstLevelDb,
                         std::fabs(decibels(rms(output, begin, begin + window) / rms(ideal, begin, begin + window))));
            for (std::size_t k = begin; k < begin + window; ++k)
                error += (output[k] - ideal[k]) * (output[k] - ideal[k]), power += ideal[k] * ideal[k];
        }
        const double errorDb = 10.0 * std::log10(std::max(error, 1e-300) / power);
        std::printf(
            "%6.0f -> %6.0f Hz, sweep to %7.1f Hz: level within %.2e dB, difference from the ideal sweep %.1f dB\n",
            pair.source, pair.destination, f1, worstLevelDb, errorDb);
        EXPECT_LT(worstLevelDb, 0.1) << pair.source << " -> " << pair.destination;
        // The limit is -170 + 40 = -130 dB, looser than for the steady sines.
        EXPECT_LT(errorDb, -requiredRejectionDb + 40.0) << pair.source << " -> " << pair.destination;
    }
}

} // namespace

namespace
{
// Needs the general resampler class, where the phase is a constructor argument. The sine fit
// ignores phase, so the delay of these kernels does not affect the result.
TEST(ResamplerEndToEnd, MinimumPhaseChainKeepsFrequencyAndLevel)
{
    const std::size_t inputLength = 32768; // the causal kernels ring on after the abrupt start
    for (const auto& pair :
         { RatePair{ 44100, 48000 }, RatePair{ 48000, 44100 }, RatePair{ 44100, 88200 }, RatePair{ 192000, 44100 } })
    {
        Vantor::r8b::CDSPResampler resampler(pair.source, pair.destination, static_cast<int>(inputLength), 2.0, 180.15,
                                             Vantor::r8b::minimumPhase);
        const double frequency = 5000.0;
        const auto input = sample([&](double t) { return std::sin(2 * Vantor::pi<double> * frequency * t); },
                                  pair.source, inputLength);
        double* out = nullptr;
        // A single call without trailing zeros, so the output is as long as the chain delivers and
        // may be shorter than the ratio suggests.
        const int produced = resampler.process(input.data(), static_cast<int>(inputLength), out);
        const std::vector<double> output(out, out + produced);
        // The range is taken from the length actually produced and again covers the middle half,
        // away from the ringing at the start.
        const auto fit = fitSine(output, frequency, pair.destination, output.size() / 4, output.size() * 3 / 4, 1.0);
        std::printf("%6.0f -> %6.0f Hz, minimum phase, sine %.1f Hz: level %+.2e dB, images and aliases %.1f dB\n",
                    pair.source, pair.destination, frequency, fit.gainDb, fit.residualDb);
        EXPECT_LT(std::fabs(fit.gainDb), 0.1);
        EXPECT_LT(fit.residualDb, -requiredRejectionDb);
    }
}
} // namespace
