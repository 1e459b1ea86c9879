#pragma once

namespace Vantor
{

// Constant data that tools/cabinets/ renders at build time:
// - the cabinet archive: a zip of "Config.json" and the grid of the measured cabinet's responses;
// - the built-in cabinets' stored responses at 44100 Hz, one after another in key order, each as
//   long as its entry of builtInCabinetCatalogue, with its peak at 1.
extern const unsigned char cabinetArchive[];
extern const int cabinetArchiveSize;
extern const float builtInCabinetResponses[];

} // namespace Vantor
