// CPU cost of the oversampling frame alone (pass-through units), per second of stereo audio.

#include "dsp/filters/PolyphaseIIROversamplerWrapper.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

class PassThrough : public Vantor::SpecializedAudioProcessor<double>
{
public:
    PassThrough() : Vantor::SpecializedAudioProcessor<double>(1, 1, 44100.0f) {}

protected:
    using Vantor::AudioProcessor::processMonoImpl;
    void processMonoImpl(const double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i];
    }
};

} // namespace

int main()
{
    const float rate = 48000.0f;
    const int blockSize = 128;
    const int seconds = 30;

    for (const int factor : { 2, 4, 8 })
    {
        Vantor::PolyphaseIIROversamplerWrapper<double, 1> wrapper(
            { { 0.01, 0.0, 8 }, { 0.025, 0.0, 4 }, { 0.05, 0.0, 2 } }, 44100.0f);
        wrapper.getProcessors().add(new PassThrough());
        wrapper.getProcessors().add(new PassThrough());
        wrapper.setOversamplingFactor(factor);
        wrapper.setBlockSize(blockSize);
        wrapper.setSampleRate(rate);

        // One second of two tones, replayed for the whole run.
        const int blocksPerSecond = (int)rate / blockSize;
        std::vector<double> left((size_t)(blocksPerSecond * blockSize)), right(left.size());
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = std::sin(2.0 * M_PI * 110.0 * (double)i / rate);
            right[i] = std::sin(2.0 * M_PI * 165.0 * (double)i / rate);
        }

        std::vector<double> outL((size_t)blockSize), outR((size_t)blockSize);
        double check = 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocksPerSecond * seconds; ++b)
        {
            const size_t offset = (size_t)((b % blocksPerSecond) * blockSize);
            wrapper.processStereo1(left.data() + offset, right.data() + offset, outL.data(), outR.data(), blockSize);
            check += outL[0] + outR[0];
        }
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("factor %d: %.3f ms CPU per second of stereo audio at %.0f Hz, %d-sample blocks (check %.3f)\n",
                    factor, elapsed.count() / seconds, (double)rate, blockSize, check);
    }
    return 0;
}
