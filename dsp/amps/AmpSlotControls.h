#pragma once

// The knobs an amp slot shows the host, in parameter order: "Amp1 Mode" .. "Amp1 Volume" and so on
// for the five guitar slots, "Amp6 Mode" .. "Amp6 Volume" for the bass slot, each with its default.
// tools/factorybanks/programs.py reads the names from this file, so they are written once.

namespace AmpSlotControls
{

struct Control
{
    const char* name;
    float defaultValue;
};

enum GuitarControl
{
    mode,
    gain,
    bass,
    mids,
    treble,
    presence,
    volume,
    numGuitarControls
};

// guitar controls begin
constexpr Control guitar[numGuitarControls] = {
    { "Mode", 0.0f },   { "Gain", 0.5f },     { "Bass", 0.5f },   { "Mids", 0.5f },
    { "Treble", 0.5f }, { "Presence", 0.5f }, { "Volume", 0.5f },
};
// guitar controls end

constexpr int numBassControls = 9;
constexpr Control bassAmp[numBassControls] = {
    { "Mode", 0.0f }, { "Gain", 0.5f },     { "UL", 0.0f },     { "UH", 0.0f },     { "Bass", 0.5f },
    { "Mids", 0.5f }, { "Midrange", 0.5f }, { "Treble", 0.5f }, { "Volume", 0.5f },
};

} // namespace AmpSlotControls
