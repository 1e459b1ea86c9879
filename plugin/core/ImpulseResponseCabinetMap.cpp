/*
 * Connects the file names of impulse responses with the names of built-in cabinets. The map is
 * filled from three title tables and one purely numbered series, each turned into keys by a fixed
 * pattern and paired with consecutive cabinet numbers. The path helper cuts a stored path down to
 * a bare file name, the form the keys have.
 */
#include "plugin/core/ImpulseResponseCabinetMap.h"

#include "foundation/File.h"

#include <cstdio>

namespace
{
// Cabinets 7 to 18: "NN <title> IR.wav".
const char* const firstSeriesTitles[] = {
    "Copper Lantern", "Midnight Orchard",  "Glass Harbour",          "Slow Comet",
    "Iron Meadow",    "Tallow Gantry",     "Quiet Avalanche",        "Velvet Engine",
    "Salt And Ember", "Northbound Static", "Hollow Cranefield Road", "Last Tram To Kelverton",
};

// Cabinets 31 to 50: "NN <band> - <part> IR.wav".
const char* const bandSeriesTitles[] = {
    "Grey Heron Club - Rhythm", "Grey Heron Club - Lead", "Marrowfield - Verse",      "Marrowfield - Chorus",
    "The Tin Saints - Intro",   "The Tin Saints - Solo",  "Lumen Drift - Clean",      "Lumen Drift - Crunch",
    "Basalt Choir - Low",       "Basalt Choir - High",    "Cinder Parade - Riff",     "Cinder Parade - Bridge",
    "Harrow Lane - Left",       "Harrow Lane - Right",    "Owl Signal - Dry",         "Owl Signal - Room",
    "Pale Anchor - Rhythm",     "Pale Anchor - Lead",     "Kettle Drum Union - Edge", "Kettle Drum Union - Body",
};

// Cabinets 51 to 64: "NN <title> IR.wav".
const char* const secondSeriesTitles[] = {
    "Winter Switchback", "Rust On Chrome", "Lighthouse Static",   "Feral Weather",     "Blue Ash Motel",
    "Walnut Switchyard", "Gravel Hymn",    "Brass Weathervane",   "Under The Viaduct", "Moth Radio",
    "Amber Interstate",  "Cold Foundry",   "Sleet On The Pylons", "Loam And Lacquer",
};

// The ranges join without gaps: 7 + 12 titles = 19, 19 + 12 = 31, 31 + 20 = 51, and 51 + 14 ends
// at 64. A title added to a table would run into the next range.
constexpr int firstSeriesCabinet = 7;
constexpr int numberedSeriesCabinet = 19;
constexpr int numberedSeriesCount = 12;
constexpr int bandSeriesCabinet = 31;
constexpr int secondSeriesCabinet = 51;

Vantor::String numbered(int number, const char* title)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%02d %s IR.wav", number, title);
    return Vantor::String(text);
}

// File numbers restart at 1 in each table while cabinet numbers run on: "10 Moth Radio IR.wav"
// becomes "Cab 60" (51 + 9).
template <int n>
void addSeries(ImpulseResponseCabinetMap& map, const char* const (&titles)[n], int firstCabinet)
{
    for (int i = 0; i < n; ++i)
        map.set(numbered(i + 1, titles[i]), Vantor::String("Cab ") + (firstCabinet + i));
}
} // namespace

void fillImpulseResponseCabinetMap(ImpulseResponseCabinetMap& map)
{
    addSeries(map, firstSeriesTitles, firstSeriesCabinet);
    for (int i = 0; i < numberedSeriesCount; ++i)
    {
        char name[32];
        // Gives "Orvo Cab IR 01.wav" for cabinet 19 up to "Orvo Cab IR 12.wav" for cabinet 30.
        std::snprintf(name, sizeof(name), "Orvo Cab IR %02d.wav", i + 1);
        map.set(Vantor::String(name), Vantor::String("Cab ") + (numberedSeriesCabinet + i));
    }
    addSeries(map, bandSeriesTitles, bandSeriesCabinet);
    addSeries(map, secondSeriesTitles, secondSeriesCabinet);
}

Vantor::String getImpulseResponseFileName(const Vantor::String& storedPath)
{
    // Programs written on Windows separate folders with backslashes.
    const Vantor::String name = Vantor::File(storedPath).getFileName(true);
    // The + 1 steps past the backslash itself.
    return name.substring(name.lastIndexOf(Vantor::String("\\")) + 1);
}
