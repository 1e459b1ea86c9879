#pragma once

#include "framework/Program.h"

// The preset "Copy" took: one program for the whole process, shared by every editor of every
// instance, empty until the first copy and kept until the process ends. Nothing goes to the
// system's clipboard. Message thread only.
namespace ProgramClipboard
{
// Null until something was copied.
const Vantor::Program* get();
// The first copy takes the whole program; later ones take its values (by parameter name and
// metadata key) into the program held.
void copy(const Vantor::Program& program);
} // namespace ProgramClipboard
