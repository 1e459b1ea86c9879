#pragma once

// The factory programs as the processor starts with them, and what the whole signal chain makes of a phrase
// played through one of them.

#include "framework/ProgramBank.h"

#include <vector>

namespace FactoryPrograms
{

// The three factory banks, read from their texts and migrated as the processor loads them, in the order
// "Tavish Orrin", "Rowan Kestell", "Orvo Duvaz".
std::vector<Vantor::ProgramBank> load();

struct Rendering
{
    std::vector<float> left;
    std::vector<float> right;
    int ampSlot; // 0 to 5, the amp simulator's slot that played
};

// A fresh chain given the whole program, as the processor applies it, then prepared at sampleRate and run on
// silence until the fades that applying it starts are over; then the phrase on both inputs, in blocks of 256
// samples, host tempo 120.
Rendering render(const Vantor::Program& program, const std::vector<float>& phrase, double sampleRate);

} // namespace FactoryPrograms
