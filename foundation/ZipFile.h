#pragma once

#include "foundation/OutputStream.h"
#include "foundation/OwnedPointersArray.h"
#include "foundation/Result.h"
#include "foundation/String.h"
#include "foundation/Uncopyable.h"

#include <cstdint>

namespace Vantor
{
// A read-only zip archive held in memory: its members are listed once at construction
// and extracted by index into any output stream. An unreadable archive has no entries.
class ZipFile : public Uncopyable
{
public:
    struct Entry
    {
        ZipFile* owner;
        uint32_t index; // of the member in the central directory
        String name;    // as stored
        String comment;
        int64_t uncompressedSize;
        int64_t compressedSize;
        uint64_t crc32;
        int32_t method; // 0 stored, 8 deflated
        int64_t time;   // modification time, seconds since 1970
    };

    // The bytes are copied; the block need not outlive the archive.
    ZipFile(const void* data, int64_t numBytes);
    virtual ~ZipFile();

    int getNumEntries() const noexcept { return entries.size(); }

    // index must lie in [0, getNumEntries()).
    Entry* getEntry(int index) const { return entries[index]; }

    // The first entry whose name equals the given one exactly, or null.
    Entry* getEntry(const String& name) const;

    // Writes the member's bytes to the destination in one write and returns the
    // destination's status; not ok "KO" for a bad index or a member that cannot be
    // extracted intact (corrupt, unsupported, encrypted, wrong size or checksum).
    Result readEntry(uint32_t index, OutputStream& destination);

private:
    struct Archive;

    OwnedPointersArray<Entry> entries{ 16 };
    Archive* archive = nullptr;
};
} // namespace Vantor
