#include "bench/BenchSignals.h"
#include "dsp/effects/LongPlateReverb.h"
#include "dsp/effects/SampleCount.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using Vantor::AudioProcessor;
using Vantor::DattorroReverb;
using Vantor::LongPlateReverb;

namespace
{
// A reverb as the processor sets it: wet 0 to 0.5, dry 0 to 1.5 at its top, bandwidth 0.75,
// prepared for 512-sample blocks, on storage of its own or of a storage it shares.
struct ReverbRig
{
    explicit ReverbRig(float rate = 44100.0f, Vantor::LineStorage<float>* networks = nullptr)
        : reverb("Long Plate Reverb", 44100.0f, networks)
    {
        Vantor::ParameterRange range;
        range.max = 0.5f;
        reverb.setParameterRange(LongPlateReverb::wetLevel, range);
        range.max = 1.5f;
        reverb.setParameterRange(LongPlateReverb::dryLevel, range);
        reverb.setParameterValue(LongPlateReverb::bandwidth, 0.75f);
        reverb.setParameterValue(LongPlateReverb::dryLevel, 1.0f);
        reverb.prepare(rate, 512);
        reverb.reset();
    }

    std::vector<double> mono(std::vector<double> x)
    {
        for (size_t start = 0; start < x.size(); start += 512)
            reverb.processMono(x.data() + start, x.data() + start,
                               static_cast<int>(std::min<size_t>(512, x.size() - start)));
        return x;
    }

    void stereo(std::vector<double>& left, std::vector<double>& right)
    {
        for (size_t start = 0; start < left.size(); start += 512)
        {
            const int n = static_cast<int>(std::min<size_t>(512, left.size() - start));
            reverb.processStereo(left.data() + start, right.data() + start, left.data() + start, right.data() + start,
                                 n);
        }
    }

    LongPlateReverb reverb;
};

std::vector<int> allPassDelays(const DattorroReverb<double>& network)
{
    std::vector<int> delays;
    for (int i = 0; i < DattorroReverb<double>::numAllPassStages; ++i)
        delays.push_back(network.getAllPassDelaySamples(i));
    return delays;
}

// The time for the energy still to come (backward integration) to fall by 60 dB, from the
// straight line through its -5 and -25 dB points.
double reverberationTime(const std::vector<double>& x, double rate)
{
    std::vector<double> remaining(x.size() + 1, 0.0);
    for (size_t i = x.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + x[i] * x[i];
    const auto timeAt = [&](double dB)
    {
        for (size_t i = 0; i < x.size(); ++i)
            if (10.0 * std::log10(remaining[i] / remaining[0]) <= dB)
                return static_cast<double>(i) / rate;
        return static_cast<double>(x.size()) / rate;
    };
    return 3.0 * (timeAt(-25.0) - timeAt(-5.0));
}
} // namespace

TEST(PlateReverb, NetworkLengthsAtConstructionAndAtATenthOfTheTime)
{
    DattorroReverb<double> network(44100.0f);
    EXPECT_EQ(network.getPreDelaySamples(), 441);
    const int tanks[] = { 6599, 5513, 6249, 4687 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(network.getTankDelaySamples(i), tanks[i]) << i;
    EXPECT_EQ(allPassDelays(network), (std::vector<int>{ 9306, 7012, 24785, 18126, 44982, 117659, 60417, 173578 }));
    EXPECT_EQ(network.getExcursion(), 24);
    const double firstTap = network.getOutputTapPosition(0);
    EXPECT_NEAR(firstTap, 8.93787 * 44.1, 1e-9);

    network.setParameter(6, 0.1f);
    EXPECT_EQ(allPassDelays(network), (std::vector<int>{ 931, 702, 2479, 1813, 4499, 11766, 6042, 17358 }));
    EXPECT_EQ(network.getExcursion(), 3);
    EXPECT_NEAR(network.getOutputTapPosition(0), firstTap * 0.1f, 1e-9);
    // The tank keeps its lengths.
    EXPECT_EQ(network.getTankDelaySamples(0), 6599);
}

TEST(PlateReverb, ARateChangeCarriesEveryDelayInMilliseconds)
{
    // Each line keeps the time of its delay in samples at the old rate, which may come out a sample
    // longer than the same time measured afresh (9306 samples at 44.1 kHz are 10129 at 48 kHz, 211
    // ms 10128): every line has room for that too.
    for (const float rate : { 48000.0f, 96000.0f, 192000.0f })
    {
        DattorroReverb<double> network(44100.0f);
        network.setParameter(0, 200.0f);
        const std::vector<int> before = allPassDelays(network);
        const int preDelay = network.getPreDelaySamples();
        network.setSampleRate(rate);
        std::vector<int> carried;
        for (const int samples : before)
            carried.push_back(Vantor::samplesAtRate(samples, 44100.0, rate));
        EXPECT_EQ(allPassDelays(network), carried) << rate;
        EXPECT_EQ(network.getPreDelaySamples(), Vantor::samplesAtRate(preDelay, 44100.0, rate)) << rate;
        EXPECT_EQ(network.getTankDelaySamples(0), Vantor::samplesAtRate(6599, 44100.0, rate)) << rate;
    }
}

TEST(PlateReverb, NetworkParametersAndTheirCoefficients)
{
    DattorroReverb<double> network(44100.0f);
    network.setParameter(2, 0.75f);
    EXPECT_EQ(network.getBandwidthCoefficient(), 0.75);
    EXPECT_NEAR(network.getEarlyReflectionCoefficient(), 6.75 / 7.0, 1e-12);
    const struct
    {
        float decay;
        double gain;
    } decays[] = { { 0.0f, 0.25 }, { 0.2f, 0.35 }, { 0.5f, 0.5 }, { 1.0f, 0.5 } };
    for (const auto& d : decays)
    {
        network.setParameter(3, d.decay);
        EXPECT_NEAR(network.getAllPassGain(5), d.gain, 1e-7) << d.decay;
        EXPECT_NEAR(network.getAllPassGain(7), d.gain, 1e-7) << d.decay;
    }
    network.setParameter(5, 0.45f);
    EXPECT_EQ(network.getAllPassGain(4), (double)0.45f);
    // Pre-delay: none is one sample; the longest is 200 ms, and nothing gets longer.
    const struct
    {
        float ms;
        int samples;
    } preDelays[] = { { 0.0f, 1 }, { 100.0f, 4410 }, { 200.0f, 8820 }, { 5000.0f, 8820 }, { NAN, 1 } };
    for (const auto& p : preDelays)
    {
        network.setParameter(0, p.ms);
        EXPECT_EQ(network.getPreDelaySamples(), p.samples) << p.ms;
    }
    EXPECT_EQ(network.getParameter(10), 0.0);
}

TEST(PlateReverb, UnitRangesAndTheProcessorsSettings)
{
    ReverbRig rig;
    const auto& r = rig.reverb;
    EXPECT_NEAR(r.getParameterRange(LongPlateReverb::highPassFrequency).toPlain(0.5f), 118.0f, 1e-3f);
    EXPECT_NEAR(r.getParameterRange(LongPlateReverb::lowPassFrequency).toPlain(0.5f), 5805.0f, 1e-2f);
    EXPECT_EQ(r.getParameterPlainValue(LongPlateReverb::highPassFrequency), 20.0f);
    EXPECT_EQ(r.getParameterPlainValue(LongPlateReverb::lowPassFrequency), 22050.0f);
    EXPECT_EQ(r.getParameterPlainValue(LongPlateReverb::dryLevel), 1.5f);
    EXPECT_EQ(r.getParameterPlainValue(LongPlateReverb::wetLevel), 0.25f);
    rig.mono(std::vector<double>(512, 0.0));
    EXPECT_EQ(rig.reverb.getHighPassFrequency(), 20.0);
    EXPECT_EQ(rig.reverb.getLowPassFrequency(), 22050.0);
    EXPECT_EQ(rig.reverb.getNetwork().getBandwidthCoefficient(), 0.75);

    const struct
    {
        float value;
        int state;
    } statuses[] = { { 0.49f, AudioProcessor::Bypassed },
                     { 0.5f, AudioProcessor::Active },
                     { NAN, AudioProcessor::Bypassed } };
    for (const auto& s : statuses)
    {
        rig.reverb.setParameterValue(LongPlateReverb::status, s.value);
        EXPECT_EQ(rig.reverb.getProcessingState(), s.state) << s.value;
    }
}

TEST(PlateReverb, TheDryPartIsTheInputTimesOnePointFive)
{
    ReverbRig rig;
    rig.reverb.setParameterValue(LongPlateReverb::wetLevel, 0.0f);
    const auto tone = sineWave(0.2, 300.0, 44100.0, 2048);
    const auto out = rig.mono(tone);
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_DOUBLE_EQ(out[i], 1.5 * tone[i]) << i;
}

TEST(PlateReverb, PreDelayAndTimeFadeToTheIdleNetworkTheOthersDoNot)
{
    ReverbRig rig;
    rig.reverb.setParameterPlainValue(LongPlateReverb::preDelay, 100.0f);
    rig.mono(std::vector<double>(512, 0.0));
    EXPECT_TRUE(rig.reverb.isFading());
    rig.mono(std::vector<double>(22050, 0.0));
    EXPECT_FALSE(rig.reverb.isFading());
    EXPECT_EQ(rig.reverb.getNetwork().getPreDelaySamples(), 4410);

    for (const int index : { LongPlateReverb::earlyReflections, LongPlateReverb::decay, LongPlateReverb::damping,
                             LongPlateReverb::density, LongPlateReverb::bandwidth, LongPlateReverb::modulation })
    {
        rig.reverb.setParameterValue(index, 0.3f);
        rig.mono(std::vector<double>(512, 0.0));
        EXPECT_FALSE(rig.reverb.isFading()) << index;
    }
    // Both networks have the new values.
    EXPECT_EQ(rig.reverb.getNetwork().getBandwidthCoefficient(), (double)0.3f);

    rig.reverb.setParameterValue(LongPlateReverb::time, 0.0f);
    rig.mono(std::vector<double>(512, 0.0));
    EXPECT_TRUE(rig.reverb.isFading());
    rig.mono(std::vector<double>(22050, 0.0));
    EXPECT_EQ(allPassDelays(rig.reverb.getNetwork()),
              (std::vector<int>{ 931, 702, 2479, 1813, 4499, 11766, 6042, 17358 }));
    EXPECT_EQ(rig.reverb.getNetwork().getPreDelaySamples(), 4410);
}

TEST(PlateReverb, EveryRateHasRoomForTheLongestPreDelayAndTime)
{
    // A rate sets the room; then no value of pre-delay or time grows a line on the audio thread.
    for (const float rate : { 44100.0f, 96000.0f, 192000.0f })
    {
        ReverbRig rig(rate);
        rig.reverb.setParameterValue(LongPlateReverb::time, 0.3f);
        rig.reverb.setParameterValue(LongPlateReverb::preDelay, 0.2f);
        rig.mono(std::vector<double>(static_cast<size_t>(rate), 0.0));
        const double time = rig.reverb.getParameterPlainValue(LongPlateReverb::time);
        EXPECT_EQ(rig.reverb.getNetwork().getAllPassDelaySamples(0), (int)std::ceil(rate * 211.0 * time / 1000.0))
            << rate;
        for (const float value : { 1.0f, 0.0f, 7.0f, 1.0f })
        {
            rig.reverb.setParameterValue(LongPlateReverb::time, value);
            rig.reverb.setParameterValue(LongPlateReverb::preDelay, value);
            rig.mono(std::vector<double>(static_cast<size_t>(rate), 0.0));
        }
        EXPECT_EQ(rig.reverb.getNetwork().getPreDelaySamples(), (int)std::ceil(rate * 0.2)) << rate;
        EXPECT_EQ(rig.reverb.getNetwork().getAllPassDelaySamples(7), (int)std::ceil(rate * 3936.0 / 1000.0)) << rate;
    }
}

TEST(PlateReverb, TheTailDecays)
{
    ReverbRig rig;
    rig.reverb.setParameterValue(LongPlateReverb::dryLevel, 0.0f);
    std::vector<double> x(44100 * 12, 0.0);
    x[0] = 1.0;
    const auto out = rig.mono(x);
    // One-second windows: each later one quieter.
    double previous = rms(out, 44100, 88200);
    for (size_t second = 2; second < 12; ++second)
    {
        const double level = rms(out, second * 44100, (second + 1) * 44100);
        EXPECT_LT(level, previous) << second;
        previous = level;
    }
    const double rt60 = reverberationTime(out, 44100.0);
    RecordProperty("RT60", std::to_string(rt60));
    EXPECT_GT(rt60, 1.0);
    EXPECT_LT(rt60, 20.0);
}

TEST(PlateReverb, EachSideHasItsOwnEarlyReflections)
{
    // The part early reflections add: with the input on the left only, on the left from 19.7 ms
    // (the first left tap), on the right nothing.
    const auto run = [](float earlyLevel, std::vector<double>& left, std::vector<double>& right)
    {
        ReverbRig rig;
        rig.reverb.setParameterValue(LongPlateReverb::earlyReflections, earlyLevel);
        rig.reverb.reset();
        left.assign(8192, 0.0);
        right.assign(8192, 0.0);
        left[0] = 1.0;
        rig.stereo(left, right);
    };
    std::vector<double> withLeft, withRight, withoutLeft, withoutRight;
    run(1.0f, withLeft, withRight);
    run(0.0f, withoutLeft, withoutRight);
    size_t first = withLeft.size();
    for (size_t i = 0; i < withLeft.size(); ++i)
    {
        ASSERT_EQ(withRight[i], withoutRight[i]) << i;
        if (first == withLeft.size() && withLeft[i] != withoutLeft[i])
            first = i;
    }
    EXPECT_EQ(first, 868u);
}

// Damping darkens each pass of the tank: with a decay to keep the tank going, the tail after an impulse carries less
// of its energy in its sample-to-sample changes (the top of the spectrum) the higher the damping.
TEST(PlateReverb, DampingDarkensTheTail)
{
    const auto brightness = [](float damping)
    {
        ReverbRig rig;
        rig.reverb.setParameterValue(LongPlateReverb::dryLevel, 0.0f);
        rig.reverb.setParameterValue(LongPlateReverb::decay, 0.7f);
        rig.reverb.setParameterValue(LongPlateReverb::time, 0.0f); // a tenth: many passes in the window
        rig.reverb.setParameterValue(LongPlateReverb::damping, damping);
        rig.mono(std::vector<double>(44100, 0.0)); // the fade to the shorter network
        std::vector<double> x(44100 * 3, 0.0);
        x[0] = 1.0;
        const auto out = rig.mono(x);
        double changes = 0.0, energy = 0.0;
        for (size_t i = 44100; i < out.size(); ++i)
        {
            changes += (out[i] - out[i - 1]) * (out[i] - out[i - 1]);
            energy += out[i] * out[i];
        }
        return changes / energy;
    };
    const double bright = brightness(0.2f), dark = brightness(0.8f);
    RecordProperty("brightness", std::to_string(bright) + " at damping 0.2, " + std::to_string(dark) + " at 0.8");
    EXPECT_LT(dark, 0.25 * bright);
}

TEST(PlateReverb, ReverbsSharingOneSetTakeTurnsAndStartFromRest)
{
    // A reverb that sounds has 1.5 times an impulse at its first sample (dry 1.5) and what remains
    // of the tail; one heard as bypassed has the impulse itself.
    Vantor::LineStorage<float> networks(1);
    ReverbRig first(44100.0f, &networks), second(44100.0f, &networks);
    std::vector<double> x(4096, 0.0);
    x[0] = 1.0;
    const auto sounds = [](const std::vector<double>& out) { return std::abs(out[0] - 1.5) < 0.1; };

    EXPECT_TRUE(sounds(first.mono(x)));
    EXPECT_EQ(second.mono(x), x);

    first.reverb.setProcessingState(AudioProcessor::Bypassed);
    EXPECT_EQ(first.mono(x)[4095], 0.0) << "faded out";
    EXPECT_NEAR(second.mono(x)[0], 1.0, 0.01) << "fades in from the bypass";
    EXPECT_TRUE(sounds(second.mono(x)));

    first.reverb.setProcessingState(AudioProcessor::Active);
    EXPECT_EQ(first.mono(x), x);
    second.reverb.setProcessingState(AudioProcessor::Bypassed);
    second.mono(std::vector<double>(1024, 0.0));
    // Nothing of the impulses the first one heard before comes back.
    EXPECT_EQ(peak(first.mono(std::vector<double>(44100, 0.0))), 0.0);
}

namespace
{
struct NetworkSetting
{
    float rate, time, preDelay, decay, damping, density, bandwidth, modulation;
};

// Both outputs of the network, one after the other, on input (left) and 0.5 input (right).
template <typename Stored>
std::vector<double> renderNetwork(const NetworkSetting& s, const std::vector<double>& input)
{
    DattorroReverb<double, Stored> network(44100.0f);
    network.setSampleRate(s.rate);
    std::vector<Stored> samples(network.getStorageSize());
    network.lend(samples.data());
    const float values[] = { s.preDelay, 1.0f,   s.bandwidth,  s.decay, s.damping,
                             s.density,  s.time, s.modulation, 0.0f,    1.0f };
    for (uint32_t identifier = 0; identifier < 10; ++identifier)
        network.setParameter(identifier, values[identifier]);
    std::vector<double> left = input, right(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        right[i] = 0.5 * input[i];
    for (size_t start = 0; start < left.size(); start += 512)
    {
        const int n = static_cast<int>(std::min<size_t>(512, left.size() - start));
        network.processBlock(left.data() + start, right.data() + start, left.data() + start, right.data() + start, n);
    }
    left.insert(left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST(PlateReverb, FloatSamplesStayBelowMinus120DecibelsOfDoubleOnes)
{
    // The effects benchmark's pluck through the network with float and with double samples, at the
    // ends of the values that decide how long the tank recirculates: the largest difference
    // against the largest output.
    const NetworkSetting settings[] = {
        { 48000.0f, 1.0f, 200.0f, 0.0f, 0.5f, 0.45f, 0.75f, 1.0f }, // the processor's reverb at its longest
        { 48000.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f },     // a tank that never decays
        { 48000.0f, 0.1f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f },     // the same in the shortest tank
        { 48000.0f, 0.1f, 200.0f, 0.5f, 1.0f, 0.0f, 0.25f, 1.0f },
        { 44100.0f, 0.1f, 0.0f, 1.0f, 0.0f, 0.7f, 1.0f, 1.0f },
        { 192000.0f, 0.1f, 0.0f, 1.0f, 0.0f, 0.7f, 1.0f, 1.0f },
    };
    double worst = -1000.0;
    for (const NetworkSetting& s : settings)
    {
        const std::vector<double> input = Vantor::Bench::pluck(s.rate, 0.3, 4.0);
        const std::vector<double> stored = renderNetwork<float>(s, input), exact = renderNetwork<double>(s, input);
        double difference = 0.0;
        for (size_t i = 0; i < exact.size(); ++i)
            difference = std::max(difference, std::abs(stored[i] - exact[i]));
        const double dB = 20.0 * std::log10(difference / peak(exact));
        EXPECT_LT(dB, -120.0) << s.rate << " Hz, time " << s.time << ", decay " << s.decay << ", damping " << s.damping;
        worst = std::max(worst, dB);
    }
    RecordProperty("worst dB", std::to_string(worst));
}
