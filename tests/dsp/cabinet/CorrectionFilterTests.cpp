/*
 * Checks the filter that turns the grid's response at one reference position into the response of
 * a given cabinet. Filter magnitudes are compared bin by bin through a 2048-point FFT, and the
 * engine's rendered response at single frequencies; the minimum-phase step has a test of its own.
 * The helpers read the grid held by the shared library instance, so the comparisons with it rest
 * on that grid being there.
 */
#include "dsp/cabinet/Azimut4.h"
#include "dsp/cabinet/CabinetHandler.h"
#include "dsp/cabinet/CorrectionFilter.h"
#include "dsp/filters/OouraFFTProcessor.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Vantor::RadialIR4DCabinetProcessor;
using Library = CabSimulator::CabinetHandler;

// Serves as both the FFT size and the length of a correction filter, so a filter's bins line up
// one to one with those of the cabinet and the grid.
constexpr int n = 2048;

const RadialIR4DCabinetProcessor::IRHandler* grid()
{
    return Library::getInstance().getGrid();
}

// The grid's response at the reference position: X -0.4, Y 0 (normalised 0.3, 0.5).
std::vector<float> reference()
{
    return RadialIR4DCabinetProcessor::gridResponseAt(grid(), -0.4f, 0.0f, 0.0f, 0.0f);
}

std::vector<double> binMagnitudes(const float* x, int length)
{
    // A real transform of n samples has n/2 + 1 complex bins, stored as pairs, hence n + 2
    // doubles: bin 1024 sits at 2048 and 2049. Input shorter than n is padded by the zeros, longer
    // input is cut.
    std::vector<double> packed(static_cast<size_t>(n + 2), 0.0);
    std::copy(x, x + std::min(length, n), packed.begin());
    Vantor::OouraFFTProcessor fft(n);
    fft.performRealForwardInPlace(packed.data());
    std::vector<double> magnitudes(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
        magnitudes[static_cast<size_t>(k)] =
            std::hypot(packed[static_cast<size_t>(2 * k)], packed[static_cast<size_t>(2 * k + 1)]);
    return magnitudes;
}

std::vector<float> correctionOf(const float* samples, int length)
{
    return Vantor::Azimut4::renderCorrection(grid(), samples, length, Library::referenceX, Library::referenceY, 0.0f,
                                             0.0f);
}

// Magnitude in dB of x at a frequency.
double decibelsAt(const std::vector<float>& x, double frequency)
{
    // Sums the samples against a phasor turned by a fixed step per sample, which is a Fourier
    // transform at one frequency. It needs no bin at that frequency: bins of the FFT above lie
    // about 21.5 Hz apart, and 150 Hz falls between two of them.
    const std::complex<double> rotation = std::polar(1.0, -2.0 * Vantor::pi<double> * frequency / 44100.0);
    std::complex<double> sum = 0.0, phasor = 1.0;
    for (float sample : x)
    {
        sum += static_cast<double>(sample) * phasor;
        phasor *= rotation;
    }
    return 20.0 * std::log10(std::abs(sum));
}
} // namespace

// Bin 0 enters the phase as the mean magnitude, so a flat magnitude is not quite flat there: nearly
// an impulse.
TEST(CorrectionFilter, MinimumPhaseOfAFlatMagnitudeIsAUnitImpulseLessItsMean)
{
    constexpr int size = n;
    // The output starts filled with ones, so the test does not lean on a cleared buffer. In the
    // input only the real parts are set below, which makes it magnitude 1 with zero phase.
    std::vector<double> flat(size + 2, 0.0), result(size + 2, 1.0);
    for (int k = 0; k <= size / 2; ++k)
        flat[static_cast<size_t>(2 * k)] = 1.0;
    Vantor::makeMinimumPhase(flat.data(), result.data(), size, 192.0);
    Vantor::OouraFFTProcessor fft(size);
    fft.performRealInverseInPlace(result.data());
    // A DC bin of zero takes 1/size off each sample of the impulse: with 2048, sample 0 becomes
    // about 0.99951 and the others about -0.00049.
    for (int i = 0; i < size; ++i)
        ASSERT_NEAR(result[static_cast<size_t>(i)], (i == 0 ? 1.0 : 0.0) - 1.0 / size, 1e-3) << i;
}

TEST(CorrectionFilter, HasTheRatioOfTheCabinetToTheGrid)
{
    const std::vector<float> gridAtReference = reference();
    const std::vector<double> gridMagnitudes = binMagnitudes(gridAtReference.data(), n);
    // These magnitudes are the divisors of the ratio below, so a zero in one bin would make the
    // expected value infinite or NaN.
    ASSERT_GT(*std::min_element(gridMagnitudes.begin(), gridMagnitudes.end()), 0.0) << "every bin non-zero";

    // The grid itself: magnitude 1 but at DC, a near impulse.
    const std::vector<float> identity = correctionOf(gridAtReference.data(), n);
    ASSERT_EQ(identity.size(), static_cast<size_t>(n));
    const std::vector<double> flat = binMagnitudes(identity.data(), n);
    // The ratio at DC would be 1 here, yet the filter has nothing in that bin. For the same reason
    // the loops over bins start at 1.
    EXPECT_NEAR(flat[0], 0.0, 1e-4);
    for (int k = 1; k <= n / 2; ++k)
        ASSERT_NEAR(flat[static_cast<size_t>(k)], 1.0, 1e-3) << k;
    EXPECT_NEAR(identity[0], 1.0 - 1.0 / n, 1e-3);

    // The keys cover a wide range of levels: "Cab 8" peaks at 6.0 and "Cab 59" at 0.32.
    for (const char* key : { "Cab 1", "Cab 8", "Cab 31", "Cab 59" })
    {
        const CabSimulator::BuiltInIR& cabinet = *Library::getInstance().find(key);
        const std::vector<float> filter = correctionOf(cabinet.getSamples(), cabinet.getSampleCount());
        const std::vector<double> cabinetMagnitudes = binMagnitudes(cabinet.getSamples(), cabinet.getSampleCount());
        const std::vector<double> filterMagnitudes = binMagnitudes(filter.data(), n);
        for (int k = 1; k <= n / 2; ++k)
        {
            const double ratio = cabinetMagnitudes[static_cast<size_t>(k)] / gridMagnitudes[static_cast<size_t>(k)];
            // The tolerance grows with the ratio, with a small fixed part for bins where the ratio
            // is close to zero: a ratio of 2 allows 0.002001.
            ASSERT_NEAR(filterMagnitudes[static_cast<size_t>(k)], ratio, 1e-3 * ratio + 1e-6) << key << " bin " << k;
        }
        // The library keeps the same filter.
        const float* kept = Library::getInstance().getCorrectionFilter(key);
        ASSERT_NE(kept, nullptr);
        // Compared without a tolerance: the library has to reach its filter by the same
        // calculation from the same samples, grid and position.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(kept[i], filter[static_cast<size_t>(i)]) << key << " at " << i;
    }
    EXPECT_EQ(Library::getInstance().getCorrectionFilterLength(), n);
}

TEST(CorrectionFilter, CutsALongCabinetAndPadsAShortOne)
{
    // At sample 2048 the envelope is still exp(-6.1), about 0.002, so the 952 samples beyond the
    // filter length are not silent and would change the result if they were used.
    std::vector<float> cabinet(3000);
    for (size_t i = 0; i < cabinet.size(); ++i)
        cabinet[i] = std::exp(-0.003f * static_cast<float>(i)) * std::sin(0.05f * static_cast<float>(i) + 0.3f);
    const std::vector<float> cut = correctionOf(cabinet.data(), 3000);
    const std::vector<float> exact = correctionOf(cabinet.data(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(cut[static_cast<size_t>(i)], exact[static_cast<size_t>(i)]) << i;

    // A short cabinet must act as if its missing samples were zeros, so 500 samples alone and the
    // same 500 followed by 1548 zeros give identical filters.
    std::vector<float> padded(n, 0.0f);
    std::copy(cabinet.begin(), cabinet.begin() + 500, padded.begin());
    const std::vector<float> shortOne = correctionOf(cabinet.data(), 500);
    const std::vector<float> paddedOne = correctionOf(padded.data(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(shortOne[static_cast<size_t>(i)], paddedOne[static_cast<size_t>(i)]) << i;

    // Without a grid the "correction" is the cabinet itself, padded or cut, which the engine then plays alone.
    const std::vector<float> alone =
        Vantor::Azimut4::renderCorrection(nullptr, cabinet.data(), 500, Library::referenceX, Library::referenceY, 0, 0);
    ASSERT_EQ(alone.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(alone[static_cast<size_t>(i)], i < 500 ? cabinet[static_cast<size_t>(i)] : 0.0f) << i;
}

// At the reference position the engine's response takes the cabinet's tone.
TEST(CorrectionFilter, TurnsTheGridAtTheReferenceIntoTheCabinet)
{
    for (const char* key : { "Cab 1", "Cab 19", "Cab 51" })
    {
        const CabSimulator::BuiltInIR& cabinet = *Library::getInstance().find(key);
        // The processor gets the filter first and the position second, and the response read below
        // has to reflect both. The position is the one reference() uses, where the grid's own
        // response should cancel out.
        RadialIR4DCabinetProcessor processor(grid(), 44100.0f);
        processor.setCabinetFilter(Library::getInstance().getCorrectionFilter(key), n);
        processor.setPosition(-0.4f, 0.0f, 0.0f, 0.0f);
        const std::vector<float> stored(cabinet.getSamples(), cabinet.getSamples() + cabinet.getSampleCount());
        // Steps of a quarter give 20 frequencies from 150 Hz to about 10.4 kHz. They stay well
        // clear of DC, where the correction has no gain.
        for (double frequency = 150.0; frequency < 12000.0; frequency *= 1.25)
            EXPECT_NEAR(decibelsAt(processor.getRenderedResponse(), frequency), decibelsAt(stored, frequency), 1.0)
                << key << " at " << frequency << " Hz";
    }
}
