// Plays every factory program through the whole signal chain and prints, per bank and program, the integrated
// loudness and true peak of a fixed phrase (a bass phrase for bass programs) at 48 kHz.
//
//     factory_loudness           print the table
//     factory_loudness --check   also exit 1 when a program leaves its bank's band: more than 2 LU from the
//                                bank's median (a clean program may sit up to 4 LU below it), a true peak of
//                                -1 dBTP or more, or an amp slot that only passes audio through

#include "tools/factorybanks/FactoryPhrases.h"
#include "tools/factorybanks/FactoryPrograms.h"
#include "tools/factorybanks/LoudnessMeter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr double bandLu = 2.0;
constexpr double cleanBandBelowLu = 4.0;
constexpr double truePeakCeilingDbtp = -1.0;
// The amp slots "Clean 1" and "Clean 2": what plays through them counts as clean, as does a program named so.
constexpr int clean1Slot = 3;
constexpr int clean2Slot = 4;

bool named(const std::string& name, const char* word)
{
    return name.find(word) != std::string::npos;
}

struct Measured
{
    std::string name;
    int ampSlot = 0;
    bool builtCircuit = false;
    bool bass = false;
    bool clean = false;
    Loudness loudness{};
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Prints the bank's table; answers how many programs leave the band.
int reportBank(const std::string& bank, const std::vector<Measured>& programs)
{
    std::vector<double> loudness;
    for (const Measured& p : programs)
        loudness.push_back(p.loudness.integratedLufs);
    const double middle = median(loudness);

    std::printf("\n%s (median %.1f LUFS)\n", bank.c_str(), middle);
    std::printf("  %-44s %4s %6s %8s %6s %8s\n", "program", "amp", "phrase", "LUFS", "LU", "dBTP");
    int outside = 0;
    for (const Measured& p : programs)
    {
        const double offset = p.loudness.integratedLufs - middle;
        const double below = p.clean ? cleanBandBelowLu : bandLu;
        const bool inBand =
            offset <= bandLu && offset >= -below && p.loudness.truePeakDbtp < truePeakCeilingDbtp && p.builtCircuit;
        outside += inBand ? 0 : 1;
        std::printf("  %-44s %4d %6s %8.1f %+6.1f %8.1f%s%s\n", p.name.c_str(), p.ampSlot + 1,
                    p.bass ? "bass" : "guitar", p.loudness.integratedLufs, offset, p.loudness.truePeakDbtp,
                    p.clean ? "  clean" : "", inBand ? "" : (p.builtCircuit ? "  OUT OF BAND" : "  NO CIRCUIT"));
    }
    return outside;
}

// Every program of every bank, rendered and measured on up to four threads (each program on a chain of its own).
std::vector<std::vector<Measured>> measureAll(const std::vector<Vantor::ProgramBank>& banks)
{
    const std::vector<float> guitar = FactoryPhrases::guitar(sampleRate);
    const std::vector<float> bass = FactoryPhrases::bass(sampleRate);

    std::vector<std::pair<size_t, int>> jobs;
    std::vector<std::vector<Measured>> measured(banks.size());
    for (size_t b = 0; b < banks.size(); ++b)
    {
        measured[b].resize(static_cast<size_t>(banks[b].getNumPrograms()));
        for (int i = 0; i < banks[b].getNumPrograms(); ++i)
            jobs.emplace_back(b, i);
    }

    std::atomic<size_t> next{ 0 };
    auto work = [&]
    {
        for (size_t job = next++; job < jobs.size(); job = next++)
        {
            const auto [b, i] = jobs[job];
            const Vantor::Program& program = *banks[b].getProgram(i);
            Measured& m = measured[b][static_cast<size_t>(i)];
            m.name = program.getName().toStdString();
            m.bass = named(m.name, "Bass");
            const FactoryPrograms::Rendering r = FactoryPrograms::render(program, m.bass ? bass : guitar, sampleRate);
            m.ampSlot = r.ampSlot;
            m.builtCircuit = r.builtCircuit;
            m.clean = named(m.name, "Clean") || r.ampSlot == clean1Slot || r.ampSlot == clean2Slot;
            m.loudness = measureLoudness(r.left, r.right, sampleRate);
        }
    };
    std::vector<std::thread> threads(std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1);
    for (std::thread& thread : threads)
        thread = std::thread(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    return measured;
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    const std::vector<Vantor::ProgramBank> banks = FactoryPrograms::load();
    const std::vector<std::vector<Measured>> measured = measureAll(banks);

    int outside = 0;
    for (size_t b = 0; b < banks.size(); ++b)
        outside += reportBank(banks[b].getName().toStdString(), measured[b]);
    std::printf("\nPhrases of %.0f s at %.0f Hz, peaks at -6 dBFS, \"Input Level\" as each program has it.\n",
                FactoryPhrases::seconds, sampleRate);
    if (check && outside > 0)
    {
        std::printf("%d factory programs leave their bank's band\n", outside);
        return 1;
    }
    return 0;
}
