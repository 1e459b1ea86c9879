#pragma once

#include "dsp/amps/AmpSimulator.h"
#include "dsp/amps/AmpSlotControls.h"
#include "dsp/amps/BassAmp.h"
#include "dsp/amps/Bassman.h"
#include "dsp/amps/FilterCascade.h"
#include "dsp/amps/Jcm800.h"
#include "dsp/amps/ParameterValue.h"
#include "dsp/amps/Plexi1987.h"
#include "dsp/amps/SuperReverb.h"
#include "dsp/amps/Uberschall.h"

#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

// The amp slots, one row each in slot order ("Amp Model" from 0 up): the model and the name it is
// built under, which is the slot's name; the editor's faceplate for it; the controls the host sees,
// with the model parameter each one reaches; the slot's output gain; a model parameter the slot
// fixes; and the slot's equalisers before and after the model. Everything that lists the slots
// derives from the rows: the amp simulator's slots, parameters and bindings, the processor's
// parameter names, the editor's panel for each slot, and the models' contract suite and scaffold.
namespace AmpSlotTable
{

using Model = Vantor::ProgrammableSpecializedAudioProcessor<double>;
using Equaliser = Vantor::EqualiserBands (*)(float rate);

// One flat band: the slot has no equaliser there.
inline Vantor::EqualiserBands flat(float)
{
    return { Vantor::makeFlatBand() };
}

struct FixedSetting
{
    int parameter = -1; // -1: none
    float value = 0.0f;
};

// A row, whatever its model.
struct Slot
{
    const char* name;
    AmpSlotControls::Panel panel;
    AmpSlotControls::ControlList controls;
    std::array<int, AmpSlotControls::maxControls> reaches; // in control order
    double outputGain = 1.0;
    FixedSetting fixed = {};
    Equaliser preEQ = flat;
    Equaliser postEQ = flat;
    std::unique_ptr<Model> (*build)(const char* name, float rate) = nullptr;
};

template <typename SlotModel>
struct Row : Slot
{
    using Model = SlotModel;
};

template <typename SlotModel>
constexpr Row<SlotModel> row(Slot slot)
{
    slot.build = [](const char* name, float rate) -> std::unique_ptr<Model>
    { return std::make_unique<SlotModel>(name, rate); };
    return { slot };
}

using AmpSlotControls::bassAmpControls;
using AmpSlotControls::guitarControls;
using AmpSlotControls::Panel;
using Vantor::makePeakBand;

inline constexpr std::tuple rows{
    row<Vantor::Uberschall>(
        { "Modern Rhythm",
          Panel::rhythmAmp1,
          guitarControls,
          // The slot plays the lead channel; its "Mode" is the lead shape switch.
          { Vantor::Uberschall::leadShape, Vantor::Uberschall::leadGain, Vantor::Uberschall::leadBass,
            Vantor::Uberschall::leadMids, Vantor::Uberschall::leadTreble, Vantor::Uberschall::leadPresence,
            Vantor::Uberschall::leadVolume },
          0.666,
          { Vantor::Uberschall::channel, 1.0f },
          [](float rate) -> Vantor::EqualiserBands
          { return { makePeakBand(rate, 1000.0f, 0.9f, 1.5848932f, 1.0f) }; } }),
    row<Vantor::Jcm800>({ "Classic Rhythm",
                          Panel::rhythmAmp2,
                          guitarControls,
                          { Vantor::Jcm800::mode, Vantor::Jcm800::gain, Vantor::Jcm800::bass, Vantor::Jcm800::mids,
                            Vantor::Jcm800::treble, Vantor::Jcm800::presence, Vantor::Jcm800::volume },
                          1.0,
                          { Vantor::Jcm800::biasMain, 0.27f },
                          [](float rate) -> Vantor::EqualiserBands
                          { return { makePeakBand(rate, 1200.0f, 1.3f, 1.9952624f, 8.912509f) }; } }),
    row<Vantor::Plexi1987>(
        { "Lead",
          Panel::leadAmp1,
          guitarControls,
          { Vantor::Plexi1987::channel, Vantor::Plexi1987::gain, Vantor::Plexi1987::bass, Vantor::Plexi1987::mids,
            Vantor::Plexi1987::treble, Vantor::Plexi1987::presence, Vantor::Plexi1987::volume },
          1.0,
          { Vantor::Plexi1987::biasMain, 0.33f },
          [](float rate) -> Vantor::EqualiserBands
          { return { makePeakBand(rate, 1100.0f, 0.75f, 1.9952624f, 3.1622777f) }; } }),
    row<Vantor::SuperReverb>({ "Clean 1",
                               Panel::cleanAmp1,
                               guitarControls,
                               // Its "Mode" is the bright switch.
                               { Vantor::SuperReverb::brightSwitch, Vantor::SuperReverb::gain,
                                 Vantor::SuperReverb::bass, Vantor::SuperReverb::mids, Vantor::SuperReverb::treble,
                                 Vantor::SuperReverb::presence, Vantor::SuperReverb::volume } }),
    row<Vantor::Bassman>({ "Clean 2",
                           Panel::cleanAmp2,
                           guitarControls,
                           { Vantor::Bassman::mode, Vantor::Bassman::gain, Vantor::Bassman::bass, Vantor::Bassman::mids,
                             Vantor::Bassman::treble, Vantor::Bassman::presence, Vantor::Bassman::volume } }),
    // Its equalisers are designed at 44.1 kHz whatever the rate it is built at; a rate change redesigns them.
    row<Vantor::BassAmp>({ "Bass",
                           Panel::bassAmp1,
                           bassAmpControls,
                           { Vantor::BassAmp::mode, Vantor::BassAmp::gain, Vantor::BassAmp::ultraLow,
                             Vantor::BassAmp::ultraHigh, Vantor::BassAmp::bass, Vantor::BassAmp::mids,
                             Vantor::BassAmp::midRange, Vantor::BassAmp::treble, Vantor::BassAmp::volume },
                           1.0,
                           {},
                           [](float) -> Vantor::EqualiserBands
                           {
                               return { makePeakBand(44100.0f, 270.0f, 2.3f, 2.660725f, 1.4125376f),
                                        makePeakBand(44100.0f, 4000.0f, 0.55f, 0.5011872f, 1.0f) };
                           },
                           [](float) -> Vantor::EqualiserBands
                           {
                               return { makePeakBand(44100.0f, 5800.0f, 0.08f, 4.3651586f, 1.0f),
                                        makePeakBand(44100.0f, 170.0f, 0.19f, 0.23334579f, 1.0f) };
                           } }),
};

inline constexpr int numSlots = static_cast<int>(std::tuple_size_v<std::remove_const_t<decltype(rows)>>);

// The rows as one array, for code that picks a slot at run time.
inline constexpr std::array<Slot, numSlots> slots =
    std::apply([](const auto&... each) { return std::array<Slot, sizeof...(each)>{ each... }; }, rows);

// The amp simulator's index of a slot's first control; slot numSlots gives the end of the last one.
constexpr int firstParameterOf(int slot)
{
    int index = AmpSimulator::firstAmpParameter;
    for (int k = 0; k < slot; ++k)
        index += slots[static_cast<size_t>(k)].controls.size;
    return index;
}

// "AmpN <control>": the name of a slot's control in the amp simulator or the processor, with its name there.
inline std::string parameterName(int slot, const char* controlName)
{
    return "Amp" + std::to_string(slot + 1) + " " + controlName;
}

// The slot an "Amp Model" value selects: trunc(numSlots v) in single precision, 1 giving the last;
// anything beyond the ends, a NaN included, selects the nearest end.
inline int slotFor(float ampModel) noexcept
{
    return Vantor::ParameterValue::selection(ampModel, numSlots);
}

// The slot a faceplate shows, -1 for none.
constexpr int slotShowing(Panel panel)
{
    for (int k = 0; k < numSlots; ++k)
        if (slots[static_cast<size_t>(k)].panel == panel)
            return k;
    return -1;
}

// The slot a model plays in, -1 for none.
template <typename SlotModel>
constexpr int slotOf()
{
    int slot = -1, k = 0;
    std::apply(
        [&](const auto&... each)
        {
            ((slot = slot < 0 && std::is_same_v<typename std::decay_t<decltype(each)>::Model, SlotModel> ? k : slot,
              ++k),
             ...);
        },
        rows);
    return slot;
}

// A row's controls reach distinct knobs of its model: neither "Status" nor the frame's power stage.
template <typename SlotModel>
constexpr bool reachesKnobsOfItsModel(const Row<SlotModel>& slot)
{
    for (int c = 0; c < slot.controls.size; ++c)
    {
        const int reached = slot.reaches[static_cast<size_t>(c)];
        if (reached <= 0 || reached >= SlotModel::biasMain)
            return false;
        for (int d = 0; d < c; ++d)
            if (slot.reaches[static_cast<size_t>(d)] == reached)
                return false;
    }
    return true;
}
static_assert(std::apply([](const auto&... each) { return (reachesKnobsOfItsModel(each) && ...); }, rows),
              "every control reaches a knob of its slot's model, each its own");

// Each model and each faceplate stands in one slot.
constexpr bool eachModelAndFaceplateOnce()
{
    bool once = true;
    int k = 0;
    std::apply(
        [&](const auto&... each)
        {
            ((once =
                  once && slotOf<typename std::decay_t<decltype(each)>::Model>() == k && slotShowing(each.panel) == k,
              ++k),
             ...);
        },
        rows);
    return once;
}
static_assert(eachModelAndFaceplateOnce(), "one slot per model and per faceplate");

template <template <typename...> class List, typename Rows>
struct ModelsOf;

template <template <typename...> class List, typename... SlotModels>
struct ModelsOf<List, std::tuple<Row<SlotModels>...>>
{
    using Type = List<SlotModels...>;
};

// Every slot's model, in slot order, as List<Model...>.
template <template <typename...> class List>
using Models = typename ModelsOf<List, std::remove_const_t<decltype(rows)>>::Type;

} // namespace AmpSlotTable
