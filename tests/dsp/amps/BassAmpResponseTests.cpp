// The bass amp's small-signal response against the one worked out from its parts (see
// SmallSignalReference.h): quiet sines at a few frequencies with the knobs at both ends. Each stage
// network is built afresh here with the knob its parameter is meant to reach, so that a swapped knob or
// a network left out shows. Besides the stage networks, valve slopes and coupling high-passes, the
// chain holds the 50 Hz peaking filter, the voicing equaliser below "Ch1 Mode" 0.5, and the fixed and
// switched gains: 1.5 into the cathodyne, the volume, 0.025 * 0.25 into the power stage, 4 after it,
// the ultra high, ultra low and mode gains and the output gain 0.001 (the mode drive and its inverse
// cancel in the linear region, as does the limiter's slope of 1).

#include "dsp/amps/BassAmp.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"
#include "tests/dsp/amps/SmallSignalReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace Vantor;
using namespace SmallSignalReference;

namespace
{
// Any rate shows the cascade; the lowest keeps the test quick.
constexpr float rate = 44100.0f;

// A peaking band's digital response at hz.
Complex bandResponse(const VicanekFilter<double>& f, double hz)
{
    const Complex zInverse = std::polar(1.0, -2.0 * Vantor::pi<double> * hz / static_cast<double>(rate));
    return (f.b0 + zInverse * (f.b1 + zInverse * f.b2)) / (1.0 + zInverse * (f.a1 + zInverse * f.a2));
}

struct Knobs
{
    float mode = 0.0f, gain = 0.5f, ultraLow = 0.0f, ultraHigh = 0.0f, bass = 0.5f, mids = 0.5f, midRange = 0.5f,
          treble = 0.5f, volume = 0.5f, balance = 0.5f;
};

// What the amp should give for a quiet sine at hz, as a complex gain.
Complex expectedResponse(const BassAmp& amp, const Knobs& k, double hz)
{
    BassAmpInputFilter input(BassAmp::inputSourceResistance, rate);
    input.setParameter(0, k.mode, true);
    BassAmpInterstage interstage(amp.getInputStage().getFollowerOutputResistance(), rate);
    interstage.setParameter(0, k.gain, false);
    interstage.setParameter(1, k.ultraLow, false);
    interstage.setParameter(2, k.ultraHigh, true);
    BassAmpTonestack tonestack(amp.getTriodeStage().getOutputResistance(), rate);
    tonestack.setParameter(0, k.bass, false);
    tonestack.setParameter(1, k.treble, true);
    BassAmpMidControl midControl(rate);
    midControl.setParameter(0, k.mids, false);
    midControl.setParameter(1, k.midRange, true);
    BassAmpLinearizedPowerAmp powerAmp(rate);
    powerAmp.setParameter(0, k.balance, true);

    const int ultraLowPosition = k.ultraLow < 1.0f / 3.0f ? 0 : (k.ultraLow < 2.0f / 3.0f ? 1 : 2);
    const auto fiftyHertz = makePeakBand(rate, 50.0f, 0.7f, ultraLowPosition == 2 ? 1.4125376f : 1.0f, 1.0f);
    const bool modeOn = k.mode >= 0.5f;

    const auto& power = const_cast<BassAmp&>(amp).getPowerStage();
    const auto& pair = *const_cast<ParametricPushPullPentodeCoupledStages&>(power).getStages(power.getTubeType());
    const double drive = power.getGridBias();
    const double powerSlope = slope(*pair.getFirstSide().getCurves().outputVoltage, drive) +
                              1.06 * slope(*pair.getSecondSide().getCurves().outputVoltage, drive);
    const double valveGain =
        slope(*amp.getInputStage().getOutputCurve(), 0.0) * amp.getInputStage().getOutputScale() *
        slope(amp.getTriodeStage().getTransferCurve(), 0.0) * amp.getTriodeStage().getOutputScale() *
        slope(amp.getCathodyneStage().getTransferCurve(), 0.0) * amp.getCathodyneStage().getOutputScale() * powerSlope;
    const double fixedGain = 1.5 * static_cast<double>(k.volume) * 0.025 * 0.25 * 4.0 *
                             (k.ultraHigh >= 0.5f ? 1.0 : 1.75) * (ultraLowPosition == 1 ? 0.65 : 1.0) *
                             (modeOn ? 1.0 : 0.45) * 0.001;

    Complex h = valveGain * fixedGain * std::pow(couplingHighPass(hz, rate), 4);
    h *= filterResponse(input, hz, rate) * filterResponse(interstage, hz, rate) * filterResponse(tonestack, hz, rate) *
         filterResponse(midControl, hz, rate) * filterResponse(powerAmp, hz, rate) * bandResponse(fiftyHertz, hz);
    if (!modeOn)
        for (const auto& band : { makePeakBand(rate, 400.0f, 4.2f, 2.1877615f, 1.0f),
                                  makePeakBand(rate, 1775.0f, 0.8f, 0.35481337f, 1.0f) })
            h *= bandResponse(band, hz);
    return h;
}

void apply(BassAmp& amp, const Knobs& k)
{
    for (int i = 0; i < BassAmp::numParameters; ++i)
        amp.setParameterValue(i, amp.getParameterSavedValue(i));
    const std::pair<int, float> values[] = {
        { BassAmp::mode, k.mode },           { BassAmp::gain, k.gain },     { BassAmp::ultraLow, k.ultraLow },
        { BassAmp::ultraHigh, k.ultraHigh }, { BassAmp::bass, k.bass },     { BassAmp::mids, k.mids },
        { BassAmp::midRange, k.midRange },   { BassAmp::treble, k.treble }, { BassAmp::volume, k.volume },
        { BassAmp::balance, k.balance },
    };
    for (const auto& [index, value] : values)
        amp.setParameterValue(index, value);
}
} // namespace

TEST(BassAmpResponse, QuietSinesFollowTheCascadeOfTheStages)
{
    BassAmp amp("Bass", 44100.0f);
    amp.setSampleRate(rate);

    std::vector<std::pair<const char*, Knobs>> settings;
    auto add = [&](const char* name, auto change)
    {
        Knobs k;
        change(k);
        settings.emplace_back(name, k);
    };
    // Each knob at both ends, each switch in each position, two or three changes at a time.
    add("defaults", [](Knobs&) {});
    add("mode on, balance 0", [](Knobs& k) { k.mode = 1.0f, k.balance = 0.0f; });
    add("gain 1, ultra high", [](Knobs& k) { k.gain = 1.0f, k.ultraHigh = 1.0f; });
    add("gain 0, ultra low 2", [](Knobs& k) { k.gain = 0.0f, k.ultraLow = 1.0f; });
    add("ultra low 1", [](Knobs& k) { k.ultraLow = 0.5f; });
    add("bass 1, treble 0", [](Knobs& k) { k.bass = 1.0f, k.treble = 0.0f; });
    add("bass 0, treble 1", [](Knobs& k) { k.bass = 0.0f, k.treble = 1.0f; });
    add("mids 1, low", [](Knobs& k) { k.mids = 1.0f, k.midRange = 0.0f; });
    add("mids 0, high, volume 1, balance 1",
        [](Knobs& k) { k.mids = 0.0f, k.midRange = 1.0f, k.volume = 1.0f, k.balance = 1.0f; });

    const int settle = static_cast<int>(0.15f * rate), measure = static_cast<int>(0.1f * rate);
    for (const auto& [name, knobs] : settings)
    {
        apply(amp, knobs);
        for (double hz : { 50.0, 200.0, 900.0, 3000.0, 10000.0 })
        {
            amp.reset();
            const auto input = sineWave(1e-4, hz, rate, settle + measure);
            std::vector<double> output(input.size());
            amp.processMono(input.data(), output.data(), static_cast<int>(input.size()));
            const double measured = toneAmplitude(output, hz, rate, static_cast<size_t>(settle)) / 1e-4;
            const double expected = std::abs(expectedResponse(amp, knobs, hz));
            EXPECT_NEAR(20.0 * std::log10(measured / expected), 0.0, 0.05) << name << " at " << hz << " Hz";
        }
    }
}
