/*
 * Tests a cabinet whose response is mixed from a grid of responses along four axes: radius, side,
 * Z and W. A position is turned into 16 corner weights, the weighted responses are summed, and the
 * result is delayed, levelled and converted to the running rate. The weights are checked on an
 * empty grid; later tests read the rendered response, using the shipped grid or a grid with one
 * position per axis. Spectra are compared through the helpers that measure magnitudes in dB and
 * find the largest difference.
 */
#include "dsp/cabinet/CabinetHandler.h"
#include "dsp/cabinet/RadialIR4DCabinetProcessor.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Processor = Vantor::RadialIR4DCabinetProcessor;
using Grid = Processor::IRHandler;

const Grid& shippedGrid()
{
    return *CabSimulator::CabinetHandler::getInstance().getGrid();
}

// The shape of the shipped grid, without responses: 7 radii, 2 sides, 3 Z, 3 W.
const Grid& gridShape()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    // The weight tests need its axis sizes and set no responses.
    static const Grid shape(7, 2, 3, 3, 2048, 44100.0f);
    return shape;
}

// Magnitudes in dB at 48 frequencies spaced evenly in octaves from 80 Hz to top.
std::vector<double> magnitudes(const std::vector<float>& response, double rate, double top = 12000.0)
{
    std::vector<double> result;
    // Dividing by 47 puts the first point on 80 Hz and the last exactly on top. With 12 kHz as
    // top, neighbouring points are a factor of about 1.11 apart.
    for (int k = 0; k < 48; ++k)
    {
        const double frequency = 80.0 * std::pow(top / 80.0, k / 47.0);
        // The angle one sample advances at this frequency. Multiplying the phasor by it again and
        // again evaluates the Fourier sum without a sine and cosine per sample.
        const std::complex<double> rotation = std::polar(1.0, -2.0 * Vantor::pi<double> * frequency / rate);
        std::complex<double> sum = 0.0, phasor = 1.0;
        for (float sample : response)
        {
            sum += static_cast<double>(sample) * phasor;
            phasor *= rotation;
        }
        result.push_back(20.0 * std::log10(std::abs(sum)));
    }
    return result;
}

// Expects both lists to be equally long, as the loop follows the first.
double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = 0.0;
    for (size_t k = 0; k < a.size(); ++k)
        largest = std::max(largest, std::fabs(a[k] - b[k]));
    return largest;
}
} // namespace

TEST(RadialIR4DCabinetProcessor, BlendsTheSixteenCornersAroundAPosition)
{
    // Weights come from the position between two neighbours. With seven radii, 0.4 x 6 = 2.4 lies
    // between 2 and 3 with weights 0.6 and 0.4. The angle is a fraction of a turn and wraps round:
    // 0.75 x 2 = 1.5 lies halfway between side 1 and side 0.
    const struct
    {
        float x, y, z, w;
        float radius, angle;
        // The corners that carry weight, by index (radius bit 0, angle bit 1, Z bit 2, W bit 3).
        std::vector<std::pair<int, float>> weights;
        // Neighbour indices in the order radius, angle, Z, W. At the outer edge the pair stays
        // inside the grid: radius 1 gives 5 and 6 with the full weight on 6, not 6 and a seventh
        // that doesn't exist.
        int low[4], high[4];
    } cases[] = {
        { 0, 0, 0, 0, 0.0f, 0.0f, { { 0, 1.0f } }, { 0, 0, 0, 0 }, { 1, 1, 1, 1 } },
        { 1, 0, 0, 0, 1.0f, 0.0f, { { 1, 1.0f } }, { 5, 0, 0, 0 }, { 6, 1, 1, 1 } },
        { -1, 0, 0, 0, 1.0f, 0.5f, { { 1, 1.0f } }, { 5, 1, 0, 0 }, { 6, 0, 1, 1 } },
        { 0, 1, 0, 0, 1.0f, 0.25f, { { 1, 0.5f }, { 3, 0.5f } }, { 5, 0, 0, 0 }, { 6, 1, 1, 1 } },
        { 0, -1, 0, 0, 1.0f, 0.75f, { { 1, 0.5f }, { 3, 0.5f } }, { 5, 1, 0, 0 }, { 6, 0, 1, 1 } },
        { 1, 1, 0, 0, 1.0f, 0.125f, { { 1, 0.75f }, { 3, 0.25f } }, { 5, 0, 0, 0 }, { 6, 1, 1, 1 } },
        // The reference of the correction filters: radius 0.4, angle 0.5, side 1 only.
        { -0.4f, 0, 0, 0, 0.4f, 0.5f, { { 1, 0.4f }, { 0, 0.6f } }, { 2, 1, 0, 0 }, { 3, 0, 1, 1 } },
        { 0, 0, 0.5f, 0, 0.0f, 0.0f, { { 0, 1.0f } }, { 0, 0, 1, 0 }, { 1, 1, 2, 1 } },
        { 0, 0, 1.0f, 0, 0.0f, 0.0f, { { 4, 1.0f } }, { 0, 0, 1, 0 }, { 1, 1, 2, 1 } },
        { 0,
          0,
          0.25f,
          0.75f,
          0.0f,
          0.0f,
          { { 4, 0.25f }, { 8, 0.25f }, { 0, 0.25f }, { 12, 0.25f } },
          { 0, 0, 0, 1 },
          { 1, 1, 1, 2 } },
        // Out of range or not a number: held at the edges, NaN as 0.
        { 3.0f, 0, -2.0f, NAN, 1.0f, 0.0f, { { 1, 1.0f } }, { 5, 0, 0, 0 }, { 6, 1, 1, 1 } },
        { NAN, NAN, 2.0f, 0, 0.0f, 0.0f, { { 4, 1.0f } }, { 0, 0, 1, 0 }, { 1, 1, 2, 1 } },
    };
    for (const auto& c : cases)
    {
        const Processor::Blend blend = Processor::blendAt(gridShape(), c.x, c.y, c.z, c.w);
        SCOPED_TRACE(testing::Message() << "X " << c.x << " Y " << c.y << " Z " << c.z << " W " << c.w);
        EXPECT_NEAR(blend.radius, c.radius, 1e-6f);
        EXPECT_NEAR(blend.angle, c.angle, 1e-6f);
        for (int axis = 0; axis < 4; ++axis)
        {
            EXPECT_EQ(blend.low[axis], c.low[axis]) << "axis " << axis;
            EXPECT_EQ(blend.high[axis], c.high[axis]) << "axis " << axis;
        }
        // Corners a row doesn't list stay at 0, so the comparison also catches weight that leaks
        // to a wrong corner.
        float expected[16] = {};
        for (const auto& weight : c.weights)
            expected[weight.first] = weight.second;
        for (int corner = 0; corner < 16; ++corner)
            EXPECT_NEAR(blend.weights[corner], expected[corner], 1e-5f) << "corner " << corner;
    }

    // Everywhere on the pad and along Z and W the weights sum to 1 and stay within 0 to 1.
    for (float x = -1.2f; x <= 1.2f; x += 0.1f)
        for (float y = -1.2f; y <= 1.2f; y += 0.1f)
            for (float z = 0.0f; z <= 1.0f; z += 0.1f)
            {
                // X and Y run past the pad's edge to 1.2 so that holding at the edge is covered
                // too, while W falls as Z rises.
                const Processor::Blend blend = Processor::blendAt(gridShape(), x, y, z, 1.0f - z);
                float sum = 0.0f;
                for (float weight : blend.weights)
                {
                    // No upper check is needed: weights that are not negative and sum to 1 can't
                    // exceed 1 beyond rounding.
                    ASSERT_GE(weight, 0.0f);
                    sum += weight;
                }
                ASSERT_NEAR(sum, 1.0f, 1e-5f) << x << " " << y << " " << z;
            }
}

TEST(RadialIR4DCabinetProcessor, DistanceDelaysAndLevelsTheResponse)
{
    // At Z = 1: 0.04 m at 343.1 m/s, 5.141 samples at 44.1 kHz, and 10^(-1/20).
    Processor processor(&shippedGrid(), 44100.0f);
    processor.setPosition(0.0f, 0.0f, 1.0f, 0.0f);
    const std::vector<float> blend = Processor::gridResponseAt(&shippedGrid(), 0.0f, 0.0f, 1.0f, 0.0f);
    const std::vector<float>& rendered = processor.getRenderedResponse();
    const double delay = 0.04 / 343.1 * 44100.0;
    // The delay is split into 5 whole samples and a fraction of about 0.141, which linear
    // interpolation has to supply.
    const int whole = static_cast<int>(delay);
    const double fraction = delay - whole;
    const double level = std::pow(10.0, -1.0 / 20.0);
    // The fraction spreads the last sample over two outputs, so the result is one sample longer
    // than the whole delay alone would make it.
    ASSERT_EQ(rendered.size(), blend.size() + static_cast<size_t>(whole) + 1);
    for (size_t n = 0; n < rendered.size(); ++n)
    {
        // Reads as silence outside the response. The index is signed because it is negative for
        // the first outputs: n = 0 asks for sample -5.
        const auto at = [&blend](long i) { return i >= 0 && i < static_cast<long>(blend.size()) ? blend[i] : 0.0f; };
        // For n = 5 this is 0.859 of sample 0 and nothing of the one before it; for n = 6 it is
        // 0.859 of sample 1 plus 0.141 of sample 0. The level, -1 dB or about 0.891, applies to
        // both.
        const double expected = level * ((1.0 - fraction) * at(static_cast<long>(n) - whole) +
                                         fraction * at(static_cast<long>(n) - whole - 1));
        ASSERT_NEAR(rendered[n], expected, 1e-6) << n;
    }

    // Moving twice renders what moving once does.
    Processor direct(&shippedGrid(), 44100.0f);
    // One processor comes here from Z = 1, the other from its starting position. Exact equality
    // shows that a render depends on the position alone and that no rounding builds up over moves.
    direct.setPosition(0.3f, -0.2f, 0.4f, 0.6f);
    processor.setPosition(0.3f, -0.2f, 0.4f, 0.6f);
    ASSERT_EQ(processor.getRenderedResponse().size(), direct.getRenderedResponse().size());
    for (size_t n = 0; n < direct.getRenderedResponse().size(); ++n)
        ASSERT_EQ(processor.getRenderedResponse()[n], direct.getRenderedResponse()[n]) << n;
}

TEST(RadialIR4DCabinetProcessor, ConvertsTheResponseToTheRunningRateAtItsLevel)
{
    Processor atGridRate(&shippedGrid(), 44100.0f);
    // Up to 8 kHz, where the conversion's own roll-off is far away.
    const std::vector<double> reference = magnitudes(atGridRate.getRenderedResponse(), 44100.0, 8000.0);
    for (float rate : { 48000.0f, 96000.0f })
    {
        Processor converted(&shippedGrid(), rate);
        // The response must keep its full duration: at least 2229 samples at 48 kHz and 4458 at 96
        // kHz.
        EXPECT_GE(converted.getRenderedResponse().size(), static_cast<size_t>(2048.0 * rate / 44100.0)) << rate;
        // Each response is measured at its own rate, so both lists refer to the same frequencies
        // in Hz.
        EXPECT_LT(largestDifference(magnitudes(converted.getRenderedResponse(), rate, 8000.0), reference), 0.5) << rate;
    }
}

// Moving the microphone in small steps changes the tone in small steps: measured on the rendered
// magnitude between neighbouring positions, along X from the centre to the edge on both sides, along
// a circle, and along Z and W.
TEST(RadialIR4DCabinetProcessor, MovingTheMicrophoneChangesTheToneContinuously)
{
    constexpr int steps = 50;
    constexpr double largestStepDecibels = 1.5;
    // Each path gives the four coordinates as functions of t from 0 to 1. The lambdas capture
    // nothing, which lets them convert to plain function pointers.
    const struct
    {
        const char* path;
        float (*x)(float), (*y)(float), (*z)(float), (*w)(float);
    } paths[] = {
        { "X to the right edge", [](float t) { return t; }, [](float) { return 0.0f; }, [](float) { return 0.0f; },
          [](float) { return 0.0f; } },
        { "X to the left edge", [](float t) { return -t; }, [](float) { return 0.1f; }, [](float) { return 0.3f; },
          [](float) { return 0.6f; } },
        { "round the cone", [](float t) { return 0.6f * std::cos(Vantor::twoPi<float> * t); },
          [](float t) { return 0.6f * std::sin(Vantor::twoPi<float> * t); }, [](float) { return 0.5f; },
          [](float) { return 0.2f; } },
        { "Z", [](float) { return -0.4f; }, [](float) { return 0.0f; }, [](float t) { return t; },
          [](float) { return 0.0f; } },
        { "W", [](float) { return 0.5f; }, [](float) { return 0.5f; }, [](float) { return 0.0f; },
          [](float t) { return t; } },
    };
    Processor processor(&shippedGrid(), 44100.0f);
    for (const auto& path : paths)
    {
        double largest = 0.0;
        double travelled = 0.0;
        // Starts empty for each path, so the jump from the end of one path to the start of the
        // next isn't counted as a step. The 51 positions give 50 differences.
        std::vector<double> previous;
        for (int i = 0; i <= steps; ++i)
        {
            const float t = static_cast<float>(i) / steps;
            processor.setPosition(path.x(t), path.y(t), path.z(t), path.w(t));
            const std::vector<double> current = magnitudes(processor.getRenderedResponse(), 44100.0);
            if (!previous.empty())
            {
                const double step = largestDifference(current, previous);
                largest = std::max(largest, step);
                // The sum guards against a false pass: a processor that ignored its position would
                // have perfectly small steps.
                travelled += step;
            }
            previous = current;
        }
        EXPECT_LT(largest, largestStepDecibels) << path.path;
        EXPECT_GT(travelled, 1.0) << path.path << ": the tone changes along the way";
    }
}

TEST(RadialIR4DCabinetProcessor, AGridOfOnePositionPerAxisPlaysItsOneResponseEverywhere)
{
    std::vector<float> samples(2048);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::exp(-0.004f * static_cast<float>(i)) * std::cos(0.2f * static_cast<float>(i));
    // Handed to the processor by address; declared first, it also outlives it.
    Grid single(1, 1, 1, 1, 2048, 44100.0f);
    single.setResponse(0, 0, 0, 0, samples.data());
    Processor processor(&single, 44100.0f);
    for (const float position : { -1.0f, -0.3f, 0.0f, 0.6f, 1.0f })
    {
        // X and Y of opposite sign give a radius of |position| x sqrt(2), held at 1. Z and W
        // always add up to 1, from Z = 0 at the left end to Z = 1 at the right.
        processor.setPosition(position, -position, 0.5f * (position + 1.0f), 1.0f - 0.5f * (position + 1.0f));
        const std::vector<float>& rendered = processor.getRenderedResponse();
        // One dB is lost per unit of radius and one for Z and W together. At -0.3 the radius is
        // 0.424, so the level is -1.424 dB, or about 0.849; at either end it is -2 dB.
        const float level = std::pow(10.0f, -0.05f * (std::min(std::fabs(position) * std::sqrt(2.0f), 1.0f) + 1.0f));
        // Samples are compared without a shift: no delay is expected here, unlike on the shipped
        // grid at Z = 1.
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_NEAR(rendered[i], level * samples[i], 1e-5f) << position << " at " << i;
    }
}
