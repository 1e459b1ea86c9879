/*
 * Reads a cabinet archive into a grid of impulse responses. The configuration comes first, because
 * its shape decides how large the grid is and how many samples each response file must hold; then
 * the archive is walked once and each file whose name fits the pattern is decoded and placed. The
 * first error ends the load through fail, and the status left behind decides whether getGrid hands
 * out the grid, even one that is partly filled.
 */
#include "dsp/cabinet/Azimut4CabinetHandler.h"

#include "foundation/HeapBlock.h"
#include "foundation/JSON.h"
#include "foundation/MemoryOutputStream.h"
#include "foundation/NamedVariant.h"

#include <cstring>

namespace Vantor
{

namespace
{
const char* const loadKeys[Azimut4CabinetHandler::numLoadValues] = { "R0", "R1", "R2", "R3", "R4", "RP",
                                                                     "RX", "C1", "L1", "L2", "L3" };

// A member that is absent or of another type reads as 0 (false).
double numberOf(const NamedVariantArray& object, const char* key)
{
    const Variant& value = object.getValue(key);
    // Integers are accepted too, so a sample rate held as the integer 48000 is read like 48000.0.
    return value.isInt() ? value.getInt() : value.isDouble() ? value.getDouble() : 0.0;
}

int integerOf(const NamedVariantArray& object, const char* key)
{
    const Variant& value = object.getValue(key);
    // A value held as a double reads as 0 here, so a grid count or response length of that type
    // fails the range check in load.
    return value.isInt() ? value.getInt() : 0;
}

bool booleanOf(const NamedVariantArray& object, const char* key)
{
    const Variant& value = object.getValue(key);
    return value.isBool() && value.getBool();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int twoDigits(const char* text)
{
    return (text[0] - '0') * 10 + (text[1] - '0');
}

bool isPowerOfTwo(int n)
{
    // A power of two has a single bit set, which n - 1 clears: 64 & 63 is 0, while 96 & 95 is 64.
    // Zero and negative values are ruled out first.
    return n > 0 && (n & (n - 1)) == 0;
}
} // namespace

Azimut4CabinetHandler::Azimut4CabinetHandler(ZipFile& archive) : status(true, "Not initialized", 0)
{
    // The returned result can be dropped, since each way out of load also stores it in status.
    load(archive);
}

Result Azimut4CabinetHandler::fail(const char* message)
{
    status = Result::fail(message);
    return status;
}

bool Azimut4CabinetHandler::parseIRFileName(const String& name, GridPosition& position)
{
    // "P_Z00_XC00_W00.wav": every character checked, so no name reads past its end.
    static constexpr char pattern[] = "P_Z##_X?##_W##.wav";
    constexpr size_t length = sizeof pattern - 1;
    // The length is compared first, so the fixed offsets below stay inside the text.
    // "P_Z03_XL05_W02.wav" gives z 3, side 1, radial 5 and w 2; C and R both give side 0. A name
    // that fails leaves position untouched.
    const char* const text = name.toRawUTF8();
    if (text == nullptr || std::strlen(text) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const bool matches = pattern[i] == '#'   ? isDigit(text[i])
                             : pattern[i] == '?' ? text[i] == 'C' || text[i] == 'L' || text[i] == 'R'
                                                 : text[i] == pattern[i];
        if (!matches)
            return false;
    }
    position.z = twoDigits(text + 3);
    position.side = text[7] == 'L' ? 1 : 0;
    position.radial = twoDigits(text + 8);
    position.w = twoDigits(text + 12);
    return true;
}

Result Azimut4CabinetHandler::load(ZipFile& archive)
{
    const ZipFile::Entry* config = archive.getEntry(String("Config.json"));
    if (config == nullptr)
        return fail("Error retrieving Cabinet config file, content may be corrupted");
    HeapBlock<unsigned char> configBytes;
    {
        MemoryOutputStream stream(configBytes);
        const Result extracted = archive.readEntry(config->index, stream);
        if (!extracted.wasOk())
            return fail("Error retrieving Cabinet config file, content may be corrupted");
    }
    Variant root;
    const String text(reinterpret_cast<const char*>(configBytes.getData()), 0, configBytes.getSize());
    if (!JSON::parse(text, root).wasOk() || !root.isObject())
        return fail("Error parsing Cabinet config file");
    const NamedVariantArray& members = root.getObjectRef();
    // The sections are checked for presence and type here, because getObjectRef is called on them
    // below without another test.
    for (const char* section : { "IRs", "Load", "Render" })
        if (!members.hasName(section) || !members.getValue(section).isObject())
            return fail("Cabinet config file is missing mandatory data");

    const NamedVariantArray& shape = members.getValue("IRs").getObjectRef();
    const int counts[4] = { integerOf(shape, "nc"), integerOf(shape, "na"), integerOf(shape, "nd"),
                            integerOf(shape, "nr") };
    const int responseLength = integerOf(shape, "ns");
    const double sampleRate = numberOf(shape, "sr");
    long long entries = 1;
    // A count below 1 turns the product into 0, and it stays 0 for the counts after it: 5, 0, 4, 2
    // runs 5, 0, 0, 0 and is refused.
    for (int count : counts)
        entries = count >= 1 ? entries * count : 0;
    // The rate tests are written as negated comparisons so that a value that is not a number, for
    // which any comparison is false, is refused as well.
    if (entries < 1 || entries > maximumEntries || !isPowerOfTwo(responseLength) || responseLength < shortestResponse ||
        responseLength > longestResponse || !(sampleRate >= 8000.0) || !(sampleRate <= 768000.0))
        return fail("Cabinet config file holds values out of range");
    grid = std::make_unique<Grid>(counts[0], counts[1], counts[2], counts[3], responseLength,
                                  static_cast<float>(sampleRate));

    const NamedVariantArray& loadModel = members.getValue("Load").getObjectRef();
    for (int i = 0; i < numLoadValues; ++i)
        loadValues[i] = numberOf(loadModel, loadKeys[i]);

    const NamedVariantArray& render = members.getValue("Render").getObjectRef();
    grid->distanceDelay = booleanOf(render, "sdd");
    grid->nearestDistance = static_cast<float>(numberOf(render, "zmin"));
    grid->farthestDistance = static_cast<float>(numberOf(render, "zmax"));
    grid->radiusLevel = static_cast<float>(numberOf(render, "rgl"));
    grid->zLevel = static_cast<float>(numberOf(render, "zgl"));
    grid->wLevel = static_cast<float>(numberOf(render, "wgl"));

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const ZipFile::Entry* entry = archive.getEntry(i);
        GridPosition position;
        if (!parseIRFileName(entry->name, position))
            continue;
        HeapBlock<unsigned char> bytes;
        MemoryOutputStream stream(bytes);
        if (!archive.readEntry(entry->index, stream).wasOk())
            return fail("Error extracting IR, data may be corrupted");
        // The file is handed to audioFiles before it is loaded, so the failure return below has
        // nothing to free.
        auto* file = new AudioFile();
        audioFiles.add(file);
        // The loader takes a 32-bit size. A larger entry is reported as unopenable instead of
        // being cut to its low 32 bits by the cast.
        const int code =
            bytes.getSize() <= 0xffffffffLL
                ? file->loadFromMemory(bytes.getData(), static_cast<std::uint32_t>(bytes.getSize()), 0, 0, false)
                : AudioFile::cannotOpen;
        // A response shorter than the grid's length would be read past its end.
        if (code != AudioFile::ok || file->getNumFrames() < responseLength)
            return fail("Error loading IR, data may be corrupted");
        const float* samples = file->getChannelData(0, false);
        // The radial number decides, not the letter: XL00 is spread over the sides just like XC00,
        // and XC05 goes to side 0 alone.
        if (position.radial == 0)
            for (int side = 0; side < grid->getNumAngular(); ++side)
                grid->setResponse(0, side, position.z, position.w, samples);
        else
            grid->setResponse(position.radial, position.side, position.z, position.w, samples);
    }
    if (!grid->isComplete())
        return fail("Cabinet IR grid is incomplete");
    status = Result::ok();
    return status;
}

} // namespace Vantor
