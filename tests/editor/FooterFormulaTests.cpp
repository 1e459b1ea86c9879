/*
 * Checks the arithmetic behind the footer's meters, read-outs, amp buttons and tuner marks, and
 * behind the editor's routing box. Each function is static and called with plain numbers, so no
 * processor or editor is built. Many inputs sit on or just beside a boundary, where a change in
 * rounding or clamping would show first.
 */
#include "editor/FooterComponent.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
TEST(FooterFormulas, MeterPosition)
{
    // The scale runs backwards: 10 is silence and 0 full level. It is not linear, as a level of
    // 0.1 already stands halfway at 5 and 0.5 gives 1. Levels outside 0 to 1 are held to the ends.
    for (const auto& [level, value] : { std::pair<float, float>(0.0f, 10.0f),
                                        { 1.0f, 0.0f },
                                        { 0.1f, 5.0f },
                                        { 2.0f, 0.0f },
                                        { -1.0f, 10.0f },
                                        { 0.5f, 10.0f - 45.0f / 5.0f } })
        EXPECT_NEAR(FooterComponent::meterValue(level), value, 1.0e-5f) << level;
}

TEST(FooterFormulas, ReadOuts)
{
    EXPECT_EQ(FooterComponent::gainText(5.0), "1.00x");
    EXPECT_EQ(FooterComponent::gainText(0.0), "0.00x");
    EXPECT_EQ(FooterComponent::gainText(10.0), "2.00x");
    // The gain is the knob value divided by 5: 3.337 / 5 = 0.6674, shown with two decimals.
    EXPECT_EQ(FooterComponent::gainText(3.337), "0.67x");
    EXPECT_EQ(FooterComponent::thresholdText(-54.0f), "-54.0 dB");
    EXPECT_EQ(FooterComponent::thresholdText(0.0f), "0.0 dB");
}

TEST(FooterFormulas, AmpButtonForModel)
{
    // Six buttons share the range equally, rounded down: 0.9 x 6 = 5.4 gives 5, and 0.1666 x 6 =
    // 0.9996 still gives 0. The top value 1.0 would give 6 and is held to 5.
    for (const auto& [model, button] : { std::pair<float, int>(0.0f, 0),
                                         { 0.9f, 5 },
                                         { 1.0f, 5 },
                                         { 0.41666667f, 2 },
                                         { 1.0f / 6.0f, 1 },
                                         { 0.1666f, 0 } })
        EXPECT_EQ(FooterComponent::ampButtonFor(model), button) << model;
}

TEST(FooterFormulas, TunerMarksWithinATolerance)
{
    // 0.5 is exactly in tune; an offset of 0.02 to either side still marks, 0.026 no longer does.
    for (const auto& [tuning, marks] : { std::pair<float, bool>(0.5f, true),
                                         { 0.48f, true },
                                         { 0.52f, true },
                                         { 0.474f, false },
                                         { 0.526f, false },
                                         { 0.0f, false } })
        EXPECT_EQ(FooterComponent::inTune(tuning), marks) << tuning;
}

TEST(RoutingBox, ItemsAndValues)
{
    for (const auto& [outputs, items] : { std::pair<int, int>(0, 1), { 1, 1 }, { 2, 3 }, { 8, 3 } })
        EXPECT_EQ(OrvoSonorumVxAudioProcessorEditor::numRoutingItems(outputs), items) << outputs;
    // An item stands for the middle of its third, (0 + 0.5) / 3 = 1/6 for the first, which keeps
    // it clear of the boundaries tested below.
    EXPECT_FLOAT_EQ(OrvoSonorumVxAudioProcessorEditor::routingValueForItem(0, 3), 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(OrvoSonorumVxAudioProcessorEditor::routingValueForItem(1, 3), 0.5f);
    EXPECT_FLOAT_EQ(OrvoSonorumVxAudioProcessorEditor::routingValueForItem(2, 3), 5.0f / 6.0f);
    for (const auto& [value, item] : { std::pair<float, int>(0.0f, 0),
                                       { 0.333f, 0 },
                                       { 1.0f / 3.0f, 1 },
                                       { 0.666f, 1 },
                                       { 2.0f / 3.0f, 2 },
                                       { 1.0f, 2 } })
        EXPECT_EQ(OrvoSonorumVxAudioProcessorEditor::routingItemForValue(value, 3), item) << value;
    // With a single item, even the top value must stay at index 0.
    EXPECT_EQ(OrvoSonorumVxAudioProcessorEditor::routingItemForValue(1.0f, 1), 0);
}
} // namespace
