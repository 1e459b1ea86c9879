#pragma once

#include "dsp/filters/OouraFFTProcessor.h"

#include <vector>

namespace Vantor
{

// Finds the fundamental period of a window of n samples from its autocorrelation (a real FFT of
// 2n points), by one of four methods, refined to a fraction of a sample by a parabolic fit:
//   0: the autocorrelation peak with the largest height over the summed energies,
//   1: the same with the squared height over the product of the energies,
//   2: the first peak of method 1 above a quarter, then a search of the following lags that
//      prefers the earlier peaks (the tuner's method),
//   3: the first deep minimum of the normalised difference function.
// The chosen lag then moves to the nearest minimum of the difference function, where the fit
// starts. Lags up to n / 2 are searched. Every array is allocated by the constructor; detect allocates
// nothing.
template <typename T>
class PitchDetector
{
public:
    struct Result
    {
        T frequency;  // cycles per sample
        T confidence; // 0 to 1
    };

    explicit PitchDetector(int windowLength);
    PitchDetector(const PitchDetector&) = delete;
    PitchDetector& operator=(const PitchDetector&) = delete;

    // window holds n samples, oldest first.
    Result detect(const T* window, int method);

private:
    void autocorrelate(const T* window);
    void computeEnergies(const T* window);
    bool isPeak(int lag) const;
    T peakHeight(int lag) const;
    int startLag() const;
    int bestPeak(int method, int start) const;
    int searchFirstGoodPeak(int start) const;
    int nearestDifferenceMinimum(int lag) const;
    struct Minimum
    {
        int lag;
        T value;
    };
    Minimum searchNormalisedDifference();
    T difference(int lag) const { return front[lag] + back[lag] - 2 * r[lag]; }
    T* weightedDifference() { return work.data() + 2 * n; }

    OouraFFTProcessor transform;
    int n;
    int half;
    std::vector<T> work; // 4n: the padded window, its spectrum, then the autocorrelation r
    T* r;
    std::vector<T> front; // energy of x[0 .. n-1-lag]; method 3: the normalised difference
    std::vector<T> back;  // energy of x[lag .. n-1]
};

extern template class PitchDetector<double>;

} // namespace Vantor
