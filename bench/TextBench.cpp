// Cost of the text and JSON layer on inputs of the sizes the system handles: names and
// paths, and a bank file of 25 programs with 79 parameters each (about 54 kB).
#include "foundation/JSON.h"
#include "foundation/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// The separators go before an element, and the first element of each list gets none, so the text
// never has a trailing comma. The result holds 25 x 79 = 1975 number values.
std::string bankText()
{
    std::string text =
        "{ \"Application\" : \"Tavish Orrin\", \"Name\" : \"Factory\", \"Version\" : 1500, \"Programs\" : [ ";
    for (int program = 0; program < 25; ++program)
    {
        text += (program > 0 ? ", " : "");
        text += "{ \"Name\" : \"Program " + std::to_string(program) + "\", \"Values\" : { ";
        // Value 0 appends "Parameter 0" with no comma; value 1 appends a comma first, then
        // "Parameter 1".
        for (int value = 0; value < 79; ++value)
            text += (value > 0 ? ", \"Parameter " : "\"Parameter ") + std::to_string(value) + "\" : 0.512500";
        // Four backslashes in this literal are two in the text, which JSON reads as one path
        // separator.
        text +=
            " }, \"Metadata\" : { \"IRPath\" : \"${documents}\\\\IRs\\\\cab.wav\", \"InternalCabinet\" : \"Cab 1\" } }";
    }
    return text + " ] }";
}

void wellFormedName(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Vantor::String("Amp Modern Rhythm Gain \xC3\xA9"));
}

// The literal ends on the UTF-8 lead byte C3 without the continuation byte A9 that completes the
// character in wellFormedName.
void malformedName(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Vantor::String("Amp Modern Rhythm Gain \xC3"));
}

void copy(benchmark::State& state)
{
    const Vantor::String name("Cab Mic X");
    for (auto _ : state)
        benchmark::DoNotOptimize(Vantor::String(name));
}

void formatDouble(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Vantor::String(0.512500, "%f"));
}

void parseBank(benchmark::State& state)
{
    // Built before the loop, so generating and converting the text stays out of the measured time.
    const Vantor::String text(bankText().c_str());
    for (auto _ : state)
    {
        // A new Variant per iteration keeps one parse from writing into the tree of the one
        // before; destroying the tree is timed too.
        Vantor::Variant bank;
        benchmark::DoNotOptimize(Vantor::JSON::parse(text, bank));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.getNumBytes(false));
}

void writeBank(benchmark::State& state)
{
    Vantor::Variant bank;
    Vantor::JSON::parse(Vantor::String(bankText().c_str()), bank);
    for (auto _ : state)
        benchmark::DoNotOptimize(Vantor::JSON::toString(bank));
}
} // namespace

BENCHMARK(wellFormedName);
BENCHMARK(malformedName);
BENCHMARK(copy);
BENCHMARK(formatDouble);
BENCHMARK(parseBank)->Unit(benchmark::kMillisecond);
BENCHMARK(writeBank)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
