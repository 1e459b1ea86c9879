#include "dsp/effects/PitchDetector.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

namespace
{
constexpr double smallestNormalFloat = 1.1754943508222875e-38;

template <typename T>
T square(T x)
{
    return x * x;
}

// The vertex of the parabola through (-1, a), (0, b), (1, c), as the height at the vertex.
template <typename T>
T vertexHeight(T a, T b, T c)
{
    return b - square((c - a) / 4) / ((a + c) / 2 - b);
}
} // namespace

template <typename T>
PitchDetector<T>::PitchDetector(int windowLength)
    : transform(static_cast<std::size_t>(2 * windowLength)), n(windowLength), half(windowLength / 2),
      work(static_cast<std::size_t>(4 * windowLength) + 2), r(work.data()), front(static_cast<std::size_t>(half + 2)),
      back(static_cast<std::size_t>(half + 2))
{
}

template <typename T>
void PitchDetector<T>::autocorrelate(const T* window)
{
    std::copy(window, window + n, work.begin());
    std::fill(work.begin() + n, work.begin() + 2 * n + 2, T(0));
    transform.performRealForwardInPlace(work.data());
    for (int k = 0; k <= n; ++k)
    {
        work[2 * k] = square(work[2 * k]) + square(work[2 * k + 1]);
        work[2 * k + 1] = T(0);
    }
    transform.performRealInverseInPlace(work.data());
}

template <typename T>
void PitchDetector<T>::computeEnergies(const T* x)
{
    T energy = 0;
    for (int k = 0; k < n; ++k)
        energy += square(x[k]);
    T head = energy, tail = energy;
    for (int lag = 0; lag <= half + 1; ++lag)
    {
        front[lag] = tail;
        back[lag] = head;
        tail -= square(x[n - 1 - lag]);
        head -= square(x[lag]);
    }
}

template <typename T>
bool PitchDetector<T>::isPeak(int lag) const
{
    return r[lag] > 0 && r[lag] > r[lag - 1] && r[lag] >= r[lag + 1];
}

template <typename T>
T PitchDetector<T>::peakHeight(int lag) const
{
    return vertexHeight(r[lag - 1], r[lag], r[lag + 1]);
}

template <typename T>
int PitchDetector<T>::startLag() const
{
    for (int lag = 1; lag < half; ++lag)
        if (!(r[lag] >= 0))
            return lag;
    return half;
}

template <typename T>
int PitchDetector<T>::bestPeak(int method, int start) const
{
    int chosen = start;
    T best = 0;
    bool found = false;
    for (int lag = start; lag < half;)
    {
        if (!isPeak(lag))
        {
            ++lag;
            continue;
        }
        const T p = peakHeight(lag);
        const T score = method == 0 ? p / (front[lag] + back[lag]) : square(p) / (front[lag] * back[lag]);
        if (!found || score > best)
        {
            found = true;
            best = score;
            chosen = lag;
        }
        lag += 2;
    }
    return chosen;
}

template <typename T>
int PitchDetector<T>::searchFirstGoodPeak(int start) const
{
    int chosen = start;
    T best = 0;
    int lag = start;
    bool stopped = false;
    while (lag < half)
    {
        if (!isPeak(lag))
        {
            ++lag;
            continue;
        }
        const T p = peakHeight(lag);
        const T energies = front[lag] * back[lag];
        const T score = square(p) / energies;
        if (score > best)
        {
            chosen = lag;
            best = score;
            if (square(p) > T(0.25) * energies)
            {
                stopped = true;
                break;
            }
        }
        lag += 2;
    }
    if (!stopped)
        return chosen;

    // Past the first good peak, later peaks must be clearly better: each is weighted down by
    // one more tenth of its distance.
    const T h = T(0.1) / static_cast<T>(chosen);
    const int end = std::min(half, chosen + 2 + static_cast<int>(T(0.5) / h));
    T weight = 1;
    for (lag = chosen + 2; lag < end;)
    {
        if (!isPeak(lag))
        {
            ++lag;
            continue;
        }
        weight -= h;
        const T q = weight * peakHeight(lag);
        const T score = square(q) / (front[lag] * back[lag]);
        if (score > best)
        {
            best = score;
            chosen = lag;
        }
        lag += 2;
    }
    return chosen;
}

template <typename T>
int PitchDetector<T>::nearestDifferenceMinimum(int lag) const
{
    // The autocorrelation sums fewer products at longer lags, so its peaks lie early, by up to
    // several samples when only a few periods fill the window; the difference function has no
    // such bias. The parabolic fit reaches at most a sample, so it starts from the minimum.
    while (lag < half && difference(lag + 1) < difference(lag))
        ++lag;
    while (lag > 1 && difference(lag - 1) < difference(lag))
        --lag;
    return lag;
}

template <typename T>
typename PitchDetector<T>::Minimum PitchDetector<T>::searchNormalisedDifference()
{
    // The weighted difference D follows the autocorrelation, with r(0) before its lag 1; the
    // normalised difference N replaces the front energies lag by lag, after their last use.
    T* d = weightedDifference();
    T* normalised = front.data();
    d[0] = r[0];
    normalised[0] = 1;
    T sum = 0;
    for (int lag = 1; lag < half; ++lag)
    {
        const T s = static_cast<T>(lag) / static_cast<T>(half);
        const T v = 1 + s * (T(0.5528f) + s * (T(-0.0152f) + s * T(0.4624f)));
        d[lag] = difference(lag) * v;
        sum += d[lag];
        normalised[lag] = d[lag] * static_cast<T>(lag) / sum;
    }

    int limit = half - 1;
    Minimum found{ 1, T(1) };
    for (int lag = 1; lag < limit;)
    {
        const T previous = normalised[lag - 1], here = normalised[lag], next = normalised[lag + 1];
        if (!(previous > here && next >= here))
        {
            ++lag;
            continue;
        }
        const T m = vertexHeight(previous, here, next);
        if (m < found.value)
        {
            if (m < T(0.1f))
                limit = std::min(limit, lag + 1 + lag / 5);
            found = { lag, m };
        }
        lag += 2;
    }
    return found;
}

template <typename T>
typename PitchDetector<T>::Result PitchDetector<T>::detect(const T* window, int method)
{
    autocorrelate(window);
    computeEnergies(window);

    int lag;
    T confidence;
    T offset = 0;
    if (method == 3 && n >= 4)
    {
        const Minimum minimum = searchNormalisedDifference();
        lag = minimum.lag;
        const T* d = weightedDifference();
        const T a = (d[lag + 1] - d[lag - 1]) / 4, b = (d[lag - 1] + d[lag + 1]) / 2 - d[lag];
        if (std::abs(a) < std::abs(b))
            offset = -a / b;
        confidence = 1 - minimum.value;
    }
    else
    {
        const int start = startLag();
        lag = nearestDifferenceMinimum(method == 2 ? searchFirstGoodPeak(start) : bestPeak(method, start));
        const T a = (difference(lag + 1) - difference(lag - 1)) / 4;
        const T b = (difference(lag - 1) + difference(lag + 1)) / 2 - difference(lag);
        T minimum = difference(lag);
        if (std::abs(a) < std::abs(b))
        {
            offset = -a / b;
            minimum += a * offset;
        }
        const T energies = front[lag] + back[lag];
        confidence = energies >= T(smallestNormalFloat) ? 1 - minimum / energies : T(0);
    }
    if (!(confidence >= 0))
        confidence = 0;
    return { 1 / (static_cast<T>(lag) + offset), std::min(confidence, T(1)) };
}

template class PitchDetector<double>;

} // namespace Vantor
