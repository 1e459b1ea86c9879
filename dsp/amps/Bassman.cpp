#include "dsp/amps/Bassman.h"

#include "dsp/valves/ValveConstants.h"

namespace Vantor
{

namespace
{
// The active triode and the idle one beside it, sharing the cathode resistor and its bypass.
LoadedTriodeCircuit firstTriodeCircuit()
{
    LoadedTriodeCircuit c;
    c.supplyVoltage = 325.0;
    c.gridResistance = 68e3;
    c.plateResistance = 100e3;
    c.cathodeResistance = 820.0;
    c.plateLoadResistance = 1e6;
    c.couplingCapacitance = 1e-6;
    c.cathodeCapacitance = 2.5e-4;
    c.idleSupplyVoltage = 325.0;
    c.idlePlateResistance = 100e3;
    c.idleLoadResistance = 1e6;
    c.idleCouplingCapacitance = 1e-6;
    return c;
}

// The gain triode's grid sees the first stage's output resistance and the 270k grid stopper.
CoupledTriodeCircuit cathodeFollowerCircuit(double sourceResistance)
{
    CoupledTriodeCircuit c;
    c.gainStage.supplyVoltage = 325.0;
    c.gainStage.gridResistance = sourceResistance + 270e3;
    c.gainStage.plateResistance = 100e3;
    c.gainStage.cathodeResistance = 820.0;
    c.gainStage.plateLoadResistance = 1e7;
    c.follower.supplyVoltage = 325.0;
    c.follower.gridResistance = 100e3;
    c.follower.cathodeResistance = 100e3;
    c.follower.cathodeLoadResistance = 60e3;
    c.follower.cathodeCapacitance = 1e-5;
    return c;
}

AmpModelFrame::ModelSpec modelSpec()
{
    PentodeCircuit tube;
    tube.plateSupplyVoltage = 432.0;
    tube.screenSupplyVoltage = 430.0;
    tube.gridResistance = 100.0;
    tube.screenResistance = 470.0;
    tube.plateResistance = 2200.0;
    tube.cathodeResistance = 1.0;

    return { 5e-4, Bassman::normalPath, Bassman::mode, { tube, 1 } };
}
} // namespace

Bassman::Bassman(const String& name, float sampleRate)
    : AmpModelFrame(name, numParameters, sampleRate, modelSpec()),
      firstTriode(addStage<LoadedTriodeStageSolver>(&quadraticVantorTriodeModel, firstTriodeCircuit(),
                                                    static_cast<double>(sampleRate))),
      normalInput(
          addSmoothed(std::make_unique<BassmanInterstage12Normal>(firstTriode.getOutputResistance(), getSampleRate()))),
      brightInput(
          addSmoothed(std::make_unique<BassmanInterstage12Bright>(firstTriode.getOutputResistance(), getSampleRate()))),
      cathodeFollower(addStage<CathodeFollowerUnbypassedCathodeInputStage>(
          &zoelzerKorenTriodeModel, cathodeFollowerCircuit(firstTriode.getOutputResistance()),
          static_cast<double>(getSampleRate()), true)),
      tonestack(addFactorized(
          std::make_unique<BassmanTonestack>(cathodeFollower.getFollowerOutputResistance(), getSampleRate()))),
      powerAmp(addFactorized(std::make_unique<BassmanLinearizedPowerAmp>(powerAmpSourceResistance, getSampleRate()))),
      inputFilter(addStage<BassmanInputFilter>(inputSourceResistance, getSampleRate()))
{
    firstTriode.setLoadCompensation(true);

    defineParameters({ { "Status", 1.0f },
                       { "Mode", 0.0f },
                       { "Gain", 0.5f },
                       { "Bass", 0.5f },
                       { "Mids", 0.5f },
                       { "Treble", 0.5f },
                       { "Presence", 0.5f },
                       { "Volume", 0.5f } });
    sendAllParameters();

    // The first stage starts at its DC operating point: from its first guess its coupling capacitors
    // (1 uF into 1M) would need well over 1e5 passes to decay, and still hand the networks after
    // them a step at every reset. Both paths run every pass, the Normal one first.
    firstTriode.solveOperatingPoint();
    settleToSteadyState({ normalPath, brightPath });
}

Bassman::~Bassman() = default;

void Bassman::processChain(const double* input, double* output, int numSamples, int path) noexcept
{
    firstTriode.processBlock(input, output, numSamples);
    if (path == brightPath)
        brightInput.processBlock(output, output, numSamples);
    else
        normalInput.processBlock(output, output, numSamples);
    cathodeFollower.processBlockTabulated(output, output, numSamples);
    tonestack.processBlockAsSamplesThen(powerAmp, output, output, numSamples);
    powerStage().processBlock(output, output, numSamples);
}

void Bassman::knobChanged(int index, float value)
{
    if (index == gain)
    {
        setSmoothedKnob(normalInput, 0, value);
        setSmoothedKnob(brightInput, 0, value);
    }
    else if (!setFactorizedKnobAmong(tonestack, { bass, mids, treble }, index, value))
        setFactorizedKnobAmong(powerAmp, { volume, presence }, index, value);
}

} // namespace Vantor
