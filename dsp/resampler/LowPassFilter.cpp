/*
 * Designs windowed-sinc low-pass kernels and shares their spectra through a locked,
 * reference-counted cache. A request first searches the cache; on a miss, shapeFor turns
 * transition band and attenuation into a length, a cutoff shift and a window power. design then
 * builds the taps, optionally passes them through makeMinimumPhase, scales them to the wanted gain
 * at DC and transforms them. Each filter obtained must be released once, since an unreferenced
 * entry may be deleted by a later miss.
 */
#include "dsp/resampler/LowPassFilter.h"
#include "foundation/MathConstants.h"

#include "dsp/resampler/BesselI0.h"
#include "dsp/resampler/ConverterState.h"
#include "dsp/resampler/LowPassCorrections.h"
#include "dsp/resampler/RealFFT.h"
#include "dsp/resampler/RecentlyUsedList.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vantor::r8b
{

namespace
{
constexpr int maxCachedFilters = 96;
constexpr double kaiserAlpha = 125.0;
// The Bessel function I0 at kaiserAlpha, which makes the window 1 at its centre; the two constants
// must change together.
constexpr double besselI0OfAlpha = 6.91355057666251e52;

double asinhOf(double v)
{
    return std::log(v + std::sqrt(v * v + 1.0));
}

// Smallest count of bits with 2^bits above value: 7 gives 3, 8 gives 4.
int bitsOf(int value)
{
    int bits = 0;
    while ((1 << bits) <= value)
        ++bits;
    return bits;
}

struct KernelShape
{
    double halfLength;  // hl; the half length of the kernel is 0.25 hl / F
    double cutoffShift; // q: the part of the cutoff given to the transition band
    double windowPower; // p
};

// Fitted formulas: the window power and the length for the attenuation, corrected per
// transition band, and how far below the cutoff the pass band must end. Taken as they were
// fitted (no fitting tool here); ResamplerLowPassFilterTests checks the kernels reach their attenuation.
KernelShape shapeFor(double transitionBand, double attenuation)
{
    const double x = transitionBand * 0.01;
    const double r = attenuation;
    const int column = r >= 117 ? 0 : (r >= 60 ? 1 : 2);
    static const double offsets[3][3] = { { -1.60, -1.91, -2.25 }, { -0.69, -0.73, -1.13 }, { -0.21, -0.25, -0.36 } };
    const int row = x >= 0.25 ? 0 : (x >= 0.1 ? 1 : 2);

    const double a0 = offsets[row][column] - r;
    // Rounds to the nearest of 265 entries spread over 176.25 dB, and clamps attenuations outside
    // that span to the end entries. With a 25 percent band and 100 dB, a0 is -101.91 and the index
    // is 79.
    const int index = std::clamp(static_cast<int>(std::floor((-49.0 - a0) * 264.0 / 176.25 + 0.5)), 0, 264);
    const double correction = row == 0   ? wideTransitionCorrections[index] / 101.0
                              : row == 1 ? mediumTransitionCorrections[index] / 210.0
                                         : narrowTransitionCorrections[index] / 196.0;
    const double a = a0 - correction;

    const double p =
        7.43932822146293e-8 * a * a +
        0.000102747434588003 * std::cos(0.00785021930010397 * a) * std::cos(0.103208573657699 * a + 0.633854318781239) -
        0.00798132247867036 - 0.000903555213543865 * a - 0.0969365532127236 * std::exp(0.0779275237937911 * a) -
        1.37304948662012e-5 * a * std::cos(0.00785021930010397 * a);

    // Each fit holds for one range of p and one transition row, so a formula can't be moved
    // between branches. The length grows roughly as 1 / x: narrower transitions need longer
    // kernels.
    double hl, q;
    if (p <= 0.067665322581)
    {
        if (row == 0)
        {
            hl = 2.6778150875894 / x + 300.547590563091 * std::atan(std::atan(2.68959772209918 * p)) /
                                           (5.5099277187035 * x - x * std::tanh(std::cos(asinhOf(a))));
            const double v = hl - 1.14861472207245 / (hl - 14.1821147585957) +
                             std::pow(0.9521145021664, std::pow(std::atan2(1.12018764830637, x),
                                                                2.10988901686912 * hl - 20.9691278378345));
            q = 0.987205355829873 * x +
                1.00011788929851 * std::atan2(-0.321432067051302 - 6.19131357321578 * std::sqrt(p), v);
        }
        else if (row == 1)
        {
            hl = (1.56688617018066 + 142.064321294568 * p + 0.00419441117131136 * std::cos(243.633511747297 * p) -
                  0.022953443903576 * a - 0.026629568860284 * std::cos(127.715550622571 * p)) /
                 x;
            q = 0.982299356642411 * x +
                0.999441744774215 * asinhOf((-0.361783054039583 - 5.80540593623676 * std::sqrt(p)) / hl);
        }
        else
        {
            hl = (2.45739657014937 +
                  269.183679500541 * p *
                      std::cos(5.73225668178813 +
                               std::atan2(std::cosh(0.988861169868941 - 17.2201556280744 * p), 1.08340138240431 * p))) /
                 x;
            q = 2.291956939 * x + 0.01942450693 * x * x * hl - 4.67538973161837 * p * x -
                1.668433124 * x * std::pow(p, p);
        }
    }
    else
    {
        if (row == 0)
        {
            hl = (1.50258368698213 + 158.556968859477 * asinhOf(p) * std::tanh(57.9466246871383 * std::tanh(p)) -
                  0.0105440479814834 * a) /
                 x;
            q = 0.994024401639321 * x + (-0.236282717577215 - 6.8724924545387 * std::sqrt(std::sin(p))) / hl;
        }
        else if (row == 1)
        {
            hl = (1.50277377248945 + 158.222625721046 * asinhOf(p) * std::tanh(42.072277322604 * p + 1.02875299001715) -
                  0.0108380943845632 * a) /
                 x;
            q = 0.992539376734551 * x +
                (-0.251747813037178 - 6.74159892452584 * std::sqrt(std::tanh(std::tanh(std::tan(p))))) / hl;
        }
        else
        {
            hl = (1.15990238966306 * p - 5.02124037125213 * p * p -
                  0.158676856669827 * a * std::cos(1.1609073390614 * p - 6.33932586197475 * p * p * p)) /
                 x;
            q = 0.867344453126885 * x + 0.052693817907757 * x * std::log(p) +
                0.0895511178735932 * x * std::atan(59.7538527741309 * p) - 0.0745653568081453 * p * x;
        }
    }
    return { hl, q, p };
}

void design(LowPassFilter& filter)
{
    const auto shape = shapeFor(filter.transitionBand, filter.attenuation);
    const double f = filter.normalisedFrequency;
    const double l2 = 0.25 * shape.halfLength / f;
    const double omega = pi<double> * (1.0 - shape.cutoffShift) * f;
    const int h = static_cast<int>(std::floor(l2));
    // A negative exponent would make the window grow towards its ends instead of tapering.
    const double power = std::fabs(shape.windowPower);

    filter.kernelLength = 2 * h + 1;
    filter.blockSizeBits = bitsOf(filter.kernelLength);
    // n is more than twice the kernel length, which leaves room for n / 2 input samples plus the
    // filter's tail without circular wrap. A half length of 20 gives 41 taps, 6 bits and n = 128.
    const int n = 1 << (filter.blockSizeBits + 1);

    // Taps t(0..h); the negative side mirrors them.
    std::vector<double> half(static_cast<std::size_t>(h) + 1);
    const double twoCos = 2.0 * std::cos(omega);
    // Seeds the recurrence sin(k omega) = 2 cos(omega) sin((k-1) omega) - sin((k-2) omega), so the
    // first step, k = 1, yields sin(omega) and the loop needs no further sine calls.
    double sinPrevious = std::sin(-omega), sinCurrent = 0.0;
    for (int k = 0; k <= h; ++k)
    {
        const double y = static_cast<double>(k) / l2;
        // The test keeps the square root's argument from going negative should rounding push y
        // past 1.
        const double window = y * y > 1.0 ? 0.0 : besselI0(kaiserAlpha * std::sqrt(1.0 - y * y)) / besselI0OfAlpha;
        const double windowed = std::pow(window, power);
        // At k = 0 the sinc is 0 / 0, so its limit omega / pi is used.
        if (k == 0)
            half[0] = omega / pi<double> * windowed;
        else
        {
            const double s = twoCos * sinCurrent - sinPrevious;
            sinPrevious = sinCurrent;
            sinCurrent = s;
            half[static_cast<std::size_t>(k)] = s / (pi<double> * k) * windowed;
        }
    }

    filter.spectrum.allocate(static_cast<std::size_t>(n));
    double* spectrum = filter.spectrum.get();
    std::fill(spectrum, spectrum + n, 0.0);

    if (filter.phase == linearPhase)
    {
        filter.zeroPhase = true;
        filter.latency = h;
        filter.latencyFraction = 0.0;
        double sum = half[0];
        for (int k = 1; k <= h; ++k)
            sum += 2.0 * half[static_cast<std::size_t>(k)];
        // Dividing by the tap sum sets the DC gain to filter.gain, and 2 / n cancels the n / 2
        // that the unscaled inverse brings in.
        const double scale = filter.gain * (2.0 / n) / sum;
        spectrum[0] = half[0] * scale;
        for (int k = 1; k <= h; ++k)
        {
            spectrum[k] = half[static_cast<std::size_t>(k)] * scale;
            // Tap -k wraps to n - k; as n exceeds twice the kernel length, the two halves can't
            // meet.
            spectrum[n - k] = half[static_cast<std::size_t>(k)] * scale;
        }
    }
    else
    {
        filter.zeroPhase = false;
        std::vector<double> kernel(static_cast<std::size_t>(filter.kernelLength));
        for (int k = -h; k <= h; ++k)
            kernel[static_cast<std::size_t>(k + h)] = half[static_cast<std::size_t>(std::abs(k))];
        const double delay = makeMinimumPhase(kernel.data(), filter.kernelLength);
        filter.latency = static_cast<int>(delay);
        // The whole samples and the remainder are kept apart: a delay of 5.3 is stored as 5 and
        // 0.3.
        filter.latencyFraction = delay - filter.latency;
        double sum = 0.0;
        for (double v : kernel)
            sum += v;
        const double scale = filter.gain * (2.0 / n) / sum;
        for (int k = 0; k < filter.kernelLength; ++k)
            spectrum[k] = kernel[static_cast<std::size_t>(k)] * scale;
    }

    FFTHolder fft(filter.blockSizeBits + 1);
    fft->forward(spectrum);
    // A kernel symmetric about index 0 has a real spectrum, so the imaginary slots are free to
    // repeat the real gain. Multiplying a packed signal spectrum element by element then filters
    // it, without complex products. Slots 0 and 1 are real already.
    if (filter.zeroPhase)
        for (int k = 1; k < n / 2; ++k)
            spectrum[2 * k + 1] = spectrum[2 * k];
}
} // namespace

// Takes the slope of the phase between two close frequencies. The sums use +sin, so a delay gives
// a rising phase: the kernel { 0, 1 } has the angle phi and hence a delay of 1.
double groupDelay(const double* kernel, int length, double theta)
{
    auto angleAt = [&](double phi)
    {
        const double stepRe = std::cos(phi), stepIm = std::sin(phi);
        double rotRe = 1.0, rotIm = 0.0, sumRe = 0.0, sumIm = 0.0;
        for (int i = 0; i < length; ++i)
        {
            sumRe += kernel[i] * rotRe;
            sumIm += kernel[i] * rotIm;
            // Turns the unit vector by one step; re is held back because rotIm still needs the old
            // rotRe.
            const double re = rotRe * stepRe - rotIm * stepIm;
            rotIm = rotRe * stepIm + rotIm * stepRe;
            rotRe = re;
        }
        return std::atan2(sumIm, sumRe);
    };

    // Clamping makes the difference one-sided at 0 and pi, so the division below uses the actual
    // distance.
    const double theta1 = std::max(theta - 1e-9, 0.0);
    const double theta2 = std::min(theta + 1e-9, pi<double>);
    const double a1 = angleAt(theta1);
    double a2 = angleAt(theta2);
    // atan2 jumps by 2 pi at the negative real axis; without this a tiny step would look like a
    // huge delay.
    if (std::fabs(a2 - a1) > pi<double>)
        a2 += a2 > a1 ? -2.0 * pi<double> : 2.0 * pi<double>;
    return (a2 - a1) / (theta2 - theta1);
}

// Homomorphic transform: the phase of the minimum-phase kernel is the Hilbert transform of
// the log magnitude, obtained by folding the real cepstrum.
double makeMinimumPhase(double* kernel, int length)
{
    int bits = 0;
    // At least 16 times zero padding keeps the cepstrum from aliasing much; 41 taps give m = 1024.
    while ((1 << bits) < 16 * length)
        ++bits;
    const int m = 1 << bits;

    FFTHolder fft(bits);
    std::vector<double> buffer(static_cast<std::size_t>(m), 0.0), magnitude(static_cast<std::size_t>(m) / 2);
    std::copy(kernel, kernel + length, buffer.begin());
    fft->forward(buffer.data());

    const double dc = buffer[0], nyquist = buffer[1];
    // The tiny offset keeps the logarithm finite where the response is zero.
    buffer[0] = std::log(std::fabs(dc) + 1e-300);
    buffer[1] = std::log(std::fabs(nyquist) + 1e-300);
    for (int k = 1; k < m / 2; ++k)
    {
        magnitude[static_cast<std::size_t>(k)] = std::hypot(buffer[2 * k], buffer[2 * k + 1]);
        buffer[2 * k] = std::log(magnitude[static_cast<std::size_t>(k)] + 1e-300);
        buffer[2 * k + 1] = 0.0;
    }

    fft->inverse(buffer.data());
    // Makes the cepstrum odd: zero at 0 and m / 2, positive half kept, negative half negated. The
    // next forward transform is then purely imaginary and holds the minimum phase. The factor 2 /
    // m undoes the unscaled inverse.
    buffer[0] = 0.0;
    buffer[static_cast<std::size_t>(m) / 2] = 0.0;
    for (int i = 1; i < m / 2; ++i)
        buffer[static_cast<std::size_t>(i)] *= 2.0 / m;
    for (int i = m / 2 + 1; i < m; ++i)
        buffer[static_cast<std::size_t>(i)] *= -2.0 / m;

    fft->forward(buffer.data());
    // These two bins are real and have no phase to apply, so their saved values return with their
    // signs.
    buffer[0] = dc;
    buffer[1] = nyquist;
    for (int k = 1; k < m / 2; ++k)
    {
        const double phase = buffer[2 * k + 1];
        buffer[2 * k] = magnitude[static_cast<std::size_t>(k)] * std::cos(phase);
        buffer[2 * k + 1] = magnitude[static_cast<std::size_t>(k)] * std::sin(phase);
    }
    fft->inverse(buffer.data());

    // The taps keep the factor m / 2 of the unscaled inverse. design divides by their sum and
    // groupDelay only looks at angles, so neither is affected; other callers must normalise.
    std::copy(buffer.begin(), buffer.begin() + length, kernel);
    return groupDelay(kernel, length, 0.0);
}

LowPassFilter& getLowPassFilter(double normalisedFrequency, double transitionBand, double attenuation,
                                PhaseResponse phase, double gain)
{
    auto& state = converterState();
    // Held through design, so two threads can't build the same filter twice. design takes the FFT
    // pool's lock meanwhile, so code holding that lock must not call in here.
    std::lock_guard<std::mutex> lock(state.filterCacheLock);

    const auto matches = [&](const LowPassFilter& entry)
    {
        return entry.normalisedFrequency == normalisedFrequency && entry.transitionBand == transitionBand &&
               entry.attenuation == attenuation && entry.phase == static_cast<int>(phase) && entry.gain == gain;
    };
    // A miss on a full list also evicts: 96 entries drop to 95 if the last is unused. If it is in
    // use it stays, and the new filter makes 97.
    if (auto* cached = findRecentlyUsed(state.filters, state.filterCount, maxCachedFilters, matches))
        return *cached;

    auto* filter = new LowPassFilter();
    filter->normalisedFrequency = normalisedFrequency;
    filter->transitionBand = transitionBand;
    filter->attenuation = attenuation;
    filter->phase = static_cast<int>(phase);
    filter->gain = gain;
    filter->referenceCount = 1;
    ++state.filterCount;
    design(*filter);
    filter->next = state.filters;
    state.filters = filter;
    return *filter;
}

void releaseLowPassFilter(LowPassFilter& filter)
{
    auto& state = converterState();
    std::lock_guard<std::mutex> lock(state.filterCacheLock);
    // Nothing is deleted here; at zero the entry merely becomes open to eviction by
    // findRecentlyUsed.
    --filter.referenceCount;
}

int getLowPassFilterCacheSize()
{
    auto& state = converterState();
    std::lock_guard<std::mutex> lock(state.filterCacheLock);
    return state.filterCount;
}

} // namespace Vantor::r8b
