/*
 * Moves between magnitudes, spectra and sample responses, all through one in-place FFT. A
 * minimum-phase response comes from taking the log magnitudes to the cepstrum, folding it,
 * transforming back and exponentiating. Dispersion then turns only the phases of such a spectrum,
 * so its magnitudes stay as designed until the response is cut to n samples.
 */
#include "foundation/MathConstants.h"
#include "tools/cabinets/Spectrum.h"

#include <cmath>
#include <utility>

namespace CabinetData
{

void fft(std::vector<Complex>& data, bool inverse)
{
    const size_t n = data.size();
    // Bit-reversed reordering: j counts up from the top bit while i counts from the bottom. With n
    // = 8, i = 1, 2, 3 gives j = 4, 2, 6.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swaps each pair once; without the test the second visit would undo the first.
        if (i < j)
            std::swap(data[i], data[j]);
    }
    // Each twiddle from its own angle, so that rounding does not accumulate.
    std::vector<Complex> twiddles(n / 2);
    const double angle = (inverse ? 2.0 : -2.0) * Vantor::pi<double> / static_cast<double>(n);
    for (size_t k = 0; k < n / 2; ++k)
        twiddles[k] = std::polar(1.0, angle * static_cast<double>(k));
    for (size_t length = 2; length <= n; length <<= 1)
    {
        // The table holds the angles of the full length, so a shorter stage steps through it by
        // stride.
        const size_t stride = n / length;
        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < length / 2; ++k)
            {
                const Complex a = data[start + k];
                const Complex b = data[start + k + length / 2] * twiddles[k * stride];
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
            }
    }
    if (inverse)
        for (Complex& value : data)
            value /= static_cast<double>(n);
}

// exp of the folded cepstrum of log |H|.
std::vector<Complex> minimumPhaseSpectrum(const std::vector<double>& magnitudes, int size)
{
    std::vector<Complex> cepstrum(static_cast<size_t>(size));
    for (int k = 0; k <= size / 2; ++k)
    {
        // Magnitudes must be above zero: the log of 0 is infinite and the FFT would spread it over
        // every bin.
        const double logMagnitude = std::log(magnitudes[static_cast<size_t>(k)]);
        cepstrum[static_cast<size_t>(k)] = logMagnitude;
        // Mirroring makes the log spectrum even and so the cepstrum real. Bins 0 and size / 2 are
        // their own mirrors.
        if (k > 0 && k < size / 2)
            cepstrum[static_cast<size_t>(size - k)] = logMagnitude;
    }
    fft(cepstrum, true);
    // Folds negative times onto positive ones, which keeps the log magnitude and adds the matching
    // phase. With size 8, entries 1 to 3 double, 5 to 7 become 0, and 0 and 4 stay.
    for (int k = 1; k < size / 2; ++k)
    {
        cepstrum[static_cast<size_t>(k)] *= 2.0;
        cepstrum[static_cast<size_t>(size - k)] = 0.0;
    }
    fft(cepstrum, false);
    for (Complex& value : cepstrum)
        value = std::exp(value);
    return cepstrum;
}

namespace
{
std::vector<double> firstSamples(std::vector<Complex> spectrum, int n)
{
    // The spectrum is a copy because the FFT overwrites it; n must not exceed its size.
    fft(spectrum, true);
    std::vector<double> response(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        response[static_cast<size_t>(i)] = spectrum[static_cast<size_t>(i)].real();
    return response;
}
} // namespace

std::vector<double> minimumPhaseResponse(const std::vector<double>& magnitudes, int size, int n)
{
    return firstSamples(minimumPhaseSpectrum(magnitudes, size), n);
}

std::vector<double> dispersedResponse(const std::vector<Complex>& minimumPhase, int n, double spread)
{
    std::vector<Complex> spectrum = minimumPhase;
    const int size = static_cast<int>(spectrum.size());
    // Group delay spread * k / (size / 2) samples at bin k: phase -2 pi spread k^2 / size^2.
    const double bins = static_cast<double>(size);
    for (int k = 1; k < size / 2; ++k)
    {
        const double kk = static_cast<double>(k);
        // For size 8192 and spread 1024, bin 2048 turns by 64 full cycles and is delayed by 512
        // samples.
        const Complex turn = std::polar(1.0, -2.0 * Vantor::pi<double> * spread * kk * kk / (bins * bins));
        spectrum[static_cast<size_t>(k)] *= turn;
        // The conjugate mirror keeps the response real.
        spectrum[static_cast<size_t>(size - k)] = std::conj(spectrum[static_cast<size_t>(k)]);
    }
    // The bin at half the rate has no partner, so it must be real itself.
    spectrum[static_cast<size_t>(size / 2)] = std::abs(spectrum[static_cast<size_t>(size / 2)]);
    return firstSamples(std::move(spectrum), n);
}

std::vector<double> magnitudesOf(const std::vector<double>& response, int size)
{
    std::vector<Complex> spectrum(static_cast<size_t>(size));
    for (size_t i = 0; i < response.size() && i < spectrum.size(); ++i)
        spectrum[i] = response[i];
    fft(spectrum, false);
    std::vector<double> magnitudes(static_cast<size_t>(size / 2 + 1));
    for (size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = std::abs(spectrum[k]);
    return magnitudes;
}

} // namespace CabinetData
