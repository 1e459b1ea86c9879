/*
 * Builds a two-channel amp chain from fixed component values and runs audio blocks through it. The
 * helper functions describe each tube circuit, and the constructor adds the stages in chain order,
 * feeding the output resistance of one stage into the network or grid that follows it. Blocks pass
 * the shared input filter and first triode, then one channel's branch, then the shared power
 * stage. Knob changes are routed to the filter that owns the knob, and settling runs both channels
 * before the rest states are stored.
 */
#include "dsp/amps/Uberschall.h"

#include "dsp/valves/ValveConstants.h"

namespace Vantor
{

namespace
{
TriodeCircuit firstStageCircuit()
{
    TriodeCircuit c;
    c.supplyVoltage = 309.0;
    c.gridResistance = 73000.0;
    c.plateResistance = 180000.0;
    c.cathodeResistance = 1800.0;
    c.plateLoadResistance = 500000.0;
    c.extraGridPlateCapacitance = 2.2e-11;
    c.couplingCapacitance = 2.2e-8;
    c.cathodeCapacitance = 4.7e-6;
    return c;
}

// The first stage's output resistance is used here as the whole grid resistance, while
// leadSecondStageCircuit adds 68000 ohms in series to the same value. Both second stages are
// therefore tied to the first stage and change when its circuit is edited.
TriodeCircuit cleanSecondStageCircuit(double sourceResistance)
{
    TriodeCircuit c;
    c.supplyVoltage = 383.0;
    c.gridResistance = sourceResistance;
    c.plateResistance = 180000.0;
    c.cathodeResistance = 1500.0;
    c.plateLoadResistance = 112500.0;
    c.cathodeCapacitance = 1e-5;
    return c;
}

TriodeCircuit leadSecondStageCircuit(double sourceResistance)
{
    TriodeCircuit c;
    c.supplyVoltage = 309.0;
    c.gridResistance = sourceResistance + 68000.0;
    c.plateResistance = 100000.0;
    c.cathodeResistance = 2400.0;
    c.plateLoadResistance = 274513.2743362832;
    c.couplingCapacitance = 2.2e-8;
    c.cathodeCapacitance = 4.7e-7;
    return c;
}

// cathodeResistance is the sum of the two halves set below, 1500 + 1500 = 3000, so a change to
// either half has to be carried into the total as well.
HalfBypassedTriodeCircuit leadThirdStageCircuit(double sourceResistance)
{
    HalfBypassedTriodeCircuit c;
    c.supplyVoltage = 309.0;
    c.gridResistance = sourceResistance;
    c.plateResistance = 100000.0;
    c.cathodeResistance = 3000.0;
    c.plateLoadResistance = 470000.0;
    c.couplingCapacitance = 2.2e-8;
    c.cathodeCapacitance = 2.2e-6;
    c.bypassedCathodeResistance = 1500.0;
    c.unbypassedCathodeResistance = 1500.0;
    return c;
}

// Describes two triodes in one stage, a gain stage driving a cathode follower. The gain stage's
// plate load of 999999999 ohms amounts to no load, as the real load, 45000 ohms, sits on the
// follower's cathode. No source resistance is passed in, because the grid resistance is fixed at
// 470000.
CoupledTriodeCircuit leadFollowerCircuit()
{
    CoupledTriodeCircuit c;
    c.gainStage.supplyVoltage = 323.0;
    c.gainStage.gridResistance = 470000.0;
    c.gainStage.plateResistance = 100000.0;
    c.gainStage.cathodeResistance = 820.0;
    c.gainStage.plateLoadResistance = 999999999.0;
    c.follower.supplyVoltage = 323.0;
    c.follower.gridResistance = 100000.0;
    c.follower.cathodeResistance = 100000.0;
    c.follower.cathodeLoadResistance = 45000.0;
    return c;
}

// Plate and cathode resistors are equal at 22000 ohms, as a cathodyne needs for two outputs of
// similar size. The load given here belongs to the cathode side, the one selected by
// cathodeOutput.
CathodyneCircuit phaseInverterCircuit()
{
    CathodyneCircuit c;
    c.supplyVoltage = 383.0;
    c.gridResistance = 10000.0;
    c.gridLeakResistance = 1000000.0;
    c.plateResistance = 22000.0;
    c.biasResistance = 470.0;
    c.cathodeResistance = 22000.0;
    c.cathodeLoadResistance = 100000.0;
    return c;
}

constexpr int cathodeOutput = 1;

// A free function using constants only, so it can run as an argument of the base constructor,
// before any member of Uberschall exists. The cleanPath in the spec agrees with the 0.0 default of
// "Channel" in the constructor.
AmpModelFrame::ModelSpec modelSpec()
{
    PentodeCircuit tube;
    tube.plateSupplyVoltage = 525.0;
    tube.screenSupplyVoltage = 510.0;
    tube.gridResistance = 4700.0;
    tube.screenResistance = 1500.0;
    tube.plateResistance = 2200.0;
    tube.cathodeResistance = 1.0;

    return { Uberschall::outputGainValue, Uberschall::cleanPath, Uberschall::channel, { tube, 1 } };
}
} // namespace

// Each member is a reference bound to what addStage, addDirect or addFactorized returns. Members
// are initialized in the order the header declares them, so a stage must be declared before the
// ones that read its output resistance; otherwise an unbound reference would be used. firstStage
// feeds both branches, and the power-amp filters take the fixed 70000 ohms instead of a value from
// phaseInverter.
Uberschall::Uberschall(const String& name, float sampleRate)
    : AmpModelFrame(name, numParameters, sampleRate, modelSpec()),
      inputFilter(addStage<UberschallInputFilter>(inputSourceResistance, getSampleRate())),
      firstStage(addStage<FullyBypassedCathodeTriodeStage>(&zoelzerKorenTriodeModel, firstStageCircuit(),
                                                           static_cast<double>(sampleRate))),
      cleanInterstage(addDirect<UberschallInterstage12Clean>(firstStage.getOutputResistance(), getSampleRate())),
      cleanSecondStage(addStage<FullyBypassedCathodeTriodeStage>(
          &zoelzerKorenTriodeModel, cleanSecondStageCircuit(firstStage.getOutputResistance()),
          static_cast<double>(sampleRate))),
      cleanTonestack(addFactorized(
          std::make_unique<UberschallTonestackClean>(cleanSecondStage.getOutputResistance(), getSampleRate()))),
      leadInterstage12(addFactorized(
          std::make_unique<UberschallInterstage12Lead>(firstStage.getOutputResistance(), getSampleRate()))),
      leadSecondStage(addStage<FullyBypassedCathodeTriodeStage>(
          &zoelzerKorenTriodeModel, leadSecondStageCircuit(firstStage.getOutputResistance()),
          static_cast<double>(sampleRate))),
      leadInterstage23(addStage<UberschallInterstage23Lead>(leadSecondStage.getOutputResistance(), getSampleRate())),
      leadThirdStage(addStage<HalfBypassedCathodeTriodeStage>(
          &zoelzerKorenTriodeModel, leadThirdStageCircuit(leadSecondStage.getOutputResistance()),
          static_cast<double>(sampleRate))),
      leadInterstage34(addStage<UberschallInterstage34Lead>(leadThirdStage.getOutputResistance(), getSampleRate())),
      leadFollower(addStage<CathodeFollowerUnbypassedCathodeInputStage>(&zoelzerKorenTriodeModel, leadFollowerCircuit(),
                                                                        static_cast<double>(sampleRate), true)),
      leadTonestack(addFactorized(
          std::make_unique<UberschallTonestackLead>(leadFollower.getFollowerOutputResistance(), getSampleRate()))),
      phaseInverter(addStage<CathodyneStage>(&zoelzerKorenTriodeModel, phaseInverterCircuit(), cathodeOutput,
                                             static_cast<double>(sampleRate))),
      cleanPowerAmp(addFactorized(
          std::make_unique<UberschallLinearizedPowerAmpClean>(powerAmpSourceResistance, getSampleRate()))),
      leadPowerAmp(
          addFactorized(std::make_unique<UberschallLinearizedPowerAmpLead>(powerAmpSourceResistance, getSampleRate())))
{
    // The order follows enum Parameter from status to leadShape, 15 entries, and knobChanged
    // compares against the same enum. A new knob needs its place in both.
    defineParameters({ { "Status", 1.0f },
                       { "Channel", 0.0f },
                       { "Clean Gain", 0.5f },
                       { "Clean Bass", 0.5f },
                       { "Clean Mids", 0.5f },
                       { "Clean Treble", 0.5f },
                       { "Clean Presence", 0.5f },
                       { "Clean Volume", 0.5f },
                       { "Lead Gain", 0.5f },
                       { "Lead Bass", 0.5f },
                       { "Lead Mids", 0.5f },
                       { "Lead Treble", 0.5f },
                       { "Lead Presence", 0.5f },
                       { "Lead Volume", 0.5f },
                       { "Lead Shape", 0.0f } });
    showBiasInVolts();
    // Runs after the parameters are defined and before settling, so the steady state is reached
    // with the default knob values. In the constructor body the object is already an Uberschall,
    // so virtual calls from the base reach the overrides in this class.
    sendAllParameters();

    // Both channels run every pass, the lead first; the shared stages see each channel's sample.
    settleToSteadyState({ leadPath, cleanPath });
}

Uberschall::~Uberschall() = default;

// The per-sample triodes rest slightly off their solved operating points; a reset returns them there.
void Uberschall::storeSettledState()
{
    // Lists the triodes run through processBlockSolved, from both channels whichever is selected;
    // the two tabulated stages are not among them. The list type is spelled out because the
    // pointers have different derived types, from which a common type could not be deduced.
    for (BaseTriodeStage* stage :
         std::initializer_list<BaseTriodeStage*>{ &firstStage, &cleanSecondStage, &leadSecondStage, &leadThirdStage })
        stage->storeRestState();
}

// Only the input filter reads input; each later stage works in place on output. A path other than
// leadPath takes the clean branch. The call order has to match the constructor's chain, since each
// network was computed for the resistance of the stage before it.
void Uberschall::processChain(const double* input, double* output, int numSamples, int path) noexcept
{
    inputFilter.processBlock(input, output, numSamples);
    firstStage.processBlockSolved(output, output, numSamples);
    if (path == leadPath)
    {
        leadInterstage12.processBlockAsSamples(output, output, numSamples);
        leadSecondStage.processBlockSolved(output, output, numSamples);
        leadInterstage23.processBlock(output, output, numSamples);
        leadThirdStage.processBlockSolved(output, output, numSamples);
        leadInterstage34.processBlock(output, output, numSamples);
        leadFollower.processBlockTabulated(output, output, numSamples);
        leadTonestack.processBlockAsSamples(output, output, numSamples);
        // The same phase inverter object is called in both branches, because it sits between the
        // channel's own tone stack and its own power-amp response.
        phaseInverter.processBlockTabulated(output, output, numSamples);
        leadPowerAmp.processBlockAsSamples(output, output, numSamples);
    }
    else
    {
        cleanInterstage.processBlock(output, output, numSamples);
        cleanSecondStage.processBlockSolved(output, output, numSamples);
        cleanTonestack.processBlockAsSamples(output, output, numSamples);
        phaseInverter.processBlockTabulated(output, output, numSamples);
        cleanPowerAmp.processBlockAsSamples(output, output, numSamples);
    }
    powerStage().processBlock(output, output, numSamples);
}

// Translates a model parameter index into a filter and that filter's own knob number, which
// differ: "Clean Gain" is knob 1 of its network and "Clean Bass" knob 0. In the two lists at the
// end, position gives the knob number, so cleanVolume is 3 and leadShape is 4, and their order
// must match the parameters[] indices in computeCoefficients.
void Uberschall::knobChanged(int index, float value)
{
    if (index == cleanGain)
        setDirectKnob(cleanInterstage, 1, value);
    else if (index == cleanBass)
        setDirectKnob(cleanInterstage, 0, value);
    else if (index == leadGain)
        setFactorizedKnob(leadInterstage12, 0, value);
    else if (index == leadPresence)
    {
        // Both power-amp filters get the value, including the one whose channel is not running, so
        // a later channel switch finds it up to date.
        setFactorizedKnob(leadPowerAmp, 0, value);
        setFactorizedKnob(cleanPowerAmp, 0, value);
    }
    else if (!setFactorizedKnobAmong(cleanTonestack, { cleanMids, cleanTreble, cleanPresence, cleanVolume }, index,
                                     value))
        setFactorizedKnobAmong(leadTonestack, { leadBass, leadMids, leadTreble, leadVolume, leadShape }, index, value);
}

} // namespace Vantor
