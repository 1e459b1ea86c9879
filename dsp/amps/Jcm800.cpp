#include "dsp/amps/Jcm800.h"

#include "dsp/valves/PushPullCurveCache.h"
#include "dsp/valves/ValveConstants.h"

namespace Vantor
{

namespace
{
constexpr double firstTriodeCircuit[] = { 334.0, 68e3, 100e3, 2.7e3, 1.47e6, 1e12, 0.0, 2.2e-8, 0.0, 6.8e-7 };
constexpr double secondTriodeCircuit[] = { 334.0, 235e3, 100e3, 10e3, 940e3, 1e12, 0.0, 2.2e-8, 0.0 };
constexpr double cathodeFollowerCircuit[] = {
    348.0, 235e3, 100e3, 820.0, 1e7,  1e12, 0.0, 0.0, 0.0, 0.0,  // gain triode
    348.0, 100e3, 0.0,   100e3, 1e12, 50e3, 0.0, 0.0, 0.0, 1e-5, // cathode follower
};
constexpr double powerStageCircuit[] = {
    467.0, 464.0, 5600.0, 1000.0, 2200.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0,
    467.0, 464.0, 5600.0, 1000.0, 2200.0, 1.0, 1e50, 1e50, 0.0, 0.0, 0.0,
};
static_assert(sizeof(powerStageCircuit) / sizeof(double) == ParametricPushPullPentodeCoupledStages::circuitSize,
              "two pentode circuit records");

constexpr int highGainPath = 1;
constexpr float smootherThreshold = 0.001f, smootherFactor = 0.01f;

template <typename Wrapper, typename Filter>
std::unique_ptr<Wrapper> wrap(std::unique_ptr<Filter> filter)
{
    return std::make_unique<Wrapper>(std::move(filter), 1, 0, 0, 1, 1000.0);
}
} // namespace

Jcm800::Jcm800(const String& name, float sampleRate)
    : AmpModelFrame(name, numParameters, sampleRate, 5e-4, highGainPath)
{
    buildTubeStages((double)getSampleRate());
    buildStageFilters(getSampleRate());
    buildTonestack(getSampleRate());

    defineParameters({ { "Status", 1.0f },
                       { "Mode", 1.0f },
                       { "Gain", 0.5f },
                       { "Bass", 0.5f },
                       { "Mids", 0.5f },
                       { "Treble", 0.5f },
                       { "Presence", 0.5f },
                       { "Volume", 0.5f },
                       { "Bias Main", 0.5f },
                       { "Bias Push", 0.5f },
                       { "Bias Pull", 0.5f },
                       { "Pentodes Type", 0.0f } });
    sendAllParameters();

    // Both paths run every pass, the high-gain one first; the shared stages see each path's sample.
    settleToSteadyState(
        [this]
        {
            const double a = sharedChain(highGainInput(0.0));
            const double b = sharedChain(lowGainInput(0.0));
            return isAtRest(a) && isAtRest(b);
        },
        [this] { firstTriode->storeState(true); });
}

Jcm800::~Jcm800() = default;

void Jcm800::buildTubeStages(double rate)
{
    firstTriode = std::make_unique<TriodeStageSolver>(&quadraticVantorTriodeModel, firstTriodeCircuit, rate);
    firstTriode->setLoadCompensation(true);
    secondTriode =
        std::make_unique<UnbypassedCathodeTriodeStage>(&zoelzerKorenTriodeModel, secondTriodeCircuit, 0, rate);
    cathodeFollower = std::make_unique<CathodeFollowerUnbypassedCathodeInputStage>(&zoelzerKorenTriodeModel,
                                                                                   cathodeFollowerCircuit, rate, true);
    powerStage =
        std::make_unique<ParametricPushPullPentodeCoupledStages>(powerStageCircuit, 0, -45.0, -1.06, rate, false);
    installTabulatedPushPullCurves(*powerStage, numSelectableTubeTypes);
}

void Jcm800::buildStageFilters(float rate)
{
    highGainNetwork =
        std::make_unique<GainSmoother>(std::make_unique<Jcm800Interstage12>(firstTriode->getOutputResistance(), rate),
                                       smootherThreshold, smootherFactor);
    lowGainNetwork = std::make_unique<GainSmoother>(std::make_unique<Jcm800Interstage12>(lowGainSourceResistance, rate),
                                                    smootherThreshold, smootherFactor);
    couplingNetwork = std::make_unique<Jcm800Interstage23>(secondTriode->getOutputResistance(), rate);
    powerAmp = wrap<PowerAmpWrapper>(std::make_unique<Jcm800LinearizedPowerAmp>(powerAmpSourceResistance, rate));
}

void Jcm800::buildTonestack(float rate)
{
    tonestack =
        wrap<TonestackWrapper>(std::make_unique<Jcm800Tonestack>(cathodeFollower->getFollowerOutputResistance(), rate));
}

double Jcm800::sharedChain(double x) noexcept
{
    x = secondTriode->processSampleTabulated(x);
    x = couplingNetwork->processSample(x);
    x = cathodeFollower->processSampleTabulated(x);
    x = tonestack->processSample(x);
    x = powerAmp->processSample(x);
    return powerStage->processSample(x);
}

void Jcm800::processChain(const double* input, double* output, int numSamples, int path) noexcept
{
    if (path == highGainPath)
        for (int i = 0; i < numSamples; ++i)
            output[i] = sharedChain(highGainInput(input[i]));
    else
        for (int i = 0; i < numSamples; ++i)
            output[i] = sharedChain(lowGainInput(input[i]));
}

void Jcm800::parameterChanged(int index, float value)
{
    switch (index)
    {
        case status:
            setStatus(value);
            break;
        case mode:
            setChannel(value);
            break;
        case gain:
            setSmoothedKnob(*highGainNetwork, 0, value);
            setSmoothedKnob(*lowGainNetwork, 0, value);
            break;
        case bass:
            setFactorizedKnob(*tonestack, 0, value);
            break;
        case mids:
            setFactorizedKnob(*tonestack, 1, value);
            break;
        case treble:
            setFactorizedKnob(*tonestack, 2, value);
            break;
        case presence:
            setFactorizedKnob(*powerAmp, 1, value);
            break;
        case volume:
            setFactorizedKnob(*powerAmp, 0, value);
            break;
        case biasMain:
            setPowerStageParameter(0, value);
            break;
        case biasPush:
            setPowerStageParameter(1, value);
            break;
        case biasPull:
            setPowerStageParameter(2, value);
            break;
        case pentodesType:
            setPentodesType(value);
            break;
        default:
            break;
    }
}

void Jcm800::updateSampleRate(float rate)
{
    const double fs = (double)rate;
    firstTriode->setSampleRate(fs);
    secondTriode->setSampleRate(fs);
    cathodeFollower->setSampleRate(fs);
    powerStage->setSampleRate(fs);
    highGainNetwork->setSampleRate(rate);
    lowGainNetwork->setSampleRate(rate);
    couplingNetwork->setSampleRate(rate);
    setFactorizedSampleRate(*tonestack, rate);
    setFactorizedSampleRate(*powerAmp, rate);
}

void Jcm800::resetChain()
{
    firstTriode->reset();
    secondTriode->reset();
    cathodeFollower->reset();
    highGainNetwork->reset();
    lowGainNetwork->reset();
    couplingNetwork->reset();
    tonestack->reset();
    powerAmp->reset();
}

} // namespace Vantor
