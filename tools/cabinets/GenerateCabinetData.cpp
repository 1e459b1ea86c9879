// Writes the cabinet engine's constant data: the cabinet archive (a zip of "Config.json" and the
// 117 grid responses of the measured cabinet, also written as a file for the archive checks)
// and the 64 built-in cabinets' stored responses, as one C++ source.
//   generate_cabinet_data <archive.zip> <source.cpp>
// The same bytes on every run: the model has no randomness and the zip no changing field.

#include "dsp/cabinet/BuiltInCabinetCatalogue.h"
#include "tools/cabinets/BuiltInVoicings.h"
#include "tools/cabinets/Responses.h"
#include "tools/cabinets/WaveWriter.h"
#include "tools/cabinets/ZipWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace CabinetData;

namespace
{
constexpr int gridFrames = 4096;
constexpr int gridUsedFrames = 2048;
constexpr int radialPositions = 7;
constexpr int zPositions = 3;
constexpr int wPositions = 3;
// The loudest grid response peaks here, leaving headroom in the 24-bit files.
constexpr double gridPeak = 0.7;

const char* const configText = "{\r\n"
                               "\t\"IRs\": {\r\n"
                               "\t\t\"nc\": 7,\r\n"
                               "\t\t\"na\": 2,\r\n"
                               "\t\t\"nd\": 3,\r\n"
                               "\t\t\"nr\": 3,\r\n"
                               "\t\t\"ns\": 2048,\r\n"
                               "\t\t\"sr\": 44100\r\n"
                               "\t},\r\n"
                               "\t\"Load\": {\r\n"
                               "\t\t\"R0\": 32,\r\n"
                               "\t\t\"R1\": 0.9425,\r\n"
                               "\t\t\"R2\": 64.32,\r\n"
                               "\t\t\"R3\": 21.3,\r\n"
                               "\t\t\"R4\": 3.79,\r\n"
                               "\t\t\"RP\": 14525.8,\r\n"
                               "\t\t\"RX\": 0.0103,\r\n"
                               "\t\t\"C1\": 0.00042,\r\n"
                               "\t\t\"L1\": 0.0004875,\r\n"
                               "\t\t\"L2\": 0.0095,\r\n"
                               "\t\t\"L3\": 0.0067\r\n"
                               "\t},\r\n"
                               "\t\"Render\": {\r\n"
                               "\t\t\"sdd\": true,\r\n"
                               "\t\t\"zmin\": 0.0,\r\n"
                               "\t\t\"zmax\": 0.04,\r\n"
                               "\t\t\"rgl\": 0.0,\r\n"
                               "\t\t\"zgl\": 0.0,\r\n"
                               "\t\t\"wgl\": 0.0\r\n"
                               "\t}\r\n"
                               "}";

std::string twoDigits(int value)
{
    char text[3] = { static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10), 0 };
    return text;
}

struct GridFile
{
    std::string name;
    MicPosition position;
};

// Z, then the side and radius ("C00", "L01" .. "L06", "R01" .. "R06"), then W.
std::vector<GridFile> gridFiles()
{
    std::vector<GridFile> files;
    for (int z = 0; z < zPositions; ++z)
        for (int x = 0; x < 2 * radialPositions - 1; ++x)
            for (int w = 0; w < wPositions; ++w)
            {
                const int radius = x == 0 ? 0 : (x - 1) % (radialPositions - 1) + 1;
                const char side = x == 0 ? 'C' : x < radialPositions ? 'L' : 'R';
                const MicPosition position{ static_cast<double>(radius) / (radialPositions - 1), side == 'L' ? 1 : 0,
                                            static_cast<double>(z) / (zPositions - 1),
                                            static_cast<double>(w) / (wPositions - 1) };
                files.push_back({ "P_Z" + twoDigits(z) + "_X" + side + twoDigits(radius) + "_W" + twoDigits(w) + ".wav",
                                  position });
            }
    return files;
}

std::vector<uint8_t> cabinetArchive()
{
    ZipWriter zip;
    const std::string config(configText);
    zip.add("Config.json", std::vector<uint8_t>(config.begin(), config.end()));

    const std::vector<GridFile> files = gridFiles();
    std::vector<std::vector<double>> responses;
    double loudest = 0.0;
    for (const GridFile& file : files)
    {
        responses.push_back(gridResponse(file.position, gridFrames, gridUsedFrames));
        for (double sample : responses.back())
            loudest = std::max(loudest, std::fabs(sample));
    }
    for (size_t i = 0; i < files.size(); ++i)
    {
        for (double& sample : responses[i])
            sample *= gridPeak / loudest;
        zip.add(files[i].name, waveFile(responses[i], static_cast<uint32_t>(sampleRate)));
    }
    return zip.finish();
}

// How loud a cabinet plays once the library has scaled its peak to gain: its RMS magnitude
// over the guitar's and bass's range, on a logarithmic frequency scale, in dB.
double loudness(const std::vector<double>& response, double gain)
{
    constexpr int size = 8192;
    double peak = 0.0;
    for (double sample : response)
        peak = std::max(peak, std::fabs(sample));
    const std::vector<double> magnitudes = magnitudesOf(response, size);
    double sum = 0.0;
    int count = 0;
    for (double hz = 80.0; hz < 6000.0; hz *= 1.02, ++count)
    {
        const double m = magnitudes[static_cast<size_t>(std::lround(hz / sampleRate * size))];
        sum += m * m;
    }
    return 20.0 * std::log10(gain * std::sqrt(sum / count) / peak);
}

// Only a cabinet's magnitude reaches the engine (through its correction filter); its phase
// decides how high its peak stands above its energy, and so how loud the cabinet plays once its
// peak is scaled to its gain. Each cabinet that would play quieter than this has its phase
// dispersed (at most over half its length) until it plays this loud.
constexpr double targetLoudness = 18.0;

std::vector<double> storedResponse(int k)
{
    const Vantor::BuiltInCabinetEntry& entry = Vantor::builtInCabinetCatalogue[k];
    const Voicing voicing = builtInVoicing(k);
    const int length = entry.sampleCount;
    const double gain = entry.gain;
    const CabinetResponse shape(voicing, length);
    auto at = [&](double spread) { return shape.withSpread(spread); };
    double low = 0.0;
    double high = 0.5 * std::min(length, 2048);
    if (loudness(at(low), gain) < targetLoudness)
    {
        if (loudness(at(high), gain) <= targetLoudness)
            low = high;
        else
            for (int i = 0; i < 16; ++i)
            {
                const double middle = 0.5 * (low + high);
                (loudness(at(middle), gain) < targetLoudness ? low : high) = middle;
            }
    }
    std::vector<double> response = at(low);
    double peak = 0.0;
    for (double sample : response)
        peak = std::max(peak, std::fabs(sample));
    for (double& sample : response)
        sample /= peak;
    if (std::getenv("CABINET_DATA_REPORT") != nullptr)
        std::fprintf(stderr, "Cab %d %s: %.1f dB\n", k + 1, entry.name, loudness(response, gain));
    return response;
}

bool writeFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string sourceText(const std::vector<uint8_t>& archive)
{
    std::string text = "// Generated by tools/cabinets/GenerateCabinetData.cpp; do not edit.\n"
                       "#include \"dsp/cabinet/CabinetData.h\"\n\n"
                       "namespace Vantor\n{\n\n";
    text += "const unsigned char cabinetArchive[] = {";
    char number[64];
    for (size_t i = 0; i < archive.size(); ++i)
    {
        std::snprintf(number, sizeof number, "%s%u,", i % 24 == 0 ? "\n" : "", archive[i]);
        text += number;
    }
    text += "\n};\nconst int cabinetArchiveSize = static_cast<int>(sizeof(cabinetArchive));\n\n";
    text += "const float builtInCabinetResponses[] = {";
    int written = 0;
    for (int k = 0; k < Vantor::numBuiltInCabinets; ++k)
        for (double sample : storedResponse(k))
        {
            // Hexadecimal floats carry every bit of the value.
            std::snprintf(number, sizeof number, "%s%af,", written++ % 8 == 0 ? "\n" : "",
                          static_cast<double>(static_cast<float>(sample)));
            text += number;
        }
    text += "\n};\n\n} // namespace Vantor\n";
    return text;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <archive.zip> <source.cpp>\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> archive = cabinetArchive();
    const std::string source = sourceText(archive);
    if (!writeFile(argv[1], archive) || !writeFile(argv[2], std::vector<uint8_t>(source.begin(), source.end())))
    {
        std::fprintf(stderr, "cannot write the cabinet data\n");
        return 1;
    }
    return 0;
}
