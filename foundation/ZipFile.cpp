/*
 * Opens a zip archive from a private copy of its bytes through libzip and lists the members once.
 * Construction reports no error: each early return leaves the archive null and the list empty, or
 * closes down what was already built. Reading a member later uses the same open handle, unpacks
 * into a temporary buffer and passes it on only when it is complete.
 */
#include "foundation/ZipFile.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace Vantor
{
// Wraps the libzip handle, so that the header gets by with a forward declaration and without
// zip.h.
struct ZipFile::Archive
{
    zip_t* zip;
};

namespace
{
// The length comes separately, so the bytes are first put into a std::string, which supplies the
// terminator for c_str. A NUL within them ends the text there.
String textOf(const char* text, zip_uint32_t length)
{
    return text == nullptr ? String::getEmpty() : String(std::string(text, length).c_str());
}

// The first piece of a member is held before its real size is known, so a forged
// size in the archive never turns into a large allocation by itself.
constexpr zip_uint64_t firstPiece = 1 << 20;

// Appends the unpacked member to bytes, which must come in empty, and succeeds only if exactly
// size bytes arrive.
bool extract(zip_t* zip, zip_uint64_t index, zip_uint64_t size, std::vector<unsigned char>& bytes)
{
    zip_file_t* member = zip_fopen_index(zip, index, 0);

    if (member == nullptr)
        return false;

    bytes.reserve(static_cast<size_t>(std::min(size, firstPiece)));
    unsigned char piece[16384];
    bool intact = true;

    // Reading on to the end makes libzip check the checksum and the member's length.
    for (;;)
    {
        const zip_int64_t got = zip_fread(member, piece, sizeof(piece));

        // bytes never grows beyond size, so the subtraction cannot wrap. With a size of 20000 and
        // 16384 bytes held, a further piece may have at most 3616.
        if (got < 0 || static_cast<zip_uint64_t>(got) > size - bytes.size())
        {
            intact = false;
            break;
        }

        if (got == 0)
            break;

        bytes.insert(bytes.end(), piece, piece + got);
    }

    zip_fclose(member);
    return intact && bytes.size() == size;
}
} // namespace

ZipFile::ZipFile(const void* data, int64_t numBytes)
{
    if (data == nullptr || numBytes <= 0)
        return;

    // libzip reads the copy in place and frees it with the source.
    void* copy = std::malloc(static_cast<size_t>(numBytes));
    if (copy == nullptr)
        return;

    std::memcpy(copy, data, static_cast<size_t>(numBytes));

    zip_error_t error;
    zip_error_init(&error);
    // The 1 hands the copy to the source, which frees it from then on. When creation fails nothing
    // has taken it over, hence the free below.
    zip_source_t* source = zip_source_buffer_create(copy, static_cast<zip_uint64_t>(numBytes), 1, &error);

    if (source == nullptr)
    {
        std::free(copy);
        zip_error_fini(&error);
        return;
    }

    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);

    if (zip == nullptr)
    {
        // A successful open takes over the source, but after a failed one it is still ours;
        // freeing it frees the copy too.
        zip_source_free(source);
        return;
    }

    archive = new Archive{ zip };

    const zip_int64_t numMembers = zip_get_num_entries(zip, 0);

    // The upper bound keeps i within the 32 bits of Entry::index.
    for (zip_int64_t i = 0; i < numMembers && i <= static_cast<zip_int64_t>(UINT32_MAX); ++i)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);

        // A member that cannot be described is left out, so a position in entries can differ from
        // the index in the archive. readEntry expects the latter, which is Entry::index.
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0)
            continue;

        zip_uint32_t commentLength = 0;
        const char* comment = zip_file_get_comment(zip, static_cast<zip_uint64_t>(i), &commentLength, ZIP_FL_ENC_RAW);
        // libzip marks in valid which fields it filled in; the others are not read and become a
        // null String or 0.
        const char* name = (stat.valid & ZIP_STAT_NAME) != 0 ? stat.name : nullptr;

        entries.add(new Entry{ this, static_cast<uint32_t>(i), name != nullptr ? String(name) : String(),
                               textOf(comment, commentLength),
                               (stat.valid & ZIP_STAT_SIZE) != 0 ? static_cast<int64_t>(stat.size) : 0,
                               (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? static_cast<int64_t>(stat.comp_size) : 0,
                               (stat.valid & ZIP_STAT_CRC) != 0 ? static_cast<uint64_t>(stat.crc) : 0,
                               (stat.valid & ZIP_STAT_COMP_METHOD) != 0 ? static_cast<int32_t>(stat.comp_method) : 0,
                               (stat.valid & ZIP_STAT_MTIME) != 0 ? static_cast<int64_t>(stat.mtime) : 0 });
    }
}

ZipFile::~ZipFile()
{
    if (archive != nullptr)
    {
        // Closes the archive without writing anything back, and releases the source together with
        // the copied bytes.
        zip_discard(archive->zip);
        delete archive;
    }
}

ZipFile::Entry* ZipFile::getEntry(const String& name) const
{
    if (name.isNull())
        return nullptr;

    for (int i = 0; i < entries.size(); ++i)
        if (entries[i]->name == name)
            return entries[i];

    return nullptr;
}

Result ZipFile::readEntry(uint32_t index, OutputStream& destination)
{
    const Result failure(false, String("KO"), 0);

    if (archive == nullptr || static_cast<zip_int64_t>(index) >= zip_get_num_entries(archive->zip, 0))
        return failure;

    zip_stat_t stat;
    zip_stat_init(&stat);

    // Without a recorded size there would be nothing to measure the unpacked bytes against, so
    // such a member counts as a failure.
    if (zip_stat_index(archive->zip, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        return failure;

    std::vector<unsigned char> bytes;

    try
    {
        if (!extract(archive->zip, index, stat.size, bytes))
            return failure;
    }
    catch (const std::bad_alloc&)
    {
        return failure;
    }

    // The destination sees nothing until the whole member has been checked. An empty member still
    // causes a write, of 0 bytes.
    destination.write(bytes.data(), static_cast<int64_t>(bytes.size()));
    return destination.getStatus();
}
} // namespace Vantor
