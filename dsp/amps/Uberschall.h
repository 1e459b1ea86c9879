#pragma once

#include "dsp/amps/AmpModelFrame.h"
#include "dsp/amps/UberschallStageFilters.h"
#include "dsp/filters/DirectKnobNetwork.h"
#include "dsp/valves/BypassedCathodeTriodeStages.h"
#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/CathodyneStage.h"

namespace Vantor
{

// The modern rhythm amp, two channels on one input network, first triode, cathodyne phase inverter
// and push-pull stage. "Channel" 0 (Clean) runs the clean gain network, a second triode and the
// four-knob clean tone stack; 1 (Lead) runs the lead gain network and three more triodes, the last
// into a cathode follower, and the five-knob lead tone stack. Each channel has its own linearized
// power-amp response; "Lead Presence" moves both, "Clean Presence" acts inside the clean tone stack.
// The channel that does not run keeps its state.
//
// Parameters: 0 "Status", 1 "Channel", 2 "Clean Gain", 3 "Clean Bass", 4 "Clean Mids",
// 5 "Clean Treble", 6 "Clean Presence", 7 "Clean Volume", 8 "Lead Gain", 9 "Lead Bass", 10 "Lead Mids",
// 11 "Lead Treble", 12 "Lead Presence", 13 "Lead Volume", 14 "Lead Shape", 15 "Bias Main" (shown as
// -60 to -30), 16 "Bias Push", 17 "Bias Pull" (-10 to 10), 18 "Pentodes Type".
class Uberschall final : public AmpModelFrame
{
public:
    Uberschall(const String& name, float sampleRate);
    ~Uberschall() override;

    enum Parameter
    {
        status,
        channel,
        cleanGain,
        cleanBass,
        cleanMids,
        cleanTreble,
        cleanPresence,
        cleanVolume,
        leadGain,
        leadBass,
        leadMids,
        leadTreble,
        leadPresence,
        leadVolume,
        leadShape,
        biasMain,
        biasPush,
        biasPull,
        pentodesType,
        numParameters
    };

    enum Path
    {
        cleanPath,
        leadPath
    };

    using CleanInterstage = DirectKnobNetwork<double, UberschallInterstage12Clean>;
    using LeadInterstageWrapper = FilterFactorizerWrapper<double, UberschallInterstage12Lead::ParametricBase, 6>;
    using LeadTonestackWrapper = FilterFactorizerWrapper<double, UberschallTonestackLead::ParametricBase, 5>;
    using CleanTonestackWrapper = FilterFactorizerWrapper<double, UberschallTonestackClean::ParametricBase, 6>;
    using PowerAmpWrapper = FilterFactorizerWrapper<double, UberschallLinearizedPowerAmp::ParametricBase, 7>;

    static constexpr double outputGainValue = 7.5e-4;
    static constexpr double inputSourceResistance = 5000.0;
    static constexpr double powerAmpSourceResistance = 70000.0;

    const UberschallInputFilter& getInputFilter() const noexcept { return inputFilter; }
    const FullyBypassedCathodeTriodeStage& getFirstStage() const noexcept { return firstStage; }
    const FullyBypassedCathodeTriodeStage& getCleanSecondStage() const noexcept { return cleanSecondStage; }
    const FullyBypassedCathodeTriodeStage& getLeadSecondStage() const noexcept { return leadSecondStage; }
    const HalfBypassedCathodeTriodeStage& getLeadThirdStage() const noexcept { return leadThirdStage; }
    const CathodeFollowerUnbypassedCathodeInputStage& getLeadFollower() const noexcept { return leadFollower; }
    const CathodyneStage& getPhaseInverter() const noexcept { return phaseInverter; }
    const PowerAmpWrapper& getCleanPowerAmp() const noexcept { return cleanPowerAmp; }
    const PowerAmpWrapper& getLeadPowerAmp() const noexcept { return leadPowerAmp; }

protected:
    void knobChanged(int index, float value) override;
    void processChain(const double* input, double* output, int numSamples, int path) noexcept override;
    void storeSettledState() override;

private:
    // In chain order; each network's source resistance comes from the stage before it.
    UberschallInputFilter& inputFilter;
    FullyBypassedCathodeTriodeStage& firstStage;
    CleanInterstage& cleanInterstage;
    FullyBypassedCathodeTriodeStage& cleanSecondStage;
    CleanTonestackWrapper& cleanTonestack;
    LeadInterstageWrapper& leadInterstage12;
    FullyBypassedCathodeTriodeStage& leadSecondStage;
    UberschallInterstage23Lead& leadInterstage23;
    HalfBypassedCathodeTriodeStage& leadThirdStage;
    UberschallInterstage34Lead& leadInterstage34;
    CathodeFollowerUnbypassedCathodeInputStage& leadFollower;
    LeadTonestackWrapper& leadTonestack;
    CathodyneStage& phaseInverter;
    PowerAmpWrapper& cleanPowerAmp;
    PowerAmpWrapper& leadPowerAmp;
};

} // namespace Vantor
