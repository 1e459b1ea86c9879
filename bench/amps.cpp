// CPU time per second of 48 kHz audio for the first amp model and the overdrive pedal, run at four
// times 48 kHz as the processor runs them: each unit alone at 192 kHz, and the whole amp slot
// (pedal into the classic rhythm amp) inside the oversampler. "mono" is one chain, "two chains" is
// the dual-mono routing's pair of chains.

#include "dsp/amps/AmpSimulator.h"
#include "dsp/amps/Jcm800.h"
#include "dsp/amps/TS999.h"
#include "dsp/filters/PolyphaseIIROversamplerWrapper.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr float hostRate = 48000.0f;
constexpr int factor = 4;
constexpr int hostBlock = 128;
constexpr int seconds = 10;

using Unit = Vantor::SpecializedAudioProcessor<double>;

std::vector<double> testSignal(float rate)
{
    std::vector<double> x((size_t)rate);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double)i / (double)rate;
        x[i] = 0.3 * std::sin(2.0 * M_PI * 110.0 * t) + 0.2 * std::sin(2.0 * M_PI * 165.0 * t);
    }
    return x;
}

// Seconds of CPU per second of host audio for the given chains, each fed blocks of blockSize at rate.
double measure(std::vector<Unit*> chains, float rate, int blockSize)
{
    const auto input = testSignal(rate);
    std::vector<double> output((size_t)blockSize);
    const int blocksPerSecond = (int)rate / blockSize;
    double check = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocksPerSecond * seconds; ++b)
    {
        const double* in = input.data() + (size_t)((b % blocksPerSecond) * blockSize);
        for (Unit* unit : chains)
        {
            unit->processMono(in, output.data(), blockSize);
            check += output[0];
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!std::isfinite(check))
        std::printf("(non-finite output)\n");
    return elapsed / seconds;
}

void report(const char* name, const std::function<std::unique_ptr<Unit>()>& make, float rate, int blockSize)
{
    auto a = make(), b = make();
    const double mono = measure({ a.get() }, rate, blockSize);
    const double two = measure({ a.get(), b.get() }, rate, blockSize);
    std::printf("%-50s mono %7.2f ms/s (%5.2f %%)   two chains %7.2f ms/s (%5.2f %%)\n", name, mono * 1e3, mono * 100.0,
                two * 1e3, two * 100.0);
}

std::unique_ptr<Unit> classicRhythm(float mode)
{
    auto amp = std::make_unique<Vantor::Jcm800>("Classic Rhythm", 44100.0f);
    amp->setParameterValue(Vantor::Jcm800::mode, mode);
    amp->setParameterValue(Vantor::Jcm800::gain, 0.8f);
    amp->setSampleRate(hostRate * factor);
    amp->reset();
    return amp;
}

std::unique_ptr<Unit> overdrive()
{
    auto pedal = std::make_unique<Vantor::TS999>("Overdrive", 44100.0f);
    pedal->setParameterValue(Vantor::TS999::driveSlot, 0.7f);
    pedal->setSampleRate(hostRate * factor);
    pedal->reset();
    return pedal;
}

std::unique_ptr<Unit> oversampledSlot()
{
    auto oversampler = std::make_unique<Vantor::PolyphaseIIROversamplerWrapper<double, 1>>(
        Vantor::Array<Vantor::PolyphaseIIRPrototype<double>>{ { 0.01, 0.0, 8 }, { 0.025, 0.0, 4 }, { 0.05, 0.0, 2 } },
        44100.0f);
    auto* amp = new AmpSimulator(44100.0f);
    amp->setParameterValue(AmpSimulator::ampModel, 0.2f);
    amp->setParameterValue(AmpSimulator::odStatus, 1.0f);
    amp->setParameterValue(14, 1.0f); // "Amp2 Mode": high gain
    oversampler->getProcessors().add(amp);
    oversampler->setOversamplingFactor(factor);
    oversampler->setBlockSize(hostBlock);
    oversampler->setSampleRate(hostRate);
    oversampler->reset();
    return oversampler;
}
} // namespace

int main()
{
    std::printf("CPU time per second of 48 kHz audio, units at x%d (%d-sample host blocks)\n", factor, hostBlock);
    const float rate = hostRate * factor;
    const int block = hostBlock * factor;
    report(
        "Classic Rhythm, high gain (192 kHz)", [] { return classicRhythm(1.0f); }, rate, block);
    report(
        "Classic Rhythm, low gain (192 kHz)", [] { return classicRhythm(0.0f); }, rate, block);
    report("Overdrive (192 kHz)", overdrive, rate, block);
    report("Amp slot: overdrive + Classic Rhythm, oversampled", oversampledSlot, hostRate, hostBlock);
    return 0;
}
