#include "dsp/amps/SuperReverb.h"

#include "dsp/amps/StaggeredStretches.h"
#include "dsp/valves/ValveConstants.h"

namespace Vantor
{

namespace
{
constexpr int onlyPath = 0;

TriodeCircuit firstTriodeCircuit()
{
    TriodeCircuit c;
    c.supplyVoltage = 410.0;
    c.gridResistance = 68e3;
    c.plateResistance = 100e3;
    c.cathodeResistance = 1.5e3;
    c.plateLoadResistance = 100e3;
    c.couplingCapacitance = 1e-6;
    c.cathodeCapacitance = 2.5e-5;
    return c;
}

// Its grid-plate capacitance is part of the tone stack's network, so its valve record has none.
TriodeCircuit secondTriodeCircuit()
{
    TriodeCircuit c;
    c.supplyVoltage = 410.0;
    c.gridResistance = 120e3;
    c.plateResistance = 100e3;
    c.cathodeResistance = 820.0;
    c.plateLoadResistance = 440e3;
    c.couplingCapacitance = 4.7e-8;
    c.cathodeCapacitance = 2.5e-5;
    return c;
}

AmpModelFrame::ModelSpec modelSpec()
{
    PentodeCircuit tube;
    tube.plateSupplyVoltage = 465.0;
    tube.screenSupplyVoltage = 460.0;
    tube.gridResistance = 1500.0;
    tube.screenResistance = 470.0;
    tube.plateResistance = 2200.0;
    tube.cathodeResistance = 1.0;

    // "Bright" stands where the others choose their path, and chooses from one.
    return { 5e-4, onlyPath, SuperReverb::bright, { tube, 1 }, 1 };
}
} // namespace

SuperReverb::SuperReverb(const String& name, float sampleRate)
    : AmpModelFrame(name, numParameters, sampleRate, modelSpec()),
      firstTriode(addStage<TriodeStageSolver>(&quadraticVantorTriodeModel, firstTriodeCircuit(),
                                              static_cast<double>(sampleRate))),
      tonestack(addFactorized(
          std::make_unique<SuperReverbTonestackNormal>(firstTriode.getOutputResistance(), getSampleRate()))),
      secondTriode(addStage<TriodeStageSolver>(&quadraticVantorTriodeModelNoCapacitance, secondTriodeCircuit(),
                                               static_cast<double>(getSampleRate()))),
      powerAmp(addFactorized(std::make_unique<SuperReverbLinearizedPowerAmpWithPresence>(
          secondTriode.getOutputResistance(), getSampleRate()))),
      inputFilter(addStage<SuperReverbInputFilter>(inputSourceResistance, getSampleRate()))
{
    firstTriode.setLoadCompensation(true);
    secondTriode.setLoadCompensation(true);
    firstTriode.setLawVoltagesFromCurrents(true);
    secondTriode.setLawVoltagesFromCurrents(true);

    // Slot 3 keeps the framework's placeholder: it is declared by no name.
    defineParameters({ { "Status", 1.0f },
                       { "Bright", 0.0f },
                       { "Gain", 0.5f },
                       { nullptr, 0.5f },
                       { "Bass", 0.5f },
                       { "Mids", 0.5f },
                       { "Treble", 0.5f },
                       { "Presence", 0.5f },
                       { "Volume", 0.5f } });
    sendAllParameters();

    // Both triodes start at their DC operating point: from their first guess the coupling capacitors
    // would need over 1e5 passes to decay, and still hand the networks after them a step at every reset.
    firstTriode.solveOperatingPoint();
    secondTriode.solveOperatingPoint();
    settleToSteadyState({ onlyPath });
}

SuperReverb::~SuperReverb() = default;

void SuperReverb::storeSettledState()
{
    firstTriode.storeState(true);
    secondTriode.storeState(true);
}

void SuperReverb::processChain(const double* input, double* output, int numSamples, int) noexcept
{
    // The two triodes solve side by side in one loop that carries the tone stack between them and the power amp's
    // response after them; a crossfading tone stack runs over stretches, the triodes staggered by one across it.
    const bool inOneLoop = tonestack.withHeldRun(
        [&](HeldSectionRun<double>& between)
        {
            const bool withPowerAmp = powerAmp.withHeldRun(
                [&](HeldSectionRun<double>& after) {
                    TriodeStageSolver::processChainSideBySide(firstTriode, input, between, secondTriode, after, output,
                                                              numSamples);
                });
            if (withPowerAmp)
                return;
            HeldSectionRun<double> throughout;
            TriodeStageSolver::processChainSideBySide(firstTriode, input, between, secondTriode, throughout, output,
                                                      numSamples);
            powerAmp.processBlockAsSamples(output, output, numSamples);
        });
    if (!inOneLoop)
    {
        runStaggered<16>(
            numSamples, [&](int at, int length) { firstTriode.processBlock(input + at, output + at, length); },
            [&](int at, int length) { tonestack.processBlockAsSamples(output + at, output + at, length); },
            [&](int firstAt, int secondAt, int length)
            {
                TriodeStageSolver::processBlocksSideBySide(firstTriode, input + firstAt, output + firstAt, secondTriode,
                                                           output + secondAt, output + secondAt, length);
            },
            [&](int at, int length) { secondTriode.processBlock(output + at, output + at, length); });
        powerAmp.processBlockAsSamples(output, output, numSamples);
    }
    powerStage().processBlock(output, output, numSamples);
}

void SuperReverb::knobChanged(int index, float value)
{
    if (!setFactorizedKnobAmong(tonestack, { bass, mids, treble, gain, brightSwitch }, index, value))
        setFactorizedKnobAmong(powerAmp, { volume, presence }, index, value);
}

} // namespace Vantor
