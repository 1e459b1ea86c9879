// Feeds arbitrary bytes to the JSON reader, then writes what it read and reads that again.
#include "foundation/CharPointer.h"
#include "foundation/JSON.h"
#include "foundation/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    Vantor::CharPointer<0>::isValidUTF8(bytes, static_cast<int>(size), true);

    // Raw bytes reach the reader unnormalised (as stored state does); normalised text too.
    const Vantor::String raw(bytes, 0, static_cast<int64_t>(size));
    const Vantor::String normalised(raw.toRawUTF8());

    Vantor::Variant fromRaw;
    if (Vantor::JSON::parse(raw, fromRaw).getMessage().isNullOrEmpty())
        std::abort();
    Vantor::JSON::toString(fromRaw);

    // Raw text may hold bytes that normalisation drops, so only normalised text must survive
    // the trip: what the writer writes from a root object or array, the reader must read.
    Vantor::Variant value;
    const Vantor::Result result = Vantor::JSON::parse(normalised, value);
    Vantor::Variant reread;
    if (result.wasOk() && !value.isVoid() && Vantor::JSON::parse(Vantor::JSON::toString(value), reread).failed())
        std::abort();
    return 0;
}
