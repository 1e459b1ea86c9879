#pragma once

#include "tools/cabinets/SpeakerModel.h"

namespace CabinetData
{
// The voicing of built-in cabinet k (0 to 63, "Cab 1" to "Cab 64").
Voicing builtInVoicing(int k);
} // namespace CabinetData
