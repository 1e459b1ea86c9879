#include "foundation/MemoryOutputStream.h"
#include "foundation/ZipFile.h"

#include <cstddef>
#include <cstdint>

// Lists the archive, looks every entry up by name and extracts every member, so forged
// sizes, offsets and checksums are exercised under the sanitizers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Vantor::ZipFile zip(data, static_cast<std::int64_t>(size));

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const Vantor::ZipFile::Entry* entry = zip.getEntry(i);
        zip.getEntry(entry->name);

        Vantor::HeapBlock<unsigned char> block;
        Vantor::MemoryOutputStream out(block);
        const Vantor::Result result = zip.readEntry(entry->index, out);

        if (result.wasOk() && block.getSize() != entry->uncompressedSize)
            __builtin_trap();
    }

    Vantor::HeapBlock<unsigned char> block;
    Vantor::MemoryOutputStream out(block);
    zip.readEntry(static_cast<std::uint32_t>(zip.getNumEntries()), out);
    return 0;
}
