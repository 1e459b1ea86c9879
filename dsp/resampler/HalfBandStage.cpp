/*
 * Changes the rate by two by running a symmetric half-band kernel over a ring buffer. The
 * constructor picks the kernel and its fixed-size routine, and derives the window margins that
 * clear and process rely on. process copies input into the ring in blocks, filters around the
 * centres whose windows are filled, then drops leading output until the inherited latency is used
 * up. Ring positions and counts persist between calls.
 */
#include "dsp/resampler/HalfBandStage.h"

#include "dsp/resampler/HalfBandKernels.h"

#include <algorithm>
#include <utility>

namespace Vantor::r8b
{

namespace
{
constexpr int maxPairs = 14;

template <int F>
double* upsample(const double* x, int& read, int count, const double* c, double* out)
{
    for (int i = 0; i < count; ++i)
    {
        // m is the window's centre: with F = 2 the sum reads m[-1] to m[2] and lands halfway
        // between m[0] and m[1].
        const double* m = x + read + F - 1;
        double sum = 0.0;
        for (int k = 0; k < F; ++k)
            sum += c[k] * (m[1 + k] + m[-k]);
        *out++ = m[0];
        *out++ = sum;
        read = (read + 1) & 255;
    }
    return out;
}

template <int F>
double* downsample(const double* x, int& read, int count, const double* c, double* out)
{
    for (int i = 0; i < count; ++i)
    {
        // Apart from the centre, only odd offsets carry taps; the centre's weight is 1.
        const double* m = x + read + 2 * F - 1;
        double sum = m[0];
        for (int k = 0; k < F; ++k)
            sum += c[k] * (m[1 + 2 * k] + m[-1 - 2 * k]);
        *out++ = sum;
        read = (read + 2) & 255;
    }
    return out;
}

template <bool Downsampling, int... F>
typename HalfBandStage<Downsampling>::Routine routineFor(int pairs, std::integer_sequence<int, F...>)
{
    static constexpr typename HalfBandStage<Downsampling>::Routine routines[] = { (
        Downsampling ? &downsample<F + 1> : &upsample<F + 1>)... };
    // The table starts at one pair, so pairs must lie in 1 to maxPairs.
    return routines[pairs - 1];
}
} // namespace

template <bool Downsampling>
HalfBandStage<Downsampling>::HalfBandStage(double attenuation, int stageIndex, bool thirdBand, double previousLatency)
{
    const auto selected = selectHalfBandKernel(attenuation, stageIndex, thirdBand);
    kernel = selected.coefficients;
    pairs = selected.pairs;
    tapsBeforeCentre = Downsampling ? 2 * pairs - 1 : pairs - 1;
    samplesKeptAhead = Downsampling ? 2 * pairs - 1 : pairs;
    // How far a window read from the ring's last sample runs past its end; 14 pairs need 27 or 54,
    // the extra space in ring.
    mirrorLength = Downsampling ? 4 * pairs - 2 : 2 * pairs - 1;
    routine = routineFor<Downsampling>(pairs, std::make_integer_sequence<int, maxPairs>());

    // Latency rescales with the rate: 3.25 samples become 6.5 when upsampling, so 6 are dropped
    // and 0.5 is reported.
    const double v = Downsampling ? previousLatency / 2 : 2 * previousLatency;
    latency = static_cast<int>(v);
    fractionalLatency = v - latency;
    clear();
}

template <bool Downsampling>
void HalfBandStage<Downsampling>::clear()
{
    latencyLeft = latency;
    buffered = 0;
    writePosition = 0;
    // Reading starts before write position 0, so these zeros act as the history of the first input
    // sample.
    readPosition = ringSize - tapsBeforeCentre;
    std::fill(ring + readPosition, ring + ringSize, 0.0);
}

template <bool Downsampling>
int HalfBandStage<Downsampling>::process(const double* input, int length, double*& output)
{
    double* out = output;
    while (length > 0)
    {
        // The last limit stops new samples from overwriting history that the next window still
        // needs.
        const int b = std::min({ length, ringSize - writePosition, ringSize - tapsBeforeCentre - buffered });
        std::copy(input, input + b, ring + writePosition);
        if (writePosition < mirrorLength)
            std::copy(input, input + std::min(mirrorLength - writePosition, b), ring + ringSize + writePosition);
        input += b;
        length -= b;
        writePosition = (writePosition + b) & (ringSize - 1);
        buffered += b;

        if (buffered > samplesKeptAhead)
        {
            if (Downsampling)
            {
                // Rounds up because centres are two apart: with 2 pairs and 6 buffered, 3 are kept
                // ahead, q is 2 and 2 samples stay.
                const int q = (buffered - samplesKeptAhead + 1) / 2;
                out = routine(ring, readPosition, q, kernel, out);
                buffered -= 2 * q;
            }
            else
            {
                out = routine(ring, readPosition, buffered - samplesKeptAhead, kernel, out);
                buffered = samplesKeptAhead;
            }
        }
    }

    int written = static_cast<int>(out - output);
    if (latencyLeft > 0)
    {
        // With 6 left and 4 written, nothing is returned and 2 remain; the next 4 written give 2.
        if (latencyLeft < written)
        {
            output += latencyLeft;
            written -= latencyLeft;
            latencyLeft = 0;
        }
        else
        {
            latencyLeft -= written;
            written = 0;
        }
    }
    return written;
}

template class HalfBandStage<false>;
template class HalfBandStage<true>;

} // namespace Vantor::r8b
