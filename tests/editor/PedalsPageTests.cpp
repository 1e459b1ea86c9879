// The pedals page on the real processor, without a display: its controls and their parameters,
// the read-outs, tempo sync, the position pairs and tap tempo on a clock of the test's own.
#include "editor/PedalsViewComponent.h"
#include "plugin/PluginProcessor.h"
#include "tests/editor/PageTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace PageTestSupport;
namespace Index = ProcessorParameters;

// GoogleTest builds a fresh fixture for each test, so parameters, history and clock start anew.
// The page holds on to the processor and reads the clock through this object, so it is declared
// last: it is built after both and destroyed before them.
class PedalsPage : public ::testing::Test
{
protected:
    juce::AudioProcessorParameter& parameter(int index) { return *processor.getParameters()[index]; }

    // Writes the parameter as a host would, then refreshes the page by hand. The tests call
    // updateFromParameters themselves after such a write, before they look at the controls.
    void setSynchronised(bool synchronised)
    {
        parameter(Index::delayBpmSync).setValueNotifyingHost(synchronised ? 1.0f : 0.0f);
        page.updateFromParameters();
    }

    OrvoSonorumVxAudioProcessor processor;
    // The page's clock in milliseconds. It stands still until a test moves it, so tap intervals
    // are exact however long the test takes to run.
    juce::int64 now = 1'700'000'000'000;
    PedalsViewComponent page{ processor, "Pedals View", [this] { return now; } };
};

TEST_F(PedalsPage, KnobsWriteAndFollowTheirParameters)
{
    // Knobs run from 0 to 10 and their parameters from 0 to 1, so a value of 2.26 is stored near
    // 0.226 and read out as 2.3. Delay time and delay tempo share one centre; the synchronised
    // column decides which of the two is showing. Each value has to differ from what the parameter
    // holds when its row starts, or no change would be seen.
    const struct
    {
        juce::Point<int> centre;
        int parameter;
        bool synchronised;
        juce::Point<int> readOut; // (0, 0): none
        double value;
        const char* text;
        double resetValue;
    } knobs[] = {
        { { 135, 182 }, Index::od1Drive, false, { 133, 146 }, 10.0, "10.0", 0.0 },
        { { 240, 181 }, Index::od1Tone, false, { 239, 145 }, 2.26, "2.3", 5.0 },
        { { 188, 114 }, Index::od1Level, false, { 188, 79 }, 0.0, "0.0", 5.0 },
        { { 425, 181 }, Index::delayTime, false, {}, 1.0, "", 5.0 },
        { { 425, 181 }, Index::delayTempo, true, {}, 1.0, "", 5.0 },
        { { 479, 114 }, Index::delayMix, false, { 479, 79 }, 7.46, "7.5", 5.0 },
        { { 531, 181 }, Index::delayFeedback, false, { 530, 145 }, 7.25, "72%", 5.0 },
        { { 714, 181 }, Index::reverbWetLevel, false, { 713, 146 }, 10.0, "100%", 5.0 },
        { { 768, 114 }, Index::reverbTime, false, { 768, 79 }, 3.0, "3.0", 5.0 },
        { { 820, 181 }, Index::reverbPreDelay, false, { 819, 145 }, 10.0, "200 ms", 0.0 },
    };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE(k.centre.toString().toStdString() + " " + ProcessorParameters::getName(k.parameter));
        // Comes before the lookup, because childAt prefers the visible one of two knobs drawn at
        // the same place.
        setSynchronised(k.synchronised);
        auto* knob = childAt<FilmStripKnob>(page, k.centre);
        ASSERT_NE(knob, nullptr);
        ASSERT_TRUE(knob->isVisible());

        auto* readOut = k.readOut.isOrigin() ? nullptr : childAt<ValueLabel>(page, k.readOut);
        // Fails when a listed read-out is not found, which the null checks further down would
        // otherwise pass over.
        EXPECT_EQ(readOut == nullptr, k.readOut.isOrigin());
        const juce::Point<float> at(10.0f, 10.0f);
        // Pressing the knob brings up its read-out and releasing it hides it again. Press and
        // release are at the same point, so the mouse itself turns nothing and setValue alone
        // makes the change.
        knob->mouseDown(mouseEvent(*knob, at, at, leftButton));
        EXPECT_TRUE(readOut == nullptr || readOut->isVisible());
        const auto before = parameterValues(processor);
        knob->setValue(k.value, juce::sendNotificationSync);
        knob->mouseUp(mouseEvent(*knob, at, at, juce::ModifierKeys()));
        EXPECT_EQ(changedParameters(before, parameterValues(processor)), std::vector<int>{ k.parameter });
        // The margin of 0.005 leaves room for the parameter's own rounding of the value.
        EXPECT_NEAR(parameter(k.parameter).getValue(), k.value / 10.0, 0.005);
        if (readOut != nullptr)
        {
            EXPECT_EQ(readOut->getText(), k.text);
            EXPECT_FALSE(readOut->isVisible());
        }

        // A double click returns the knob to its reset value, which is 0 for some knobs and the
        // middle for others.
        doubleClick(*knob, at);
        EXPECT_NEAR(parameter(k.parameter).getValue(), k.resetValue / 10.0, 1e-6);

        // The other direction: a parameter set from outside to 0.3 must move the knob to 3.0.
        parameter(k.parameter).setValueNotifyingHost(0.3f);
        page.updateFromParameters();
        EXPECT_NEAR(knob->getValue(), 3.0, 1e-5);
    }
}

TEST_F(PedalsPage, SwitchesWriteAsOneGestureAndFollowTheirParameters)
{
    // Each row starts from the value at which its button is unlit and ends at the one that lights
    // it. The two buttons of a position pair share a parameter: the upper one is lit at 0, the
    // lower at 1.
    const struct
    {
        juce::Point<int> centre;
        int parameter;
        float before, after;
        bool radio;
    } switches[] = {
        { { 498, 72 }, Index::delayBpmSync, 0, 1, false },   { { 478, 171 }, Index::delayPosition, 1, 0, true },
        { { 478, 194 }, Index::delayPosition, 0, 1, true },  { { 766, 171 }, Index::reverbPosition, 1, 0, true },
        { { 766, 194 }, Index::reverbPosition, 0, 1, true }, { { 186, 244 }, Index::odStatus, 0, 1, false },
        { { 478, 244 }, Index::delayStatus, 0, 1, false },   { { 766, 244 }, Index::reverbStatus, 0, 1, false },
    };
    auto& history = processor.getUndoRedoHandler();
    for (const auto& s : switches)
    {
        SCOPED_TRACE(s.centre.toString().toStdString() + " " + ProcessorParameters::getName(s.parameter));
        auto* button = childAt<FilmStripToggleButton>(page, s.centre);
        ASSERT_NE(button, nullptr);
        parameter(s.parameter).setValueNotifyingHost(s.before);
        page.updateFromParameters();
        EXPECT_FALSE(button->getToggleState());
        // Drops the steps the setup above may have recorded, so that the count below belongs to
        // the click alone.
        history.clear();
        const auto before = parameterValues(processor);
        // triggerClick only posts the click; it takes effect once the message loop has run.
        button->triggerClick();
        runMessageLoop();
        EXPECT_EQ(changedParameters(before, parameterValues(processor)), std::vector<int>{ s.parameter });
        EXPECT_EQ(parameter(s.parameter).getValue(), s.after);
        EXPECT_EQ(undoAll(history), 1);
        // Counting the undo steps has taken the click back, so the value is set again before the
        // lit state is checked.
        parameter(s.parameter).setValueNotifyingHost(s.after);
        page.updateFromParameters();
        EXPECT_TRUE(button->getToggleState());
        // The lit switch of a position pair is disabled, so clicking it changes nothing.
        EXPECT_EQ(button->isEnabled(), !s.radio);
        if (s.radio)
        {
            button->triggerClick();
            runMessageLoop();
            EXPECT_EQ(parameter(s.parameter).getValue(), s.after);
        }
    }
}

TEST_F(PedalsPage, TempoSyncShowsTheDivisionInsteadOfTheTimeAndTap)
{
    parameter(Index::delayTime).setValueNotifyingHost(0.5f);
    setSynchronised(false);
    EXPECT_TRUE(page.getDelayTimeKnob().isVisible());
    EXPECT_TRUE(page.getDelayTimeReadOut().isVisible());
    EXPECT_TRUE(page.getTapButton().isVisible());
    EXPECT_FALSE(page.getDelayTempoKnob().isVisible());
    EXPECT_FALSE(page.getTempoDivisionReadOut().isVisible());
    // The delay unit's time: 1 ms + 1999 ms x 0.5.
    EXPECT_EQ(page.getDelayTimeReadOut().getText(), "1000 ms");
    EXPECT_EQ(page.getTapButton().getButtonText(), "TAP");
    EXPECT_EQ(page.getTapButton().getTooltip(), "Click to set time");
    EXPECT_EQ(page.getTapButton().getBounds(), juce::Rectangle<int>(408, 220, 32, 16));

    setSynchronised(true);
    EXPECT_FALSE(page.getDelayTimeKnob().isVisible());
    EXPECT_FALSE(page.getDelayTimeReadOut().isVisible());
    EXPECT_FALSE(page.getTapButton().isVisible());
    EXPECT_TRUE(page.getDelayTempoKnob().isVisible());
    EXPECT_TRUE(page.getTempoDivisionReadOut().isVisible());
    // Both read-outs are centred on the same point, so switching sync swaps one for the other in
    // place.
    for (juce::Component* shared :
         std::initializer_list<juce::Component*>{ &page.getDelayTimeReadOut(), &page.getTempoDivisionReadOut() })
        EXPECT_EQ(shared->getBounds().getCentre(), juce::Point<int>(425, 146));

    // The two ends and the middle of the 21 divisions: indices 0, 10 and 20.
    for (const auto& [value, name] :
         { std::pair<float, const char*>(0.0f, "1/32 T"), { 0.5f, "1/4" }, { 1.0f, "2 D" } })
    {
        parameter(Index::delayTempo).setValueNotifyingHost(value);
        page.updateFromParameters();
        EXPECT_EQ(page.getTempoDivisionReadOut().getText(), name) << value;
    }
}

TEST(PedalsPageFormulas, TempoDivisionsAndTapTempo)
{
    const juce::StringArray& names = PedalsViewComponent::getTempoDivisionNames();
    ASSERT_EQ(names.size(), 21);
    EXPECT_EQ(names[7], "1/8");
    EXPECT_EQ(names[17], "1 D");
    // The value is multiplied by 21 and rounded down: 0.95 gives 19.95, hence 19, and 20/21 is the
    // first value to reach 20. A value of 1.0 would give 21, one past the end, and is held at 20.
    const std::pair<float, int> divisions[] = {
        { 0.0f, 0 }, { 0.5f, 10 }, { 20.0f / 21.0f, 20 }, { 0.95f, 19 }, { 1.0f, 20 }
    };
    for (const auto& [value, index] : divisions)
        EXPECT_EQ(PedalsViewComponent::tempoDivisionFor(value), index) << value;

    // The interval's place within the range: (500 - 1) / (2000 - 1) is 0.2496. Intervals below the
    // minimum, even negative ones, are held at 0.
    EXPECT_NEAR(PedalsViewComponent::tapTempoValue(500.0f, 1.0f, 2000.0f), 499.0f / 1999.0f, 1e-6f);
    EXPECT_NEAR(PedalsViewComponent::tapTempoValue(500.0f, 1.0f, 2000.0f), 0.2496f, 1e-4f);
    EXPECT_EQ(PedalsViewComponent::tapTempoValue(2000.0f, 1.0f, 2000.0f), 1.0f);
    EXPECT_EQ(PedalsViewComponent::tapTempoValue(1.0f, 1.0f, 2000.0f), 0.0f);
    EXPECT_EQ(PedalsViewComponent::tapTempoValue(-5.0f, 1.0f, 2000.0f), 0.0f);
}

TEST_F(PedalsPage, TapsSetTheDelayTimeToTheirInterval)
{
    juce::AudioProcessorParameter& time = parameter(Index::delayTime);
    time.setValueNotifyingHost(0.0f);
    auto& history = processor.getUndoRedoHandler();
    history.clear();
    // Moves the clock on, taps once and returns the delay time that results. The clock must move
    // before the click, since the page reads it while handling the tap.
    auto tapAfter = [&](juce::int64 milliseconds)
    {
        now += milliseconds;
        page.getTapButton().triggerClick();
        runMessageLoop();
        return time.getValue();
    };
    // The first tap has no tap before it: the longest time.
    EXPECT_EQ(tapAfter(0), 1.0f);
    // 500 ms in the delay's 1 to 2000 ms: 0.2496, stored at the parameter's step.
    EXPECT_FLOAT_EQ(tapAfter(500), 0.25f);
    // Each interval is counted from the tap just before: 2000 ms is the top of the range, and 1000
    // ms gives 999 / 1999, stored as 0.5. The 3000 ms pause is held at the longest time, and 1 ms
    // is the bottom of the range.
    EXPECT_EQ(tapAfter(2000), 1.0f);
    EXPECT_FLOAT_EQ(tapAfter(1000), 0.5f);
    EXPECT_EQ(tapAfter(3000), 1.0f);
    EXPECT_EQ(tapAfter(1), 0.0f);
    // Six taps, each of which changed the value, make six separate undo steps.
    EXPECT_EQ(undoAll(history), 6);
}
} // namespace
