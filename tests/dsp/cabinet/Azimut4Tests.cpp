/*
 * Compares the Azimut4 cabinet engine with responses known in advance or measured on the same
 * engine in a neutral setting. A change of position takes two steps: setParameterValue leaves it
 * pending, and renderPendingPosition must compute its response before processing can fade to it.
 * Engine::settle goes through these steps, skips the fade and clears the history, so a test
 * usually calls it before taking an impulse response. The fade test and the threaded test drive
 * the steps themselves, because the transition is what they examine.
 */
#include "dsp/cabinet/Azimut4.h"
#include "dsp/cabinet/CabinetHandler.h"
#include "dsp/effects/SampleCount.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using Vantor::Azimut4;

// The loops below that pass blockSize without clipping the last block need lengths that are
// multiples of it, such as 4096 and 8192.
constexpr int blockSize = 128;

// The handler keeps the grid; the tests only borrow the pointer and never free it.
const Azimut4::Grid* shippedGrid()
{
    return CabSimulator::CabinetHandler::getInstance().getGrid();
}

// An engine prepared for blocks of 128 samples, every response in use at once.
struct Engine
{
    // Leaving out the grid means the shipped one. Passing nullptr is a different case, an engine
    // with no grid at all.
    explicit Engine(const Azimut4::Grid* grid = shippedGrid(), float rate = 44100.0f) : engine(grid, rate)
    {
        engine.prepare(rate, blockSize);
    }

    // The newest settings in use, without a fade, and the history cleared.
    void settle()
    {
        // The order counts: the pending position has to be rendered before it can be the newest
        // response to switch to. The zeros then give the engine 32 silent blocks under the new
        // settings, and the second reset clears what those blocks leave behind.
        engine.renderPendingPosition();
        engine.useNewestResponseNow();
        engine.reset();
        process(std::vector<float>(4096, 0.0f));
        engine.reset();
    }

    // Takes its samples by value and works in place on that copy, so the caller's input survives.
    // The last block may be short: 8281 samples are 64 full blocks and one of 89.
    std::vector<float> process(std::vector<float> samples)
    {
        for (size_t done = 0; done < samples.size(); done += blockSize)
            engine.processMono(samples.data() + done, samples.data() + done,
                               static_cast<int>(std::min<size_t>(blockSize, samples.size() - done)));
        return samples;
    }

    // Needs a length of at least 1, as sample 0 carries the impulse. It does not clear the
    // history, so the caller has to settle or reset first, or the tail of earlier input is added
    // to the result.
    std::vector<float> impulseResponse(int length)
    {
        std::vector<float> impulse(static_cast<size_t>(length), 0.0f);
        impulse[0] = 1.0f;
        return process(impulse);
    }

    Azimut4 engine;
};

std::vector<float> floats(const std::vector<double>& x)
{
    return std::vector<float>(x.begin(), x.end());
}

std::vector<double> doubles(const std::vector<float>& x)
{
    return std::vector<double>(x.begin(), x.end());
}

// The sizes are asserted first so that the loop cannot read past the reference. The tolerance
// grows with the unscaled reference: for a sample of 0.5 it is 6e-6, whatever the factor. A failed
// ASSERT leaves this helper only, and the calling test carries on.
void expectScaled(const std::vector<float>& actual, const std::vector<float>& reference, float factor, const char* what)
{
    ASSERT_EQ(actual.size(), reference.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], factor * reference[i], 1e-6f + 1e-5f * std::fabs(reference[i])) << what << " at " << i;
}
} // namespace

TEST(Azimut4, HasItsTwentyTwoParametersWithTheirRangesAndDefaults)
{
    // Rows stand in the order of the parameter indices, so a moved parameter fails as well.
    // Normalised defaults must match exactly; plain values get a small tolerance because they come
    // out of a range conversion.
    const struct
    {
        const char* name;
        float normalised;
        float plain;
    } expected[] = {
        { "Status", 1.0f, 1.0f },
        { "X", 0.5f, 0.0f },
        { "Y", 0.5f, 0.0f },
        { "Z", 0.0f, 0.0f },
        { "W", 0.0f, 0.0f },
        { "Resonance", 0.0f, 0.0f },
        { "HPF", 0.0f, 10.0f },
        { "Peak 1 Freq", 0.5f, 2020.0f },
        { "Peak 1 Gain", 0.5f, 0.0f },
        { "Peak 1 Q", 0.045f, 0.9955f },
        { "Peak 2 Freq", 0.5f, 5500.0f },
        { "Peak 2 Gain", 0.5f, 0.0f },
        { "Peak 2 Q", 0.045f, 0.9955f },
        { "Peak 3 Freq", 0.5f, 13000.0f },
        { "Peak 3 Gain", 0.5f, 0.0f },
        { "Peak 3 Q", 0.045f, 0.9955f },
        { "LPF", 1.0f, 22050.0f },
        { "Delay", 0.0f, 0.0f },
        { "Phase", 0.0f, 0.0f },
        { "Level", 0.5f, 0.0f },
        { "Panning", 0.5f, 0.5f },
        { "Late Reflections", 0.0f, 0.0f },
    };
    const Engine fixture;
    const Azimut4& engine = fixture.engine;
    ASSERT_EQ(engine.getNumParameters(), 22);
    EXPECT_EQ(engine.getName(), Vantor::String("Azimut4"));
    for (int i = 0; i < 22; ++i)
    {
        EXPECT_EQ(engine.getParameter(i).name, Vantor::String(expected[i].name)) << i;
        EXPECT_EQ(engine.getParameterValue(i), expected[i].normalised) << expected[i].name;
        EXPECT_NEAR(engine.getParameterRange(i).toPlain(expected[i].normalised), expected[i].plain, 1e-3f)
            << expected[i].name;
    }
    // 20 v / (9 - 8 v) ms.
    EXPECT_NEAR(engine.getParameterRange(Azimut4::Delay).toPlain(0.5f), 2.0f, 1e-6f);
    // The curve gives 10 / 5 = 2 ms at half travel and 20 / 1 = 20 ms at the end, so the first
    // half of the knob covers a tenth of the range.
    EXPECT_NEAR(engine.getParameterRange(Azimut4::Delay).toPlain(1.0f), 20.0f, 1e-6f);
    EXPECT_EQ(engine.getProcessingState(), Vantor::AudioProcessor::Active);
    // Peak gains of 0 dB and late reflections of 0 must leave both optional stages off.
    EXPECT_FALSE(engine.isPeakStageOn());
    EXPECT_FALSE(engine.isLateStageOn());
}

TEST(Azimut4, ByDefaultPlaysTheGridResponseAtTheCentre)
{
    Engine fixture;
    const std::vector<float> centre = Vantor::RadialIR4DCabinetProcessor::gridResponseAt(shippedGrid(), 0, 0, 0, 0);
    // The test neither renders nor settles, so constructing and preparing the engine must already
    // have produced this response.
    const std::vector<float>& rendered = fixture.engine.getGridProcessor().getRenderedResponse();
    ASSERT_GE(rendered.size(), centre.size());
    for (size_t i = 0; i < centre.size(); ++i)
        ASSERT_NEAR(rendered[i], centre[i], 1e-6f) << "no level, delay or cabinet filter, at " << i;
    // Beyond the grid response's own length only exact zeros may follow, so padding is allowed but
    // no extra signal.
    for (size_t i = centre.size(); i < rendered.size(); ++i)
        ASSERT_EQ(rendered[i], 0.0f);
}

TEST(Azimut4, FadesToEachNewPositionOverTwoHundredMillisecondsOnceItsResponseIsHeard)
{
    // 200 ms is 0.2 times the rate, for example 0.2 * 44100 = 8820 samples.
    const struct
    {
        float rate;
        int fade;
    } cases[] = { { 44100.0f, 8820 }, { 48000.0f, 9600 }, { 96000.0f, 19200 } };
    for (const auto& c : cases)
    {
        Engine fixture(shippedGrid(), c.rate);
        const Vantor::CrossfadingConvolver& convolver = fixture.engine.getGridProcessor().getInnerUnit().getConvolver();
        EXPECT_EQ(convolver.getFadeLength(), c.fade) << c.rate;

        fixture.engine.setParameterValue(Azimut4::X, 0.9f);
        fixture.engine.setParameterValue(Azimut4::Z, 0.7f);
        EXPECT_TRUE(fixture.engine.hasPendingPosition());
        // Four blocks pass with the position still pending. Processing alone must not start a
        // fade; that takes the render call below.
        fixture.process(std::vector<float>(4 * blockSize, 0.1f));
        EXPECT_FALSE(convolver.isChanging()) << "nothing changes before the position is rendered";
        ASSERT_TRUE(fixture.engine.renderPendingPosition());
        EXPECT_FALSE(fixture.engine.renderPendingPosition()) << "rendered once";

        int heard = 0;
        // Counts samples in whole blocks until the convolver has finished changing. The limit of
        // ten fades ends the loop if it never does, and the upper bound below then fails.
        do
        {
            fixture.process(std::vector<float>(blockSize, 0.1f));
            heard += blockSize;
        } while (convolver.isChanging() && heard < 10 * c.fade);
        const int warmUp = convolver.getCurrent().getResponseLength();
        // The new response first takes in input for its full length and only then fades in. As
        // heard grows by 128 at a time, it may overshoot the sum by less than one block: a
        // response of 2048 samples at 44.1 kHz would need 10868, reached after 85 blocks, or
        // 10880.
        EXPECT_GE(heard, warmUp + c.fade) << c.rate;
        EXPECT_LT(heard, warmUp + c.fade + blockSize) << c.rate;
    }
}

TEST(Azimut4, StagesAndLevelsShapeTheSignal)
{
    Engine fixture;
    fixture.settle();
    // The reference for the whole test. Each knob returns to its neutral value before the next one
    // moves, so a mismatch points to one knob.
    const std::vector<float> plain = fixture.impulseResponse(8192);
    Azimut4& engine = fixture.engine;

    // "Phase": the sign flips once on crossing 0.5.
    engine.setParameterValue(Azimut4::Phase, 0.3f);
    fixture.settle();
    expectScaled(fixture.impulseResponse(8192), plain, 1.0f, "phase 0.3");
    engine.setParameterValue(Azimut4::Phase, 0.7f);
    fixture.settle();
    expectScaled(fixture.impulseResponse(8192), plain, -1.0f, "phase 0.7");
    // 0.7 and 0.9 lie on the same side of 0.5, so this further move must not flip the sign back.
    engine.setParameterValue(Azimut4::Phase, 0.9f);
    fixture.settle();
    expectScaled(fixture.impulseResponse(8192), plain, -1.0f, "phase 0.9");
    engine.setParameterValue(Azimut4::Phase, 0.0f);

    // "Level" 1 is +18 dB.
    engine.setParameterValue(Azimut4::Level, 1.0f);
    fixture.settle();
    // 10 to the power 18 / 20 is a factor of about 7.94.
    expectScaled(fixture.impulseResponse(8192), plain, std::pow(10.0f, 18.0f / 20.0f), "level +18 dB");
    engine.setParameterValue(Azimut4::Level, 0.5f);

    // "Delay" 0.5 is 2 ms: ceil(88.2) samples at 44.1 kHz.
    engine.setParameterValue(Azimut4::Delay, 0.5f);
    fixture.settle();
    // 88.2 rounds up to 89, so the response is taken 89 samples longer and its first 89 are cut
    // off, leaving 8192 to line up with the undelayed one.
    const std::vector<float> delayed = fixture.impulseResponse(8192 + 89);
    expectScaled(std::vector<float>(delayed.begin() + 89, delayed.end()), plain, 1.0f, "delay 2 ms");
    engine.setParameterValue(Azimut4::Delay, 0.0f);
    fixture.settle();
    expectScaled(fixture.impulseResponse(8192), plain, 1.0f, "no delay");

    // "Panning" 0.25 into two outputs.
    engine.setParameterValue(Azimut4::Panning, 0.25f);
    std::vector<float> impulse(8192, 0.0f), left(8192), right(8192);
    impulse[0] = 1.0f;
    // Panning needs the two-output call. It splits linearly, left 1 - 0.25 and right 0.25, so both
    // sides add up to the mono response. The reset removes the history of the previous
    // measurement.
    engine.reset();
    for (int done = 0; done < 8192; done += blockSize)
        engine.processMonoToStereo(impulse.data() + done, left.data() + done, right.data() + done, blockSize);
    expectScaled(left, plain, 0.75f, "left");
    expectScaled(right, plain, 0.25f, "right");
}

// The longest "Delay", 20 ms, at every rate, whether the engine was built there or prepared for
// it after being built at 44.1 kHz as the cabinet unit builds it.
TEST(Azimut4, ReachesItsLongestDelayAtEveryRate)
{
    constexpr int length = 16384;
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (const float builtAt : { rate, 44100.0f })
        {
            // The constructor also prepares the engine at builtAt, so the second case moves an
            // engine already in working order to a higher rate. A delay line still sized for 44.1
            // kHz would hold 882 samples, where 192 kHz needs 3840.
            Engine fixture(shippedGrid(), builtAt);
            fixture.engine.setSampleRate(rate);
            fixture.settle();
            // Taken at the same rate and before the delay is set, so the delay is the one
            // difference between the two responses.
            const std::vector<float> plain = fixture.impulseResponse(length);
            fixture.engine.setParameterValue(Azimut4::Delay, 1.0f);
            fixture.settle();
            const int delay = Vantor::samplesForMilliseconds(20.0, rate);
            const std::vector<float> delayed = fixture.impulseResponse(length + delay);
            SCOPED_TRACE(testing::Message() << rate << " Hz, built at " << builtAt << " Hz");
            expectScaled(std::vector<float>(delayed.begin() + delay, delayed.end()), plain, 1.0f, "delay 20 ms");
        }
}

TEST(Azimut4, PeakAndLateStagesRunOnlyWhileTheyChangeSomething)
{
    Engine fixture;
    Azimut4& engine = fixture.engine;
    // Amplitude of a steady tone after the cabinet. Settling on each call puts the latest gain to
    // work and removes the previous tone. The cabinet's own gain at that frequency is in the
    // result, hence the division by before.
    const auto level = [&fixture](double frequency)
    {
        fixture.settle();
        const std::vector<float> y = fixture.process(floats(sineWave(0.1, frequency, 44100.0, 16384)));
        return toneAmplitude(doubles(y), frequency, 44100.0, 8192);
    };
    const double before = level(5500.0);

    // +6 dB at "Peak 2 Freq" (5500 Hz).
    engine.setParameterPlainValue(Azimut4::Peak2Gain, 6.0f);
    EXPECT_TRUE(engine.isPeakStageOn());
    EXPECT_NEAR(decibels(level(5500.0) / before), 6.0, 0.1);
    engine.setParameterPlainValue(Azimut4::Peak2Gain, 0.0f);
    EXPECT_FALSE(engine.isPeakStageOn());
    EXPECT_NEAR(decibels(level(5500.0) / before), 0.0, 1e-4);
    // A cut has to switch the stage on just as a boost does.
    engine.setParameterPlainValue(Azimut4::Peak3Gain, -3.0f);
    EXPECT_TRUE(engine.isPeakStageOn());
    engine.setParameterPlainValue(Azimut4::Peak3Gain, 0.0f);

    // Taken with the peak gains back at 0 dB and the late stage still off, so it holds the cabinet
    // alone.
    const std::vector<float> dry = [&]
    {
        fixture.settle();
        return fixture.impulseResponse(16384);
    }();
    engine.setParameterValue(Azimut4::LateReflections, 0.8f);
    EXPECT_TRUE(engine.isLateStageOn());
    // The knob is scaled on its way to the reverb: 0.8 arrives as a wet level of 0.4.
    EXPECT_FLOAT_EQ(engine.getLateReflections().getParameterValue(Vantor::VelvetNoiseReverbProcessor<float>::WetLevel),
                    0.4f);
    fixture.settle();
    const std::vector<float> late = fixture.impulseResponse(16384);
    double tail = 0.0;
    // From sample 8192 on the cabinet has to be practically silent, so what is found there comes
    // from the late stage. Absolute values are summed because reflections of opposite sign would
    // otherwise cancel.
    for (size_t i = 8192; i < late.size(); ++i)
    {
        tail += std::fabs(late[i]);
        ASSERT_LT(std::fabs(dry[i]), 1e-5f) << "the cabinet alone has died away at " << i;
    }
    EXPECT_GT(tail, 1e-2) << "reflections after the cabinet's response";
    engine.setParameterValue(Azimut4::LateReflections, 0.0f);
    EXPECT_FALSE(engine.isLateStageOn());
    fixture.settle();
    expectScaled(fixture.impulseResponse(16384), dry, 1.0f, "late stage off");
}

TEST(Azimut4, WithoutAUsableGridPlaysTheCabinetFilterAlone)
{
    // A decaying cosine that has fallen to about 0.001 by its last sample, distinct enough to be
    // recognised in the output.
    std::vector<float> cabinet(700);
    for (size_t i = 0; i < cabinet.size(); ++i)
        cabinet[i] = std::exp(-0.01f * static_cast<float>(i)) * std::cos(0.4f * static_cast<float>(i));

    // The expected output comes from the cabinet filter by itself, run in the same block size and
    // with the low-pass at 22050 Hz, the engine's own default.
    Vantor::IRCabinetProcessor<float, 1> reference(44100.0f);
    reference.setBlockSize(blockSize);
    reference.setLowPassFrequency(22050.0f);
    reference.setResponse(cabinet.data(), 700, 1e-6f);
    reference.useNewestResponseNow();
    std::vector<float> expected(4096, 0.0f);
    expected[0] = 1.0f;
    for (int done = 0; done < 4096; done += blockSize)
        reference.processMono(expected.data() + done, expected.data() + done, blockSize);

    // A grid with an entry missing, and none at all.
    Azimut4::Grid incomplete(2, 1, 1, 1, 2048, 44100.0f);
    // Of the two positions in the incomplete grid only the first receives samples. It counts as
    // unusable as a whole, and its constant 0.5 would stand out if the engine played it anyway.
    const Azimut4::Grid* const grids[] = { nullptr, &incomplete };
    const std::vector<float> samples(2048, 0.5f);
    incomplete.setResponse(0, 0, 0, 0, samples.data());
    for (const Azimut4::Grid* grid : grids)
    {
        Engine fixture(grid);
        EXPECT_FALSE(fixture.engine.getGridProcessor().hasUsableGrid());
        fixture.engine.setImpulseResponse(cabinet.data(), 700);
        // Moving the position must change nothing when there is no usable grid to read from.
        fixture.engine.setParameterValue(Azimut4::X, 1.0f);
        fixture.engine.setParameterValue(Azimut4::W, 0.5f);
        fixture.settle();
        expectScaled(fixture.impulseResponse(4096), expected, 1.0f, grid == nullptr ? "no grid" : "incomplete grid");
    }
}

// Run under ThreadSanitizer too: the message thread flips "Phase", changes levels and stages and
// renders new positions while the audio thread plays; the polarity that the last "Phase" asks for
// is the one that sounds.
TEST(Azimut4, PhaseAndPositionsChangeWhileAudioRuns)
{
    Engine fixture;
    Azimut4& engine = fixture.engine;
    std::atomic<bool> running{ true };
    // Plays the message thread: it alone changes parameters and renders positions until it has
    // been joined. Phase crosses 0.5 on each pass, and each tenth pass renders a new position
    // while a fade may still be running.
    std::thread messages(
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                engine.setParameterValue(Azimut4::Phase, i % 2 == 0 ? 0.8f : 0.2f);
                engine.setParameterValue(Azimut4::Level, 0.3f + 0.001f * static_cast<float>(i));
                engine.setParameterValue(Azimut4::Peak1Gain, i % 3 == 0 ? 0.5f : 0.6f);
                engine.setParameterValue(Azimut4::LateReflections, i % 5 == 0 ? 0.0f : 0.3f);
                engine.setParameterValue(Azimut4::Panning, 0.01f * static_cast<float>(i % 100));
                if (i % 10 == 0)
                {
                    engine.setParameterValue(Azimut4::X, 0.001f * static_cast<float>(i));
                    engine.setParameterValue(Azimut4::Z, 0.5f);
                    engine.renderPendingPosition();
                }
                std::this_thread::yield();
            }
            // The last pass, i = 299, leaves Phase at 0.2, so this is one more crossing. The flag
            // is cleared after it, so the playing loop cannot end before the final value is set.
            engine.setParameterValue(Azimut4::Phase, 0.8f);
            running = false;
        });
    std::vector<float> block(blockSize, 0.2f);
    std::vector<float> left(blockSize), right(blockSize);
    // The audio side. What it plays depends on timing, so the loop only asks for finite samples;
    // the exact comparison waits until the other thread is gone.
    while (running)
    {
        engine.processMonoToStereo(block.data(), left.data(), right.data(), blockSize);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE(std::isfinite(left[static_cast<size_t>(i)]) && std::isfinite(right[static_cast<size_t>(i)]));
    }
    // From here on a single thread uses the engine, so settle and the measurements cannot race
    // with parameter changes.
    messages.join();

    // The last pass left late reflections at 0.3 and the first peak at 0.6; both return to
    // neutral. Level and position stay where the thread left them, which does no harm, as both
    // measurements share them.
    engine.setParameterValue(Azimut4::LateReflections, 0.0f);
    engine.setParameterValue(Azimut4::Peak1Gain, 0.5f);
    fixture.settle();
    const std::vector<float> inverted = fixture.impulseResponse(4096);
    // If a crossing had been lost, the response called inverted would have positive polarity and
    // this comparison with factor -1 would fail.
    engine.setParameterValue(Azimut4::Phase, 0.0f);
    fixture.settle();
    expectScaled(fixture.impulseResponse(4096), inverted, -1.0f, "the last phase");
}
