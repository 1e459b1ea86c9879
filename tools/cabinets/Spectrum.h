#pragma once

#include <complex>
#include <vector>

// Double-precision spectra for the cabinet data generator.
namespace CabinetData
{
using Complex = std::complex<double>;

// In-place radix-2 FFT of a power-of-two length; the inverse divides by the length.
void fft(std::vector<Complex>& data, bool inverse);

// The minimum-phase impulse response of length n whose spectrum has the given magnitudes
// at bins 0 .. size / 2 of an FFT of size (a power of two well above n), from the real cepstrum.
std::vector<double> minimumPhaseResponse(const std::vector<double>& magnitudes, int size, int n);

// The minimum-phase spectrum of the magnitudes over all size bins.
std::vector<Complex> minimumPhaseSpectrum(const std::vector<double>& magnitudes, int size);

// The first n samples of that spectrum's response with a phase added whose group delay grows
// linearly with frequency, from 0 at DC to spread samples at half the rate; spread 0 gives the
// minimum-phase response.
std::vector<double> dispersedResponse(const std::vector<Complex>& minimumPhase, int n, double spread);

// Magnitudes at bins 0 .. size / 2 of the response zero-padded to size.
std::vector<double> magnitudesOf(const std::vector<double>& response, int size);
} // namespace CabinetData
