#pragma once

#include "dsp/effects/UnitParameterDefinition.h"
#include "foundation/String.h"
#include "framework/LinearFade.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vantor
{

// The base of the effect units: parameters from a table, and switching without clicks. When
// the unit's state moves between active and bypassed while audio plays, its output fades over
// 10 ms between its own processing and the plain input instead of jumping; meanwhile both run.
// A tail (state Tail) is its own fade: the framework adds the response to silence and the
// bypass that follows it does not fade again.
//
// The fade belongs to the audio thread. Its scratch buffers are sized by setBlockSize.
// Derived units implement the render* operations (their processing, in place or not) and
// call EffectUnit::updateBlockSize from their own. A unit that cannot render yet (its lines wait
// for storage) is heard as bypassed until it can, and then fades in.
template <typename T>
class EffectUnit : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    static constexpr float switchFadeMs = 10.0f;

    template <int numParameters>
    EffectUnit(const String& name, const UnitParameterDefinition (&definitions)[numParameters], int numInputs,
               int numOutputs, float sampleRate)
        : ProgrammableSpecializedAudioProcessor<T>(name, numParameters, numInputs, numOutputs, sampleRate)
    {
        defineParameters(*this, definitions);
    }

    // The weight of the unit's own processing in its output: 1 while heard, 0 while bypassed.
    T getSwitchWeight() const { return fade.isSet() ? fade.getWeight() : static_cast<T>(1); }

protected:
    // Values from banks and hosts are not trusted to be numbers: a NaN counts as 0.
    static float numberOrZero(float value) { return std::isnan(value) ? 0.0f : value; }

    virtual void renderMono(const T* input, T* output, int numSamples) = 0;
    // Defaults: the mono processing into the left output, copied to the right.
    virtual void renderMonoToStereo(const T* input, T* outputLeft, T* outputRight, int numSamples)
    {
        renderMono(input, outputLeft, numSamples);
        std::copy(outputLeft, outputLeft + numSamples, outputRight);
    }
    virtual void renderStereo(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples)
    {
        renderMono(inputLeft, outputLeft, numSamples);
        renderMono(inputRight, outputRight, numSamples);
    }
    // Audio thread: a fade out of the bypass is about to start, or one into it has just ended.
    virtual void switchedOn() {}
    virtual void switchedOff() {}
    // Audio thread, before a block the unit would render into numOutputs channels: whether it can.
    virtual bool readyToRender(int /*numOutputs*/) { return true; }

    // As large as the conversion pieces of the other sample type.
    void updateBlockSize(int blockSize) override
    {
        const int size = std::max(blockSize, this->getScratchCapacity());
        for (auto& buffer : scratch)
            if (static_cast<int>(buffer.size()) < size)
                buffer.assign(static_cast<size_t>(size), static_cast<T>(0));
    }

    void processMonoImpl(const T* input, T* output, int numSamples) final
    {
        if (!ready(1))
            return AudioProcessor::processMonoBypassed(input, output, numSamples);
        if (!follow(static_cast<T>(1)))
            return renderMono(input, output, numSamples);
        T* dry = scratch[0].data();
        std::copy(input, input + numSamples, dry);
        renderMono(input, output, numSamples);
        mix(dry, output, numSamples);
    }

    void processMonoToStereoImpl(const T* input, T* outputLeft, T* outputRight, int numSamples) final
    {
        if (!ready(2))
            return AudioProcessor::processMonoToStereoBypassed(input, outputLeft, outputRight, numSamples);
        if (!follow(static_cast<T>(1)))
            return renderMonoToStereo(input, outputLeft, outputRight, numSamples);
        T* dry = scratch[0].data();
        std::copy(input, input + numSamples, dry);
        renderMonoToStereo(input, outputLeft, outputRight, numSamples);
        mix(dry, dry, outputLeft, outputRight, numSamples);
    }

    void processStereoImpl(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples) final
    {
        if (!ready(2))
            return AudioProcessor::processStereoBypassed(inputLeft, inputRight, outputLeft, outputRight, numSamples);
        if (!follow(static_cast<T>(1)))
            return renderStereo(inputLeft, inputRight, outputLeft, outputRight, numSamples);
        T* dryLeft = scratch[0].data();
        T* dryRight = scratch[1].data();
        std::copy(inputLeft, inputLeft + numSamples, dryLeft);
        std::copy(inputRight, inputRight + numSamples, dryRight);
        renderStereo(inputLeft, inputRight, outputLeft, outputRight, numSamples);
        mix(dryLeft, dryRight, outputLeft, outputRight, numSamples);
    }

    void processMonoBypassed(const T* input, T* output, int numSamples) override
    {
        if (!follow(static_cast<T>(0)) || !ready(1))
            return AudioProcessor::processMonoBypassed(input, output, numSamples);
        T* wet = scratch[0].data();
        renderMono(input, wet, numSamples);
        std::copy(input, input + numSamples, output);
        mix(output, wet, numSamples);
        std::copy(wet, wet + numSamples, output);
        endFadeOut();
    }

    void processMonoToStereoBypassed(const T* input, T* outputLeft, T* outputRight, int numSamples) override
    {
        if (!follow(static_cast<T>(0)) || !ready(2))
            return AudioProcessor::processMonoToStereoBypassed(input, outputLeft, outputRight, numSamples);
        T* wetLeft = scratch[0].data();
        T* wetRight = scratch[1].data();
        renderMonoToStereo(input, wetLeft, wetRight, numSamples);
        AudioProcessor::processMonoToStereoBypassed(input, outputLeft, outputRight, numSamples);
        mix(outputLeft, outputRight, wetLeft, wetRight, numSamples);
        std::copy(wetLeft, wetLeft + numSamples, outputLeft);
        std::copy(wetRight, wetRight + numSamples, outputRight);
        endFadeOut();
    }

    void processStereoBypassed(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight,
                               int numSamples) override
    {
        if (!follow(static_cast<T>(0)) || !ready(2))
            return AudioProcessor::processStereoBypassed(inputLeft, inputRight, outputLeft, outputRight, numSamples);
        T* wetLeft = scratch[0].data();
        T* wetRight = scratch[1].data();
        renderStereo(inputLeft, inputRight, wetLeft, wetRight, numSamples);
        AudioProcessor::processStereoBypassed(inputLeft, inputRight, outputLeft, outputRight, numSamples);
        mix(outputLeft, outputRight, wetLeft, wetRight, numSamples);
        std::copy(wetLeft, wetLeft + numSamples, outputLeft);
        std::copy(wetRight, wetRight + numSamples, outputRight);
        endFadeOut();
    }

    using AudioProcessor::processMonoBypassed;
    using AudioProcessor::processMonoImpl;
    using AudioProcessor::processMonoToStereoBypassed;
    using AudioProcessor::processMonoToStereoImpl;
    using AudioProcessor::processStereoBypassed;
    using AudioProcessor::processStereoImpl;

private:
    // A unit that cannot render this block is not heard in it: a fade in starts from nothing when
    // it can.
    bool ready(int numOutputs)
    {
        if (readyToRender(numOutputs))
            return true;
        fade.jumpTo(static_cast<T>(0));
        return false;
    }

    // Sets the weight's target for this block; answers whether the block must fade. The first
    // block after construction starts at its target. A tail renders plainly and counts as faded
    // out, so the bypass that ends it does not fade again.
    bool follow(T target)
    {
        if (this->getEffectiveProcessingState() == AudioProcessor::Tail)
            fade.jumpTo(target = static_cast<T>(0));
        else if (fade.getWeight() == static_cast<T>(0) && target == static_cast<T>(1))
            switchedOn();
        fade.setTarget(target);
        return !fade.isDone();
    }

    // With dry in the first pair and wet in the second: wet becomes the fade between them,
    // the weight moving by one step per sample towards its target.
    void mix(const T* dry, T* wet, int numSamples) { mix(dry, dry, wet, nullptr, numSamples); }

    void mix(const T* dryLeft, const T* dryRight, T* wetLeft, T* wetRight, int numSamples)
    {
        fade.setLength(std::ceil(switchFadeMs * this->getSampleRate() / 1000.0));
        for (int i = 0; i < numSamples; ++i)
        {
            const T weight = fade.next();
            wetLeft[i] = linearMix(dryLeft[i], wetLeft[i], weight);
            if (wetRight != nullptr)
                wetRight[i] = linearMix(dryRight[i], wetRight[i], weight);
        }
    }

    void endFadeOut()
    {
        if (fade.getWeight() == static_cast<T>(0))
            switchedOff();
    }

    std::vector<T> scratch[2];
    LinearFade<T> fade;
};

} // namespace Vantor
