#include "dsp/amps/AmplifierModel.h"
#include "dsp/amps/Jcm800.h"
#include "tests/dsp/amps/OversampledAmpSimulator.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
// The slots whose models are built, with the slot's "Mode" value that gives its most gain, whether it
// is the bass amp (swept with a bass signal too), and the level no setting exceeds (the bass slot's
// equalisers lift its treble by up to 13 dB, noise included).
struct BuiltSlot
{
    const char* name;
    int slot;
    float mode;
    bool bass;
    double bound;

    float selection() const { return static_cast<float>(slot) / 6.0f + 0.01f; }
    // Amps 1 to 5 have seven controls each, the bass amp nine of its own.
    int parameter(AmpSimulator::AmpControl control) const
    {
        if (!bass)
            return AmpSimulator::ampControl(slot + 1, control);
        return control == AmpSlotControls::ampMode
                   ? AmpSimulator::amp6Mode
                   : (control == AmpSlotControls::ampGain ? AmpSimulator::amp6Gain : AmpSimulator::amp6Volume);
    }
    // The bass amp's sweep keeps to the parameters that reach it: the switches, the pedal and its own.
    bool sweeps(int index) const
    {
        return !bass || index < AmpSimulator::firstAmpParameter || index >= AmpSimulator::amp6Mode;
    }
};
const BuiltSlot builtSlots[] = { { "modern rhythm", 0, 1.0f, false, 10.0 }, { "classic rhythm", 1, 1.0f, false, 10.0 },
                                 { "lead", 2, 1.0f, false, 10.0 },          { "clean 1", 3, 1.0f, false, 10.0 },
                                 { "clean 2", 4, 1.0f, false, 10.0 },       { "bass", 5, 1.0f, true, 25.0 } };

// A bass's low E: 41.2 Hz with its first overtones, a little over one period.
std::vector<double> lowE(float rate)
{
    std::vector<double> x = sineWave(0.6, 41.2, rate, static_cast<int>(rate / 40.0f));
    const auto second = sineWave(0.25, 82.4, rate, static_cast<int>(x.size()));
    const auto third = sineWave(0.1, 123.6, rate, static_cast<int>(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += second[i] + third[i];
    return x;
}

void playWithThePedal(AmpSimulator& amp, const BuiltSlot& slot)
{
    amp.setParameterValue(AmpSimulator::ampModel, slot.selection());
    amp.setParameterValue(AmpSimulator::odStatus, 1.0f);
    amp.setOverdrivesActive(true);
}
} // namespace

TEST(AmpSimulatorSignal, EveryParameterSweptStaysFiniteAndBoundedAtEachHostRate)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    for (const auto& slot : builtSlots)
        for (float rate : { 44100.0f, 48000.0f, 96000.0f })
        {
            OversampledAmpSimulator rig(rate);
            AmpSimulator& amp = *rig.amp;
            playWithThePedal(amp, slot);
            std::vector<std::vector<double>> inputs{ sineWave(0.5, 220.0, rate, rig.block) };
            for (auto& x : inputs[0])
                x += noise(random);
            if (slot.bass)
                inputs.push_back(lowE(rate));

            for (const auto& input : inputs)
                for (int index = 0; index < AmpSimulator::numParameters; ++index)
                {
                    if (!slot.sweeps(index))
                        continue;
                    const float before = amp.getParameterValue(index);
                    for (float v : { 0.0f, 0.3f, 0.7f, 1.0f })
                    {
                        amp.setParameterValue(index, v);
                        const auto out = rig.run(input);
                        for (const double y : out)
                            ASSERT_TRUE(std::isfinite(y) && std::abs(y) < slot.bound)
                                << slot.name << " " << rate << " " << index << " " << v << " " << y;
                    }
                    amp.setParameterValue(index, before);
                }
        }
}

TEST(AmpSimulatorSignal, SilenceGivesSilenceAtEachHostRate)
{
    for (const auto& slot : builtSlots)
        for (const float mode : { slot.mode, 1.0f - slot.mode })
            for (float rate : { 44100.0f, 48000.0f, 96000.0f })
            {
                OversampledAmpSimulator rig(rate);
                playWithThePedal(*rig.amp, slot);
                rig.amp->setParameterValue(slot.parameter(AmpSlotControls::ampMode), mode);
                rig.amp->setParameterValue(slot.parameter(AmpSlotControls::ampGain), 1.0f);
                EXPECT_LT(peak(rig.run(std::vector<double>((size_t)rate / 4, 0.0))), 1e-9)
                    << slot.name << " mode " << mode << " " << rate;

                // After a loud passage and a reset, silence again at once.
                rig.run(sineWave(0.8, 330.0, rate, static_cast<int>(rate) / 4));
                rig.oversampler.reset();
                EXPECT_LT(peak(rig.run(std::vector<double>((size_t)rate / 8, 0.0))), 1e-9)
                    << slot.name << " mode " << mode << " " << rate;
            }
}

// Printed, not judged strictly: the strongest component that is not a harmonic (nor DC), relative to
// the fundamental, for a sine through each built amp at high gain at 48 kHz (the clean amps with
// their volume up too, where they break up). At 1 kHz every alias folds onto a harmonic (48 kHz is
// a multiple of it), so 997 Hz shows what 1 kHz hides.
TEST(AmpSimulatorSignal, AliasingOfTheBuiltAmpsAtHighGain)
{
    const float rate = 48000.0f;
    const size_t n = 32768;
    for (const auto& slot : builtSlots)
        for (double f0 : { 997.0, 1000.0, 5000.0 })
        {
            OversampledAmpSimulator rig(rate, 256);
            AmpSimulator& amp = *rig.amp;
            amp.setParameterValue(AmpSimulator::ampModel, slot.selection());
            amp.setParameterValue(slot.parameter(AmpSlotControls::ampMode), slot.mode);
            amp.setParameterValue(slot.parameter(AmpSlotControls::ampGain), 1.0f);
            if (slot.slot >= 3) // the clean amps and the bass amp
                amp.setParameterValue(slot.parameter(AmpSlotControls::ampVolume), 1.0f);
            const auto out = rig.run(sineWave(0.5, f0, rate, static_cast<int>(n + 24000)));
            const auto spectrum = windowedSpectrum(out.data() + 24000, n);

            const double binWidth = rate / static_cast<double>(n);
            auto nearHarmonic = [&](size_t k)
            {
                const double f = static_cast<double>(k) * binWidth;
                const double h = std::round(f / f0);
                return std::abs(f - h * f0) <= 6.0 * binWidth;
            };
            const size_t fundamental = static_cast<size_t>(std::lround(f0 / binWidth));
            double fundamentalLevel = 0.0;
            for (size_t k = fundamental - 3; k <= fundamental + 3; ++k)
                fundamentalLevel = std::max(fundamentalLevel, spectrum[k]);
            double strongest = 0.0, at = 0.0;
            for (size_t k = 1; k < spectrum.size(); ++k)
                if (!nearHarmonic(k) && spectrum[k] > strongest)
                {
                    strongest = spectrum[k];
                    at = static_cast<double>(k) * binWidth;
                }
            const double db = 20.0 * std::log10(strongest / fundamentalLevel);
            std::printf("[ aliasing ] %s, %.0f Hz sine, 48 kHz, x4: strongest non-harmonic %.1f dB at %.0f Hz\n",
                        slot.name, f0, db, at);
            EXPECT_LT(db, -20.0) << slot.name << " " << f0;
        }
}
