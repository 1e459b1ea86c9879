/*
 * Makes two alike units behave as one and fades between them when a registered parameter moves.
 * Setup, state and metadata hooks forward to both units, because either one may be sounding after
 * a swap. The process hooks give fade.process two callbacks, one rendering next into the fade's
 * buffers and one rendering current into the real outputs, while units lets the fade reach their
 * parameters, swap them and reset the idle one. parameterChanged chooses between the fade's queue
 * and a direct write to both units.
 */
#include "dsp/effects/SpecializedAudioProcessorCrossfader.h"

namespace Vantor
{

// The base class is initialised before the members, so it can still read first; once current has
// taken the pointer, first is null. fade takes its rate from current, which works only because
// current is declared before fade in the class.
template <typename T>
SpecializedAudioProcessorCrossfader<T>::SpecializedAudioProcessorCrossfader(std::unique_ptr<Unit> first,
                                                                            std::unique_ptr<Unit> second,
                                                                            float fadeMilliseconds, int32_t curveType)
    : Unit(first->getName(), first->getNumParameters(), first->getNumInputs(), first->getNumOutputs(),
           first->getSampleRate()),
      current(std::move(first)), next(std::move(second)), fade(fadeMilliseconds, curveType, current->getSampleRate())
{
    this->setOverrideProcessingState(current->getOverrideProcessingState(), true);
    this->setProcessingState(current->getProcessingState());
    this->setChannelLayout(current->getChannelLayout());
    // Each parameter keeps the index it has in current, so the forwarding methods below need no
    // mapping. The saved value of the unit becomes the default here.
    for (int i = 0; i < current->getNumParameters(); ++i)
    {
        const ParametricComponent::Parameter& parameter = current->getParameter(i);
        this->defineParameter(i, parameter.name, parameter.savedValue, parameter.range);
    }
    for (const auto& entry : current->getMetadataMap())
        this->defineMetadata(entry.key, entry.value.value);
    this->sendAllParameters();
}

template <typename T>
SpecializedAudioProcessorCrossfader<T>::~SpecializedAudioProcessorCrossfader()
{
    // These calls are the smart pointers' own reset, which deletes the unit, not the unit's reset
    // method. Left to reverse declaration order, fade would be destroyed before the units; here
    // both units go first, the idle one leading.
    next.reset();
    current.reset();
}

// ---------------------------------------------------------------------------
// Preparation and states reach both units

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::updateSampleRate(float rate)
{
    // The fade was given its time in milliseconds, so it needs the new rate as well as the units
    // do to last equally long.
    fade.setSampleRate(rate);
    current->setSampleRate(rate);
    next->setSampleRate(rate);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::updateBlockSize(int blockSize)
{
    // Both units need the full size, since during a fade they render the same pieces and
    // afterwards trade places.
    current->setBlockSize(blockSize);
    next->setBlockSize(blockSize);
    fade.reserve(blockSize);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::resetState()
{
    // No swap happens here and restart is given no access to units, so whichever unit is current
    // stays current even if a fade was running.
    current->reset();
    next->reset();
    fade.restart();
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::tempoChanged(float bpm)
{
    current->setTempo(bpm);
    next->setTempo(bpm);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::overrideProcessingStateChanged(int state)
{
    current->setOverrideProcessingState(state, true);
    next->setOverrideProcessingState(state, true);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::processingStateChanged(int state)
{
    current->setProcessingState(state);
    next->setProcessingState(state);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::processEntriesChanged(int layout,
                                                                   AudioProcessor::ProcessEntries<double>::Generic,
                                                                   AudioProcessor::ProcessEntries<float>::Generic)
{
    // Only the layout number is passed on; the two entry arguments belong to this wrapper and are
    // ignored.
    current->setChannelLayout(layout);
    next->setChannelLayout(layout);
}

// ---------------------------------------------------------------------------
// Processing

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::processMonoImpl(const T* input, T* output, int numSamples)
{
    T* const outputs[] = { output };
    // The idle unit writes faded[0] from its beginning, while the sounding unit writes at output +
    // start, because faded holds just the current piece. The callbacks capture this and look up
    // next and current on each call, so after a swap they reach the units in their new roles. The
    // sounding unit overwrites the output directly; if input and output are the same array, the
    // idle unit has to read its piece first.
    fade.process(
        units, outputs, numSamples,
        [&](T* const* faded, int start, int count) { next->processMono(input + start, faded[0], count); },
        [&](int start, int count) { current->processMono(input + start, output + start, count); });
}

// Shared body of both mono to stereo hooks. entry is a pointer to a member of AudioProcessor,
// applied to both units so that they run the same variant during a fade. The units are
// dereferenced first because unique_ptr has no ->* operator.
template <typename T>
template <typename MonoToStereo>
void SpecializedAudioProcessorCrossfader<T>::fadeMonoToStereo(const T* input, T* outputLeft, T* outputRight,
                                                              int numSamples, MonoToStereo entry)
{
    T* const outputs[] = { outputLeft, outputRight };
    fade.process(
        units, outputs, numSamples,
        [&](T* const* faded, int start, int count) { ((*next).*entry)(input + start, faded[0], faded[1], count); },
        [&](int start, int count)
        { ((*current).*entry)(input + start, outputLeft + start, outputRight + start, count); });
}

template <typename T>
template <typename Stereo>
void SpecializedAudioProcessorCrossfader<T>::fadeStereo(const T* inputLeft, const T* inputRight, T* outputLeft,
                                                        T* outputRight, int numSamples, Stereo entry)
{
    // The order of this array fixes the meaning of faded: index 0 is left and index 1 is right, as
    // the idle callback below assumes.
    T* const outputs[] = { outputLeft, outputRight };
    fade.process(
        units, outputs, numSamples,
        [&](T* const* faded, int start, int count)
        { ((*next).*entry)(inputLeft + start, inputRight + start, faded[0], faded[1], count); },
        [&](int start, int count) {
            ((*current).*entry)(inputLeft + start, inputRight + start, outputLeft + start, outputRight + start, count);
        });
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::processMonoToStereo1Impl(const T* input, T* outputLeft, T* outputRight,
                                                                      int numSamples)
{
    using Entry = void (AudioProcessor::*)(const T*, T*, T*, int);
    // The cast selects the overload that takes T samples. The type of entry is a template
    // parameter, so it could not be deduced from an overloaded name alone.
    fadeMonoToStereo(input, outputLeft, outputRight, numSamples,
                     static_cast<Entry>(&AudioProcessor::processMonoToStereo1));
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::processMonoToStereo2Impl(const T* input, T* outputLeft, T* outputRight,
                                                                      int numSamples)
{
    using Entry = void (AudioProcessor::*)(const T*, T*, T*, int);
    fadeMonoToStereo(input, outputLeft, outputRight, numSamples,
                     static_cast<Entry>(&AudioProcessor::processMonoToStereo2));
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::processStereo1Impl(const T* inputLeft, const T* inputRight, T* outputLeft,
                                                                T* outputRight, int numSamples)
{
    using Entry = void (AudioProcessor::*)(const T*, const T*, T*, T*, int);
    fadeStereo(inputLeft, inputRight, outputLeft, outputRight, numSamples,
               static_cast<Entry>(&AudioProcessor::processStereo1));
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::processStereo2Impl(const T* inputLeft, const T* inputRight, T* outputLeft,
                                                                T* outputRight, int numSamples)
{
    using Entry = void (AudioProcessor::*)(const T*, const T*, T*, T*, int);
    fadeStereo(inputLeft, inputRight, outputLeft, outputRight, numSamples,
               static_cast<Entry>(&AudioProcessor::processStereo2));
}

// ---------------------------------------------------------------------------
// Parameters

template <typename T>
bool SpecializedAudioProcessorCrossfader<T>::acceptParameterChange(int index, float value)
{
    // Asking one unit is enough because both are built alike and get the same ranges and metadata.
    return current->acceptsParameterChange(index, value);
}

template <typename T>
Result SpecializedAudioProcessorCrossfader<T>::validateMetadata(const String& key, const Variant& value)
{
    return current->checkMetadata(key, value);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::parameterChanged(int index, float value)
{
    // When publish returns true the queue has taken the value and neither unit is touched here, so
    // current keeps its old value until the fade hands it over. When it returns false the index is
    // not crossfaded and the value is written to both units at once.
    if (fade.getQueue().publish(static_cast<uint32_t>(index), value))
        return;
    current->setParameterValue(index, value);
    next->setParameterValue(index, value);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::parameterDefaultChanged(int index, float value)
{
    // Defaults do not pass through the queue, even for a crossfaded parameter.
    current->setParameterDefaultValue(index, value);
    next->setParameterDefaultValue(index, value);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::parameterRangeChanged(int index, const ParameterRange& range)
{
    // A new range also reaches the sounding unit immediately, without a fade, whether or not the
    // index is crossfaded.
    current->setParameterRange(index, range);
    next->setParameterRange(index, range);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::programSaved()
{
    // Marking both keeps the saved state the same whichever unit is current after the next swap.
    current->markAsSaved();
    next->markAsSaved();
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::metadataChanged(const String& key, const Variant& value)
{
    current->setMetadata(key, value);
    next->setMetadata(key, value);
}

// The member definitions live in this source file and the header declares this instantiation
// extern, so float users link against this line. Another sample type would need its own line here.
template class SpecializedAudioProcessorCrossfader<float>;

} // namespace Vantor
