/*
 * Runs a two-input tube amp over blocks of samples: the selected input's triode and coupling
 * network, then a shared gain and follower stage, tone stack, power amp response and power stage.
 * The constructor builds the stages in chain order, since most networks take their source
 * resistance from the stage before them, then sends the knob defaults and settles the chain
 * through both inputs. processChain keeps the working signal in the output buffer, and knobChanged
 * translates amp parameters into the networks' own knob numbers.
 */
#include "dsp/amps/Plexi1987.h"

#include "dsp/amps/StaggeredStretches.h"
#include "dsp/valves/ValveConstants.h"

namespace Vantor
{

namespace
{
AmpModelFrame::ModelSpec modelSpec()
{
    PentodeCircuit tube;
    tube.plateSupplyVoltage = 450.0;
    tube.screenSupplyVoltage = 445.0;
    tube.gridResistance = 5600.0;
    tube.screenResistance = 1000.0;
    tube.plateResistance = 2200.0;
    tube.cathodeResistance = 1.0;

    return { 5e-4, Plexi1987::normalPath, Plexi1987::channel, { tube } };
}

// The two first triodes differ only in their cathode network.
TriodeCircuit firstTriodeCircuit(double cathodeResistance, double cathodeCapacitance)
{
    TriodeCircuit c;
    c.supplyVoltage = 225.0;
    c.gridResistance = 68e3;
    c.plateResistance = 100e3;
    c.cathodeResistance = cathodeResistance;
    c.plateLoadResistance = 1e6;
    c.couplingCapacitance = 1e-7;
    c.cathodeCapacitance = cathodeCapacitance;
    return c;
}

// 820 ohm with 320 uF is a time constant of about 0.26 s, so this cathode is bypassed over the
// whole audio band but moves slowly towards its rest.
TriodeCircuit normalTriodeCircuit()
{
    return firstTriodeCircuit(820.0, 3.2e-4);
}

// 2.7k with 0.68 uF is about 1.8 ms, a corner near 87 Hz by the RC alone; below it the cathode
// resistor's feedback lowers the gain.
TriodeCircuit brightTriodeCircuit()
{
    return firstTriodeCircuit(2.7e3, 6.8e-7);
}

CoupledTriodeCircuit secondStageCircuit()
{
    CoupledTriodeCircuit c;
    c.gainStage.supplyVoltage = 229.0;
    c.gainStage.gridResistance = 100e3;
    c.gainStage.plateResistance = 100e3;
    c.gainStage.cathodeResistance = 820.0;
    c.gainStage.plateLoadResistance = 1e7;
    c.gainStage.cathodeCapacitance = 6.8e-7;
    c.follower.supplyVoltage = 229.0;
    c.follower.gridResistance = 100e3;
    c.follower.cathodeResistance = 100e3;
    c.follower.cathodeLoadResistance = 50e3;
    c.follower.cathodeCapacitance = 1e-5;
    return c;
}
} // namespace

// The members are references, bound in the header's declaration order whatever the order written
// here. Moving a network above the stage whose output resistance it asks for would use a reference
// that is not bound yet.
Plexi1987::Plexi1987(const String& name, float sampleRate)
    : AmpModelFrame(name, numParameters, sampleRate, modelSpec()),
      normalTriode(addStage<TriodeStageSolver>(&quadraticVantorTriodeModel, normalTriodeCircuit(),
                                               static_cast<double>(sampleRate))),
      brightTriode(addStage<TriodeStageSolver>(&quadraticVantorTriodeModel, brightTriodeCircuit(),
                                               static_cast<double>(sampleRate))),
      normalInput(addSmoothed(
          std::make_unique<Plexi1987Interstage12Normal>(normalTriode.getOutputResistance(), getSampleRate()))),
      brightInput(addSmoothed(
          std::make_unique<Plexi1987Interstage12Bright>(brightTriode.getOutputResistance(), getSampleRate()))),
      secondStage(addStage<CathodeFollowerBypassedCathodeInputStage>(&zoelzerKorenTriodeModel, secondStageCircuit(),
                                                                     static_cast<double>(sampleRate))),
      tonestack(addFactorized(
          std::make_unique<Plexi1987Tonestack>(secondStage.getFollowerOutputResistance(), getSampleRate()))),
      powerAmp(addFactorized(std::make_unique<Plexi1987LinearizedPowerAmp>(powerAmpSourceResistance, getSampleRate())))
{
    normalTriode.setLoadCompensation(true);
    brightTriode.setLoadCompensation(true);
    normalTriode.setLawVoltagesFromCurrents(true);
    brightTriode.setLawVoltagesFromCurrents(true);
    // The Normal triode's 320 uF cathode capacitor would still be creeping toward its rest when the
    // chain's output first looks quiet; both first triodes start the settle from their rest instead.
    normalTriode.solveOperatingPoint();
    brightTriode.solveOperatingPoint();

    // An entry's position is its parameter index, so the list must follow the Parameter enum: the
    // eighth, "Volume", is index 7.
    defineParameters({ { "Status", 1.0f },
                       { "Channel", 0.0f },
                       { "Gain", 0.5f },
                       { "Bass", 0.5f },
                       { "Mids", 0.5f },
                       { "Treble", 0.5f },
                       { "Presence", 0.5f },
                       { "Volume", 0.5f } });
    // The defaults go out before the settle, so that the rest state belongs to the networks as
    // these knobs set them.
    sendAllParameters();

    // Both inputs run every pass, the Normal one first; the shared stages see each input's sample.
    settleToSteadyState({ normalPath, brightPath });
}

Plexi1987::~Plexi1987() = default;

// Covers both first triodes, not just the selected one, because either path can be the next to
// run.
void Plexi1987::storeSettledState()
{
    normalTriode.storeState(true);
    brightTriode.storeState(true);
    secondStage.storeRestState();
}

void Plexi1987::processChain(const double* input, double* output, int numSamples, int path) noexcept
{
    // Stage by stage, except that the input's triode and the second stage solve in one loop, staggered by a stretch
    // across the input's network.
    const auto firstStages = [&](TriodeStageSolver& triode, auto& network)
    {
        // With 100 samples, the triode and network take 0 to 63; the triode then takes 64 to 99
        // beside the second stage on 0 to 35, and the second stage finishes 36 to 63 alone. The
        // network follows on 64 to 99 and the second stage last. A block of 64 or fewer never
        // enters the joint loop.
        runStaggered<64>(
            numSamples, [&](int at, int length) { triode.processBlock(input + at, output + at, length); },
            [&](int at, int length) { network.processBlock(output + at, output + at, length); },
            [&](int firstAt, int secondAt, int length)
            {
                // The second stage works in place on samples the network has already filtered, a
                // full stretch behind the triode, so their ranges do not overlap.
                triode.processBlockBeside(input + firstAt, output + firstAt, secondStage, output + secondAt,
                                          output + secondAt, length);
            },
            [&](int at, int length) { secondStage.processBlockSolved(output + at, output + at, length); });
    };
    // One input runs per call, and a path other than brightPath falls to the Normal one.
    if (path == brightPath)
        firstStages(brightTriode, brightInput);
    else
        firstStages(normalTriode, normalInput);
    tonestack.processBlockAsSamplesThen(powerAmp, output, output, numSamples);
    powerStage().processBlock(output, output, numSamples);
}

// A knob's place in the braces is its number inside the network: volume, parameter 7, becomes knob
// 3 of the tone stack.
void Plexi1987::knobChanged(int index, float value)
{
    if (index == gain)
    {
        // The idle input gets the knob too, so a channel switch finds it at the current gain.
        setSmoothedKnob(normalInput, 0, value);
        setSmoothedKnob(brightInput, 0, value);
    }
    else if (!setFactorizedKnobAmong(tonestack, { bass, mids, treble, volume }, index, value))
        setFactorizedKnobAmong(powerAmp, { presence }, index, value);
}

} // namespace Vantor
