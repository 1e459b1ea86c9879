#pragma once

namespace Vantor
{

// The 64 built-in cabinets, "Cab 1" to "Cab 64" in this order: display name, category (empty
// for the six that follow the amp models), length of the stored response at 44100 Hz, and the
// peak its response is scaled to. tools/cabinets/ voices and renders the responses.
struct BuiltInCabinetEntry
{
    const char* name;
    const char* category;
    int sampleCount;
    float gain;
};

constexpr int numBuiltInCabinets = 64;
constexpr float builtInCabinetSampleRate = 44100.0f;

extern const BuiltInCabinetEntry builtInCabinetCatalogue[numBuiltInCabinets];

// The categories in the order the cabinet selector shows them.
constexpr int numBuiltInCabinetCategories = 4;
extern const char* const builtInCabinetCategories[numBuiltInCabinetCategories];

} // namespace Vantor
