/*
 * Turns a microphone position into one impulse response and leaves its playback to an inner
 * convolution unit. The constructor and every change of position, cabinet filter or rate lead to
 * render, which blends sixteen grid entries, filters the blend, converts its rate, adds delay and
 * level, and hands the result to the inner unit. The stored position, filter and grid pointer are
 * its only settings, so a setter stores first and renders second. Processing never touches the
 * grid.
 */
#include "dsp/cabinet/RadialIR4DCabinetProcessor.h"
#include "foundation/MathConstants.h"

#include "dsp/cabinet/DefaultImpulseResponse.h"
#include "dsp/cabinet/ImpulseResponseFile.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

RadialIR4DCabinetProcessor::IRHandler::IRHandler(int radial, int angular, int zCount, int wCount, int length,
                                                 float rate)
    : numRadial(std::max(radial, 0)), numAngular(std::max(angular, 0)), numZ(std::max(zCount, 0)),
      numW(std::max(wCount, 0)), responseLength(length), sampleRate(rate)
{
    // Widening each count before the product keeps it from overflowing int. An axis of 0 positions
    // leaves the table empty, which isComplete reports as not complete.
    table.assign(static_cast<size_t>(numRadial) * static_cast<size_t>(numAngular) * static_cast<size_t>(numZ) *
                     static_cast<size_t>(numW),
                 nullptr);
}

bool RadialIR4DCabinetProcessor::IRHandler::contains(int radial, int angular, int zIndex, int wIndex) const
{
    return radial >= 0 && radial < numRadial && angular >= 0 && angular < numAngular && zIndex >= 0 && zIndex < numZ &&
           wIndex >= 0 && wIndex < numW;
}

const float* RadialIR4DCabinetProcessor::IRHandler::getResponse(int radial, int angular, int zIndex, int wIndex) const
{
    if (!contains(radial, angular, zIndex, wIndex))
        return nullptr;
    // W runs fastest, the radius slowest. In a grid of 3 x 4 x 2 x 2, entry (1, 2, 1, 0) lies at
    // ((1 * 4 + 2) * 2 + 1) * 2 + 0 = 26. setResponse must use the same order.
    return table[static_cast<size_t>(((radial * numAngular + angular) * numZ + zIndex) * numW + wIndex)];
}

void RadialIR4DCabinetProcessor::IRHandler::setResponse(int radial, int angular, int zIndex, int wIndex,
                                                        const float* samples)
{
    if (contains(radial, angular, zIndex, wIndex))
        table[static_cast<size_t>(((radial * numAngular + angular) * numZ + zIndex) * numW + wIndex)] = samples;
}

bool RadialIR4DCabinetProcessor::IRHandler::isComplete() const
{
    // none_of is true for an empty range, so the empty table needs its own test.
    return !table.empty() && std::none_of(table.begin(), table.end(), [](const float* p) { return p == nullptr; });
}

namespace
{
// A value outside 0 to 1 is held at its end; one that is not a number counts as 0.
float unitInterval(float value)
{
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// Neighbours and the fraction between them on an axis of count positions spread over 0 to 1
// (open) or around a circle (wrapping). An axis of one position has one neighbour twice.
struct Neighbours
{
    int low = 0;
    int high = 0;
    float fraction = 0.0f;
};

Neighbours openAxis(int count, float value)
{
    const int n = count - 1;
    if (n < 1)
        return {};
    // Five positions and value 0.6 give n = 4, low 2, high 3 and fraction (0.6 - 0.5) / 0.25 =
    // 0.4. At value 1, k equals n, so low steps back to 3 and the fraction becomes 1; high thus
    // stays on the last position.
    const int k = static_cast<int>(static_cast<float>(n) * value);
    Neighbours result;
    result.low = k >= n ? n - 1 : k;
    result.high = result.low + 1;
    const float step = 1.0f / static_cast<float>(n);
    result.fraction = std::clamp((value - static_cast<float>(result.low) * step) / step, 0.0f, 1.0f);
    return result;
}

Neighbours wrappingAxis(int count, float value)
{
    const int n = count;
    if (n < 1)
        return {};
    // A circle of n positions has n gaps, the last leading back to position 0. With four
    // positions, 0.9 gives low 3, high 0 and fraction (0.9 - 0.75) / 0.25 = 0.6.
    const int k = static_cast<int>(static_cast<float>(n) * value);
    Neighbours result;
    result.low = k >= n ? n - 1 : k;
    result.high = result.low == n - 1 ? 0 : result.low + 1;
    const float step = 1.0f / static_cast<float>(n);
    result.fraction = std::clamp((value - static_cast<float>(result.low) * step) / step, 0.0f, 1.0f);
    return result;
}

bool usable(const RadialIR4DCabinetProcessor::IRHandler* grid)
{
    // gridResponseAt reads its corner responses without a null test, which holds only because a
    // complete grid has every entry set.
    return grid != nullptr && grid->getResponseLength() >= 1 && grid->isComplete();
}
} // namespace

RadialIR4DCabinetProcessor::Blend RadialIR4DCabinetProcessor::blendAt(const IRHandler& grid, float x, float y, float z,
                                                                      float w)
{
    // std::clamp passes a NaN through, so it is caught first.
    const float px = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
    const float py = std::isnan(y) ? 0.0f : std::clamp(y, -1.0f, 1.0f);
    Blend blend;
    // The corners of the square lie outside the circle: (1, 1) has length 1.41 and is read at the
    // rim.
    blend.radius = std::min(std::hypot(px, py), 1.0f);
    // atan2 gives -pi to pi, and a negative angle gains a whole turn: straight down is -pi / 2,
    // which becomes 0.75 of a turn.
    float angle = std::atan2(py, px);
    if (angle < 0.0f)
        angle += twoPi<float>;
    // Rounding can bring an angle just below a whole turn up to it.
    blend.angle = std::min(angle / twoPi<float>, std::nextafter(1.0f, 0.0f));

    const Neighbours axes[4] = { openAxis(grid.getNumRadial(), blend.radius),
                                 wrappingAxis(grid.getNumAngular(), blend.angle),
                                 openAxis(grid.getNumZ(), unitInterval(z)), openAxis(grid.getNumW(), unitInterval(w)) };
    for (int axis = 0; axis < 4; ++axis)
    {
        blend.low[axis] = axes[axis].low;
        blend.high[axis] = axes[axis].high;
    }
    // Each axis contributes its fraction or the rest to 1, so the sixteen weights sum to 1 apart
    // from rounding. With a radius fraction of 0.25 and the others 0, corner 0 gets 0.75, corner 1
    // gets 0.25 and the rest nothing.
    for (int corner = 0; corner < 16; ++corner)
    {
        float weight = 1.0f;
        for (int axis = 0; axis < 4; ++axis)
            weight *= (corner >> axis) & 1 ? axes[axis].fraction : 1.0f - axes[axis].fraction;
        blend.weights[corner] = weight;
    }
    return blend;
}

std::vector<float> RadialIR4DCabinetProcessor::gridResponseAt(const IRHandler* grid, float x, float y, float z, float w)
{
    if (!usable(grid))
    {
        std::vector<float> impulse(static_cast<size_t>(fallbackResponseLength), 0.0f);
        impulse[0] = 1.0f;
        return impulse;
    }
    const int length = grid->getResponseLength();
    std::vector<float> blended(static_cast<size_t>(length), 0.0f);
    const Blend blend = blendAt(*grid, x, y, z, w);
    for (int corner = 0; corner < 16; ++corner)
    {
        const float weight = blend.weights[corner];
        // A position exactly on a grid point has a single corner with weight, so this saves up to
        // fifteen passes over the response.
        if (weight == 0.0f)
            continue;
        auto index = [&](int axis) { return (corner >> axis) & 1 ? blend.high[axis] : blend.low[axis]; };
        const float* response = grid->getResponse(index(0), index(1), index(2), index(3));
        for (int i = 0; i < length; ++i)
            blended[static_cast<size_t>(i)] += weight * response[i];
    }
    return blended;
}

RadialIR4DCabinetProcessor::RadialIR4DCabinetProcessor(const IRHandler* grid, float sampleRate)
    : SpecializedAudioProcessor<float>(1, 1, sampleRate), usableGrid(usable(grid) ? grid : nullptr),
      inner(sampleRate, responseFadeMilliseconds)
{
    render();
    // Puts the first response in use at once, with no fade from an earlier one.
    inner.useNewestResponseNow();
}

int RadialIR4DCabinetProcessor::getResponseLength() const
{
    return usableGrid != nullptr ? usableGrid->getResponseLength() : fallbackResponseLength;
}

void RadialIR4DCabinetProcessor::setPosition(float newX, float newY, float newZ, float newW)
{
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
    render();
}

void RadialIR4DCabinetProcessor::setCabinetFilter(const float* samples, int length)
{
    // A negative length counts as 0, and one beyond the response length is cut to it.
    cabinetFilter = FFTConvolver<float, 1>(samples, std::clamp(length, 0, getResponseLength()),
                                           defaultImpulseResponseLength, 1e-6f);
    render();
}

void RadialIR4DCabinetProcessor::render()
{
    blendBuffer = gridResponseAt(usableGrid, x, y, z, w);
    const int length = static_cast<int>(blendBuffer.size());
    // Without this, the end of the previous render would ring into the start of this one.
    cabinetFilter.clearHistory();
    cabinetFilter.process(blendBuffer.data(), blendBuffer.data(), length);

    const float rate = getSampleRate();
    // Without a grid the unit impulse counts as already at the running rate, so nothing is
    // converted.
    const float gridRate = usableGrid != nullptr ? usableGrid->getSampleRate() : rate;
    std::vector<float> atRate;
    if (rate == gridRate || !(gridRate > 0.0f) || !(rate > 0.0f))
        atRate = blendBuffer;
    else
    {
        // The count is cut to a whole number and one sample is added for the remainder: 1000
        // samples from 48000 to 44100 Hz make 918.75, so 919 are kept.
        const int converted = static_cast<int>(static_cast<double>(length) * rate / gridRate);
        atRate.assign(static_cast<size_t>(converted + 1), 0.0f);
        resampleImpulseResponse(blendBuffer.data(), length, atRate.data(), converted + 1, gridRate, rate);
        // A convolution sums over samples, so twice as many would double the gain; from 48 to 96
        // kHz each is halved.
        for (float& sample : atRate)
            sample *= gridRate / rate;
    }

    // The distance's time of flight and the position's level travel with the response, so that
    // they fade with it.
    float delaySamples = 0.0f;
    float level = 1.0f;
    if (usableGrid != nullptr)
    {
        const Blend blend = blendAt(*usableGrid, x, y, z, w);
        if (usableGrid->distanceDelay)
        {
            // A distance of 0.3431 m takes 1 ms, which is 48 samples at 48 kHz.
            const float distance = usableGrid->nearestDistance +
                                   (usableGrid->farthestDistance - usableGrid->nearestDistance) * unitInterval(z);
            // Held within 100 ms: beyond that no microphone stands at a cabinet.
            delaySamples = std::clamp(distance / speedOfSound * rate, 0.0f, 0.1f * rate);
            // The clamp lets a NaN through, and converting one to int is undefined.
            if (std::isnan(delaySamples))
                delaySamples = 0.0f;
        }
        auto factor = [](float decibels) { return std::pow(10.0f, decibels / 20.0f); };
        // The sum is an attenuation in dB, to which each axis adds its coordinate times its
        // factor. A radiusLevel of 0 dB is a factor of 1, so at the rim, with Z and W at 0, the
        // level is 10^-0.05, about 0.89 or -1 dB.
        level = std::pow(10.0f, -0.05f * (factor(usableGrid->radiusLevel) * blend.radius +
                                          factor(usableGrid->zLevel) * unitInterval(z) +
                                          factor(usableGrid->wLevel) * unitInterval(w)));
    }
    const int whole = static_cast<int>(delaySamples);
    const float fraction = delaySamples - static_cast<float>(whole);
    // The extra sample takes the second share of the last input sample. A delay of 2.25 puts 0.75
    // of sample i at i + 2 and 0.25 at i + 3.
    rendered.assign(atRate.size() + static_cast<size_t>(whole) + 1, 0.0f);
    for (size_t i = 0; i < atRate.size(); ++i)
    {
        // Read between two samples, as a delay line reads a fractional tap.
        rendered[i + static_cast<size_t>(whole)] += (1.0f - fraction) * level * atRate[i];
        rendered[i + static_cast<size_t>(whole) + 1] += fraction * level * atRate[i];
    }
    inner.setResponse(rendered.data(), static_cast<int>(rendered.size()), 1e-6f);
}

void RadialIR4DCabinetProcessor::updateSampleRate(float rate)
{
    // The inner unit learns the rate before it gets the response made for it. That response is
    // used at once, since a fade would start from one made for the former rate.
    inner.setSampleRate(rate);
    render();
    inner.useNewestResponseNow();
}

void RadialIR4DCabinetProcessor::updateBlockSize(int blockSize)
{
    // The response does not depend on the block size, so nothing is rendered.
    inner.setBlockSize(blockSize);
}

void RadialIR4DCabinetProcessor::resetState()
{
    inner.reset();
}

void RadialIR4DCabinetProcessor::processMonoImpl(const float* input, float* output, int numSamples)
{
    inner.processMono(input, output, numSamples);
}

} // namespace Vantor
