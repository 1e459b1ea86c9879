#pragma once

#include "dsp/filters/PolyphaseIIRPrototype.h"

#include <complex>

namespace Vantor
{

// Closed-form design of a polyphase IIR half-band filter: two parallel chains of
// first-order all-passes in z^-2 whose average is a low-pass with its transition band
// centred on a quarter of the (higher) sample rate.

// All-pass coefficient number index (0-based, ascending) of a half-band filter of the
// given odd order; k and q are the elliptic modulus and nome from the transition band.
double computeHalfBandCoefficient(int index, double k, double q, int order);

// Fills n coefficients per path: the even-numbered ones form path 0, the odd-numbered path 1.
void designHalfBandCoefficients(int n, double* path0, double* path1, double transitionBand);

// Coefficients per path needed for a transition band and a stop-band attenuation in dB;
// always even.
int computeHalfBandCoefficientCount(double transitionBand, double attenuation);

// The prototype's own count, or the derived one when it gives 0.
int getCoefficientsPerPath(const PolyphaseIIRPrototype<double>& prototype);

// H at frequency/sampleRate cycles per sample of numerator[0..order] over
// 1 + denominator[1..order], both in ascending powers of z^-1.
std::complex<double> evaluateFrequencyResponse(const double* denominator, const double* numerator, int order,
                                               double frequency, double sampleRate);

} // namespace Vantor
