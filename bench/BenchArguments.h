#pragma once

// A benchmark program's own "--name=value" flags, taken out of the arguments before Google Benchmark reads the rest
// (it refuses flags it does not know), and the run of the registered benchmarks on what is left.

#include <benchmark/benchmark.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace Vantor::Bench
{

struct OwnFlag
{
    std::string prefix; // "--name="
    std::function<void(const std::string& value)> set;
};

inline void takeOwnFlags(std::vector<char*>& arguments, std::initializer_list<OwnFlag> flags)
{
    for (auto a = arguments.begin() + 1; a != arguments.end();)
    {
        const std::string argument(*a);
        bool taken = false;
        for (const OwnFlag& f : flags)
            if (argument.rfind(f.prefix, 0) == 0)
            {
                f.set(argument.substr(f.prefix.size()));
                taken = true;
            }
        a = taken ? arguments.erase(a) : a + 1;
    }
}

// Google Benchmark's run of the registered benchmarks on the arguments left; the program's exit code.
inline int runBenchmarks(std::vector<char*>& arguments)
{
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace Vantor::Bench
