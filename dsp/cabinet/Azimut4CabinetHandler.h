#pragma once

#include "dsp/cabinet/RadialIR4DCabinetProcessor.h"
#include "foundation/AudioFile.h"
#include "foundation/OwnedPointersArray.h"
#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/ZipFile.h"

#include <memory>

namespace Vantor
{

// The cabinet archive turned into the grid of the cabinet engine: "Config.json" gives the grid's
// shape ("IRs"), the speaker load values ("Load", held, not used) and the render settings
// ("Render"); every member named "P_Z<zz>_X<side><rr>_W<ww>.wav" gives one grid response, the
// centre ("C00") for every side at its Z and W.
//
// The grid is offered only when the load succeeded and filled every entry; otherwise the status
// says what failed and the engine plays without a grid.
class Azimut4CabinetHandler
{
public:
    using Grid = RadialIR4DCabinetProcessor::IRHandler;

    explicit Azimut4CabinetHandler(ZipFile& archive);
    virtual ~Azimut4CabinetHandler() = default;

    // The grid when complete, else null.
    const Grid* getGrid() const { return status.wasOk() ? grid.get() : nullptr; }
    const Result& getStatus() const { return status; }
    // R0, R1, R2, R3, R4, RP, RX, C1, L1, L2, L3.
    static constexpr int numLoadValues = 11;
    double getLoadValue(int index) const { return loadValues[index]; }

    struct GridPosition
    {
        int radial;
        int side;
        int z;
        int w;
    };
    // The position a grid file's name gives; false for a name that does not follow the pattern.
    static bool parseIRFileName(const String& name, GridPosition& position);

    // Limits of the configuration: a grid of more entries, or responses of another length or
    // rate, is refused.
    static constexpr int maximumEntries = 4096;
    static constexpr int shortestResponse = 64;
    static constexpr int longestResponse = 32768;

private:
    Result load(ZipFile& archive);
    Result fail(const char* message);

    OwnedPointersArray<AudioFile> audioFiles{ 16 };
    double loadValues[numLoadValues] = {};
    std::unique_ptr<Grid> grid;
    Result status;
};

} // namespace Vantor
