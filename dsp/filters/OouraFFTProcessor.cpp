#include "dsp/filters/OouraFFTProcessor.h"
#include "foundation/MathConstants.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vantor
{

namespace
{
} // namespace

void OouraRealDFT::setSize(std::size_t n)
{
    if (n == size)
        return;

    size = n;
    const std::size_t m = n / 2;
    stageCount = 0;
    while ((static_cast<std::size_t>(2) << stageCount) <= m)
        ++stageCount;
    twiddles.assign(m, 0.0);
    for (std::size_t k = 0; k < m / 2; ++k)
    {
        const double angle = twoPi<double> * static_cast<double>(k) / static_cast<double>(m);
        twiddles[2 * k] = std::cos(angle);
        twiddles[2 * k + 1] = -std::sin(angle);
    }

    splitFactors.assign(2 * (n / 4 + 1), 0.0);
    for (std::size_t k = 0; k <= n / 4; ++k)
    {
        const double angle = twoPi<double> * static_cast<double>(k) / static_cast<double>(n);
        splitFactors[2 * k] = std::cos(angle);
        splitFactors[2 * k + 1] = -std::sin(angle);
    }
}

// The bit-reversal permutation of the m = n/2 complex values, for the indices first to last: each
// swap is its own, so the pieces may come in any order.
void OouraRealDFT::reorder(double* z, std::size_t first, std::size_t last) const noexcept
{
    const std::size_t m = size / 2;
    std::size_t j = 0;
    for (std::size_t from = 1, to = m >> 1; from < m; from <<= 1, to >>= 1)
        if ((first & from) != 0)
            j |= to;

    for (std::size_t i = first; i < last; ++i)
    {
        if (i < j)
        {
            std::swap(z[2 * i], z[2 * j]);
            std::swap(z[2 * i + 1], z[2 * j + 1]);
        }

        std::size_t bit = m >> 1;
        while (bit != 0 && (j & bit) != 0)
        {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
}

namespace
{
// One butterfly of a radix-2 stage: u = z[i], v = z[i + half], twiddle w. Each complex value sits in one
// register; the products and sums are those of the scalar form (re = v.re wr - v.im wi, im = v.im wr + v.re wi,
// the subtraction as the addition of a negated product), so the result is the same bit for bit.
inline void butterfly(double* z, std::size_t i, std::size_t half, double wr, double wi) noexcept
{
    double* u = z + 2 * i;
    double* v = z + 2 * (i + half);
    const __m128d vv = _mm_loadu_pd(v);
    const __m128d swapped = _mm_shuffle_pd(vv, vv, 1);
    const __m128d negateReal = _mm_set_pd(0.0, -0.0);
    const __m128d product =
        _mm_add_pd(_mm_mul_pd(vv, _mm_set1_pd(wr)), _mm_xor_pd(_mm_mul_pd(swapped, _mm_set1_pd(wi)), negateReal));
    const __m128d uu = _mm_loadu_pd(u);
    _mm_storeu_pd(v, _mm_sub_pd(uu, product));
    _mm_storeu_pd(u, _mm_add_pd(uu, product));
}
} // namespace

// One radix-2 decimation-in-time stage over m = n/2 complex values: groups of 2 half values,
// butterfly j of each group with twiddle j. The butterflies are counted twiddle by twiddle while
// one twiddle serves four groups or more and its groups lie less than 2 KB apart, then group by
// group: the last stages then pay no twiddle's set-up for one or two butterflies, and no stage
// walks memory in steps of 2 or 4 KB (steps of 2 KB ran three to four times slower with the
// butterfly's paired loads and stores, steps of 4 KB fall into one set of a usual level-1 cache). The inverse
// uses conjugate twiddles and is not scaled.
template <bool Inverse>
void OouraRealDFT::stageButterflies(double* z, int stage, std::size_t first, std::size_t last) const noexcept
{
    const std::size_t m = size / 2;
    const std::size_t half = static_cast<std::size_t>(1) << stage;
    const std::size_t groups = m / (2 * half);
    const auto twiddle = [&](std::size_t j, double& wr, double& wi)
    {
        wr = twiddles[2 * j * groups];
        wi = Inverse ? -twiddles[2 * j * groups + 1] : twiddles[2 * j * groups + 1];
    };
    if (groups >= 4 && half < 64)
    {
        for (std::size_t b = first; b < last;)
        {
            const std::size_t j = b / groups, g = b % groups;
            const std::size_t count = std::min(groups - g, last - b);
            double wr, wi;
            twiddle(j, wr, wi);
            for (std::size_t i = j + 2 * half * g, end = i + 2 * half * count; i < end; i += 2 * half)
                butterfly(z, i, half, wr, wi);
            b += count;
        }
        return;
    }
    for (std::size_t b = first; b < last;)
    {
        const std::size_t g = b >> stage, j = b & (half - 1);
        const std::size_t count = std::min(half - j, last - b);
        for (std::size_t k = j, base = 2 * half * g; k < j + count; ++k)
        {
            double wr, wi;
            twiddle(k, wr, wi);
            butterfly(z, base + k, half, wr, wi);
        }
        b += count;
    }
}

void OouraRealDFT::butterflies(double* z, int stage, bool inverse, std::size_t first, std::size_t last) const noexcept
{
    if (inverse)
        stageButterflies<true>(z, stage, first, last);
    else
        stageButterflies<false>(z, stage, first, last);
}

// With z[j] = x[2j] + i x[2j+1] and Z its DFT of m points, the real signal's spectrum is
// Y[k] = E[k] + W^k O[k], E[k] = (Z[k] + conj Z[m-k]) / 2, O[k] = (Z[k] - conj Z[m-k]) / 2i,
// W = e^(-2 pi i / n), and Y[m-k] = conj (E[k] - W^k O[k]). The layout stores conj Y. Piece 0
// is bins 0 and n/2, piece k the pair k and m - k.
void OouraRealDFT::forwardSplit(double* a, std::size_t first, std::size_t last) const noexcept
{
    const std::size_t m = size / 2;
    for (std::size_t k = first; k < last; ++k)
    {
        if (k == 0)
        {
            const double z0r = a[0], z0i = a[1];
            a[0] = z0r + z0i;
            a[1] = z0r - z0i;
            continue;
        }
        const std::size_t l = m - k;
        const double zr = a[2 * k], zi = a[2 * k + 1];
        const double cr = a[2 * l], ci = -a[2 * l + 1];
        const double er = 0.5 * (zr + cr), ei = 0.5 * (zi + ci);
        const double orr = 0.5 * (zi - ci), oi = -0.5 * (zr - cr);
        const double wr = splitFactors[2 * k], wi = splitFactors[2 * k + 1];
        const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;

        a[2 * k] = er + tr;
        a[2 * k + 1] = -(ei + ti);
        if (l != k)
        {
            a[2 * l] = er - tr;
            a[2 * l + 1] = ei - ti;
        }
    }
}

void OouraRealDFT::inverseSplit(double* a, std::size_t first, std::size_t last) const noexcept
{
    const std::size_t m = size / 2;
    for (std::size_t k = first; k < last; ++k)
    {
        if (k == 0)
        {
            const double y0 = a[0], ym = a[1];
            a[0] = 0.5 * (y0 + ym);
            a[1] = 0.5 * (y0 - ym);
            continue;
        }
        const std::size_t l = m - k;
        const double yr = a[2 * k], yi = -a[2 * k + 1]; // Y[k]
        const double cr = a[2 * l], ci = a[2 * l + 1];  // conj Y[m-k]
        const double er = 0.5 * (yr + cr), ei = 0.5 * (yi + ci);
        const double dr = 0.5 * (yr - cr), di = 0.5 * (yi - ci);
        const double wr = splitFactors[2 * k], wi = -splitFactors[2 * k + 1];
        const double orr = dr * wr - di * wi, oi = dr * wi + di * wr; // O[k]

        // Z[k] = E + i O, Z[m-k] = conj E + i conj O
        a[2 * k] = er - oi;
        a[2 * k + 1] = ei + orr;
        if (l != k)
        {
            a[2 * l] = er + oi;
            a[2 * l + 1] = orr - ei;
        }
    }
}

void OouraRealDFT::forward(double* a) const noexcept
{
    if (size < 2)
        return;

    const std::size_t m = size / 2;
    reorder(a, 0, m);
    for (int stage = 0; stage < stageCount; ++stage)
        stageButterflies<false>(a, stage, 0, m / 2);
    forwardSplit(a, 0, m / 2 + 1);
}

void OouraRealDFT::inverse(double* a) const noexcept
{
    if (size < 2)
        return;

    const std::size_t m = size / 2;
    inverseSplit(a, 0, m / 2 + 1);
    reorder(a, 0, m);
    for (int stage = 0; stage < stageCount; ++stage)
        stageButterflies<true>(a, stage, 0, m / 2);
}

void OouraFFTProcessor::setSize(std::size_t n)
{
    if (n == dft.getSize())
        return;

    dft.setSize(n);
    work.assign(n, 0.0);
    inverseScale = n > 0 ? 2.0f / static_cast<float>(n) : 0.0f;
}

template <typename T>
void OouraFFTProcessor::forwardIntoWork(const T* input)
{
    for (std::size_t j = 0; j < dft.getSize(); ++j)
        work[j] = static_cast<double>(input[j]);
    dft.forward(work.data());
}

template <typename T>
void OouraFFTProcessor::forwardPacked(const T* input, T* packed)
{
    const std::size_t n = dft.getSize();
    forwardIntoWork(input);
    for (std::size_t j = 0; j < n; ++j)
        packed[j] = static_cast<T>(work[j]);
    packed[n] = packed[1];
    packed[1] = 0;
    packed[n + 1] = 0;
}

template <typename T>
void OouraFFTProcessor::forwardSplit(const T* input, T* real, T* imag)
{
    const std::size_t n = dft.getSize();
    forwardIntoWork(input);
    for (std::size_t k = 0; k < n / 2; ++k)
    {
        real[k] = static_cast<T>(work[2 * k]);
        imag[k] = static_cast<T>(-work[2 * k + 1]);
    }
    real[n / 2] = static_cast<T>(work[1]);
    imag[0] = 0;
    imag[n / 2] = 0;
}

template <typename T>
void OouraFFTProcessor::inverseFromWork(T* output)
{
    dft.inverse(work.data());
    const double scale = static_cast<double>(inverseScale);
    for (std::size_t j = 0; j < dft.getSize(); ++j)
        output[j] = static_cast<T>(scale * work[j]);
}

template <typename T>
void OouraFFTProcessor::inversePacked(T* output, const T* packed)
{
    const std::size_t n = dft.getSize();
    for (std::size_t j = 0; j < n; ++j)
        work[j] = static_cast<double>(packed[j]);
    work[1] = static_cast<double>(packed[n]);
    inverseFromWork(output);
}

template <typename T>
void OouraFFTProcessor::inverseSplit(T* output, const T* real, const T* imag)
{
    const std::size_t n = dft.getSize();
    for (std::size_t k = 0; k < n / 2; ++k)
    {
        work[2 * k] = static_cast<double>(real[k]);
        work[2 * k + 1] = -static_cast<double>(imag[k]);
    }
    work[1] = static_cast<double>(real[n / 2]);
    inverseFromWork(output);
}

void OouraFFTProcessor::performRealForwardSplit(const double* input, double* real, double* imag)
{
    forwardSplit(input, real, imag);
}
void OouraFFTProcessor::performRealForward(const double* input, double* packed)
{
    forwardPacked(input, packed);
}
void OouraFFTProcessor::performRealForwardInPlace(double* data)
{
    forwardPacked(data, data);
}
void OouraFFTProcessor::performRealForwardSplit(const float* input, float* real, float* imag)
{
    forwardSplit(input, real, imag);
}
void OouraFFTProcessor::performRealForward(const float* input, float* packed)
{
    forwardPacked(input, packed);
}
void OouraFFTProcessor::performRealForwardInPlace(float* data)
{
    forwardPacked(data, data);
}
void OouraFFTProcessor::performRealInverseSplit(double* output, const double* real, const double* imag)
{
    inverseSplit(output, real, imag);
}
void OouraFFTProcessor::performRealInverseSplit(float* output, const float* real, const float* imag)
{
    inverseSplit(output, real, imag);
}
void OouraFFTProcessor::performRealInverseInPlace(float* data)
{
    inversePacked(data, data);
}
void OouraFFTProcessor::performRealInverse(float* output, const float* packed)
{
    inversePacked(output, packed);
}
void OouraFFTProcessor::performRealInverseInPlace(double* data)
{
    inversePacked(data, data);
}

} // namespace Vantor
