/*
 * Designs banks of windowed-sinc filters, one filter per fractional delay, and keeps them in two
 * process-wide lists. getFilterBank turns the wanted attenuation into a table row, looks for a
 * bank with the same key, and otherwise builds one and puts it at the head of its list. Static
 * banks are handed out without taking a reference; a new dynamic one starts with one, which
 * releaseFilterBank gives back. The lock is held during the build too, so callers that ask for the
 * same new bank at once share one table.
 */
#include "dsp/resampler/FractionalDelayFilterBank.h"
#include "foundation/MathConstants.h"

#include "dsp/resampler/BesselI0.h"
#include "dsp/resampler/ConverterState.h"
#include "dsp/resampler/RecentlyUsedList.h"

#include <algorithm>
#include <cmath>

namespace Vantor::r8b
{

namespace
{
constexpr int maxCachedDynamicBanks = 12;

struct BankRow
{
    double alpha, power, attenuation;
};

// L = 6 + 2 row; Kaiser parameter, window power and the attenuation the row reaches. Taken as they were fitted
// (no fitting tool here); ResamplerEndToEndTests checks the images and aliases of the conversions they serve.
const BankRow halfBandRows[] = {
    { 2.6504246356892924, 1.9035845248358245, 51.728 },   { 4.075965481237302, 1.5747323142948524, 67.1095 },
    { 4.903650864635203, 1.620764475945579, 81.8379 },    { 5.613142112483072, 1.694767722041513, 96.4021 },
    { 5.943375125313369, 1.8730186383321272, 111.13 },    { 6.830865825382566, 1.8549555120377224, 125.4649 },
    { 7.664845885375837, 1.8565765953924642, 139.7378 },  { 8.203873080232684, 1.926952130889518, 154.0532 },
    { 8.786515148918756, 1.9775307528231671, 168.2101 },  { 9.594501320675516, 1.9718457932433306, 182.1076 },
    { 10.516304861621025, 1.9504085061576968, 195.5668 }, { 10.23826646770061, 2.1608878780497056, 209.0609 },
    { 10.997666315526166, 2.153641581542825, 222.5009 },
};
// Same columns and length rule as above, but equal lengths reach more: 18 taps give 181 dB here
// and 139.7 dB in the half-band table.
const BankRow thirdBandRows[] = {
    { 4.073820136528245, 1.5774150265957998, 67.2431 },  { 4.9502289040040495, 1.7149006172407628, 86.487 },
    { 5.599507133297619, 1.8930163359641823, 106.1171 }, { 6.362728785677605, 1.9945748303811506, 125.2304 },
    { 7.429955438653453, 1.9893399585993299, 144.3469 }, { 8.066771080739644, 2.0928202837610885, 163.4098 },
    { 8.746999193312853, 2.164027427090349, 181.0694 },  { 10.082316433054057, 2.089673299640328, 199.288 },
    { 19.17182818401148, 1.2030083075440616, 215.299 },  { 21.091412848856763, 1.1919045429676862, 233.9152 },
};

// Works in two passes: it first samples the filter at each phase, then, with three elements per
// tap, turns the samples into polynomial coefficients within the same table.
void build(FractionalDelayFilterBank& bank, const BankRow& row)
{
    const int l = bank.filterLength, h = l / 2, e = bank.elementSize, q = bank.interpolationPoints;
    const double alpha = std::clamp(row.alpha, 1.0, 350.0);
    const double i0Alpha = besselI0(alpha);
    // With -1 the phase count follows from the attenuation and grows with it: the row of 182.1076
    // dB gives 772 phases.
    bank.phaseCount =
        bank.requestedPhaseCount == -1
            ? static_cast<int>(std::ceil(std::exp(bank.attenuation * 0.033300466782047) * 1.792462178761753))
            : bank.requestedPhaseCount;
    const int f = bank.phaseCount;

    bank.table.allocate(static_cast<std::size_t>(f + q) * e * l);
    double* t = bank.table.get();
    std::fill(t, t + static_cast<std::size_t>(f + q) * e * l, 0.0);

    // The rows run past both ends because the later fit at phase r reads phases r - 3 to r + 4;
    // with 8 points j goes from -3 to f + 4.
    for (int j = 1 - q / 2; j <= f + q / 2; ++j)
    {
        double* r = t + static_cast<std::size_t>(j - 1 + q / 2) * e * l;
        // d falls from 1 at phase 0 to 0 at phase f, so the peak moves from tap -1 to tap 0, one
        // input sample later.
        const double d = static_cast<double>(f - j) / f;
        // One sine serves the whole row: sin(pi * (tap + d)) differs from it only in sign, which
        // flips for odd taps.
        const double sinPiD = std::sin(pi<double> * d);
        double sum = 0.0;
        for (int tap = -h; tap < h; ++tap)
        {
            const double y = tap + d;
            double value = 0.0;
            // In the extra rows d leaves the range 0 to 1, and an outermost tap can fall outside
            // the window; it stays 0.
            const bool outside = (tap == -h && y < -h) || (tap == h - 1 && y > h);
            if (!outside)
            {
                const double ratio = y / h;
                const double window =
                    std::pow(besselI0(alpha * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / i0Alpha, row.power);
                // At the centre the sinc is 1, so the window value alone remains and 0 / 0 is
                // avoided.
                if (std::fabs(y) < 1e-13)
                    value = window;
                else
                    value = ((tap & 1) != 0 ? -sinPiD : sinPiD) / (pi<double> * y) * window;
            }
            r[(tap + h) * e] = value;
            sum += value;
        }
        // Dividing by the sum gives each phase a gain of 1 for a constant signal, so the level
        // does not vary with the phase.
        for (int k = 0; k < l; ++k)
            r[k * e] /= sum;
    }

    if (e == 3)
    {
        // Second-order fit through eight neighbouring phases; row r then spans phases r ... r + 1.
        for (int r = 0; r <= f; ++r)
            for (int k = 0; k < l; ++k)
            {
                // Rows can be rewritten in place in ascending order, since phase r reads rows r to
                // r + 7 and none of these is converted yet. y[3] is the sample at phase r itself.
                double y[8];
                for (int i = 0; i < 8; ++i)
                    y[i] = t[(static_cast<std::size_t>(r + i) * l + k) * 3];
                double* c = t + (static_cast<std::size_t>(r) * l + k) * 3;
                c[0] = y[3];
                c[1] = (61.0 * (y[4] - y[2]) + 16.0 * (y[1] - y[5]) + 3.0 * (y[6] - y[0])) / 76.0;
                c[2] = (6.0 * y[0] + 10.0 * y[6] + 106.0 * (y[2] + y[4]) - 3.0 * y[7] - 29.0 * (y[1] + y[5]) -
                        167.0 * y[3]) /
                       76.0;
            }
    }
}

// The attenuation compared is that of the table row, so different requests that land on one row
// share a bank.
bool matches(const FractionalDelayFilterBank& bank, int phaseCount, int elementSize, int points, double attenuation,
             bool thirdBand)
{
    return bank.requestedPhaseCount == phaseCount && bank.elementSize == elementSize &&
           bank.interpolationPoints == points && bank.attenuation == attenuation && bank.thirdBand == thirdBand;
}

// Read and changed only under filterBankLock.
int builtStatic = 0, builtDynamic = 0;
} // namespace

FractionalDelayFilterBank& getFilterBank(int phaseCount, int elementSize, int interpolationPoints, double attenuation,
                                         bool thirdBand, bool isStatic)
{
    const BankRow* rows = thirdBand ? thirdBandRows : halfBandRows;
    const int rowCount =
        thirdBand ? static_cast<int>(std::size(thirdBandRows)) : static_cast<int>(std::size(halfBandRows));
    int rowIndex = 0;
    // Takes the first row that reaches the request, or the last one if none does: 180.15 dB gives
    // 24 taps from the half-band table and 18 from the third-band table.
    while (rowIndex < rowCount - 1 && rows[rowIndex].attenuation < attenuation)
        ++rowIndex;
    const BankRow& row = rows[rowIndex];

    auto& state = converterState();
    std::lock_guard<std::mutex> lock(state.filterBankLock);

    if (isStatic)
    {
        for (auto* bank = state.staticBanks; bank != nullptr; bank = bank->next)
            if (matches(*bank, phaseCount, elementSize, interpolationPoints, row.attenuation, thirdBand))
                return *bank;
    }
    else
    {
        const auto matchesRequest = [&](const FractionalDelayFilterBank& bank)
        { return matches(bank, phaseCount, elementSize, interpolationPoints, row.attenuation, thirdBand); };
        if (auto* cached =
                findRecentlyUsed(state.dynamicBanks, state.dynamicBankCount, maxCachedDynamicBanks, matchesRequest))
            return *cached;
    }

    auto* bank = new FractionalDelayFilterBank();
    bank->filterLength = 6 + 2 * rowIndex;
    bank->requestedPhaseCount = phaseCount;
    bank->elementSize = elementSize;
    bank->interpolationPoints = interpolationPoints;
    bank->attenuation = row.attenuation;
    bank->thirdBand = thirdBand;
    // The build reads the fields set above, so they must be filled in first.
    build(*bank, row);

    if (isStatic)
    {
        ++builtStatic;
        bank->next = state.staticBanks;
        state.staticBanks = bank;
    }
    else
    {
        ++builtDynamic;
        bank->referenceCount = 1;
        // The next lookup is given this count along with the list, so both must grow together.
        ++state.dynamicBankCount;
        bank->next = state.dynamicBanks;
        state.dynamicBanks = bank;
    }
    return *bank;
}

void releaseFilterBank(FractionalDelayFilterBank& bank)
{
    auto& state = converterState();
    std::lock_guard<std::mutex> lock(state.filterBankLock);
    // Nothing is freed here; the bank stays in its list for later requests.
    --bank.referenceCount;
}

int getFilterBankBuildCount(bool isStatic)
{
    auto& state = converterState();
    std::lock_guard<std::mutex> lock(state.filterBankLock);
    return isStatic ? builtStatic : builtDynamic;
}

} // namespace Vantor::r8b
