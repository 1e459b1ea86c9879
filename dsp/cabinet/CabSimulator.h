#pragma once

#include "dsp/effects/PassThroughUnit.h"
#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/Variant.h"

// The mono cabinet unit: "Cab Status", "Cab Model" (below 0.5 the built-in cabinet,
// else the user impulse response), the microphone position, filters and resonance,
// and the metadata "IRPath", "InternalCabinet" and "AmpLock". Its cabinet engine and
// convolver are not written yet; audio passes through, and metadata is checked and
// stored only.
class CabSimulator : public Vantor::PassThroughUnit<float>
{
public:
    explicit CabSimulator(float sampleRate);

    static const Vantor::String& irPathKey();
    static const Vantor::String& internalCabinetKey();
    static const Vantor::String& ampLockKey();

    // Built-in cabinets are "Cab 1" to "Cab 64".
    static constexpr int numBuiltInCabinets = 64;
    // Anything larger is not taken for an impulse-response file.
    static constexpr long long maximumImpulseResponseFileBytes = 64LL * 1024 * 1024;

protected:
    Vantor::Result validateMetadata(const Vantor::String& key, const Vantor::Variant& value) override;
};
