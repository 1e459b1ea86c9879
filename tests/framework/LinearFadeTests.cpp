/*
 * Checks a weight that moves towards a target by a fixed step per next call and then holds there.
 * The length set beforehand is the number of samples for a full sweep from 0 to 1, so shorter
 * distances finish sooner. A fade with no weight yet adopts its first target immediately.
 */
#include "framework/LinearFade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The weights of samples calls after setting target.
template <typename W>
std::vector<W> weights(Vantor::LinearFade<W>& fade, W target, int samples)
{
    fade.setTarget(target);
    std::vector<W> out;
    for (int i = 0; i < samples; ++i)
        out.push_back(fade.next());
    return out;
}
} // namespace

TEST(LinearFade, StepsToItsTargetInTheLengthAndStaysThere)
{
    struct Case
    {
        double length;
        double from, to;
        std::vector<double> expected;
    };
    // The step is 1 / length: length 2 from 0.25 gives 0.75, then stops at 1.0 instead of
    // overshooting to 1.25. Lengths below one sample, negative or NaN reach the target on the
    // first call. The expected weights are exact in binary, so plain equality works.
    const Case cases[] = {
        { 4.0, 0.0, 1.0, { 0.25, 0.5, 0.75, 1.0, 1.0 } },
        { 4.0, 1.0, 0.0, { 0.75, 0.5, 0.25, 0.0, 0.0 } },
        { 2.0, 0.25, 1.0, { 0.75, 1.0, 1.0 } },
        { 0.0, 0.0, 1.0, { 1.0, 1.0 } },
        { 0.5, 1.0, 0.0, { 0.0, 0.0 } },
        { -2.0, 0.0, 1.0, { 1.0 } },
        { std::nan(""), 0.0, 1.0, { 1.0 } },
    };
    for (const Case& c : cases)
    {
        Vantor::LinearFade<double> fade;
        fade.setLength(c.length);
        fade.jumpTo(c.from);
        EXPECT_EQ(weights(fade, c.to, static_cast<int>(c.expected.size())), c.expected)
            << c.length << " samples from " << c.from << " to " << c.to;
        EXPECT_TRUE(fade.isDone());
    }
}

TEST(LinearFade, AnUnsetWeightTakesTheFirstTargetAtOnce)
{
    Vantor::LinearFade<float> fade;
    fade.setLength(4.0);
    EXPECT_FALSE(fade.isSet());
    fade.setTarget(0.0f);
    EXPECT_TRUE(fade.isDone()) << "no fade from the unset weight";
    EXPECT_EQ(fade.getWeight(), 0.0f);
    EXPECT_EQ(weights(fade, 1.0f, 2), (std::vector<float>{ 0.25f, 0.5f }));
    EXPECT_FALSE(fade.isDone());
    EXPECT_EQ(weights(fade, 0.0f, 2), (std::vector<float>{ 0.25f, 0.0f })) << "turns back from where it is";
    // Without this, the weight would still be 0 after setTarget, since only next moves a weight
    // that is set.
    fade.forget();
    fade.setTarget(1.0f);
    EXPECT_EQ(fade.getWeight(), 1.0f);
}
