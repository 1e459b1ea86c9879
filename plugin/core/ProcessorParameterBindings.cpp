#include "plugin/core/ProcessorParameterBindings.h"

#include "dsp/amps/AmpSimulator.h"
#include "dsp/cabinet/CabSimulator.h"
#include "plugin/core/ProcessorParameters.h"

namespace
{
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
    bindAll(*this, { { 1, 0 } });
}

NoiseGateParameterBindings::NoiseGateParameterBindings()
{
    bindAll(*this, { { 2, 0 }, { 3, 1 } });
}

// The delays' "Dry Level" (5) is reached by no processor parameter: "Delay Mix" is
// the wet level.
DelayParameterBindings::DelayParameterBindings()
{
    bindAll(*this, { { 5, 0 }, { 6, 1 }, { 7, 2 }, { 8, 3 }, { 9, 4 }, { 10, 6 } });
}

ReverbParameterBindings::ReverbParameterBindings()
{
    bindAll(*this, { { 12, 0 }, { 13, 2 }, { 14, 3 }, { 15, 9 } });
}

// The amp block is the amp simulator's list in its order.
AmpSimParameterBindings::AmpSimParameterBindings()
{
    for (int unitIndex = 0; unitIndex < AmpSimulator::numParameters; ++unitIndex)
        bind(ProcessorParameters::firstAmpParameter + unitIndex, unitIndex);
}

CabSimParameterBindings::CabSimParameterBindings()
{
    bindAll(*this,
            { { 68, 0 }, { 69, 1 }, { 72, 2 }, { 73, 3 }, { 74, 4 }, { 75, 5 }, { 76, 6 }, { 77, 7 }, { 78, 8 } });
    bindKey(ProcessorMetadataKeys::internalCabinet(), CabSimulator::internalCabinetKey());
    bindKey(ProcessorMetadataKeys::irPath(), CabSimulator::irPathKey());
}
