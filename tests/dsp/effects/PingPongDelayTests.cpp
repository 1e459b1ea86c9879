#include "dsp/effects/PingPongDelayEffect.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Vantor::AudioProcessor;
using Delay = Vantor::PingPongDelayEffect<double>;

namespace
{
// A delay as the processor builds it (delay time 1 to 2000 ms), prepared for 256-sample blocks,
// on lines of its own or of a storage it shares.
struct DelayRig
{
    explicit DelayRig(float rate = 44100.0f, Vantor::LineStorage<double>* lines = nullptr)
        : delay("Ping Pong Delay", 8, 0.01f, 1000.0f, 44100.0f, lines)
    {
        Vantor::ParameterRange time;
        time.min = 1.0f;
        time.max = 2000.0f;
        delay.setParameterRange(Delay::delayTime, time);
        delay.prepare(rate, 256);
        delay.reset();
    }

    void set(int index, float value) { delay.setParameterValue(index, value); }
    void setMs(float ms) { delay.setParameterPlainValue(Delay::delayTime, ms); }

    // Runs the stereo form on (left, right) in blocks; the results replace the inputs.
    void stereo(std::vector<double>& left, std::vector<double>& right)
    {
        for (size_t start = 0; start < left.size(); start += 256)
        {
            const int n = static_cast<int>(std::min<size_t>(256, left.size() - start));
            delay.processStereo(left.data() + start, right.data() + start, left.data() + start, right.data() + start,
                                n);
        }
    }

    std::vector<double> mono(std::vector<double> x)
    {
        for (size_t start = 0; start < x.size(); start += 256)
            delay.processMono(x.data() + start, x.data() + start,
                              static_cast<int>(std::min<size_t>(256, x.size() - start)));
        return x;
    }

    Delay delay;
};

std::vector<double> impulse(size_t length)
{
    std::vector<double> x(length, 0.0);
    x[0] = 1.0;
    return x;
}
} // namespace

TEST(PingPongDelay, TempoDivisionsAndTheirIndices)
{
    const float values[] = { 1 / 48.f, 1 / 32.f, 3 / 64.f, 1 / 24.f, 1 / 16.f, 3 / 32.f, 1 / 12.f,
                             1 / 8.f,  3 / 16.f, 1 / 6.f,  1 / 4.f,  3 / 8.f,  1 / 3.f,  1 / 2.f,
                             3 / 4.f,  2 / 3.f,  1.f,      3 / 2.f,  4 / 3.f,  2.f,      3.f };
    ASSERT_EQ(Delay::numDivisions, 21);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(Delay::getTempoDivision(i), values[i]) << i;

    const struct
    {
        float value;
        int index;
    } cases[] = { { 0.0f, 0 }, { 0.5f, 10 },    { 10.0f / 21.0f + 1e-6f, 10 }, { 1.0f, 20 }, { -1.0f, 0 }, { 7.0f, 20 },
                  { NAN, 0 },  { INFINITY, 20 } };
    for (const auto& c : cases)
        EXPECT_EQ(Delay::divisionIndex(c.value), c.index) << c.value;
}

TEST(PingPongDelay, TempoSyncGivesTheNoteValueAtTheTempo)
{
    DelayRig rig;
    rig.set(Delay::bpmSync, 1.0f);
    const struct
    {
        float tempoValue;
        float bpm;
        int samples;
    } cases[] = {
        { 0.5f, 120.0f, 22050 },                    // a quarter note at 120 BPM: 500 ms
        { 1.0f, 120.0f, 264600 },                   // three whole notes: 6000 ms
        { 0.0f, 120.0f, 1838 },                     // a 32nd triplet: 41.67 ms
        { 0.5f, 60.0f, 44100 },                     // the host's tempo moves it
        { 1.0f, 20.0f, 264600 },                    // longer than 6000 ms is cut to it,
        { 1.0f, 1.0f, 264600 },                     // whatever the tempo,
        { 0.5f, 0.0f, 264600 },   { 0.5f, NAN, 1 }, // and a tempo that is not a number gives the shortest
    };
    for (const auto& c : cases)
    {
        rig.set(Delay::delayTempo, c.tempoValue);
        rig.delay.setTempo(c.bpm);
        rig.mono(std::vector<double>(2048, 0.0));
        EXPECT_EQ(rig.delay.getDelayInSamples(), c.samples) << c.tempoValue << " at " << c.bpm;
    }

    // Sync off: the time in milliseconds again, and the tempo no longer moves the lines.
    rig.set(Delay::bpmSync, 0.0f);
    rig.setMs(250.0f);
    rig.delay.setTempo(90.0f);
    rig.mono(std::vector<double>(2048, 0.0));
    EXPECT_EQ(rig.delay.getDelayInSamples(), 11025);
}

TEST(PingPongDelay, LinesAreSizedOnceForTheLongestDelay)
{
    // Built with room for 6000 ms; no tempo or time ever grows them (the audio thread owns
    // them), and a new rate makes room while audio is stopped.
    DelayRig rig;
    const int capacity = rig.delay.getLine(0).getCapacity();
    EXPECT_GT(capacity, 264600);
    rig.set(Delay::bpmSync, 1.0f);
    for (const float bpm : { 1.0f, 20.0f, 300.0f, 1e9f })
        for (const float tempoValue : { 0.0f, 1.0f })
        {
            rig.set(Delay::delayTempo, tempoValue);
            rig.delay.setTempo(bpm);
            rig.mono(std::vector<double>(1024, 0.1));
        }
    EXPECT_EQ(rig.delay.getLine(0).getCapacity(), capacity);
    EXPECT_EQ(rig.delay.getLine(1).getCapacity(), capacity);

    rig.delay.setSampleRate(192000.0f);
    EXPECT_GT(rig.delay.getLine(1).getCapacity(), 1152000);
}

TEST(PingPongDelay, EchoesAlternateBetweenTheChannels)
{
    DelayRig rig;
    rig.setMs(10.0f); // 441 samples
    rig.set(Delay::feedbackLevel, 0.5f);
    rig.set(Delay::wetLevel, 1.0f);
    rig.set(Delay::dryLevel, 0.0f);
    rig.delay.reset();
    std::vector<double> left = impulse(2000), right(2000, 0.0);
    rig.stereo(left, right);
    const struct
    {
        size_t at;
        double left, right;
    } echoes[] = { { 441, 1.0, 0.0 }, { 882, 0.0, 0.5 }, { 1323, 0.25, 0.0 }, { 1764, 0.0, 0.125 } };
    for (const auto& e : echoes)
    {
        EXPECT_EQ(left[e.at], e.left) << e.at;
        EXPECT_EQ(right[e.at], e.right) << e.at;
    }
    // Nothing else.
    double rest = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
        if (i % 441 != 0)
            rest += std::abs(left[i]) + std::abs(right[i]);
    EXPECT_EQ(rest, 0.0);
}

TEST(PingPongDelay, MonoFormsAndTheirLines)
{
    DelayRig rig;
    rig.setMs(10.0f);
    rig.set(Delay::feedbackLevel, 0.0f);
    rig.set(Delay::wetLevel, 1.0f);
    rig.set(Delay::dryLevel, 0.0f);
    rig.delay.reset();

    // Mono into stereo without feedback: one echo on the left, none on the right.
    std::vector<double> x = impulse(1500), left(1500), right(1500);
    rig.delay.processMonoToStereo(x.data(), left.data(), right.data(), 1500);
    EXPECT_EQ(left[441], 1.0);
    EXPECT_EQ(peak(right), 0.0);
    EXPECT_EQ(peak(std::vector<double>(left.begin() + 442, left.end())), 0.0);

    // With feedback each line feeds the other: the echoes alternate from the left, the dry input on both sides.
    rig.set(Delay::feedbackLevel, 0.5f);
    rig.set(Delay::dryLevel, 0.5f);
    rig.delay.reset();
    x = impulse(2000), left.assign(2000, 0.0), right.assign(2000, 0.0);
    rig.delay.processMonoToStereo(x.data(), left.data(), right.data(), 2000);
    const struct
    {
        size_t at;
        double left, right;
    } echoes[] = { { 0, 0.5, 0.5 }, { 441, 1.0, 0.0 }, { 882, 0.0, 0.5 }, { 1323, 0.25, 0.0 }, { 1764, 0.0, 0.125 } };
    double heard = 0.0;
    for (const auto& e : echoes)
    {
        EXPECT_EQ(left[e.at], e.left) << e.at;
        EXPECT_EQ(right[e.at], e.right) << e.at;
        heard += std::abs(e.left) + std::abs(e.right);
    }
    double total = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
        total += std::abs(left[i]) + std::abs(right[i]);
    EXPECT_EQ(total, heard); // nothing else

    // The mono form feeds its own line back: 1, 0.5, 0.25 every 441 samples, dry on top.
    rig.set(Delay::feedbackLevel, 0.5f);
    rig.set(Delay::dryLevel, 1.0f);
    rig.delay.reset();
    const auto out = rig.mono(impulse(1400));
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[441], 1.0);
    EXPECT_EQ(out[882], 0.5);
    EXPECT_EQ(out[1323], 0.25);
}

TEST(PingPongDelay, TheTailLastsFourTimesTheEchoesAudibleTime)
{
    const struct
    {
        float feedback, wet;
        int echoes;
    } cases[] = { { 0.5f, 0.5f, 20 }, { 0.0f, 0.5f, 2 }, { 0.5f, 0.0f, 1 }, { 1.0f, 1.0f, 1376 } };
    for (const auto& c : cases)
    {
        DelayRig rig;
        rig.setMs(100.0f); // 4410 samples
        rig.set(Delay::feedbackLevel, c.feedback);
        rig.set(Delay::wetLevel, c.wet);
        rig.mono(std::vector<double>(256, 0.0));
        const float ms = std::min(120000.0f, 100.0f * static_cast<float>(c.echoes) * 4.0f);
        EXPECT_EQ(rig.delay.getTransitionLength(), (int)std::ceil(ms * 44100.0f / 1000.0f)) << c.feedback;
        EXPECT_EQ(rig.delay.getTransitionTargetState(), AudioProcessor::Bypassed);
    }
}

TEST(PingPongDelay, SwitchedOffWithSpilloverTheEchoesRingOut)
{
    DelayRig rig;
    rig.setMs(10.0f);
    rig.set(Delay::tailSpillover, 1.0f);
    rig.set(Delay::feedbackLevel, 0.5f);
    rig.delay.reset();
    rig.mono(impulse(200));
    rig.set(Delay::status, 0.0f);
    EXPECT_EQ(rig.delay.getProcessingState(), AudioProcessor::Tail);

    // Input passes, the echoes are added: 0.5 x 1 at 441, 0.5 x 0.5 at 882.
    std::vector<double> x(1000, 0.0);
    x[300] = 0.125;
    const auto out = rig.mono(x);
    EXPECT_EQ(out[300], 0.125);
    EXPECT_DOUBLE_EQ(out[241], 0.5);
    EXPECT_DOUBLE_EQ(out[682], 0.25);
    // The input of the tail is not echoed: nothing at 300 + 441.
    EXPECT_EQ(out[741], 0.0);

    // After the tail the unit is bypassed; its lines are left as they are.
    rig.mono(std::vector<double>(static_cast<size_t>(rig.delay.getTransitionLength()), 0.0));
    EXPECT_EQ(rig.delay.getProcessingState(), AudioProcessor::Bypassed);
}

TEST(PingPongDelay, SwitchedOffWithoutSpilloverTheLinesEmpty)
{
    DelayRig rig;
    rig.setMs(100.0f);
    rig.mono(impulse(1000));
    rig.set(Delay::status, 0.0f);
    EXPECT_EQ(rig.delay.getProcessingState(), AudioProcessor::Bypassed);
    // After the switch's fade the output is the input, and switched on again no old echo comes.
    const auto tone = sineWave(0.2, 440.0, 44100.0, 4410);
    const auto out = rig.mono(tone);
    for (size_t i = 441; i < out.size(); ++i)
        ASSERT_EQ(out[i], tone[i]) << i;
    rig.set(Delay::status, 1.0f);
    EXPECT_EQ(peak(rig.mono(std::vector<double>(8820, 0.0))), 0.0);

    // Bypassed by its owner (the processor's position switch) the same holds.
    rig.mono(impulse(1000));
    rig.delay.setProcessingState(AudioProcessor::Bypassed);
    rig.mono(tone);
    rig.delay.setProcessingState(AudioProcessor::Active);
    EXPECT_EQ(peak(rig.mono(std::vector<double>(8820, 0.0))), 0.0);
}

TEST(PingPongDelay, ANewTimeFadesBetweenTheEchoesWithoutAClick)
{
    // Tone and echoes are one sine whose level and phase drift while the time changes; a click
    // would be a step larger than a sine of the output's peak can make (a jump to the new
    // distance makes one sixteen times as large).
    DelayRig rig;
    rig.setMs(300.0f);
    rig.set(Delay::feedbackLevel, 0.7f);
    rig.set(Delay::wetLevel, 1.0f);
    const double frequency = 330.0;
    const auto tone = sineWave(0.3, frequency, 44100.0, 88200);
    std::vector<double> out;
    for (size_t start = 0; start < tone.size(); start += 4410)
    {
        if (start >= 44100 && start % 8820 == 0)
            rig.setMs(start % 17640 == 0 ? 123.4f : 377.0f);
        const auto piece = rig.mono(std::vector<double>(tone.begin() + static_cast<long>(start),
                                                        tone.begin() + static_cast<long>(start) + 4410));
        out.insert(out.end(), piece.begin(), piece.end());
    }
    const double sineStep = 2.0 * std::sin(Vantor::pi<double> * frequency / 44100.0);
    EXPECT_LE(largestStep(out, 44100, out.size()), 1.2 * sineStep * peak(out, 44100));
    EXPECT_EQ(rig.delay.getDelayInSamples(), 16626); // 377 ms
    EXPECT_EQ(rig.delay.getLine(0).getDelay(), 16626);
}

TEST(PingPongDelay, ARateChangeKeepsTheTimeInMilliseconds)
{
    DelayRig rig;
    rig.setMs(500.0f);
    rig.delay.reset();
    EXPECT_EQ(rig.delay.getDelayInSamples(), 22050);
    rig.delay.setSampleRate(88200.0f);
    EXPECT_EQ(rig.delay.getDelayInSamples(), 44100);
    EXPECT_EQ(rig.delay.getLine(1).getDelay(), 44100);
}

TEST(PingPongDelay, UnitsSharingLinesTakeTurnsAndAMonoDelayHoldsOne)
{
    // Two lines for three delays, as in the processor: two mono delays sound together; the stereo
    // one is heard as bypassed until both have faded out and given their lines back, and then a
    // mono one waits for it in turn. Each echoes a 10 ms impulse alone (dry 0) when it sounds.
    Vantor::LineStorage<double> lines(2);
    DelayRig rigs[3]{ DelayRig(44100.0f, &lines), DelayRig(44100.0f, &lines), DelayRig(44100.0f, &lines) };
    for (DelayRig& rig : rigs)
    {
        rig.setMs(10.0f);
        rig.set(Delay::feedbackLevel, 0.0f);
        rig.set(Delay::wetLevel, 1.0f);
        rig.set(Delay::dryLevel, 0.0f);
    }
    // Mono for the first two, stereo (the left input) for the third; the left output.
    const auto run = [&](int which, std::vector<double> x)
    {
        if (which < 2)
            return rigs[which].mono(x);
        std::vector<double> right(x.size(), 0.0);
        rigs[which].stereo(x, right);
        return x;
    };
    const auto heardAsBypassed = [](const std::vector<double>& out) { return out == impulse(out.size()); };
    const auto echoes = [](const std::vector<double>& out) { return out[441] == 1.0 && out[0] == 0.0; };

    EXPECT_TRUE(echoes(run(0, impulse(1024))));
    EXPECT_TRUE(echoes(run(1, impulse(1024))));
    EXPECT_TRUE(heardAsBypassed(run(2, impulse(1024))));

    for (const int which : { 0, 1 })
    {
        rigs[which].delay.setProcessingState(AudioProcessor::Bypassed);
        run(which, std::vector<double>(1024, 0.0));
    }
    run(2, std::vector<double>(1024, 0.0)); // fades in
    EXPECT_TRUE(echoes(run(2, impulse(1024))));

    rigs[0].delay.setProcessingState(AudioProcessor::Active);
    EXPECT_TRUE(heardAsBypassed(run(0, impulse(1024))));
}
