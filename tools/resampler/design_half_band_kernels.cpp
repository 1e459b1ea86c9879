// Designs the half-band kernels of the sample-rate converter's 2x up- and downsamplers and
// writes them as C++ tables into dsp/resampler/HalfBandKernelTables.cpp. Built by CMake:
//
//   cmake --build build --target half_band_kernel_tables    rewrite the tables
//   design_half_band_kernels <file>                          write the tables to <file>
//   design_half_band_kernels --check <file>                  exit 1 when <file> differs (a CTest check)
//
// A kernel of f pairs has the response H(v) = 1 + 2 sum_k c[k] cos(2 pi (2k+1) v), v in cycles
// per sample at the higher rate. With the pass band 0..p the stop band is 1/2 - p .. 1/2, where
// H = 1 - 2 sum_k c[k] cos((2k+1) phi), phi = 2 pi (1/2 - v) in 0 .. 2 pi p. The kernels minimise
// the largest |H| over the stop band (Remez exchange on the f odd cosines, in long double);
// H(v) + H(1/2 - v) = 2 makes the pass-band ripple equally small. Each group's attenuations are
// the selection thresholds the converter uses. They are the equiripple optimum of each length,
// measured on a finite grid, so some lie up to 0.015 dB above the true optimum that no kernel
// of that length can beat; the tool checks (exit status 1 otherwise) that every kernel comes
// within thresholdTolerance of its threshold. Four kernels are fixed by their published values.

#include "foundation/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
using Real = long double;

struct Group
{
    const char* name;
    bool thirdBand;
    int firstPairs;
    int passbandDivisor;
    std::vector<double> attenuations;
};

struct FixedKernel
{
    const char* group;
    std::vector<double> coefficients;
};

const double thresholdTolerance = 0.02; // dB

const std::vector<Group> groups = {
    { "halfStage0",
      false,
      4,
      8,
      { 64.9241, 87.4775, 104.5154, 120.6199, 136.5151, 152.324, 168.0859, 183.7962, 199.4768, 215.1364, 230.7526 } },
    { "halfStage1", false, 2, 16, { 46.2556, 93.6536, 123.4514, 152.4403, 181.2501, 209.9472, 238.5612 } },
    { "halfStage2", false, 2, 32, { 87.9438, 130.8862, 172.3191, 213.4984, 254.5179 } },
    { "halfStage3", false, 2, 64, { 113.1456, 167.1446, 220.6519 } },
    { "halfStage4", false, 1, 128, { 60.9962, 137.313, 203.2997, 268.8561 } },
    { "halfStage6", false, 1, 512, { 93.9165, 185.4886, 275.5531 } },
    { "thirdStage0", true, 3, 12, { 75.0994, 102.531, 126.536, 150.183, 173.7067, 197.1454, 220.5199 } },
    { "thirdStage1", true, 2, 24, { 75.4413, 115.7198, 152.1528, 188.2914, 224.2705 } },
    { "thirdStage2", true, 2, 48, { 102.9806, 152.1187, 200.6182, 248.8728 } },
    { "thirdStage3", true, 1, 96, { 48.6615, 127.3033, 188.2989, 248.8578 } },
    { "thirdStage4", true, 1, 192, { 73.2782, 151.4076, 224.4366 } },
    { "thirdStage6", true, 1, 768, { 101.2873, 199.5761, 296.4833 } },
};

const std::vector<FixedKernel> fixedKernels = {
    { "halfStage6", { 0.5000188252489671 } },
    { "halfStage4", { 0.5626129316393415, -0.06261306782662583 } },
    { "halfStage0", { 0.6107383006926571, -0.14463982571471876, 0.04113603692311819, -0.007474010585691487 } },
    { "thirdStage0", { 0.5938178942521039, -0.11030344037819353, 0.01660139604406674 } },
};

template <typename C>
Real stopBandValue(const C& c, Real phi)
{
    Real sum = 0;
    for (std::size_t k = 0; k < c.size(); ++k)
        sum += static_cast<Real>(c[k]) * std::cos(static_cast<Real>(2 * k + 1) * phi);
    return 1 - 2 * sum;
}

bool solve(std::vector<std::vector<Real>>& a, std::vector<Real>& x)
{
    const std::size_t n = x.size();
    for (std::size_t col = 0; col < n; ++col)
    {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (a[pivot][col] == 0)
            return false;
        std::swap(a[pivot], a[col]);
        std::swap(x[pivot], x[col]);
        for (std::size_t r = col + 1; r < n; ++r)
        {
            const Real factor = a[r][col] / a[col][col];
            for (std::size_t k = col; k < n; ++k)
                a[r][k] -= factor * a[col][k];
            x[r] -= factor * x[col];
        }
    }
    for (std::size_t r = n; r-- > 0;)
    {
        for (std::size_t k = r + 1; k < n; ++k)
            x[r] -= a[r][k] * x[k];
        x[r] /= a[r][r];
    }
    return true;
}

struct Extremum
{
    Real phi, value;
};

// Both ends and the local extrema of |H| on [0, edge]: grid search, then golden-section refinement.
std::vector<Extremum> findExtrema(const std::vector<Real>& c, Real edge)
{
    const int grid = 4000;
    std::vector<Real> values(grid + 1);
    for (int i = 0; i <= grid; ++i)
        values[i] = stopBandValue(c, edge * i / grid);

    std::vector<Extremum> extrema;
    for (int i = 0; i <= grid; ++i)
    {
        if (i == 0 || i == grid)
        {
            extrema.push_back({ edge * i / grid, values[i] });
            continue;
        }
        const Real m = std::fabs(values[i]);
        if (m < std::fabs(values[i - 1]) || m <= std::fabs(values[i + 1]))
            continue;
        Real lo = edge * (i - 1) / grid, hi = edge * (i + 1) / grid;
        const Real g = (std::sqrt(5.0L) - 1) / 2;
        // A step that leaves the bracket as it was would repeat itself to the end: stop there.
        for (int it = 0; it < 200 && hi - lo > 1e-30L; ++it)
        {
            const Real a = hi - g * (hi - lo), b = lo + g * (hi - lo);
            if (std::fabs(stopBandValue(c, a)) > std::fabs(stopBandValue(c, b)))
            {
                if (hi == b)
                    break;
                hi = b;
            }
            else
            {
                if (lo == a)
                    break;
                lo = a;
            }
        }
        const Real phi = (lo + hi) / 2;
        extrema.push_back({ phi, stopBandValue(c, phi) });
    }
    return extrema;
}

std::vector<Real> design(int pairs, Real edge)
{
    std::vector<Real> points(pairs + 1);
    for (int i = 0; i <= pairs; ++i)
        points[i] = edge * (1 - std::cos(Vantor::pi<Real> * i / pairs)) / 2;

    std::vector<Real> c(pairs);
    for (int iteration = 0; iteration < 100; ++iteration)
    {
        std::vector<std::vector<Real>> a(pairs + 1, std::vector<Real>(pairs + 1));
        std::vector<Real> x(pairs + 1, 1.0L);
        for (int i = 0; i <= pairs; ++i)
        {
            for (int k = 0; k < pairs; ++k)
                a[i][k] = 2 * std::cos(static_cast<Real>(2 * k + 1) * points[i]);
            a[i][pairs] = (i % 2 == 0) ? 1 : -1;
        }
        if (!solve(a, x))
            break;
        for (int k = 0; k < pairs; ++k)
            c[k] = x[k];
        const Real delta = std::fabs(x[pairs]);

        auto extrema = findExtrema(c, edge);
        std::vector<Extremum> alternating;
        for (const auto& e : extrema)
        {
            if (!alternating.empty() && (alternating.back().value > 0) == (e.value > 0))
            {
                if (std::fabs(e.value) > std::fabs(alternating.back().value))
                    alternating.back() = e;
            }
            else
                alternating.push_back(e);
        }
        while (static_cast<int>(alternating.size()) > pairs + 1)
        {
            if (std::fabs(alternating.front().value) < std::fabs(alternating.back().value))
                alternating.erase(alternating.begin());
            else
                alternating.pop_back();
        }
        if (static_cast<int>(alternating.size()) < pairs + 1)
            break;

        Real largest = 0;
        for (int i = 0; i <= pairs; ++i)
        {
            points[i] = alternating[i].phi;
            largest = std::max(largest, std::fabs(alternating[i].value));
        }
        if (largest - delta <= 1e-12L * delta)
            break;
    }
    return c;
}

// Largest |H| / 2 over the stop band, on a fine grid, as attenuation in dB.
template <typename C>
double attenuationOf(const C& c, Real edge)
{
    Real largest = 0;
    const int grid = 20000;
    for (int i = 0; i <= grid; ++i)
        largest = std::max(largest, std::fabs(stopBandValue(c, edge * i / grid)) / 2);
    return static_cast<double>(-20 * std::log10(largest));
}

// The generated text, as printf would write it.
std::string text;

__attribute__((format(printf, 1, 2))) void emit(const char* format, ...)
{
    va_list args, copy;
    va_start(args, format);
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    const std::size_t start = text.size();
    text.resize(start + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(&text[start], static_cast<std::size_t>(length) + 1, format, args);
    text.resize(start + static_cast<std::size_t>(length));
    va_end(args);
}
} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check)
    {
        std::fprintf(stderr, "usage: %s [--check] <file>\n", argv[0]);
        return 2;
    }
    const char* const path = argv[argc - 1];

    bool ok = true;
    emit("// Generated by tools/resampler/design_half_band_kernels.cpp; do not edit.\n"
         "// Half-band kernels c[0..f-1] per group, shortest first, with the stop-band\n"
         "// attenuation each one reaches (measured) next to the group's threshold.\n\n"
         "#include \"dsp/resampler/HalfBandKernels.h\"\n\n"
         "namespace Vantor::r8b\n{\n\nnamespace\n{\n");

    for (const auto& group : groups)
    {
        const Real edge = 2 * Vantor::pi<Real> / group.passbandDivisor;
        for (std::size_t i = 0; i < group.attenuations.size(); ++i)
        {
            const int pairs = group.firstPairs + static_cast<int>(i);
            std::vector<double> c;
            bool fixed = false;
            for (const auto& k : fixedKernels)
                if (std::string_view(k.group) == group.name && static_cast<int>(k.coefficients.size()) == pairs)
                    c = k.coefficients, fixed = true;
            if (!fixed)
                for (Real v : design(pairs, edge))
                    c.push_back(static_cast<double>(v));

            const double reached = attenuationOf(c, edge);
            if (reached < group.attenuations[i] - thresholdTolerance)
            {
                std::fprintf(stderr, "%s f=%d reaches %.4f dB, more than the tolerance below %.4f dB\n", group.name,
                             pairs, reached, group.attenuations[i]);
                ok = false;
            }
            emit("// %.4f dB (threshold %.4f dB)%s\nconst double %s_%d[] = { ", reached, group.attenuations[i],
                 fixed ? ", published values" : "", group.name, pairs);
            for (std::size_t k = 0; k < c.size(); ++k)
                emit("%s%.17g", k == 0 ? "" : ", ", c[k]);
            emit(" };\n");
        }

        emit("const double* const %s[] = { ", group.name);
        for (std::size_t i = 0; i < group.attenuations.size(); ++i)
            emit("%s%s_%d", i == 0 ? "" : ", ", group.name, group.firstPairs + static_cast<int>(i));
        emit(" };\nconst double %s_attenuations[] = { ", group.name);
        for (std::size_t i = 0; i < group.attenuations.size(); ++i)
            emit("%s%.17g", i == 0 ? "" : ", ", group.attenuations[i]);
        emit(" };\n\n");
    }

    emit("} // namespace\n\nconst HalfBandKernelGroup halfBandKernelGroups[2][6] = {\n");
    for (int flag = 0; flag < 2; ++flag)
    {
        emit("    {\n");
        for (const auto& group : groups)
            if (group.thirdBand == (flag == 1))
                emit("        { %s, %s_attenuations, %d, %d, %d },\n", group.name, group.name,
                     static_cast<int>(group.attenuations.size()), group.firstPairs, group.passbandDivisor);
        emit("    },\n");
    }
    emit("};\n\n} // namespace Vantor::r8b\n");
    if (!ok)
        return 1;

    if (check)
    {
        std::ifstream committed(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(committed)), std::istreambuf_iterator<char>());
        if (bytes != text)
        {
            std::fprintf(
                stderr, "%s differs from what the designer writes; rebuild the target half_band_kernel_tables\n", path);
            return 1;
        }
        return 0;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    return out.good() ? 0 : 1;
}
