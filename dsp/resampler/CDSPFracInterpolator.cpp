/*
 * Keeps input in a ring and multiplies a window of it by filter taps for each output, moving the
 * window on by the rate ratio. The constructor tests the two rates for whole steps, and the answer
 * fixes both the kind of bank and which of the two output loops process runs. process copies a
 * piece in, drains it as far as the filter reaches, and carries the rest over to the next call.
 * clear sets the start position, so the constructor ends with it.
 */
#include "dsp/resampler/CDSPFracInterpolator.h"

#include <algorithm>
#include <cmath>

namespace Vantor::r8b
{

namespace
{
// With whole stepping one exact filter per output position, shared while in use; otherwise
// the fine bank of the attenuation, kept for the process.
FractionalDelayFilterBank& bankFor(double sourceRate, double destinationRate, double attenuation, bool thirdBand)
{
    if (const auto steps = wholeStepping(sourceRate, destinationRate))
        return getFilterBank(steps->outputStep, 1, 2, attenuation, thirdBand, false);
    return getFilterBank(-1, 3, 8, attenuation, thirdBand, true);
}

template <int L>
double dotProduct(const double* taps, const double* x)
{
    double sum = 0.0;
    for (int k = 0; k < L; ++k)
        sum += taps[k] * x[k];
    return sum;
}

template <int L>
double interpolatedProduct(const double* coefficients, const double* x, double u)
{
    double sum = 0.0;
    for (int k = 0; k < L; ++k)
    {
        // Each tap has a constant, a linear and a quadratic coefficient, which give its value at
        // the fraction u between two phases.
        const double* c = coefficients + 3 * k;
        sum += (c[0] + c[1] * u + c[2] * u * u) * x[k];
    }
    return sum;
}

using DotProduct = double (*)(const double*, const double*);
using InterpolatedProduct = double (*)(const double*, const double*, double);

template <int... I>
DotProduct dotProductFor(int length, std::integer_sequence<int, I...>)
{
    // The length must be even and from 6 to 30 to hit an entry: 24 taps use entry (24 - 6) / 2 =
    // 9.
    static constexpr DotProduct routines[] = { &dotProduct<6 + 2 * I>... };
    return routines[(length - 6) / 2];
}

template <int... I>
InterpolatedProduct interpolatedProductFor(int length, std::integer_sequence<int, I...>)
{
    static constexpr InterpolatedProduct routines[] = { &interpolatedProduct<6 + 2 * I>... };
    return routines[(length - 6) / 2];
}

using FilterLengths = std::make_integer_sequence<int, 13>; // L = 6, 8, ... 30
} // namespace

std::optional<WholeSteps> wholeStepping(double a, double b)
{
    // Euclid's algorithm by subtraction: 88200 and 48000 end at l = 600, which gives the steps 147
    // and 80.
    double l = a, s = b;
    bool found = s <= 0;
    for (int i = 0; i < 49 && !found; ++i)
    {
        const double r = l - s;
        l = s;
        s = std::fabs(r);
        found = s <= 0;
    }
    if (!found || l < 1)
        return std::nullopt;

    const double in = a / l, out = b / l;
    // The output step becomes the phase count of the bank, so its limit also bounds the size of
    // the table.
    if (in != std::floor(in) || out != std::floor(out) || static_cast<int>(out) > 1500)
        return std::nullopt;
    return WholeSteps{ static_cast<int>(in), static_cast<int>(out) };
}

CDSPFracInterpolator::CDSPFracInterpolator(double src, double dst, double attenuation, bool thirdBand,
                                           double previousLatency)
    : sourceRate(src), destinationRate(dst), bank(bankFor(src, dst, attenuation, thirdBand))
{
    latency = static_cast<int>(previousLatency);
    initialFraction = previousLatency - latency;

    const auto steps = wholeStepping(src, dst);
    whole = steps.has_value();
    if (whole)
    {
        inputStep = steps->inputStep;
        outputStep = steps->outputStep;
        // The start must fall on an exact phase, so it is rounded down and the rest is passed on:
        // 0.26 with 80 phases gives phase 20 and leaves 0.01.
        initialPhase = static_cast<int>(initialFraction * outputStep);
        fractionalLatency = initialFraction - static_cast<double>(initialPhase) / outputStep;
    }
    else
        fractionalLatency = 0.0;

    filterLength = bank.filterLength;
    halfLength = filterLength / 2;
    clear();
}

CDSPFracInterpolator::~CDSPFracInterpolator()
{
    releaseFilterBank(bank);
}

int CDSPFracInterpolator::getMaxOutputLength(int maxInputLength) const
{
    // The extra sample allows for the position left over from earlier calls.
    return static_cast<int>(std::ceil(maxInputLength * destinationRate / sourceRate)) + 1;
}

void CDSPFracInterpolator::clear()
{
    inputToDrop = latency;
    buffered = 0;
    writePosition = 0;
    // The window starts halfLength - 1 zeros before the first sample, which puts that sample under
    // the centre tap. With 6 taps it starts at 254 and reads two zeros, then samples 0 to 3.
    readPosition = ringSize - (halfLength - 1);
    std::fill(ring + readPosition, ring + ringSize, 0.0);
    if (whole)
        phase = initialPhase;
    else
    {
        positionFraction = initialFraction;
        outputCounter = 0;
        lastWholePosition = 0;
        positionShift = initialFraction * destinationRate / sourceRate;
    }
}

int CDSPFracInterpolator::process(const double* input, int length, double*& output)
{
    if (inputToDrop > 0)
    {
        const int dropped = std::min(inputToDrop, length);
        input += dropped;
        length -= dropped;
        inputToDrop -= dropped;
        if (length == 0)
            return 0;
    }

    double* out = output;
    while (length > 0)
    {
        // A piece ends at the physical end of the ring and must not overwrite the halfLength - 1
        // past samples that the next window still reads.
        const int b = std::min({ length, ringSize - writePosition, ringSize - (halfLength - 1) - buffered });
        std::copy(input, input + b, ring + writePosition);
        // The first filterLength - 1 samples are repeated behind the ring, so a window that starts
        // near its end is read without wrapping.
        if (writePosition < filterLength - 1)
            std::copy(input, input + std::min(filterLength - 1 - writePosition, b), ring + ringSize + writePosition);
        input += b;
        length -= b;
        writePosition = (writePosition + b) & (ringSize - 1);
        buffered += b;
        out = whole ? wholeSteppingOutputs(out) : interpolatedOutputs(out);
    }

    // Restarting the count keeps the numbers small and their rounding low in long streams. The
    // current fraction moves into the shift, so the position does not jump.
    if (!whole && outputCounter > 1000)
    {
        outputCounter = 0;
        lastWholePosition = 0;
        positionShift = positionFraction * destinationRate / sourceRate;
    }
    return static_cast<int>(out - output);
}

double* CDSPFracInterpolator::wholeSteppingOutputs(double* out)
{
    const auto product = dotProductFor(filterLength, FilterLengths());
    // buffered counts from the sample under the centre tap, and the window reaches halfLength
    // samples beyond it.
    while (buffered > halfLength)
    {
        *out++ = product(bank.row(phase), ring + readPosition);
        // With steps 147 and 80, phase 0 goes to 67 and the window moves by 1; the next output
        // goes to phase 54 and moves it by 2.
        const int t = phase + inputStep;
        phase = t % outputStep;
        readPosition = (readPosition + t / outputStep) & (ringSize - 1);
        buffered -= t / outputStep;
    }
    return out;
}

double* CDSPFracInterpolator::interpolatedOutputs(double* out)
{
    const auto product = interpolatedProductFor(filterLength, FilterLengths());
    const int phases = bank.phaseCount;
    while (buffered > halfLength)
    {
        const double position = positionFraction * phases;
        const int row = static_cast<int>(std::floor(position));
        *out++ = product(bank.row(row), ring + readPosition, position - row);

        ++outputCounter;
        // The position is computed anew from the output count rather than summed, so rounding
        // errors do not pile up from output to output.
        const double p = (outputCounter + positionShift) * sourceRate / destinationRate;
        const int z = static_cast<int>(std::floor(p));
        positionFraction = p - z;
        readPosition = (readPosition + z - lastWholePosition) & (ringSize - 1);
        buffered -= z - lastWholePosition;
        lastWholePosition = z;
    }
    return out;
}

} // namespace Vantor::r8b
