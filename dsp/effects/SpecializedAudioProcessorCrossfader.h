#pragma once

#include "dsp/effects/Crossfade.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"

#include <cstdint>
#include <memory>

namespace Vantor
{

// A unit that owns two units of one kind, built alike, and presents itself as one unit with
// their parameters and metadata. A change of a crossfaded parameter goes to the idle unit
// only; at the next block start both run while the output fades over to it; then the sounding
// unit takes the same values, the two swap and the one that stopped sounding is reset. Every
// other change, state, layout, tempo, rate and block size reaches both units at once.
//
// Threads: parameter and metadata changes on the parameter thread (a crossfaded change
// crosses through its hand-over slot); processing and the fade on the audio thread, which
// sets the idle unit's crossfaded parameters there. addCrossfadedParameter before audio.
template <typename T>
class SpecializedAudioProcessorCrossfader : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    using Unit = ProgrammableSpecializedAudioProcessor<T>;

    SpecializedAudioProcessorCrossfader(std::unique_ptr<Unit> first, std::unique_ptr<Unit> second,
                                        float fadeMilliseconds, int32_t curveType);
    ~SpecializedAudioProcessorCrossfader() override;

    void addCrossfadedParameter(int index) { fade.getQueue().add(static_cast<uint32_t>(index)); }

    bool supportsChannelLayout(int layout) override { return current->supportsChannelLayout(layout); }

    Unit& getCurrentUnit() { return *current; }
    Unit& getNextUnit() { return *next; }
    bool isFading() const { return fade.isFading(); }
    int getFadeLength() const { return fade.getLength(); }
    int getFadePosition() const { return fade.getPosition(); }

protected:
    void updateSampleRate(float rate) override;
    void updateBlockSize(int blockSize) override;
    void resetState() override;
    void tempoChanged(float bpm) override;
    void overrideProcessingStateChanged(int state) override;
    void processingStateChanged(int state) override;
    void processEntriesChanged(int layout, AudioProcessor::ProcessEntries<double>::Generic,
                               AudioProcessor::ProcessEntries<float>::Generic) override;

    void processMonoImpl(const T* input, T* output, int numSamples) override;
    void processMonoToStereo1Impl(const T* input, T* outputLeft, T* outputRight, int numSamples) override;
    void processMonoToStereo2Impl(const T* input, T* outputLeft, T* outputRight, int numSamples) override;
    void processStereo1Impl(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight,
                            int numSamples) override;
    void processStereo2Impl(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight,
                            int numSamples) override;
    using AudioProcessor::processMonoImpl;
    using AudioProcessor::processMonoToStereo1Impl;
    using AudioProcessor::processMonoToStereo2Impl;
    using AudioProcessor::processStereo1Impl;
    using AudioProcessor::processStereo2Impl;

    bool acceptParameterChange(int index, float value) override;
    Result validateMetadata(const String& key, const Variant& value) override;
    void parameterChanged(int index, float value) override;
    void parameterDefaultChanged(int index, float value) override;
    void parameterRangeChanged(int index, const ParameterRange& range) override;
    void programSaved() override;
    void metadataChanged(const String& key, const Variant& value) override;

private:
    struct Units
    {
        SpecializedAudioProcessorCrossfader& owner;

        float currentValue(uint32_t index) const { return owner.current->getParameterValue(static_cast<int>(index)); }
        float nextValue(uint32_t index) const { return owner.next->getParameterValue(static_cast<int>(index)); }
        void setCurrent(uint32_t index, float value)
        {
            owner.current->setParameterValue(static_cast<int>(index), value);
        }
        void setNext(uint32_t index, float value) { owner.next->setParameterValue(static_cast<int>(index), value); }
        void swap() { owner.current.swap(owner.next); }
        void resetNext() { owner.next->reset(); }
    };

    template <typename MonoToStereo>
    void fadeMonoToStereo(const T* input, T* outputLeft, T* outputRight, int numSamples, MonoToStereo entry);
    template <typename Stereo>
    void fadeStereo(const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int numSamples,
                    Stereo entry);

    std::unique_ptr<Unit> current;
    std::unique_ptr<Unit> next;
    Crossfade<T> fade;
    Units units{ *this };
};

extern template class SpecializedAudioProcessorCrossfader<float>;

} // namespace Vantor
