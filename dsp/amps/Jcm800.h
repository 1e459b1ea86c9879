#pragma once

#include "dsp/amps/AmpModelFrame.h"
#include "dsp/amps/Jcm800StageFilters.h"
#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/TriodeStageSolvers.h"
#include "dsp/valves/UnbypassedCathodeTriodeStage.h"

namespace Vantor
{

// The classic rhythm amp. "Mode" 1 (high gain) runs a first triode into the gain network; mode 0
// (low gain) feeds the gain network straight from a 5k source. Both paths share the rest: a second
// triode with unbypassed cathode, a fixed coupling network, a triode direct-coupled to a cathode
// follower, the tone stack, the power amp's volume and presence response and the push-pull power
// stage. A mode switch hands the running state of the shared stages from one path to the other.
//
// Parameters: 0 "Status", 1 "Mode", 2 "Gain", 3 "Bass", 4 "Mids", 5 "Treble", 6 "Presence",
// 7 "Volume", 8 "Bias Main", 9 "Bias Push", 10 "Bias Pull", 11 "Pentodes Type".
class Jcm800 final : public AmpModelFrame
{
public:
    Jcm800(const String& name, float sampleRate);
    ~Jcm800() override;

    enum Parameter
    {
        status,
        mode,
        gain,
        bass,
        mids,
        treble,
        presence,
        volume,
        biasMain,
        biasPush,
        biasPull,
        pentodesType,
        numParameters
    };

    using GainSmoother = FilterParameterChangeSmoother<double, Jcm800GainNetworkBase>;
    using TonestackWrapper = FilterFactorizerWrapper<double, Jcm800TonestackBase, 3>;
    using PowerAmpWrapper = FilterFactorizerWrapper<double, Jcm800PowerAmpBase, 4>;

    const TriodeStageSolver& getFirstTriode() const noexcept { return firstTriode; }
    const UnbypassedCathodeTriodeStage& getSecondTriode() const noexcept { return secondTriode; }
    const CathodeFollowerUnbypassedCathodeInputStage& getCathodeFollower() const noexcept { return cathodeFollower; }
    const GainSmoother& getHighGainNetwork() const noexcept { return highGainNetwork; }
    const GainSmoother& getLowGainNetwork() const noexcept { return lowGainNetwork; }
    const TonestackWrapper& getTonestack() const noexcept { return tonestack; }
    const PowerAmpWrapper& getPowerAmp() const noexcept { return powerAmp; }

    static constexpr double lowGainSourceResistance = 5000.0;
    static constexpr double powerAmpSourceResistance = 50000.0;

protected:
    void knobChanged(int index, float value) override;
    void processChain(const double* input, double* output, int numSamples, int path) noexcept override;
    void storeSettledState() override { firstTriode.storeState(true); }

private:
    // In chain order; each network's source resistance comes from the stage before it.
    TriodeStageSolver& firstTriode;
    GainSmoother& highGainNetwork;
    GainSmoother& lowGainNetwork;
    UnbypassedCathodeTriodeStage& secondTriode;
    Jcm800Interstage23& couplingNetwork;
    CathodeFollowerUnbypassedCathodeInputStage& cathodeFollower;
    TonestackWrapper& tonestack;
    PowerAmpWrapper& powerAmp;
};

} // namespace Vantor
