#pragma once

#include "dsp/amps/AmpModelFrame.h"
#include "dsp/amps/SuperReverbStageFilters.h"
#include "dsp/valves/TriodeStageSolvers.h"

namespace Vantor
{

// The first clean amp: one path of a first triode, the tone stack with the channel volume and its
// bright switch (loaded by the next grid), a second triode, the power amp's volume and presence
// response and the push-pull power stage.
//
// Parameters: 0 "Status", 1 "Bright", 2 "Gain", 3 the bright switch (left undeclared, so it keeps its
// placeholder name; the slot's "Mode" reaches it), 4 "Bass", 5 "Mids", 6 "Treble", 7 "Presence",
// 8 "Volume", 9 "Bias Main", 10 "Bias Push", 11 "Bias Pull", 12 "Pentodes Type". "Bright" changes
// nothing: the amp has one path, and the bright capacitor is slot 3's.
class SuperReverb final : public AmpModelFrame
{
public:
    SuperReverb(const String& name, float sampleRate);
    ~SuperReverb() override;

    enum Parameter
    {
        status,
        bright,
        gain,
        brightSwitch,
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

    using TonestackWrapper = FilterFactorizerWrapper<double, SuperReverbTonestackBase, 6>;
    using PowerAmpWrapper = FilterFactorizerWrapper<double, SuperReverbPowerAmpBase, 4>;

    const TriodeStageSolver& getFirstTriode() const noexcept { return firstTriode; }
    const TriodeStageSolver& getSecondTriode() const noexcept { return secondTriode; }
    const TonestackWrapper& getTonestack() const noexcept { return tonestack; }
    const PowerAmpWrapper& getPowerAmp() const noexcept { return powerAmp; }
    const SuperReverbInputFilter& getInputFilter() const noexcept { return inputFilter; }

    static constexpr double inputSourceResistance = 5000.0;

protected:
    void knobChanged(int index, float value) override;
    void processChain(const double* input, double* output, int numSamples, int path) noexcept override;
    void storeSettledState() override;

private:
    // In chain order; each network's source resistance comes from the stage before it.
    TriodeStageSolver& firstTriode;
    TonestackWrapper& tonestack;
    TriodeStageSolver& secondTriode;
    PowerAmpWrapper& powerAmp;
    // Built for the input jack's loading but not run: the first stage's record holds its grid resistor.
    SuperReverbInputFilter& inputFilter;
};

} // namespace Vantor
