/*
 * Designs a correction filter from two responses of equal length. Both are transformed, their
 * magnitudes divided bin by bin, the ratio given a minimum phase, and the result transformed back
 * into samples. The phases of the two responses are dropped on the way; the new phase is derived
 * from the ratio's logarithm alone. Everything is computed in double and narrowed to float at the
 * end, and the working buffers are allocated on each call.
 */
#include "dsp/cabinet/CorrectionFilter.h"

#include "dsp/filters/OouraFFTProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vantor
{

namespace
{
// As a ratio this is 10^-9.6, about 2.5e-10 of the largest bin.
constexpr double minimumPhaseFloorDecibels = 192.0;
// A grid bin counts as at least this far below the grid's largest.
constexpr double gridFloor = 1e-6;

double magnitudeOf(const double* packed, int k)
{
    return std::hypot(packed[2 * k], packed[2 * k + 1]);
}
} // namespace

void makeMinimumPhase(const double* spectrum, double* result, int n, double floorDecibels)
{
    const int bins = n / 2 + 1;
    std::vector<double> logMagnitudes(static_cast<size_t>(n + 2), 0.0);
    double peak = 0.0;
    double sum = 0.0;
    for (int k = 0; k < bins; ++k)
    {
        const double magnitude = magnitudeOf(spectrum, k);
        peak = std::max(peak, magnitude);
        sum += magnitude;
    }
    // A spectrum of zeros has no usable logarithm, so it gives a result of zeros, and the filter
    // made from it is silent.
    if (!(peak > 0.0))
    {
        std::fill(result, result + n + 2, 0.0);
        return;
    }
    // The peak in decibels less the floor, turned back into a magnitude: a peak of 10 is 20 dB,
    // and a floor 60 dB below it is 10^(-40 * 0.05) = 0.01.
    const double floor = std::pow(10.0, (20.0 * std::log10(peak) - floorDecibels) * 0.05);
    for (int k = 0; k < bins; ++k)
    {
        // Bin 0 takes the mean, which the final scaling below cancels again.
        const double magnitude = k == 0 ? sum / static_cast<double>(n + 2) : magnitudeOf(spectrum, k);
        logMagnitudes[static_cast<size_t>(2 * k)] = std::log(std::max(magnitude, floor));
    }

    // The real cepstrum, folded into its odd part: its transform is the minimum phase (and a
    // constant real part).
    OouraFFTProcessor fft(static_cast<size_t>(n));
    fft.performRealInverseInPlace(logMagnitudes.data());
    std::vector<double>& cepstrum = logMagnitudes;
    // The cepstrum is symmetric, so negating its upper half makes it odd, which leaves the
    // transform imaginary except for the constant from sample 0. With n = 8, samples 1 to 3 stay,
    // 4 becomes 0, and 5 to 7 change sign.
    cepstrum[static_cast<size_t>(n / 2)] = 0.0;
    for (int k = n / 2 + 1; k < n; ++k)
        cepstrum[static_cast<size_t>(k)] = -cepstrum[static_cast<size_t>(k)];
    cepstrum[static_cast<size_t>(n)] = cepstrum[static_cast<size_t>(n + 1)] = 0.0;
    fft.performRealForwardInPlace(cepstrum.data());

    double gainSum = 0.0;
    for (int k = 1; k < bins; ++k)
    {
        const double gain = std::exp(cepstrum[static_cast<size_t>(2 * k)]);
        const double phase = cepstrum[static_cast<size_t>(2 * k + 1)];
        // The caller's ratio has zero imaginary parts, so its real part is the whole magnitude.
        // The floor is not applied here; it shapes only the phase.
        const double magnitude = spectrum[2 * k] * gain;
        result[2 * k] = magnitude * std::cos(phase);
        result[2 * k + 1] = magnitude * std::sin(phase);
        gainSum += gain;
    }
    // Sample 0 of the cepstrum gives each bin the same extra gain, and dividing by the average
    // gain removes it. With n = 8 and a gain of 2, the four bins sum to 8 and the scale is 4 / 8 =
    // 0.5.
    const double scale = gainSum > 0.0 ? static_cast<double>(n / 2) / gainSum : 0.0;
    for (int k = 1; k < bins; ++k)
    {
        result[2 * k] *= scale;
        result[2 * k + 1] *= scale;
    }
    result[0] = result[1] = 0.0;
}

void computeCorrectionFilter(float* output, const float* gridResponse, const float* cabinetResponse, int n)
{
    OouraFFTProcessor fft(static_cast<size_t>(n));
    // The packed layout holds n / 2 + 1 complex bins, two values more than the n samples.
    std::vector<double> grid(static_cast<size_t>(n + 2), 0.0);
    std::vector<double> cabinet(static_cast<size_t>(n + 2), 0.0);
    std::copy(gridResponse, gridResponse + n, grid.begin());
    std::copy(cabinetResponse, cabinetResponse + n, cabinet.begin());
    fft.performRealForwardInPlace(grid.data());
    fft.performRealForwardInPlace(cabinet.data());

    double gridPeak = 0.0;
    for (int k = 0; k <= n / 2; ++k)
        gridPeak = std::max(gridPeak, magnitudeOf(grid.data(), k));
    std::vector<double> ratio(static_cast<size_t>(n + 2), 0.0);
    for (int k = 0; k <= n / 2; ++k)
    {
        const double cabinetMagnitude = magnitudeOf(cabinet.data(), k);
        // With a grid peak of 2, a grid bin below 2e-6 counts as 2e-6, which limits how far a
        // notch in the grid is boosted. A silent grid still gives 0 here, and its ratio is then
        // set to 0.
        const double gridMagnitude = std::max(magnitudeOf(grid.data(), k), gridFloor * gridPeak);
        ratio[static_cast<size_t>(2 * k)] = gridMagnitude > 0.0 ? cabinetMagnitude / gridMagnitude : 0.0;
    }

    std::vector<double> filter(static_cast<size_t>(n + 2), 0.0);
    makeMinimumPhase(ratio.data(), filter.data(), n, minimumPhaseFloorDecibels);
    fft.performRealInverseInPlace(filter.data());
    for (int i = 0; i < n; ++i)
        output[i] = static_cast<float>(filter[static_cast<size_t>(i)]);
}

} // namespace Vantor
