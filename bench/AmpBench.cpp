// CPU time of the built amp models and the overdrive pedal, run at four times 48 kHz as the processor runs them: each
// unit alone at 192 kHz, and the whole amp slot (the pedal into the classic rhythm or the lead amp, the modern rhythm
// amp and the bass amp) inside the oversampler. "mono" is one chain, "two chains" the dual-mono routing's pair of chains.

#include "bench/AudioBench.h"
#include "dsp/amps/AmpSimulator.h"
#include "dsp/amps/BassAmp.h"
#include "dsp/amps/Bassman.h"
#include "dsp/amps/Jcm800.h"
#include "dsp/amps/Plexi1987.h"
#include "dsp/amps/SuperReverb.h"
#include "dsp/amps/TS999.h"
#include "dsp/amps/Uberschall.h"
#include "dsp/filters/PolyphaseIIROversamplerWrapper.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Rows for a single unit run at hostRate * factor = 192 kHz in blocks of hostBlock * factor = 512
// frames, while the slot rows pass the host's 48 kHz and 128 frames. Both blocks last 128 / 48000
// s, about 2.67 ms, so "CPU/audio" compares directly between the two kinds of row.
constexpr float hostRate = 48000.0f;
constexpr int factor = 4;
constexpr int hostBlock = 128;

using Unit = Vantor::SpecializedAudioProcessor<double>;

// Mode 1 is the high gain setting and 0 the low one. Like the other makers here it returns the
// common Unit type, so that chains() can hold and run any model.
std::unique_ptr<Unit> classicRhythm(float mode)
{
    auto amp = std::make_unique<Vantor::Jcm800>("Classic Rhythm", 44100.0f);
    amp->setParameterValue(Vantor::Jcm800::mode, mode);
    amp->setParameterValue(Vantor::Jcm800::gain, 0.8f);
    // Replaces the 44.1 kHz given at construction with the oversampled rate. The reset comes last,
    // once the parameters and the rate are in place.
    amp->setSampleRate(hostRate * factor);
    amp->reset();
    return amp;
}

std::unique_ptr<Unit> lead(float channel)
{
    auto amp = std::make_unique<Vantor::Plexi1987>("Lead", 44100.0f);
    amp->setParameterValue(Vantor::Plexi1987::channel, channel);
    amp->setParameterValue(Vantor::Plexi1987::gain, 0.8f);
    amp->setSampleRate(hostRate * factor);
    amp->reset();
    return amp;
}

std::unique_ptr<Unit> modernRhythm(float channel)
{
    auto amp = std::make_unique<Vantor::Uberschall>("Modern Rhythm", 44100.0f);
    amp->setParameterValue(Vantor::Uberschall::channel, channel);
    // The gains of both channels are set, so the row is driven equally hard whichever channel the
    // argument picks: 1 for lead, 0 for clean.
    amp->setParameterValue(Vantor::Uberschall::leadGain, 0.8f);
    amp->setParameterValue(Vantor::Uberschall::cleanGain, 0.8f);
    amp->setSampleRate(hostRate * factor);
    amp->reset();
    return amp;
}

std::unique_ptr<Unit> bassAmp(float mode)
{
    auto amp = std::make_unique<Vantor::BassAmp>("Bass", 44100.0f);
    amp->setParameterValue(Vantor::BassAmp::mode, mode);
    amp->setParameterValue(Vantor::BassAmp::gain, 0.8f);
    amp->setSampleRate(hostRate * factor);
    amp->reset();
    return amp;
}

// A clean amp turned up, in the given mode.
template <typename Model>
std::unique_ptr<Unit> cleanAmp(const char* name, int modeParameter, float mode)
{
    // The switch's index comes in as an argument because the models name it differently
    // (brightSwitch, mode). Gain and volume are looked up by name, so a Model must declare both.
    auto amp = std::make_unique<Model>(name, 44100.0f);
    amp->setParameterValue(modeParameter, mode);
    amp->setParameterValue(Model::gain, 1.0f);
    amp->setParameterValue(Model::volume, 0.8f);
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

// The amp slot inside the oversampler with the given slot parameters set.
std::unique_ptr<Unit> oversampledSlot(std::initializer_list<std::pair<int, float>> parameters)
{
    // Built at 44.1 kHz like the single units, then moved to the host rate by prepare below.
    auto oversampler = std::make_unique<Vantor::PolyphaseIIROversamplerWrapper<double, 1>>(
        Vantor::Array<Vantor::PolyphaseIIRPrototype<double>>{ { 0.01, 0.0, 8 }, { 0.025, 0.0, 4 }, { 0.05, 0.0, 2 } },
        44100.0f);
    auto* amp = new AmpSimulator(44100.0f);
    // Only the listed parameters change; the rest keep the simulator's own defaults, so a row's
    // list is its whole difference from them.
    for (const auto& [index, value] : parameters)
        amp->setParameterValue(index, value);
    oversampler->getProcessors().add(amp);
    oversampler->setOversamplingFactor(factor);
    // Takes the host's rate and block, not the multiplied ones, because the factor has been set
    // separately just before.
    oversampler->prepare(hostRate, hostBlock);
    oversampler->reset();
    return oversampler;
}

// Units made by make, fed blocks of blockSize at rate: one chain, or two as the dual routing runs them.
template <typename Make>
void chains(benchmark::State& state, Make make, float rate, int blockSize)
{
    std::vector<std::unique_ptr<Unit>> units;
    // The benchmark's argument is the number of chains. Each gets its own unit from a separate
    // make() call, so two chains share no unit, and building them stays outside the timed loop.
    for (int64_t k = 0; k < state.range(0); ++k)
        units.push_back(make());
    // The signal lasts one second, which is exactly 375 blocks in either setup (192000 / 512 or
    // 48000 / 128), so nothing is cut off. Both tones complete whole cycles in that second, so the
    // replay wraps without a jump.
    Vantor::Bench::BlockCycle<double> input(Vantor::Bench::twoTones(rate), blockSize);
    std::vector<double> output(static_cast<size_t>(blockSize));
    // The audio time counted is one block per iteration however many chains run, so a row with two
    // chains reports the cost of the pair, not of one chain.
    Vantor::Bench::runAudio(state, rate, blockSize,
                            [&]
                            {
                                // Fetched once per iteration, so that both chains play the same
                                // block; fetching inside the loop would hand the second chain the
                                // following block. The chains also share one output buffer, each
                                // overwriting the last.
                                const double* in = input.next();
                                for (auto& unit : units)
                                    unit->processMono(in, output.data(), blockSize);
                                benchmark::DoNotOptimize(output.data());
                            });
}

void classicRhythmHighGain(benchmark::State& state)
{
    // chains() calls make without arguments, so the lambda fixes the mode.
    chains(
        state, [] { return classicRhythm(1.0f); }, hostRate * factor, hostBlock * factor);
}

void classicRhythmLowGain(benchmark::State& state)
{
    chains(
        state, [] { return classicRhythm(0.0f); }, hostRate * factor, hostBlock * factor);
}

void leadNormal(benchmark::State& state)
{
    chains(
        state, [] { return lead(0.0f); }, hostRate * factor, hostBlock * factor);
}

void leadBright(benchmark::State& state)
{
    chains(
        state, [] { return lead(1.0f); }, hostRate * factor, hostBlock * factor);
}

void modernRhythmLead(benchmark::State& state)
{
    chains(
        state, [] { return modernRhythm(1.0f); }, hostRate * factor, hostBlock * factor);
}

void modernRhythmClean(benchmark::State& state)
{
    chains(
        state, [] { return modernRhythm(0.0f); }, hostRate * factor, hostBlock * factor);
}

void cleanOneBrightOn(benchmark::State& state)
{
    chains(
        state, [] { return cleanAmp<Vantor::SuperReverb>("Clean 1", Vantor::SuperReverb::brightSwitch, 1.0f); },
        hostRate * factor, hostBlock * factor);
}

void cleanTwoNormal(benchmark::State& state)
{
    chains(
        state, [] { return cleanAmp<Vantor::Bassman>("Clean 2", Vantor::Bassman::mode, 0.0f); }, hostRate * factor,
        hostBlock * factor);
}

void cleanTwoBright(benchmark::State& state)
{
    chains(
        state, [] { return cleanAmp<Vantor::Bassman>("Clean 2", Vantor::Bassman::mode, 1.0f); }, hostRate * factor,
        hostBlock * factor);
}

void overdrivePedal(benchmark::State& state)
{
    // overdrive takes no arguments and can be passed as it is.
    chains(state, overdrive, hostRate * factor, hostBlock * factor);
}

// Mode 0, with the gain of 0.8 that bassAmp sets.
void bassAmpDefaults(benchmark::State& state)
{
    chains(
        state, [] { return bassAmp(0.0f); }, hostRate * factor, hostBlock * factor);
}

void overdriveIntoClassicRhythmOversampled(benchmark::State& state)
{
    // "Amp2 Mode" 1: high gain.
    chains(
        state,
        []
        {
            // The model value picks one of six equal bands: 0.2 * 6 = 1.2 falls in slot 1, the
            // classic rhythm amp. ampControl counts amps from 1, hence the 2 for the same amp.
            return oversampledSlot({ { AmpSimulator::ampModel, 0.2f },
                                     { AmpSimulator::odStatus, 1.0f },
                                     { AmpSimulator::ampControl(2, AmpSlotControls::ampMode), 1.0f } });
        },
        hostRate, hostBlock);
}

void modernRhythmOversampled(benchmark::State& state)
{
    // The slot plays the lead channel.
    chains(
        state,
        []
        {
            // 0.05 * 6 = 0.3 falls in slot 0, which is amp 1 for ampControl. The gain matches the
            // 0.8 of the single-unit rows.
            return oversampledSlot(
                { { AmpSimulator::ampModel, 0.05f }, { AmpSimulator::ampControl(1, AmpSlotControls::ampGain), 0.8f } });
        },
        hostRate, hostBlock);
}

void bassAmpOversampled(benchmark::State& state)
{
    chains(
        state,
        [] {
            // 0.9 * 6 = 5.4 falls in slot 5, the last. Gain and mode stay at the slot's defaults,
            // so this row need not match the settings of bassAmpDefaults.
            return oversampledSlot({ { AmpSimulator::ampModel, 0.9f } });
        },
        hostRate, hostBlock);
}

void overdriveIntoLeadOversampled(benchmark::State& state)
{
    // "Amp3 Mode" 1: the Bright input.
    chains(
        state,
        []
        {
            // 0.4 * 6 = 2.4 falls in slot 2, the lead amp, which is amp 3 for ampControl.
            return oversampledSlot({ { AmpSimulator::ampModel, 0.4f },
                                     { AmpSimulator::odStatus, 1.0f },
                                     { AmpSimulator::ampControl(3, AmpSlotControls::ampMode), 1.0f } });
        },
        hostRate, hostBlock);
}
} // namespace

// Each benchmark needs its Arg values, since chains() reads the count from state.range(0); the
// rows show up as chains:1 and chains:2.
BENCHMARK(classicRhythmHighGain)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(classicRhythmLowGain)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(leadNormal)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(leadBright)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(modernRhythmLead)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(modernRhythmClean)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(cleanOneBrightOn)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(cleanTwoNormal)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(cleanTwoBright)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(overdrivePedal)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(bassAmpDefaults)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(overdriveIntoClassicRhythmOversampled)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(overdriveIntoLeadOversampled)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(modernRhythmOversampled)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK(bassAmpOversampled)->ArgName("chains")->Arg(1)->Arg(2);
BENCHMARK_MAIN();
