#pragma once

#include "dsp/amps/AmpModelFrame.h"
#include "dsp/amps/Plexi1987StageFilters.h"
#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/TriodeStageSolvers.h"

namespace Vantor
{

// The lead amp. "Channel" picks the input the guitar is plugged into: 0 Normal, 1 Bright. Each input
// has its own first triode and its own coupling into the "Gain" pot; from the second stage on both
// share the rest: a bypassed-cathode gain triode direct-coupled to a cathode follower, the tone stack
// with the volume pot, the power amp's presence response and the push-pull power stage. A channel
// switch hands the running state of the shared stages from one input to the other.
//
// Parameters: 0 "Status", 1 "Channel", 2 "Gain", 3 "Bass", 4 "Mids", 5 "Treble", 6 "Presence",
// 7 "Volume", 8 "Bias Main", 9 "Bias Push", 10 "Bias Pull", 11 "Pentodes Type".
class Plexi1987 final : public AmpModelFrame
{
public:
    Plexi1987(const String& name, float sampleRate);
    ~Plexi1987() override;

    enum Parameter
    {
        status,
        channel,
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

    enum Path
    {
        normalPath,
        brightPath
    };

    using NormalSmoother = FilterParameterChangeSmoother<double, Plexi1987NormalInputBase>;
    using BrightSmoother = FilterParameterChangeSmoother<double, Plexi1987BrightInputBase>;
    using TonestackWrapper = FilterFactorizerWrapper<double, Plexi1987TonestackBase, 4>;
    using PowerAmpWrapper = FilterFactorizerWrapper<double, Plexi1987PowerAmpBase, 4>;

    const TriodeStageSolver& getNormalTriode() const noexcept { return normalTriode; }
    const TriodeStageSolver& getBrightTriode() const noexcept { return brightTriode; }
    const NormalSmoother& getNormalInput() const noexcept { return normalInput; }
    const BrightSmoother& getBrightInput() const noexcept { return brightInput; }
    const CathodeFollowerBypassedCathodeInputStage& getSecondStage() const noexcept { return secondStage; }
    const TonestackWrapper& getTonestack() const noexcept { return tonestack; }
    const PowerAmpWrapper& getPowerAmp() const noexcept { return powerAmp; }

    static constexpr double powerAmpSourceResistance = 50000.0;

protected:
    void knobChanged(int index, float value) override;
    void processChain(const double* input, double* output, int numSamples, int path) noexcept override;
    void storeSettledState() override;

private:
    // In chain order; each network's source resistance comes from the stage before it.
    TriodeStageSolver& normalTriode;
    TriodeStageSolver& brightTriode;
    NormalSmoother& normalInput;
    BrightSmoother& brightInput;
    CathodeFollowerBypassedCathodeInputStage& secondStage;
    TonestackWrapper& tonestack;
    PowerAmpWrapper& powerAmp;
};

} // namespace Vantor
