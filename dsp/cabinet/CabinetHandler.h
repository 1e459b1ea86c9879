#pragma once

#include "dsp/cabinet/CabSimulator.h"
#include "foundation/LinkedHashMap.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Uncopyable.h"
#include "framework/Singleton.h"

#include <memory>

// One built-in cabinet as the library holds it: its display name and category (empty for the
// six that follow the amp models) and its stored response at 44100 Hz.
class CabSimulator::BuiltInIR
{
public:
    BuiltInIR(const Vantor::String& name, const Vantor::String& category, int sampleCount, float sampleRate);
    virtual ~BuiltInIR() = default;

    const Vantor::String& getName() const { return name; }
    const Vantor::String& getCategory() const { return category; }
    int getSampleCount() const { return sampleCount; }
    float getSampleRate() const { return sampleRate; }

private:
    Vantor::String name;
    Vantor::String category;
    int sampleCount;
    float sampleRate;
};

// The process-wide library of the 64 built-in cabinets, made on first use and read-only
// afterwards, so any thread may read it without locks.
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

private:
    friend class Vantor::Singleton<CabinetHandler>;
    CabinetHandler();

    CabinetMap cabinets{ 16, 0.75f };
    Vantor::Set<Vantor::String> categories{ 16 };
};
