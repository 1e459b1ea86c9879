#pragma once

#include "dsp/cabinet/Azimut4CabinetHandler.h"
#include "dsp/cabinet/CabSimulator.h"
#include "foundation/LinkedHashMap.h"
#include "foundation/Result.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Uncopyable.h"
#include "framework/Singleton.h"

#include <memory>
#include <vector>

// One built-in cabinet as the library holds it: its display name, its category (empty for the
// six that follow the amp models) and its stored response at 44100 Hz, scaled so that its largest
// magnitude is the cabinet's gain.
class CabSimulator::BuiltInIR
{
public:
    BuiltInIR(const Vantor::String& name, const Vantor::String& category, const float* samples, int sampleCount,
              float sampleRate, float gain);
    virtual ~BuiltInIR() = default;

    const Vantor::String& getName() const { return name; }
    const Vantor::String& getCategory() const { return category; }
    const float* getSamples() const { return samples.data(); }
    int getSampleCount() const { return static_cast<int>(samples.size()); }
    float getSampleRate() const { return sampleRate; }

private:
    Vantor::String name;
    Vantor::String category;
    std::vector<float> samples;
    float sampleRate;
};

// The process-wide library of the 64 built-in cabinets, made on first use and read-only
// afterwards, so any thread may read it without locks.
//
// It holds the grid of the cabinet archive, which every cabinet engine plays, and for each cabinet
// its correction filter: the filter that turns the grid's response at the reference position
// (normalised X 0.3, Y 0.5, Z 0, W 0) into that cabinet, which is how a cabinet unit hands a
// cabinet to its engine. Should the archive fail to load, the status says why, there is no grid,
// and each cabinet's "filter" is its own response, which the engine then plays as it is.
//
// Cabinets are keyed "Cab 1" to "Cab 64" (keys compare exactly) and iterate in that order; the
// cabinet selector lists them by key, name and category, grouped by the categories in their
// own order ("Custom Bass", "Custom Guitar", "Qor Guitar", "Qor Bass").
class CabSimulator::CabinetHandler : public Vantor::Singleton<CabSimulator::CabinetHandler>, public Vantor::Uncopyable
{
public:
    using CabinetMap = Vantor::LinkedHashMap<Vantor::String, BuiltInIR*, Vantor::DefaultHashGenerator>;

    ~CabinetHandler();

    const CabinetMap& getBuiltInCabinets() const { return cabinets; }
    const Vantor::Set<Vantor::String>& getCategories() const { return categories; }

    // The cabinet of a key, or null.
    const BuiltInIR* find(const Vantor::String& key) const;
    // The correction filter of a key (getCorrectionFilterLength samples), or null.
    const float* getCorrectionFilter(const Vantor::String& key) const;
    int getCorrectionFilterLength() const { return filterLength; }

    // Null when the archive did not load; getArchiveStatus then says what failed.
    const Vantor::Azimut4CabinetHandler::Grid* getGrid() const { return archive->getGrid(); }
    const Vantor::Result& getArchiveStatus() const { return archive->getStatus(); }

    // Where the correction filters are rendered, as normalised engine values.
    static constexpr float referenceX = 0.3f;
    static constexpr float referenceY = 0.5f;

private:
    friend class Vantor::Singleton<CabinetHandler>;
    CabinetHandler();

    std::unique_ptr<Vantor::Azimut4CabinetHandler> archive;
    CabinetMap cabinets{ 16, 0.75f };
    Vantor::LinkedHashMap<Vantor::String, const float*, Vantor::DefaultHashGenerator> filters{ 16, 0.75f };
    std::vector<std::vector<float>> filterStorage;
    int filterLength = 0;
    Vantor::Set<Vantor::String> categories{ 16 };
};
