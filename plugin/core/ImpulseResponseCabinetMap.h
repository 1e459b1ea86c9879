#pragma once

#include "foundation/HashMap.h"
#include "foundation/String.h"

// Impulse-response files that programs of older versions name in "IRPath" and that
// the product now ships as built-in cabinets: file name (with ".wav", no folder) to
// the cabinet's name ("Cab 7" to "Cab 64").
using ImpulseResponseCabinetMap = Vantor::HashMap<Vantor::String, Vantor::String, Vantor::DefaultHashGenerator>;

// Adds the 58 entries in cabinet order.
void fillImpulseResponseCabinetMap(ImpulseResponseCabinetMap& map);

// The part of a stored path after its last separator ('/' or '\\'), path variables
// expanded first.
Vantor::String getImpulseResponseFileName(const Vantor::String& storedPath);
