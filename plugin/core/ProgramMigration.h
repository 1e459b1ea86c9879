#pragma once

#include "foundation/Result.h"
#include "framework/Program.h"
#include "framework/ProgramBank.h"
#include "plugin/core/ImpulseResponseCabinetMap.h"

#include <cstdint>

// Brings a program written by an older version up to the present parameter layout:
// before 1300 the amp choice grows from five to six amps and the cabinet choice from
// six to seven; before 1400 "Cab Model" becomes a switch between the built-in
// cabinet (named in "InternalCabinet") and the user's file, a file that is now a
// built-in cabinet is replaced by it, and the microphone and filter controls get
// their defaults. A program that was not modified before is not modified after.
// The read-only flag does not stop it. Always ok.
Vantor::Result upgradeProgram(Vantor::Program& program, const ImpulseResponseCabinetMap& builtInCabinets,
                              int32_t currentVersion);

// Migrates every program of the bank, then stamps the bank (and so every program)
// with the present version; the read-only flag stays as it was. Files are not touched.
void upgradeBank(Vantor::ProgramBank& bank, const ImpulseResponseCabinetMap& builtInCabinets, int32_t currentVersion);
