/*
 * Assembles a two-path guitar amplifier from valve stages and linear networks and runs audio
 * blocks through it. The constructor fills in the circuits, creates the stages in signal order,
 * sends the knob values and then settles both paths. During processing a path has only its own
 * front end, while everything from the second triode on is shared and keeps one running state.
 * Knob changes handled here go to the linear networks and leave the valve circuits alone.
 */
#include "dsp/amps/Jcm800.h"

#include "dsp/valves/ValveConstants.h"

namespace Vantor
{

namespace
{
constexpr int highGainPath = 1, lowGainPath = 0;

TriodeCircuit firstTriodeCircuit()
{
    TriodeCircuit c;
    c.supplyVoltage = 334.0;
    c.gridResistance = 68e3;
    c.plateResistance = 100e3;
    c.cathodeResistance = 2.7e3;
    c.plateLoadResistance = 1.47e6;
    c.couplingCapacitance = 2.2e-8;
    c.cathodeCapacitance = 6.8e-7;
    return c;
}

// No cathode capacitance is set, because the stage built from this circuit has an unbypassed
// cathode.
TriodeCircuit secondTriodeCircuit()
{
    TriodeCircuit c;
    c.supplyVoltage = 334.0;
    c.gridResistance = 235e3;
    c.plateResistance = 100e3;
    c.cathodeResistance = 10e3;
    c.plateLoadResistance = 940e3;
    c.couplingCapacitance = 2.2e-8;
    return c;
}

// The follower has no plate resistor entry; its load hangs on the cathode. Its 100k grid
// resistance equals the gain stage's plate resistor, to which the grid is directly coupled.
CoupledTriodeCircuit cathodeFollowerCircuit()
{
    CoupledTriodeCircuit c;
    c.gainStage.supplyVoltage = 348.0;
    c.gainStage.gridResistance = 235e3;
    c.gainStage.plateResistance = 100e3;
    c.gainStage.cathodeResistance = 820.0;
    c.gainStage.plateLoadResistance = 1e7;
    c.follower.supplyVoltage = 348.0;
    c.follower.gridResistance = 100e3;
    c.follower.cathodeResistance = 100e3;
    c.follower.cathodeLoadResistance = 50e3;
    c.follower.cathodeCapacitance = 1e-5;
    return c;
}

// A free function, because its result is an argument to the base constructor, which runs before
// any member of Jcm800 exists.
AmpModelFrame::ModelSpec modelSpec()
{
    PentodeCircuit tube;
    tube.plateSupplyVoltage = 467.0;
    tube.screenSupplyVoltage = 464.0;
    tube.gridResistance = 5600.0;
    tube.screenResistance = 1000.0;
    tube.plateResistance = 2200.0;
    tube.cathodeResistance = 1.0;

    return { 5e-4, highGainPath, Jcm800::mode, { tube } };
}
} // namespace

// Members are initialised in the order the header declares them, whatever the order here. Several
// networks ask an earlier stage for its output resistance, so moving a declaration could read a
// reference that is not yet bound.
Jcm800::Jcm800(const String& name, float sampleRate)
    : AmpModelFrame(name, numParameters, sampleRate, modelSpec()),
      firstTriode(addStage<TriodeStageSolver>(&quadraticVantorTriodeModel, firstTriodeCircuit(),
                                              static_cast<double>(sampleRate))),
      highGainNetwork(
          addSmoothed(std::make_unique<Jcm800Interstage12>(firstTriode.getOutputResistance(), getSampleRate()))),
      lowGainNetwork(addSmoothed(std::make_unique<Jcm800Interstage12>(lowGainSourceResistance, getSampleRate()))),
      secondTriode(addStage<UnbypassedCathodeTriodeStage>(&zoelzerKorenTriodeModel, secondTriodeCircuit(), 0,
                                                          static_cast<double>(getSampleRate()))),
      couplingNetwork(addStage<Jcm800Interstage23>(secondTriode.getOutputResistance(), getSampleRate())),
      cathodeFollower(addStage<CathodeFollowerUnbypassedCathodeInputStage>(
          &zoelzerKorenTriodeModel, cathodeFollowerCircuit(), static_cast<double>(getSampleRate()), true)),
      tonestack(addFactorized(
          std::make_unique<Jcm800Tonestack>(cathodeFollower.getFollowerOutputResistance(), getSampleRate()))),
      powerAmp(addFactorized(std::make_unique<Jcm800LinearizedPowerAmp>(powerAmpSourceResistance, getSampleRate())))
{
    // Both options are set before settling, so the steady state is found with the same solver
    // settings that later process audio.
    firstTriode.setLoadCompensation(true);
    firstTriode.setLawVoltagesFromCurrents(true);

    // Entries follow the enum from status to volume, since knobChanged compares against those
    // indexes; the bias and pentode parameters are not in this list.
    defineParameters({ { "Status", 1.0f },
                       { "Mode", 1.0f },
                       { "Gain", 0.5f },
                       { "Bass", 0.5f },
                       { "Mids", 0.5f },
                       { "Treble", 0.5f },
                       { "Presence", 0.5f },
                       { "Volume", 0.5f } });
    sendAllParameters();

    // Both paths run every pass, the high-gain one first; the shared stages see each path's sample.
    settleToSteadyState({ highGainPath, lowGainPath });
}

Jcm800::~Jcm800() = default;

// Every stage feeds only the next, so the chain runs stage by stage over the block, each stage's state
// kept in locals across its loop; the output is the same as running each sample through the whole chain.
void Jcm800::processChain(const double* input, double* output, int numSamples, int path) noexcept
{
    // Either branch leaves its result in output, and the shared stages then work in place from
    // there.
    if (path == highGainPath)
    {
        firstTriode.processBlock(input, output, numSamples);
        highGainNetwork.processBlock(output, output, numSamples);
    }
    else
        lowGainNetwork.processBlock(input, output, numSamples);

    secondTriode.processBlockTabulated(output, output, numSamples);
    couplingNetwork.processBlock(output, output, numSamples);
    cathodeFollower.processBlockTabulated(output, output, numSamples);
    tonestack.processBlockAsSamplesThen(powerAmp, output, output, numSamples);
    powerStage().processBlock(output, output, numSamples);
}

// A place in a braced list is the knob number inside that filter, not the parameter index.
// Presence, parameter 6, is not among the tone stack's knobs, so the second list is tried, where
// it stands second and becomes knob 1; volume, parameter 7, becomes knob 0.
void Jcm800::knobChanged(int index, float value)
{
    // Both gain networks get the value whichever path is playing, so a mode switch finds the other
    // one at the same setting.
    if (index == gain)
    {
        setSmoothedKnob(highGainNetwork, 0, value);
        setSmoothedKnob(lowGainNetwork, 0, value);
    }
    else if (!setFactorizedKnobAmong(tonestack, { bass, mids, treble }, index, value))
        setFactorizedKnobAmong(powerAmp, { volume, presence }, index, value);
}

} // namespace Vantor
