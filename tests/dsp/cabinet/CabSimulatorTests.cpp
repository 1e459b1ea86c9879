/*
 * Sends impulses through a cabinet unit and compares the sound, the stored settings and the
 * convolver's response with what a change should give. The unit has two chains, a cabinet engine
 * and an impulse-response chain, and parameter 1 picks the one that plays. A typical test changes
 * metadata or a parameter, calls settle() or reset() so that the former sound and its fade are
 * over, then plays a single 1.0 through process() and compares the output with a stored one. Other
 * tests count allocations or file openings, or follow a requested cabinet until
 * renderPendingChanges() loads it.
 */
#include "dsp/cabinet/CabSimulator.h"
#include "tests/AllocationCounter.h"
#include "tests/WaveFileBytes.h"
#include "tests/foundation/FileTestFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int blockSize = 128;

class CabSimulatorTest : public FileTestFolder
{
protected:
    // The base class sets up first. The unit is then prepared for blocks of 128 samples, which is
    // why process() hands over no longer ones.
    void SetUp() override
    {
        FileTestFolder::SetUp();
        cabinet.prepare(44100.0f, blockSize);
    }

    // A short response of the given shape at the given rate.
    Vantor::String writeResponse(const std::string& name, int frames, float decay, double rate = 44100.0)
    {
        WaveFileBytes wave;
        wave.sampleRate = rate;
        // A decaying cosine that starts at exactly 1. With a decay of 0.01, 400 frames end near
        // exp(-4), about 0.018, so the cut at the end is small.
        for (int i = 0; i < frames; ++i)
            wave.samples.push_back(std::cos(0.2f * static_cast<float>(i)) * std::exp(-decay * static_cast<float>(i)));
        wave.write(path(name));
        return Vantor::String(path(name).c_str());
    }

    // Works on its own copy, in place, so the caller's samples stay as they were. The last block
    // may be short: 1000 samples go in as seven blocks of 128 and one of 104.
    std::vector<float> process(std::vector<float> samples)
    {
        for (size_t done = 0; done < samples.size(); done += blockSize)
            cabinet.processMono(samples.data() + done, samples.data() + done,
                                static_cast<int>(std::min<size_t>(blockSize, samples.size() - done)));
        return samples;
    }

    // The unit isn't reset here, so whatever still rings or fades from earlier audio is added to
    // the result. Call settle() or reset() first when the output is to be compared. The length
    // must be at least 1.
    std::vector<float> impulseResponse(int length)
    {
        std::vector<float> impulse(static_cast<size_t>(length), 0.0f);
        impulse[0] = 1.0f;
        return process(impulse);
    }

    // One second of silence at 44100 Hz, enough for a fade between chains or responses to end and
    // for the old tail to die away.
    void settle() { process(std::vector<float>(44100, 0.0f)); }

    // The response being played now. After setMetadata, the tests run audio through the unit
    // before they look here, since a newly loaded response is taken up by processing.
    const Vantor::FFTConvolver<float, 1>& playing() const
    {
        return cabinet.getImpulseResponseProcessor().getConvolver().getCurrent();
    }

    CabSimulator cabinet{ 44100.0f };
};

// The sizes are compared first, so the loop can't read past the shorter vector. A failed assertion
// leaves this helper alone; the calling test runs on.
void expectNear(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], 1e-6f) << what << ", sample " << i;
}

// Adds absolute values, so positive and negative samples don't cancel. It measures the level to
// which a loaded response was scaled.
float magnitudeSum(const Vantor::FFTConvolver<float, 1>& convolver)
{
    float sum = 0.0f;
    for (int i = 0; i < convolver.getResponseLength(); ++i)
        sum += std::fabs(convolver.getResponse()[i]);
    return sum;
}
} // namespace

TEST_F(CabSimulatorTest, StartsWithItsDefaultsAndPassesAudioThroughTheCabinetChain)
{
    // In order of parameter index. The tests below rely on three of them: 1 at index 0 means not
    // bypassed, 0 at index 1 picks the engine, and indices 6 and 7 start at the ends of the two
    // filter ranges.
    const float defaults[] = { 1.0f, 0.0f, 0.3f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(cabinet.getParameterValue(i), defaults[i]) << i;
    EXPECT_EQ(cabinet.getMetadata("IRPath"), Vantor::Variant(Vantor::String::getEmpty()));
    EXPECT_EQ(cabinet.getMetadata("InternalCabinet"), Vantor::Variant(Vantor::String("Cab 1")));
    EXPECT_EQ(cabinet.getMetadata("AmpLock"), Vantor::Variant(false));
    EXPECT_FALSE(cabinet.isPlayingImpulseResponse());
    // Taken before any change, as the reference for the engine. Sound later than sample 64 shows a
    // response with some length, which a plain pass-through wouldn't have.
    const std::vector<float> engine = impulseResponse(4096);
    EXPECT_GT(*std::max_element(engine.begin() + 64, engine.end()), 1e-4f) << "a cabinet, not a pass-through";

    // The switch lies at one half: 0.49 still means the engine and 0.5 the impulse-response chain.
    cabinet.setParameterValue(1, 0.49f);
    EXPECT_FALSE(cabinet.isPlayingImpulseResponse());
    settle();
    expectNear(impulseResponse(4096), engine, "still the engine");
    cabinet.setParameterValue(1, 0.5f);
    EXPECT_TRUE(cabinet.isPlayingImpulseResponse());
    settle();
    const std::vector<float> filtersAlone = impulseResponse(64);
    EXPECT_NE(filtersAlone[1], 0.0f) << "the impulse-response chain's filters";
    EXPECT_LT(*std::max_element(filtersAlone.begin() + 8, filtersAlone.end()), 1e-3f) << "the default response";
    EXPECT_EQ(playing().getResponseLength(), 64) << "the default response";

    // Below one half the unit is bypassed. No settle() comes before the impulse, and the values
    // are compared exactly: the input has to come out unchanged from the very next block, without
    // a fade or a filter tail.
    cabinet.setParameterValue(0, 0.4f);
    const std::vector<float> bypassed = impulseResponse(64);
    EXPECT_EQ(bypassed[0], 1.0f);
    EXPECT_EQ(*std::max_element(bypassed.begin() + 1, bypassed.end()), 0.0f);
}

TEST_F(CabSimulatorTest, FilterKnobsReachTheImpulseResponseChainInHertz)
{
    const auto& processor = cabinet.getImpulseResponseProcessor();
    EXPECT_EQ(processor.getHighPass().getDesign().frequency, 20.0f);
    EXPECT_EQ(processor.getLowPass().getDesign().frequency, 22050.0f);
    // Half way gives 210 Hz, the mean of 20 and 400, and 13025 Hz, the mean of 4000 and 22050. No
    // audio is processed in between, so the designs must follow as soon as the parameters are set.
    cabinet.setParameterValue(6, 0.5f);
    cabinet.setParameterValue(7, 0.5f);
    EXPECT_EQ(processor.getHighPass().getDesign().frequency, 210.0f);
    EXPECT_EQ(processor.getLowPass().getDesign().frequency, 13025.0f);
}

TEST_F(CabSimulatorTest, PlaysTheFilesResponseAndKeepsItWhenAFileIsRefused)
{
    // What the chain does to an impulse while the default response is loaded. That response acts
    // as a unit impulse, so this is the effect of the filters alone and serves below as one factor
    // of the expected convolution.
    const std::vector<float> filtersAlone = [this]
    {
        cabinet.setParameterValue(1, 1.0f);
        settle();
        return impulseResponse(1000);
    }();
    const Vantor::String file = writeResponse("cab.wav", 400, 0.01f);
    ASSERT_TRUE(cabinet.setMetadata("IRPath", file).wasOk());
    settle();
    ASSERT_EQ(playing().getResponseLength(), 400);
    // The file's samples were scaled on loading: whatever their own level, the absolute values of
    // the response add up to 4.
    EXPECT_NEAR(magnitudeSum(playing()), 4.0f, 1e-4f);
    const std::vector<float> heard = impulseResponse(1000);
    // The chain is linear, so its output must equal the loaded response convolved directly with
    // the filters' output. Every seventh sample is checked to save time. For n = 700, k runs from
    // 0 to 399 and pairs with filter samples 700 down to 301.
    for (int n = 0; n < 1000; n += 7)
    {
        double expected = 0.0;
        for (int k = 0; k <= n && k < 400; ++k)
            expected += static_cast<double>(playing().getResponse()[k]) * filtersAlone[static_cast<size_t>(n - k)];
        ASSERT_NEAR(heard[static_cast<size_t>(n)], expected, 1e-5) << n;
    }

    // Files that can be found but give no usable response: pure silence, a sample rate of 0, a
    // file cut short and, further down, one that isn't a wave file.
    WaveFileBytes zeros, rateZero, truncated;
    zeros.samples.assign(100, 0.0f);
    rateZero.samples.assign(100, 0.5f);
    rateZero.sampleRate = 0.0;
    truncated.samples.assign(1000, 0.5f);
    truncated.keepBytes = 100;
    zeros.write(path("zeros.wav"));
    rateZero.write(path("rate0.wav"));
    truncated.write(path("truncated.wav"));
    writeFile("words.wav", "plain words");
    for (const char* name : { "missing.wav", "zeros.wav", "rate0.wav", "truncated.wav", "words.wav" })
    {
        // Settling after the refusal matters: if the unit had begun to fade to something else, the
        // fade would be over and the comparison would show it.
        EXPECT_FALSE(cabinet.setMetadata("IRPath", Vantor::String(path(name).c_str())).wasOk()) << name;
        settle();
        EXPECT_EQ(cabinet.getMetadata("IRPath"), Vantor::Variant(file)) << name;
        expectNear(impulseResponse(1000), heard, name);
    }

    // An empty path is a valid choice and brings back the default response, unlike a refused path,
    // which changes nothing.
    ASSERT_TRUE(cabinet.setMetadata("IRPath", Vantor::String::getEmpty()).wasOk());
    settle();
    expectNear(impulseResponse(1000), filtersAlone, "the default response again");
}

TEST_F(CabSimulatorTest, ANewRateReadsTheFileAgainAndKeepsTheResponseWhenItIsGone)
{
    const Vantor::String file = writeResponse("rate.wav", 1000, 0.002f);
    cabinet.setParameterValue(1, 1.0f);
    ASSERT_TRUE(cabinet.setMetadata("IRPath", file).wasOk());
    // Lengths are rounded up: 1000 × 48000 / 44100 is 1088.4 and gives 1089 below. The new
    // response is current at once here, without any audio being processed.
    cabinet.setSampleRate(96000.0f);
    EXPECT_EQ(playing().getResponseLength(), 2177) << "1000 frames at 44100 Hz are 2176.9 at 96000 Hz";
    cabinet.setSampleRate(48000.0f);
    EXPECT_EQ(playing().getResponseLength(), 1089);

    // Were the file still readable, a return to 44100 Hz would give 1000 samples. With the file
    // gone, the rate change must not drop the response already loaded.
    std::remove(path("rate.wav").c_str());
    cabinet.setSampleRate(44100.0f);
    EXPECT_EQ(playing().getResponseLength(), 1089) << "the response of the previous rate stays";
}

TEST_F(CabSimulatorTest, ChangingTheFileWhileAudioRunsAllocatesNothingOnTheAudioThread)
{
    const Vantor::String first = writeResponse("first.wav", 3000, 0.001f);
    const Vantor::String second = writeResponse("second.wav", 20000, 0.0002f, 48000.0);
    cabinet.setParameterValue(1, 1.0f);
    std::vector<float> block(blockSize, 0.1f);
    long allocations = 0;
    for (const Vantor::String& file : { first, second, Vantor::String::getEmpty() })
    {
        ASSERT_TRUE(cabinet.setMetadata("IRPath", file).wasOk());
        // Starts after setMetadata, because loading may allocate and processing may not. The 200
        // blocks make 25600 samples, more than the 20000 frames of the longer file, so the change
        // of response and the whole new response fall inside the count.
        AllocationCounter counter;
        for (int i = 0; i < 200; ++i)
            cabinet.processMono(block.data(), block.data(), blockSize);
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0);
}

// The cabinet the amp-to-cabinet lock asks for loads with the pending changes; whichever of a
// request and a cabinet choice comes last is what plays.
TEST_F(CabSimulatorTest, ARequestedCabinetLoadsWithThePendingChangesAndTheLatestChoiceWins)
{
    // The reference is a separate unit that was given the cabinet before its first block, so its
    // output holds no fade from another one.
    CabSimulator chosen{ 44100.0f };
    chosen.prepare(44100.0f, blockSize);
    ASSERT_TRUE(chosen.setMetadata("InternalCabinet", Vantor::String("Cab 6")).wasOk());
    std::vector<float> reference(4096, 0.0f);
    reference[0] = 1.0f;
    for (size_t done = 0; done < reference.size(); done += blockSize)
        chosen.processMono(reference.data() + done, reference.data() + done, blockSize);

    // The request is only noted. The metadata keeps naming the old cabinet until
    // renderPendingChanges() has loaded the new one.
    cabinet.requestBuiltInCabinet(6);
    EXPECT_TRUE(cabinet.hasPendingChanges());
    EXPECT_EQ(cabinet.getMetadata("InternalCabinet"), Vantor::Variant(Vantor::String("Cab 1"))) << "not before";
    ASSERT_TRUE(cabinet.renderPendingChanges());
    EXPECT_FALSE(cabinet.hasPendingChanges());
    EXPECT_EQ(cabinet.getMetadata("InternalCabinet"), Vantor::Variant(Vantor::String("Cab 6")));
    // Puts the unit in the state of one that hasn't played yet, so no fade from Cab 1 gets into
    // the comparison with the fresh reference.
    cabinet.reset();
    expectNear(impulseResponse(4096), reference, "the requested cabinet");

    const struct
    {
        bool requestFirst;
        const char* expected;
    } orders[] = { { true, "Cab 40" }, { false, "Cab 2" } };
    // A direct choice cancels a request still waiting, so the render that follows must not bring
    // back Cab 2. A request made after the choice replaces it at that render.
    for (const auto& order : orders)
    {
        if (order.requestFirst)
            cabinet.requestBuiltInCabinet(2);
        ASSERT_TRUE(cabinet.setMetadata("InternalCabinet", Vantor::String("Cab 40")).wasOk());
        if (!order.requestFirst)
            cabinet.requestBuiltInCabinet(2);
        cabinet.renderPendingChanges();
        EXPECT_EQ(cabinet.getMetadata("InternalCabinet"), Vantor::Variant(Vantor::String(order.expected)))
            << (order.requestFirst ? "the choice after the request" : "the request after the choice");
    }

    // A request made while an earlier one loads (from the audio thread) waits for the next render.
    struct RequestWhileLoading : CabSimulator
    {
        RequestWhileLoading() : CabSimulator(44100.0f) {}
        // Validation runs in the middle of loading Cab 4, which makes it the place to slip in a
        // second request on the same thread. Cab 5 doesn't match the condition, so the second
        // render makes no further request.
        Vantor::Result validateMetadata(const Vantor::String& key, const Vantor::Variant& value) override
        {
            if (key == internalCabinetKey() && value == Vantor::Variant(Vantor::String("Cab 4")))
                requestBuiltInCabinet(5);
            return CabSimulator::validateMetadata(key, value);
        }
    } loading;
    loading.requestBuiltInCabinet(4);
    loading.renderPendingChanges();
    // The render has to take the request off before it loads. Clearing it afterwards would wipe
    // out the request for Cab 5 that arrived meanwhile.
    ASSERT_TRUE(loading.hasPendingChanges());
    loading.renderPendingChanges();
    EXPECT_EQ(loading.getMetadata("InternalCabinet"), Vantor::Variant(Vantor::String("Cab 5")));
}

// A file chosen for both units of a processor (each checks it, then each loads it) is opened once;
// written anew under the same path, it is read again.
TEST_F(CabSimulatorTest, BothUnitsChoosingAFileOpenItOnceAndARewrittenFileIsReadAgain)
{
    const Vantor::String file = writeResponse("shared.wav", 400, 0.01f);
    CabSimulator other{ 44100.0f };
    for (CabSimulator* unit : { &cabinet, &other })
    {
        unit->prepare(48000.0f, blockSize);
        unit->setParameterValue(CabSimulator::Model, 1.0f);
    }
    // Non-blocking, so that the read in opens() fails once the queue is empty and ends the loop
    // instead of waiting for further events.
    const int watcher = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watcher, 0);
    // Closes are watched too: inotify merges identical events that follow each other.
    ASSERT_GE(inotify_add_watch(watcher, file.toRawUTF8(), IN_OPEN | IN_CLOSE), 0);
    // Empties the queue and returns the number of openings since the last call, so calling it also
    // sets the count back to 0. One read may return several events of different sizes, hence the
    // step by header size plus event->len.
    const auto opens = [watcher]
    {
        int count = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watcher, events, sizeof(events))) > 0;)
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                count += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return count;
    };

    // Two checks and two loads by two separate units may cost one opening in all, so what the
    // first check read has to be shared between units and kept until the loads.
    for (CabSimulator* unit : { &cabinet, &other })
        ASSERT_TRUE(unit->checkMetadata("IRPath", file).wasOk());
    for (CabSimulator* unit : { &cabinet, &other })
        ASSERT_TRUE(unit->setMetadata("IRPath", file).wasOk());
    EXPECT_EQ(opens(), 1);
    const auto& otherPlaying = other.getImpulseResponseProcessor().getConvolver();
    // After the reset, a single block is enough for each unit to take up its loaded response,
    // which the length comparison needs.
    cabinet.reset();
    other.reset();
    process(std::vector<float>(blockSize, 0.0f));
    std::vector<float> block(blockSize, 0.0f);
    other.processMono(block.data(), block.data(), blockSize);
    EXPECT_EQ(playing().getResponseLength(), otherPlaying.getCurrent().getResponseLength());

    writeResponse("shared.wav", 700, 0.01f);
    // Throws away the events caused by writing the file, so that the next count holds the unit's
    // own reading alone.
    opens();
    ASSERT_TRUE(cabinet.setMetadata("IRPath", file).wasOk());
    EXPECT_EQ(opens(), 1);
    cabinet.reset();
    process(std::vector<float>(blockSize, 0.0f));
    // At 48000 Hz, 700 frames become about 762 samples, while the 400 of the first version gave
    // about 436. A length above 700 can come only from the new contents.
    EXPECT_GT(playing().getResponseLength(), 700) << "700 frames at 44.1 kHz, not the 400 read before";
    close(watcher);
}

// A block of no samples (a host handing over parameters) sounds nothing: the first block with samples
// still plays the chain chosen by then, without a fade from the other.
TEST_F(CabSimulatorTest, ABlockOfNoSamplesLeavesTheChoiceOfChainToTheFirstBlock)
{
    CabSimulator chosenFirst{ 44100.0f };
    chosenFirst.prepare(44100.0f, blockSize);
    chosenFirst.setParameterValue(CabSimulator::Model, 1.0f);
    std::vector<float> expected(blockSize, 0.0f);
    expected[0] = 1.0f;
    chosenFirst.processMono(expected.data(), expected.data(), blockSize);

    float sample = 0.0f;
    // If this empty call counted as the first block, the engine would be taken as already playing
    // and the change of model would start a fade. The output below would then differ from that of
    // the unit that chose its chain first.
    cabinet.processMono(&sample, &sample, 0);
    cabinet.setParameterValue(CabSimulator::Model, 1.0f);
    expectNear(impulseResponse(blockSize), expected, "the impulse-response chain from the first block");
}
