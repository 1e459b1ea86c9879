/*
 * Searches for a pitch period as a state machine: begin picks the first phase, and run calls the
 * handler of the current phase until the visits are used up or the result is published. The peak
 * methods find a start lag, scan peaks, then walk to a minimum of the difference; method 3 builds
 * a normalised difference and scans its minima. The place is kept in lag, chosen, best and phase,
 * so a handler can stop after any visit and resume in the next call.
 */
#include "dsp/effects/PitchLagSearch.h"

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

// Only the pointers are kept, so the arrays must outlive the search and stay where they are.
template <typename T>
PitchLagSearch<T>::PitchLagSearch(const T* autocorrelation, T* frontEnergies, const T* backEnergies,
                                  T* weightedDifference, int halfWindow)
    : r(autocorrelation), front(frontEnergies), back(backEnergies), weighted(weightedDifference), half(halfWindow)
{
}

template <typename T>
void PitchLagSearch<T>::begin(int detectionMethod)
{
    method = detectionMethod;
    lag = 1;
    if (method == 3 && half >= 2)
    {
        // The weighted difference D follows the autocorrelation, with r(0) before its lag 1; the
        // normalised difference N replaces the front energies lag by lag, after their last use.
        weighted[0] = r[0];
        // Gives the minimum test at lag 1 a left neighbour.
        front[0] = 1;
        sum = 0;
        phase = Phase::normalise;
    }
    else
        phase = Phase::startLag;
}

template <typename T>
int PitchLagSearch<T>::run(int maxVisits)
{
    int visits = 0;
    // Every handler counts a visit before it does anything else, so each pass makes progress, and
    // changing phase costs a visit too.
    while (phase != Phase::done && visits < maxVisits)
        visits += visitPhase(maxVisits - visits);
    return visits;
}

template <typename T>
int PitchLagSearch<T>::visitPhase(int maxVisits)
{
    switch (phase)
    {
        case Phase::startLag:
            return findStartLag(maxVisits);
        case Phase::bestPeak:
            return scanBestPeak(maxVisits);
        case Phase::firstGoodPeak:
            return scanFirstGoodPeak(maxVisits);
        case Phase::laterPeaks:
            return scanLaterPeaks(maxVisits);
        case Phase::descendUp:
        case Phase::descendDown:
            return descend(maxVisits);
        case Phase::normalise:
            return normalise(maxVisits);
        case Phase::normalisedMinima:
            return scanNormalisedMinima(maxVisits);
        case Phase::done:
            break;
    }
    return maxVisits;
}

template <typename T>
T PitchLagSearch<T>::peakHeight(int at) const
{
    return vertexHeight(r[at - 1], r[at], r[at + 1]);
}

// The scans start at the first lag whose autocorrelation is negative, or at half.
template <typename T>
int PitchLagSearch<T>::findStartLag(int maxVisits)
{
    int visits = 0;
    while (visits < maxVisits)
    {
        ++visits;
        // Skipping the falling slope around lag 0 keeps it from being taken for a period. The
        // negated test also stops at a NaN.
        if (lag >= half || !(r[lag] >= 0))
        {
            startScan(std::min(lag, half));
            break;
        }
        ++lag;
    }
    return visits;
}

template <typename T>
void PitchLagSearch<T>::startScan(int start)
{
    // The start lag remains the choice if the scan accepts no peak.
    chosen = start;
    best = 0;
    found = false;
    lag = start;
    phase = method == 2 ? Phase::firstGoodPeak : Phase::bestPeak;
}

template <typename T>
template <typename AtPeak>
int PitchLagSearch<T>::scanPeaks(int maxVisits, int stop, AtPeak&& atPeak)
{
    int visits = 0;
    while (visits < maxVisits)
    {
        ++visits;
        if (lag >= stop)
        {
            startDescent();
            break;
        }
        // A lag without a peak still costs a visit, which keeps the work per call bounded.
        if (!isPeak(lag))
        {
            ++lag;
            continue;
        }
        // On false the callback has already set the next lag and phase, so neither may be touched
        // here.
        if (!atPeak(peakHeight(lag)))
            break;
        // The next lag cannot be a peak: it would have to be strictly higher than this one.
        lag += 2;
    }
    return visits;
}

template <typename T>
int PitchLagSearch<T>::scanBestPeak(int maxVisits)
{
    return scanPeaks(maxVisits, half,
                     [&](T p)
                     {
                         // A peak has r above 0, so squaring its height loses no sign.
                         const T score =
                             method == 0 ? p / (front[lag] + back[lag]) : square(p) / (front[lag] * back[lag]);
                         if (!found || score > best)
                         {
                             found = true;
                             best = score;
                             chosen = lag;
                         }
                         return true;
                     });
}

template <typename T>
int PitchLagSearch<T>::scanFirstGoodPeak(int maxVisits)
{
    return scanPeaks(maxVisits, half,
                     [&](T p)
                     {
                         const T energies = front[lag] * back[lag];
                         const T score = square(p) / energies;
                         // Peaks that beat the best so far but stay at or below a quarter are
                         // still recorded, as a fallback if no good one follows.
                         if (!(score > best))
                             return true;
                         chosen = lag;
                         best = score;
                         if (!(square(p) > static_cast<T>(0.25) * energies))
                             return true;
                         // Past the first good peak, later peaks must be clearly better: each is
                         // weighted down by one more tenth of its distance.
                         weightStep = static_cast<T>(0.1) / static_cast<T>(chosen);
                         // The range ends about five times the chosen lag further on: for chosen
                         // 100 the step is 0.001 and the end is 602, or half if that is smaller.
                         end = std::min(half, chosen + 2 + static_cast<int>(static_cast<T>(0.5) / weightStep));
                         weight = 1;
                         lag = chosen + 2;
                         phase = Phase::laterPeaks;
                         return false;
                     });
}

template <typename T>
int PitchLagSearch<T>::scanLaterPeaks(int maxVisits)
{
    return scanPeaks(maxVisits, end,
                     [&](T p)
                     {
                         // Runs once per peak met: after a first good peak at lag 100, the next
                         // heights are scaled by 0.999, then 0.998, before squaring.
                         weight -= weightStep;
                         const T q = weight * p;
                         const T score = square(q) / (front[lag] * back[lag]);
                         if (score > best)
                         {
                             best = score;
                             chosen = lag;
                         }
                         return true;
                     });
}

// The autocorrelation sums fewer products at longer lags, so its peaks lie early, by up to
// several samples when only a few periods fill the window; the difference function has no such
// bias. The parabolic fit reaches at most a sample, so it starts from the minimum.
template <typename T>
void PitchLagSearch<T>::startDescent()
{
    lag = chosen;
    phase = Phase::descendUp;
}

template <typename T>
int PitchLagSearch<T>::descend(int maxVisits)
{
    int visits = 0;
    while (visits < maxVisits && phase != Phase::done)
    {
        ++visits;
        if (phase == Phase::descendUp)
        {
            // The strict comparison ends the walk on a plateau or a NaN. After a move up, the lag
            // below is known to be larger, so the downward phase stops at once.
            if (lag < half && difference(lag + 1) < difference(lag))
                ++lag;
            else
                phase = Phase::descendDown;
        }
        else if (lag > 1 && difference(lag - 1) < difference(lag))
            --lag;
        else
            finishAtDifferenceMinimum();
    }
    return visits;
}

template <typename T>
void PitchLagSearch<T>::finishAtDifferenceMinimum()
{
    // Differences 3, 1, 2 give a = -0.25 and b = 1.5, so the offset is about 0.167 and the minimum
    // about 0.958. Requiring a smaller than b in magnitude keeps the offset within one sample and
    // rules out division by zero.
    const T a = (difference(lag + 1) - difference(lag - 1)) / 4;
    const T b = (difference(lag - 1) + difference(lag + 1)) / 2 - difference(lag);
    T minimum = difference(lag);
    T offset = 0;
    if (std::abs(a) < std::abs(b))
    {
        offset = -a / b;
        minimum += a * offset;
    }
    const T energies = front[lag] + back[lag];
    // A difference of zero gives confidence 1; a window with next to no energy gives 0 instead of
    // a meaningless quotient.
    publish(lag, offset, energies >= static_cast<T>(smallestNormalFloat) ? 1 - minimum / energies : static_cast<T>(0));
}

template <typename T>
int PitchLagSearch<T>::normalise(int maxVisits)
{
    int visits = 0;
    while (visits < maxVisits)
    {
        ++visits;
        if (lag >= half)
        {
            // The minimum test reads one lag ahead, and half - 1 is the last lag normalised.
            limit = half - 1;
            chosen = 1;
            // If no minimum falls below 1, the confidence comes out as 0.
            best = 1;
            lag = 1;
            phase = Phase::normalisedMinima;
            break;
        }
        const T s = static_cast<T>(lag) / static_cast<T>(half);
        // The weight grows from near 1 at short lags towards 2 at half, which favours shorter
        // periods.
        const T v = 1 + s * (static_cast<T>(0.5528f) + s * (static_cast<T>(-0.0152f) + s * static_cast<T>(0.4624f)));
        weighted[lag] = difference(lag) * v;
        sum += weighted[lag];
        // Must follow the call of difference for this lag, which still needs the energy stored
        // here. Weighted differences 4 and 2 give 4 * 1 / 4 = 1, then 2 * 2 / 6 = 0.67.
        front[lag] = weighted[lag] * static_cast<T>(lag) / sum;
        ++lag;
    }
    return visits;
}

template <typename T>
int PitchLagSearch<T>::scanNormalisedMinima(int maxVisits)
{
    const T* normalised = front;
    int visits = 0;
    while (visits < maxVisits)
    {
        ++visits;
        if (lag >= limit)
        {
            finishAtNormalisedMinimum();
            break;
        }
        const T previous = normalised[lag - 1], here = normalised[lag], next = normalised[lag + 1];
        if (!(previous > here && next >= here))
        {
            ++lag;
            continue;
        }
        const T m = vertexHeight(previous, here, next);
        if (m < best)
        {
            // A deep minimum at lag 100 cuts the limit to 121, so a slightly deeper one close by
            // can still win, but not one at twice the period. The limit only ever shrinks.
            if (m < static_cast<T>(0.1f))
                limit = std::min(limit, lag + 1 + lag / 5);
            chosen = lag;
            best = m;
        }
        lag += 2;
    }
    return visits;
}

template <typename T>
void PitchLagSearch<T>::finishAtNormalisedMinimum()
{
    // The position is fitted on the weighted difference, while the confidence comes from the
    // normalised height.
    const T* d = weighted;
    const T a = (d[chosen + 1] - d[chosen - 1]) / 4, b = (d[chosen - 1] + d[chosen + 1]) / 2 - d[chosen];
    publish(chosen, std::abs(a) < std::abs(b) ? -a / b : static_cast<T>(0), 1 - best);
}

template <typename T>
void PitchLagSearch<T>::publish(int at, T offset, T confidence)
{
    // Written as a negation so that a NaN also becomes 0.
    if (!(confidence >= 0))
        confidence = 0;
    // Lag 100 with offset 0.25 gives 1 / 100.25, about 0.009975 cycles per sample.
    result = { 1 / (static_cast<T>(at) + offset), std::min(confidence, static_cast<T>(1)) };
    phase = Phase::done;
}

template class PitchLagSearch<double>;

} // namespace Vantor
