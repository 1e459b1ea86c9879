#include "plugin/core/ProcessorParameterBindings.h"

#include "dsp/amps/AmpSimulator.h"
#include "dsp/cabinet/CabSimulator.h"
#include "dsp/effects/LongPlateReverb.h"
#include "dsp/effects/NoiseGate.h"
#include "dsp/effects/PingPongDelayEffect.h"
#include "plugin/core/ProcessorParameters.h"

namespace
{
namespace Index = ProcessorParameters;
using Delay = Vantor::PingPongDelayEffect<double>;
using Gate = Vantor::NoiseGate;
using Reverb = Vantor::LongPlateReverb;

// The tuner's "Status", its first parameter.
constexpr int tunerStatus = 0;

struct Pair
{
    int processorIndex;
    int unitIndex;
};

template <int n>
void bindAll(Vantor::ParameterBinder& binder, const Pair (&pairs)[n])
{
    for (const Pair& pair : pairs)
        binder.bind(pair.processorIndex, pair.unitIndex);
}
} // namespace

TunerParameterBindings::TunerParameterBindings()
{
    bindAll(*this, { { Index::tunerStatus, tunerStatus } });
}

NoiseGateParameterBindings::NoiseGateParameterBindings()
{
    bindAll(*this, { { Index::noiseGateStatus, Gate::status }, { Index::noiseGateThreshold, Gate::threshold } });
}

// The delays' "Dry Level" is reached by no processor parameter: "Delay Mix" is the wet level.
DelayParameterBindings::DelayParameterBindings()
{
    bindAll(*this, { { Index::delayStatus, Delay::status },
                     { Index::delayTime, Delay::delayTime },
                     { Index::delayTempo, Delay::delayTempo },
                     { Index::delayBpmSync, Delay::bpmSync },
                     { Index::delayFeedback, Delay::feedbackLevel },
                     { Index::delayMix, Delay::wetLevel } });
}

ReverbParameterBindings::ReverbParameterBindings()
{
    bindAll(*this, { { Index::reverbStatus, Reverb::status },
                     { Index::reverbWetLevel, Reverb::wetLevel },
                     { Index::reverbPreDelay, Reverb::preDelay },
                     { Index::reverbTime, Reverb::time } });
}

// The amp block is the amp simulator's list in its order.
AmpSimParameterBindings::AmpSimParameterBindings()
{
    for (int unitIndex = 0; unitIndex < AmpSimulator::numParameters; ++unitIndex)
        bind(ProcessorParameters::firstAmpParameter + unitIndex, unitIndex);
}

CabSimParameterBindings::CabSimParameterBindings()
{
    bindAll(*this, { { Index::cabStatus, CabSimulator::Status },
                     { Index::cabModel, CabSimulator::Model },
                     { Index::cabMicX, CabSimulator::MicX },
                     { Index::cabMicY, CabSimulator::MicY },
                     { Index::cabMicZ, CabSimulator::MicZ },
                     { Index::cabMicW, CabSimulator::MicW },
                     { Index::cabHpf, CabSimulator::HighPass },
                     { Index::cabLpf, CabSimulator::LowPass },
                     { Index::cabResonance, CabSimulator::Resonance } });
    bindKey(ProcessorMetadataKeys::internalCabinet(), CabSimulator::internalCabinetKey());
    bindKey(ProcessorMetadataKeys::irPath(), CabSimulator::irPathKey());
}
