/*
 * Replaces the response of a running convolver by running the old and the new one side by side and
 * fading between them. Setting a response only publishes a record; the swap happens in process,
 * which takes it at the start of a block. The count of input heard since then decides whether a
 * sample is old, mixed or new. finishChange ends a change everywhere, by handing back the previous
 * record.
 */
#include "dsp/cabinet/CrossfadingConvolver.h"

#include "dsp/effects/SampleCount.h"

#include <algorithm>

namespace Vantor
{

namespace
{
constexpr int initialFadeCapacity = 64;
}

CrossfadingConvolver::CrossfadingConvolver(float fadeTime, float sampleRate)
    : fadeMilliseconds(fadeTime), incoming(initialFadeCapacity)
{
    setSampleRate(sampleRate);
}

void CrossfadingConvolver::setResponse(const float* response, int length, float trimThreshold)
{
    convolvers.spare() = Convolver(response, length, blockSize, trimThreshold);
    convolvers.publish();
}

void CrossfadingConvolver::setResponse(const Convolver& source)
{
    convolvers.publish(source);
}

void CrossfadingConvolver::setSampleRate(float rate)
{
    fadeLength = samplesForMilliseconds(fadeMilliseconds, rate);
}

void CrossfadingConvolver::setBlockSize(int n)
{
    blockSize = std::max(n, 1);
    if (blockSize > incoming.size())
    {
        incoming.resize(0);
        incoming.resize(blockSize);
    }
    // The newest response, at the new partition size, goes straight into use.
    useNewestNow();
    const Convolver& current = convolvers.inUse();
    // A trim threshold of 0 removes nothing, as no magnitude is below 0, so repeated size changes
    // keep the response's full length.
    convolvers.spare() = Convolver(current.getResponse(), current.getResponseLength(), blockSize, 0.0f);
    convolvers.publish();
    useNewestNow();
}

void CrossfadingConvolver::useNewestNow()
{
    // A change in progress still holds the previous record, so it ends before the newest is taken.
    // The second call then hands back the record just replaced.
    finishChange();
    convolvers.take();
    finishChange();
    processedSinceReset = false;
}

void CrossfadingConvolver::clearHistory()
{
    finishChange();
    convolvers.inUse().clearHistory();
    processedSinceReset = false;
}

void CrossfadingConvolver::finishChange()
{
    convolvers.releasePrevious();
    changing = false;
}

void CrossfadingConvolver::process(const float* input, float* output, int numSamples)
{
    // While a change runs, nothing new is taken, because the previous record is still sounding.
    if (!changing && convolvers.take())
    {
        if (processedSinceReset)
        {
            changing = true;
            heard = 0;
            warmUpLength = convolvers.inUse().getResponseLength();
        }
        else
            finishChange();
    }
    // A block of no samples (a host handing over parameters) sounds nothing.
    processedSinceReset = processedSinceReset || numSamples > 0;
    int done = 0;
    while (changing && done < numSamples)
    {
        const int count = std::min(numSamples - done, incoming.size());
        float* const fresh = incoming.getData();
        // The new convolver first: it reads the input before an in-place old one overwrites it.
        convolvers.inUse().process(input + done, fresh, count);
        convolvers.previous().process(input + done, output + done, count);
        for (int i = 0; i < count; ++i)
        {
            // With a warm-up of 100 samples and a fade of 200, sample 99 is still the old output,
            // sample 150 has a weight of 0.25, and from sample 300 on only the new one sounds. A
            // fade length of 0 goes straight to 1 without dividing.
            const int intoFade = heard + i - warmUpLength;
            if (intoFade < 0)
                continue;
            const float w =
                intoFade >= fadeLength ? 1.0f : static_cast<float>(intoFade) / static_cast<float>(fadeLength);
            output[done + i] = (1.0f - w) * output[done + i] + w * fresh[i];
        }
        heard += count;
        done += count;
        if (heard >= warmUpLength + fadeLength)
            finishChange();
    }
    // When the fade ends inside a block, the new convolver alone carries on from that sample.
    if (done < numSamples)
        convolvers.inUse().process(input + done, output + done, numSamples - done);
}

} // namespace Vantor
