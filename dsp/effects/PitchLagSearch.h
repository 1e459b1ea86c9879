#pragma once

namespace Vantor
{

// The pitch detector's search for the fundamental's lag in a window's autocorrelation r and its
// energies (front: of x[0 .. n-1-lag], back: of x[lag .. n-1]), by one of four methods:
//   0: the autocorrelation peak with the largest height over the summed energies,
//   1: the same with the squared height over the product of the energies,
//   2: the first peak of method 1 above a quarter, then a search of the following lags that
//      prefers the earlier peaks (the tuner's method),
//   3: the first deep minimum of the normalised difference function.
// The chosen lag then moves to the nearest minimum of the difference function, where a
// parabolic fit refines it to a fraction of a sample. Lags up to half the window are searched.
//
// The search runs in steps: each call visits at most a given number of lags and keeps its
// place, so that a search can be spread over many calls.
template <typename T>
class PitchLagSearch
{
public:
    struct Result
    {
        T frequency;  // cycles per sample
        T confidence; // 0 to 1
    };

    // r, front and back hold lags 0 to half + 1; method 3 overwrites front with the normalised
    // difference and writes the weighted difference to weighted (half entries).
    PitchLagSearch(const T* r, T* front, const T* back, T* weighted, int half);

    void begin(int method);
    // Visits at most maxVisits lags (at least 1 when the search goes on); answers how many.
    int run(int maxVisits);
    bool isDone() const { return phase == Phase::done; }
    // Of a finished search.
    Result getResult() const { return result; }

    // The most visits one search takes: its scans meet each lag below half at most once (and
    // end with one visit more), and the move to the nearest minimum goes one way, half the lags
    // at most, ending with two visits more.
    int getMostVisits() const { return 2 * half + 3; }

private:
    enum class Phase
    {
        startLag,
        bestPeak,
        firstGoodPeak,
        laterPeaks,
        descendUp,
        descendDown,
        normalise,
        normalisedMinima,
        done
    };

    int visitPhase(int maxVisits);
    int findStartLag(int maxVisits);
    // Visits lags from lag up to stop: a lag without a peak moves on one; a peak's refined height
    // goes to atPeak, which answers whether the scan goes on, and it moves on two. Reaching stop
    // starts the descent.
    template <typename AtPeak>
    int scanPeaks(int maxVisits, int stop, AtPeak&& atPeak);
    int scanBestPeak(int maxVisits);
    int scanFirstGoodPeak(int maxVisits);
    int scanLaterPeaks(int maxVisits);
    int descend(int maxVisits);
    int normalise(int maxVisits);
    int scanNormalisedMinima(int maxVisits);

    void startScan(int start);
    void startDescent();
    void finishAtDifferenceMinimum();
    void finishAtNormalisedMinimum();
    void publish(int lag, T offset, T confidence);

    bool isPeak(int lag) const { return r[lag] > 0 && r[lag] > r[lag - 1] && r[lag] >= r[lag + 1]; }
    T peakHeight(int lag) const;
    T difference(int lag) const { return front[lag] + back[lag] - 2 * r[lag]; }

    const T* r;
    T* front;
    const T* back;
    T* weighted;
    int half;

    int method = 2;
    Phase phase = Phase::done;
    int lag = 0;
    int chosen = 0;
    T best = 0;
    bool found = false;
    // Past the first good peak of method 2.
    T weightStep = 0;
    T weight = 0;
    int end = 0;
    // Method 3.
    T sum = 0;
    int limit = 0;
    Result result{ 0, 0 };
};

extern template class PitchLagSearch<double>;

} // namespace Vantor
