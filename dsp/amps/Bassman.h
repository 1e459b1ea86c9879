#pragma once

#include "dsp/amps/AmpModelFrame.h"
#include "dsp/amps/BassmanStageFilters.h"
#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/TriodeStageSolvers.h"

namespace Vantor
{

// The second clean amp. Both inputs share the first triode, solved with the idle second triode of
// its valve (they share the cathode network); "Mode" chooses the Normal (0) or the Bright (1)
// coupling network into a triode direct-coupled to a cathode follower, then the tone stack, the
// power amp's volume and presence response and the push-pull power stage.
//
// Parameters: 0 "Status", 1 "Mode", 2 "Gain", 3 "Bass", 4 "Mids", 5 "Treble", 6 "Presence",
// 7 "Volume", 8 "Bias Main", 9 "Bias Push", 10 "Bias Pull", 11 "Pentodes Type".
class Bassman final : public AmpModelFrame
{
public:
    Bassman(const String& name, float sampleRate);
    ~Bassman() override;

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

    using NormalInputSmoother = FilterParameterChangeSmoother<double, BassmanNormalInputBase>;
    using BrightInputSmoother = FilterParameterChangeSmoother<double, BassmanBrightInputBase>;
    using TonestackWrapper = FilterFactorizerWrapper<double, BassmanTonestackBase, 3>;
    using PowerAmpWrapper = FilterFactorizerWrapper<double, BassmanPowerAmpBase, 5>;

    const LoadedTriodeStageSolver& getFirstTriode() const noexcept { return firstTriode; }
    const CathodeFollowerUnbypassedCathodeInputStage& getCathodeFollower() const noexcept { return cathodeFollower; }
    const NormalInputSmoother& getNormalInput() const noexcept { return normalInput; }
    const BrightInputSmoother& getBrightInput() const noexcept { return brightInput; }
    const TonestackWrapper& getTonestack() const noexcept { return tonestack; }
    const PowerAmpWrapper& getPowerAmp() const noexcept { return powerAmp; }
    const BassmanInputFilter& getInputFilter() const noexcept { return inputFilter; }

    static constexpr int normalPath = 0, brightPath = 1;
    static constexpr double inputSourceResistance = 5000.0;
    static constexpr double powerAmpSourceResistance = 60000.0;

protected:
    void knobChanged(int index, float value) override;
    void processChain(const double* input, double* output, int numSamples, int path) noexcept override;
    void storeSettledState() override { firstTriode.storeState(); }

private:
    // In chain order; each network's source resistance comes from the stage before it.
    LoadedTriodeStageSolver& firstTriode;
    NormalInputSmoother& normalInput;
    BrightInputSmoother& brightInput;
    CathodeFollowerUnbypassedCathodeInputStage& cathodeFollower;
    TonestackWrapper& tonestack;
    PowerAmpWrapper& powerAmp;
    // Built for the input jack's loading but not run: the first stage's record holds its grid resistor.
    BassmanInputFilter& inputFilter;
};

} // namespace Vantor
