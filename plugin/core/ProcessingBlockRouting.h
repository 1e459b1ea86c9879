#pragma once

// The layouts of the chain over one or two channels.
enum class ProcessingRouting
{
    none,           // a "Routing" value outside 0 to 1: nothing is processed
    mono,           // one chain on the left channel, copied to the right
    monoIntoStereo, // one chain up to the cabinet, stereo post delay and reverb
    dual            // two chains, stereo post delay and reverb
};

// m = int(3 * value), with 3 reduced to 2 so that 1.0 is dual. One output channel
// always gives mono.
ProcessingRouting chooseProcessingRouting(int numOutputChannels, float routingValue);
