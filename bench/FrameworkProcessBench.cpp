// Cost of the processing unit's own machinery per sample: the jump through the
// process-entry table, the float/double conversion of the sample-type layer,
// the tail state's response to silence, and the crossfade curve.

#include "framework/ParameterCurve.h"
#include "framework/SpecializedAudioProcessor.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

class Gain : public Vantor::SpecializedAudioProcessor<double>
{
public:
    Gain() : Vantor::SpecializedAudioProcessor<double>(2, 2, 48000.0f) {}

protected:
    using Vantor::AudioProcessor::processStereo1Impl;
    void processStereo1Impl(const double* inL, const double* inR, double* outL, double* outR, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            outL[i] = 0.5 * inL[i];
            outR[i] = 0.5 * inR[i];
        }
    }
};

constexpr int blockSize = 512;
constexpr int numBlocks = 48000 / blockSize * 60; // one minute at 48 kHz

template <typename Run>
void report(const char* what, Run run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-40s %7.3f ns per stereo sample\n", what, seconds * 1e9 / (double(numBlocks) * blockSize));
}

template <typename T>
void runStereo(Gain& unit, std::vector<T>& left, std::vector<T>& right)
{
    for (int b = 0; b < numBlocks; ++b)
        unit.processStereo1(left.data(), right.data(), left.data(), right.data(), blockSize);
}

} // namespace

int main()
{
    std::vector<double> leftD(blockSize, 0.25), rightD(blockSize, -0.25);
    std::vector<float> leftF(blockSize, 0.25f), rightF(blockSize, -0.25f);

    Gain unit;
    unit.setBlockSize(blockSize);
    unit.setSampleRate(48000.0f);

    report("double unit, double entry", [&] { runStereo(unit, leftD, rightD); });
    report("double unit, float entry (converted)", [&] { runStereo(unit, leftF, rightF); });

    unit.setTransition(1e9f, Vantor::AudioProcessor::Bypassed, true);
    unit.setProcessingState(Vantor::AudioProcessor::Tail);
    report("double unit, float entry, tail state", [&] { runStereo(unit, leftF, rightF); });

    volatile float sink = 0.0f;
    report("mapThroughCurve type 1 (two per sample)",
           [&]
           {
               float x = 0.0f;
               for (int i = 0; i < numBlocks * blockSize * 2; ++i)
               {
                   sink = sink + Vantor::mapThroughCurve(x, 1, 9.0f, 0.1f);
                   x = x < 1.0f ? x + 1e-6f : 0.0f;
               }
           });
    return 0;
}
