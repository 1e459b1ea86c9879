#pragma once

#include "foundation/String.h"
#include "framework/ApplicationDescriptor.h"
#include "framework/Program.h"
#include "framework/ProgramBankAggregator.h"
#include "plugin/core/ImpulseResponseCabinetMap.h"

// The plug-in state is the current program as one line of JSON in UTF-8, followed by
// one NUL byte, with no other framing.

// The state text of a program (without the NUL).
Vantor::String writeProgramState(const Vantor::Program& program);

// Restores a state block (outside input: any bytes). A block that is not program text
// ('{' ... '}' NUL, valid UTF-8, the first NUL last) replaces every bank by a single
// bank "Default" and restores its program. The program read is migrated and put back
// under its bank and name (restoreProgram). False, changing nothing more, when the
// text is no readable program; true when the current program is to be applied.
bool restorePluginState(Vantor::ProgramBankAggregator& aggregator, const void* data, int size,
                        const ImpulseResponseCabinetMap& builtInCabinets,
                        const Vantor::ApplicationDescriptor& descriptor);

// Puts a program back: into its bank as the program of its name (taking its values)
// or as a new unsaved program there; with its bank missing, into the current bank
// as a new unsaved program, " 2" appended while the name is taken. The program
// stored becomes current, and its bank too.
void restoreProgram(Vantor::ProgramBankAggregator& aggregator, Vantor::Program& program);
