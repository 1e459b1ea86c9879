#include "plugin/core/ProcessingBlockRouting.h"

ProcessingRouting chooseProcessingRouting(int numOutputChannels, float routingValue)
{
    // Without a second output (a host may also choose none) there is no right channel to run.
    if (numOutputChannels <= 1)
        return ProcessingRouting::mono;

    // Tested before the truncation so that a NaN or a huge value never reaches it.
    const float scaled = 3.0f * routingValue;
    if (!(scaled >= 0.0f && scaled < 4.0f))
        return ProcessingRouting::none;

    int m = static_cast<int>(scaled);
    if (m > 2)
        --m;
    static constexpr ProcessingRouting routings[] = { ProcessingRouting::mono, ProcessingRouting::monoIntoStereo,
                                                      ProcessingRouting::dual };
    return routings[m];
}
