/*
 * Holds the constant tables behind the built-in cabinets: the category names and one row per
 * cabinet. There is no code to run; both tables consist of constants, so they are ready before any
 * dynamic initialisation and can be read from any thread without a lock. The header has to be
 * included here, because its extern declarations give these const arrays external linkage; without
 * them they would be private to this source.
 */
#include "dsp/cabinet/BuiltInCabinetCatalogue.h"

namespace Vantor
{

namespace
{
// Each category text is written once and used by both tables, so a renamed category cannot differ
// between the list and the rows that belong to it.
constexpr const char* customBass = "Custom Bass";
constexpr const char* customGuitar = "Custom Guitar";
constexpr const char* qorGuitar = "Qor Guitar";
constexpr const char* qorBass = "Qor Bass";
} // namespace

// The position in this array is the order of display, independent of the order of the rows below.
const char* const builtInCabinetCategories[numBuiltInCabinetCategories] = { customBass, customGuitar, qorGuitar,
                                                                            qorBass };

// The row number carries meaning: row 0 is "Cab 1" and row 6, "Sealed 8x10 Deep", is "Cab 7". A
// row inserted or moved shifts the number of those after it, so a stored cabinet name would then
// select another cabinet. The array size is fixed at 64: a surplus row does not compile, but a
// missing one leaves a zeroed entry with null texts at the end. Lengths count samples at 44100 Hz,
// so 2200 lasts about 49.9 ms.
const BuiltInCabinetEntry builtInCabinetCatalogue[numBuiltInCabinets] = {
    { "Matching Amp 1", "", 2200, 1.0f },
    { "Matching Amp 2", "", 2207, 1.0f },
    { "Matching Amp 3", "", 920, 1.0f },
    { "Matching Amp 4", "", 1058, 1.0f },
    { "Matching Amp 5", "", 1286, 1.0f },
    { "Matching Amp 6", "", 272, 1.0f },
    { "Sealed 8x10 Deep", customBass, 272, 1.85f },
    { "Horn 4x10 Hi-Fi", customBass, 272, 6.0f },
    { "Front-Loaded 1x18 Sub", customBass, 272, 1.5f },
    { "Sealed 4x10 Growl", customBass, 272, 1.85f },
    { "Horn 2x10 Bright", customBass, 272, 6.0f },
    { "Stadium 6x10 Wide", customBass, 272, 1.85f },
    { "Compact 2x8 Snappy", customBass, 272, 4.5f },
    { "Ported 2x12 Tight", customBass, 272, 3.0f },
    { "Open 1x12 Woody", customBass, 272, 1.85f },
    { "Studio 1x15 Smooth", customBass, 272, 1.85f },
    { "Vintage 1x15 Round", customBass, 272, 1.85f },
    { "Club 2x10 Mellow", customBass, 272, 1.85f },
    { "High Gain 1", customGuitar, 2756, 1.0f },
    { "High Gain 2", customGuitar, 2756, 1.0f },
    { "High Gain 3", customGuitar, 2756, 1.0f },
    { "High Gain 4", customGuitar, 2756, 1.0f },
    { "High Gain 5", customGuitar, 2756, 1.0f },
    { "High Gain 6", customGuitar, 2756, 1.0f },
    { "Rock 1", customGuitar, 2756, 1.0f },
    { "Rock 2", customGuitar, 1700, 1.0f },
    { "Rock 3", customGuitar, 2756, 1.0f },
    { "Rock 4", customGuitar, 2756, 1.0f },
    { "Clean 1", customGuitar, 2802, 1.0f },
    { "Clean 2", customGuitar, 2803, 1.0f },
    { "Closed 4x12 Tight", qorGuitar, 1838, 0.8f },
    { "Closed 4x12 Thick", qorGuitar, 1487, 0.8f },
    { "Open 2x12 Airy", qorGuitar, 1838, 0.8f },
    { "Open 1x12 Chime", qorGuitar, 1838, 2.0f },
    { "Closed 2x12 Focused", qorGuitar, 1838, 0.8f },
    { "Slanted 4x12 Warm", qorGuitar, 1838, 0.8f },
    { "Straight 4x12 Modern", qorGuitar, 1838, 0.8f },
    { "Vintage 2x12 Sweet", qorGuitar, 1838, 0.8f },
    { "Small 1x10 Boxy", qorGuitar, 919, 1.2f },
    { "Open 4x10 Twang", qorGuitar, 1838, 0.8f },
    { "Ceramic 1x12 Crisp", qorGuitar, 1838, 0.8f },
    { "Alnico 2x12 Smooth", qorGuitar, 1838, 0.8f },
    { "Oversized 2x12 Huge", qorGuitar, 1838, 0.8f },
    { "Ported 1x12 Deep", qorGuitar, 1838, 0.8f },
    { "Tiny 1x8 Lo-Fi", qorGuitar, 919, 1.0f },
    { "Heavy 4x12 Aggressive", qorGuitar, 1838, 0.8f },
    { "Ribbon 2x12 Dark", qorGuitar, 1838, 0.8f },
    { "Room 4x12 Distant", qorGuitar, 1838, 0.5f },
    { "Dynamic 4x12 Bite", qorGuitar, 1838, 0.8f },
    { "Condenser 2x12 Open", qorGuitar, 1838, 0.8f },
    { "Modern 4x10 Hi-Fi", qorBass, 736, 1.5f },
    { "Small 1x10 Nasal", qorBass, 736, 1.4f },
    { "Classic 8x10 Thump", qorBass, 736, 1.0f },
    { "Warm 1x12 Soft", qorBass, 736, 0.7f },
    { "Horn 4x10 Crisp", qorBass, 736, 1.6f },
    { "Vintage 2x15 Boom", qorBass, 736, 0.5f },
    { "Wide 6x10 Full", qorBass, 736, 0.5f },
    { "Studio 2x12 Even", qorBass, 736, 1.0f },
    { "Deep 1x18 Floor", qorBass, 736, 0.32f },
    { "Compact 2x10 Mid", qorBass, 736, 1.0f },
    { "Sealed 2x10 Dry", qorBass, 736, 1.0f },
    { "Stack 8x10 Roar", qorBass, 736, 1.0f },
    { "Bright 4x10 Clank", qorBass, 736, 1.62f },
    { "Ported 1x15 Round", qorBass, 736, 0.5f },
};

} // namespace Vantor
