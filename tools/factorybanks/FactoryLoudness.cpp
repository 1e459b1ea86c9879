// Plays every factory program through the whole signal chain at 48 kHz, with each phrase of different character
// (the guitar phrases, or the bass phrases for bass programs), and prints per phrase, bank and program the integrated
// loudness and true peak; then each program's mean loudness over its phrases, which is what the banks are balanced on.
//
//     factory_loudness           print the tables
//     factory_loudness --check   also exit 1 when a program leaves its bank's band: a mean more than 2 LU from the
//                                bank's median of means (a clean program may sit up to 4 LU below it), a true peak
//                                of -1 dBTP or more on any phrase

#include "tools/factorybanks/FactoryPhrases.h"
#include "tools/factorybanks/FactoryPrograms.h"
#include "tools/factorybanks/LoudnessMeter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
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
    bool bass = false;
    bool clean = false;
    std::vector<Loudness> phrases; // in the order of its phrase list

    double meanLufs() const
    {
        double sum = 0.0;
        for (const Loudness& l : phrases)
            sum += l.integratedLufs;
        return sum / static_cast<double>(phrases.size());
    }

    double worstTruePeak() const
    {
        double worst = -HUGE_VAL;
        for (const Loudness& l : phrases)
            worst = std::max(worst, l.truePeakDbtp);
        return worst;
    }
};

struct Bank
{
    std::string name;
    std::vector<Measured> programs;

    double medianOfMeans() const
    {
        std::vector<double> means;
        for (const Measured& p : programs)
            means.push_back(p.meanLufs());
        std::sort(means.begin(), means.end());
        const size_t n = means.size();
        return n % 2 == 1 ? means[n / 2] : 0.5 * (means[n / 2 - 1] + means[n / 2]);
    }
};

const char* overCeiling(double truePeak)
{
    return truePeak < truePeakCeilingDbtp ? "" : "  OVER";
}

void reportPhrase(const FactoryPhrases::Phrase& phrase, size_t index, bool bass, const std::vector<Bank>& banks)
{
    std::printf("\nPhrase \"%s\" (%s programs): %.1f s, peaks %.1f dBFS, crest factor %.1f dB\n", phrase.name,
                bass ? "bass" : "guitar", FactoryPhrases::seconds, 20.0 * std::log10(FactoryPhrases::peakLevel),
                FactoryPhrases::crestFactorDb(phrase.samples));
    for (const Bank& bank : banks)
    {
        const double middle = bank.medianOfMeans();
        std::printf("  %-46s %4s %8s %6s %8s\n", bank.name.c_str(), "amp", "LUFS", "LU", "dBTP");
        for (const Measured& p : bank.programs)
            if (p.bass == bass)
            {
                const Loudness& l = p.phrases[index];
                std::printf("    %-44s %4d %8.1f %+6.1f %8.1f%s\n", p.name.c_str(), p.ampSlot + 1, l.integratedLufs,
                            l.integratedLufs - middle, l.truePeakDbtp, overCeiling(l.truePeakDbtp));
            }
    }
}

// Prints the bank's balance; answers how many programs leave the band.
int reportBalance(const Bank& bank)
{
    const double middle = bank.medianOfMeans();
    std::printf("\n%s (median of means %.1f LUFS)\n", bank.name.c_str(), middle);
    std::printf("  %-44s %4s %6s %9s %6s %9s\n", "program", "amp", "plays", "mean LUFS", "LU", "max dBTP");
    int outside = 0;
    for (const Measured& p : bank.programs)
    {
        const double offset = p.meanLufs() - middle;
        const double below = p.clean ? cleanBandBelowLu : bandLu;
        const bool inBand = offset <= bandLu && offset >= -below && p.worstTruePeak() < truePeakCeilingDbtp;
        outside += inBand ? 0 : 1;
        std::printf("  %-44s %4d %6s %9.1f %+6.1f %9.1f%s%s\n", p.name.c_str(), p.ampSlot + 1,
                    p.bass ? "bass" : "guitar", p.meanLufs(), offset, p.worstTruePeak(), p.clean ? "  clean" : "",
                    inBand ? "" : "  OUT OF BAND");
    }
    return outside;
}

// Every phrase of every program of every bank, rendered and measured on up to four threads (each render on a
// chain of its own).
std::vector<Bank> measureAll(const std::vector<Vantor::ProgramBank>& programBanks,
                             const std::vector<FactoryPhrases::Phrase>& guitar,
                             const std::vector<FactoryPhrases::Phrase>& bass)
{
    std::vector<Bank> banks(programBanks.size());
    std::vector<std::tuple<size_t, int, size_t>> jobs;
    for (size_t b = 0; b < programBanks.size(); ++b)
    {
        banks[b].name = programBanks[b].getName().toStdString();
        for (int i = 0; i < programBanks[b].getNumPrograms(); ++i)
        {
            Measured m;
            m.name = programBanks[b].getProgram(i)->getName().toStdString();
            m.bass = named(m.name, "Bass");
            m.phrases.resize((m.bass ? bass : guitar).size());
            for (size_t phrase = 0; phrase < m.phrases.size(); ++phrase)
                jobs.emplace_back(b, i, phrase);
            banks[b].programs.push_back(m);
        }
    }

    std::atomic<size_t> next{ 0 };
    auto work = [&]
    {
        for (size_t job = next++; job < jobs.size(); job = next++)
        {
            const auto [b, i, phrase] = jobs[job];
            Measured& m = banks[b].programs[static_cast<size_t>(i)];
            const std::vector<float>& samples = (m.bass ? bass : guitar)[phrase].samples;
            const FactoryPrograms::Rendering r =
                FactoryPrograms::render(*programBanks[b].getProgram(i), samples, sampleRate);
            m.phrases[phrase] = measureLoudness(r.left, r.right, sampleRate);
            // Every render of a program plays the same slot.
            if (phrase == 0)
            {
                m.ampSlot = r.ampSlot;
                m.clean = named(m.name, "Clean") || r.ampSlot == clean1Slot || r.ampSlot == clean2Slot;
            }
        }
    };
    std::vector<std::thread> threads(std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1);
    for (std::thread& thread : threads)
        thread = std::thread(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    return banks;
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    const std::vector<FactoryPhrases::Phrase> guitar = FactoryPhrases::guitar(sampleRate);
    const std::vector<FactoryPhrases::Phrase> bass = FactoryPhrases::bass(sampleRate);
    const std::vector<Bank> banks = measureAll(FactoryPrograms::load(), guitar, bass);

    for (size_t phrase = 0; phrase < guitar.size(); ++phrase)
        reportPhrase(guitar[phrase], phrase, false, banks);
    for (size_t phrase = 0; phrase < bass.size(); ++phrase)
        reportPhrase(bass[phrase], phrase, true, banks);

    std::printf("\nBalance: each program's mean over its phrases, \"Input Level\" as the program has it.\n");
    int outside = 0;
    for (const Bank& bank : banks)
        outside += reportBalance(bank);
    if (check && outside > 0)
    {
        std::printf("%d factory programs leave their bank's band\n", outside);
        return 1;
    }
    return 0;
}
