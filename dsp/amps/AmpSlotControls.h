#pragma once

// The knobs an amp slot shows the host, in parameter order: "Amp1 Mode" .. "Amp1 Volume" and so on
// for the five guitar slots, "Amp6 Mode" .. "Amp6 Volume" for the bass slot, each with its default in
// the amp simulator. tools/factorybanks/programs.py reads the names from this file, so they are
// written once. The slots themselves, and which list each one shows, are the rows of AmpSlotTable.h.

namespace AmpSlotControls
{

struct Control
{
    const char* name;
    float defaultValue;
    // The processor's name for it where that differs from the amp simulator's.
    const char* processorName = nullptr;

    constexpr const char* nameInProcessor() const { return processorName != nullptr ? processorName : name; }
};

// The seven controls of a guitar slot, in index order; in a namespace of their own, which the
// processor's parameter list takes in.
namespace GuitarControls
{
enum AmpControl
{
    ampMode,
    ampGain,
    ampBass,
    ampMids,
    ampTreble,
    ampPresence,
    ampVolume,
    numAmpControls
};
} // namespace GuitarControls
using namespace GuitarControls;

// guitar controls begin
constexpr Control guitar[numAmpControls] = {
    { "Mode", 0.0f },   { "Gain", 0.5f },     { "Bass", 0.5f },   { "Mids", 0.5f },
    { "Treble", 0.5f }, { "Presence", 0.5f }, { "Volume", 0.5f },
};
// guitar controls end

constexpr int numBassControls = 9;
constexpr Control bassAmp[numBassControls] = {
    { "Mode", 0.0f }, { "Gain", 0.5f },     { "UL", 0.0f, "UltraLow" }, { "UH", 0.0f, "UltraHigh" }, { "Bass", 0.5f },
    { "Mids", 0.5f }, { "Midrange", 0.5f }, { "Treble", 0.5f },         { "Volume", 0.5f },
};

// One of the lists above.
struct ControlList
{
    const Control* controls;
    int size;
};

constexpr ControlList guitarControls{ guitar, numAmpControls };
constexpr ControlList bassAmpControls{ bassAmp, numBassControls };
constexpr int maxControls = numBassControls;

// The editor's faceplates, by the slot they were drawn for; the editor maps each to its panel.
enum class Panel
{
    rhythmAmp1,
    rhythmAmp2,
    leadAmp1,
    cleanAmp1,
    cleanAmp2,
    bassAmp1
};

} // namespace AmpSlotControls
