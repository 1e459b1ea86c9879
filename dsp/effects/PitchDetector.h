#pragma once

#include "dsp/effects/PitchLagSearch.h"
#include "dsp/filters/OouraFFTProcessor.h"

#include <cstdint>
#include <vector>

namespace Vantor
{

// Finds the fundamental period of a window of n samples from its autocorrelation (a real FFT of
// 2n points and its inverse) and the energies of its shifted parts, searched by PitchLagSearch.
// Every array is allocated by the constructor; nothing else allocates.
//
// A detection runs whole (detect) or in steps of bounded cost: begin takes a copy of the window,
// then each advanceTo goes on until the work done since begin reaches the given amount, so that a
// caller can spread a detection evenly over many calls. Work is counted in units of about a tenth
// of a nanosecond. The steps do the arithmetic of the whole detection in its order, so both give
// the same result to the bit.
template <typename T>
class PitchDetector
{
public:
    using Result = typename PitchLagSearch<T>::Result;

    explicit PitchDetector(int windowLength);
    PitchDetector(const PitchDetector&) = delete;
    PitchDetector& operator=(const PitchDetector&) = delete;

    // window holds n samples, oldest first.
    Result detect(const T* window, int method);

    void begin(const T* window, int method);
    void advanceTo(int64_t workDone);
    void finish();
    // Drops the detection under way; the last result stays.
    void cancel() { current = steps.size(); }
    bool isBusy() const { return current < steps.size(); }
    // Since begin: at most a step's item beyond the amount last asked for.
    int64_t getWorkDone() const { return done; }
    // Of the last detection finished; {0, 0} before the first.
    Result getResult() const { return search.getResult(); }
    // The most work one detection takes, in advanceTo's units.
    int64_t getMostWork() const { return mostWork; }

private:
    enum class Operation
    {
        zeroPadding,
        energyTotal,
        energies,
        reorder,
        forwardButterflies,
        forwardSplit,
        powerSpectrum,
        inverseSplit,
        inverseButterflies,
        scale,
        search
    };
    struct Step
    {
        Operation operation;
        int stage; // of the butterflies
        int items;
        int cost; // per item
    };

    void addStep(const Step& step);
    void runPiece(const Step& step, int first, int last);
    void nextStep();

    OouraRealDFT transform;
    int n;
    int half;
    std::vector<T> work; // 4n: the padded window, its spectrum, then the autocorrelation r
    std::vector<T> front;
    std::vector<T> back;
    PitchLagSearch<T> search;

    std::vector<Step> steps;
    int64_t mostWork = 0;

    // The detection under way.
    int method = 2;
    size_t current = 0;
    int position = 0;
    int64_t done = 0;
    T energy = 0;
    T head = 0;
    T tail = 0;
};

extern template class PitchDetector<double>;

} // namespace Vantor
