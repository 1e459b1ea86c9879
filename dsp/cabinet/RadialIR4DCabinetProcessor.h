#pragma once

#include "dsp/cabinet/FFTConvolver.h"
#include "dsp/cabinet/IRCabinetProcessor.h"
#include "framework/SpecializedAudioProcessor.h"

#include <vector>

namespace Vantor
{

// A microphone on a grid of measured responses of one cabinet, and the signal played through the
// response at its position.
//
// The position has four coordinates: X and Y on the speaker's face (-1 to 1, read as the distance
// from the cone's centre and the angle around it), Z (distance) and W (tilt), 0 to 1. The response
// is the quadrilinear blend of the sixteen grid responses around the position, convolved with the
// cabinet filter (the correction that turns the grid into one built-in cabinet), converted to the
// running rate, delayed by the distance and scaled by the position's level; the inner unit plays it.
//
// Threads: every change of position, cabinet filter or rate renders a new response, which
// allocates and runs FFTs, so it happens on the thread that makes the change (the message thread,
// or while audio is stopped), never the audio thread while anyone listens live (an offline render
// renders there between blocks); the inner unit takes the new response at a block start and fades
// over to it. The audio thread only processes and resets.
class RadialIR4DCabinetProcessor : public SpecializedAudioProcessor<float>
{
public:
    // The grid: radial positions from the cone's centre outwards (0 the centre), angular positions
    // around it (0 the right side, which the centre shares with every other), and the Z and W
    // axes. Each entry points at at least getResponseLength samples at the grid's rate, owned by
    // whoever filled the grid. The "Render" settings: whether Z adds its distance as a delay, the
    // distances at Z = 0 and Z = 1 in metres, and the level factors of the radius, Z and W axes
    // in dB. Built once, then read-only, so any thread may read it.
    class IRHandler
    {
    public:
        IRHandler(int numRadial, int numAngular, int numZ, int numW, int responseLength, float sampleRate);
        virtual ~IRHandler() = default;

        int getNumRadial() const { return numRadial; }
        int getNumAngular() const { return numAngular; }
        int getNumZ() const { return numZ; }
        int getNumW() const { return numW; }
        int getResponseLength() const { return responseLength; }
        float getSampleRate() const { return sampleRate; }

        // Null for an entry not set or outside the grid.
        const float* getResponse(int radial, int angular, int z, int w) const;
        // Entries outside the grid are ignored.
        void setResponse(int radial, int angular, int z, int w, const float* samples);
        int getNumEntries() const { return static_cast<int>(table.size()); }
        // Every entry set.
        bool isComplete() const;

        bool distanceDelay = false;
        float nearestDistance = 0.0f;
        float farthestDistance = 0.0f;
        float radiusLevel = 0.0f;
        float zLevel = 0.0f;
        float wLevel = 0.0f;

    private:
        bool contains(int radial, int angular, int z, int w) const;

        int numRadial, numAngular, numZ, numW, responseLength;
        float sampleRate;
        std::vector<const float*> table;
    };

    // The corners of the grid around a position and their weights: corner c takes the high index
    // of the radius when bit 0 of c is set, of the angle with bit 1, of Z with bit 2, of W with
    // bit 3.
    struct Blend
    {
        float radius = 0.0f;
        float angle = 0.0f;
        int low[4] = {};
        int high[4] = {};
        float weights[16] = {};
    };
    static Blend blendAt(const IRHandler& grid, float x, float y, float z, float w);

    // The grid's response at a position at the grid's rate, with neither cabinet filter, delay
    // nor level: the grid's response length, or a unit impulse of fallbackResponseLength samples
    // when the grid is absent or not complete.
    static std::vector<float> gridResponseAt(const IRHandler* grid, float x, float y, float z, float w);

    // A grid that is absent or incomplete plays the cabinet filter alone.
    RadialIR4DCabinetProcessor(const IRHandler* grid, float sampleRate);

    // Message thread. Each renders a new response.
    void setPosition(float x, float y, float z, float w);
    // The first min(length, response length) samples, less trailing ones below 1e-6 (at least 64).
    void setCabinetFilter(const float* samples, int length);

    // The delay stage and levels of the inner unit, for the engine's own settings.
    IRCabinetProcessor<float, 1>& getInnerUnit() { return inner; }
    const IRCabinetProcessor<float, 1>& getInnerUnit() const { return inner; }
    bool hasUsableGrid() const { return usableGrid != nullptr; }
    // The response last rendered, at the running rate.
    const std::vector<float>& getRenderedResponse() const { return rendered; }

    // The grid's response length, or fallbackResponseLength without a usable grid: the longest
    // cabinet filter it takes.
    int getResponseLength() const;
    static constexpr int fallbackResponseLength = 2048;

    // Speed of sound for the distance delay, m/s.
    static constexpr float speedOfSound = 343.1f;
    static constexpr float responseFadeMilliseconds = 200.0f;

protected:
    void updateSampleRate(float rate) override;
    void updateBlockSize(int blockSize) override;
    void resetState() override;
    void processMonoImpl(const float* input, float* output, int numSamples) override;
    using AudioProcessor::processMonoImpl;

private:
    void render();

    const IRHandler* usableGrid;
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    FFTConvolver<float, 1> cabinetFilter;
    std::vector<float> blendBuffer;
    std::vector<float> rendered;
    IRCabinetProcessor<float, 1> inner;
};

} // namespace Vantor
