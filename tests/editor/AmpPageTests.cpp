// The amp page on the real processor, without a display: every control of the six panels, where
// it stands and which parameter it writes and follows; the panel "Amp Model" selects.
#include "editor/AmpViewComponent.h"
#include "editor/BassAmp1Component.h"
#include "plugin/PluginProcessor.h"
#include "tests/editor/PageTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace PageTestSupport;

// GoogleTest builds a new fixture for each test, so parameter values and undo history left by one
// test never reach the next.
class AmpPage : public ::testing::Test
{
protected:
    // The index is the position in the processor's parameter list and must be valid, because the
    // pointer found there is dereferenced unchecked.
    juce::AudioProcessorParameter& parameter(int index) { return *processor.getParameters()[index]; }

    // Declared before the page, which is constructed from it, so the processor is built first and
    // destroyed last.
    OrvoSonorumVxAudioProcessor processor;
    AmpViewComponent page{ processor, "Amp View" };
};

// The kind selects the checks: knob and threeWay are both driven as sliders, but a knob also has a
// read-out. A toggle stays clickable once on, whereas a modeButton becomes disabled.
enum Kind
{
    knob,
    threeWay,
    toggle,
    modeButton
};

// A control of a panel: what it is, its centre as drawn, its parameter, the parameter's value
// before a click and after (switches), and its read-out's centre (knobs).
struct Control
{
    int panel;
    Kind kind;
    juce::Point<int> centre;
    int parameter;
    // Normalised parameter values, read in the button branch. Knob rows still spell out two zeros
    // because aggregate initialisation goes by position and the read-out comes after them.
    float before = 0.0f, after = 1.0f;
    juce::Point<int> readOut = {};
};

// The 45 rows cover 44 parameters, because the two mode buttons at the end share number 59: one
// takes it from 0 to 1, the other from 1 back to 0.
const Control controls[] = {
    { 0, knob, { 230, 268 }, 26, 0, 0, { 230, 300 } },
    { 0, knob, { 308, 268 }, 27, 0, 0, { 308, 300 } },
    { 0, knob, { 387, 268 }, 28, 0, 0, { 387, 300 } },
    { 0, knob, { 470, 268 }, 29, 0, 0, { 470, 300 } },
    { 0, knob, { 554, 268 }, 24, 0, 0, { 554, 300 } },
    { 0, knob, { 635, 268 }, 25, 0, 0, { 635, 300 } },
    { 0, knob, { 718, 268 }, 30, 0, 0, { 718, 300 } },
    { 1, knob, { 276, 268 }, 33, 0, 0, { 276, 300 } },
    { 1, knob, { 352, 268 }, 34, 0, 0, { 352, 300 } },
    { 1, knob, { 433, 268 }, 35, 0, 0, { 433, 300 } },
    { 1, knob, { 517, 268 }, 36, 0, 0, { 517, 300 } },
    { 1, knob, { 595, 268 }, 32, 0, 0, { 595, 300 } },
    { 1, knob, { 672, 268 }, 37, 0, 0, { 672, 300 } },
    { 1, toggle, { 738, 264 }, 31 },
    { 2, knob, { 276, 264 }, 40, 0, 0, { 276, 300 } },
    { 2, knob, { 352, 264 }, 41, 0, 0, { 352, 300 } },
    { 2, knob, { 433, 264 }, 42, 0, 0, { 433, 300 } },
    { 2, knob, { 517, 264 }, 43, 0, 0, { 517, 300 } },
    { 2, knob, { 596, 264 }, 39, 0, 0, { 596, 300 } },
    { 2, knob, { 671, 264 }, 44, 0, 0, { 671, 300 } },
    { 2, toggle, { 738, 264 }, 38 },
    { 3, knob, { 254, 222 }, 47, 0, 0, { 254, 175 } },
    { 3, knob, { 338, 222 }, 48, 0, 0, { 338, 175 } },
    { 3, knob, { 424, 222 }, 49, 0, 0, { 424, 175 } },
    { 3, knob, { 512, 222 }, 50, 0, 0, { 512, 175 } },
    { 3, knob, { 598, 222 }, 46, 0, 0, { 598, 175 } },
    { 3, knob, { 682, 222 }, 51, 0, 0, { 682, 175 } },
    { 3, toggle, { 786, 224 }, 45 },
    { 4, knob, { 254, 222 }, 54, 0, 0, { 254, 175 } },
    { 4, knob, { 338, 222 }, 55, 0, 0, { 338, 175 } },
    { 4, knob, { 424, 222 }, 56, 0, 0, { 424, 175 } },
    { 4, knob, { 512, 222 }, 57, 0, 0, { 512, 175 } },
    { 4, knob, { 598, 222 }, 53, 0, 0, { 598, 175 } },
    { 4, knob, { 682, 222 }, 58, 0, 0, { 682, 175 } },
    { 4, toggle, { 786, 224 }, 52 },
    { 5, knob, { 319, 127 }, 60, 0, 0, { 319, 91 } },
    { 5, knob, { 403, 127 }, 66, 0, 0, { 403, 91 } },
    { 5, knob, { 487, 127 }, 64, 0, 0, { 487, 91 } },
    { 5, knob, { 571, 127 }, 63, 0, 0, { 571, 91 } },
    { 5, knob, { 655, 127 }, 67, 0, 0, { 655, 91 } },
    { 5, toggle, { 403, 62 }, 62 },
    { 5, threeWay, { 487, 62 }, 65 },
    { 5, threeWay, { 569, 63 }, 61 },
    { 5, modeButton, { 218, 114 }, 59, 0.0f, 1.0f },
    { 5, modeButton, { 218, 144 }, 59, 1.0f, 0.0f },
};

// Any label of the panel centred there, whether shown or not.
juce::Label* labelAt(juce::Component& panel, juce::Point<int> centre)
{
    return childAt<juce::Label>(panel, centre);
}

TEST_F(AmpPage, EveryControlWritesAndFollowsItsParameter)
{
    // Collects the parameter numbers met in the table; being a set, it counts the shared mode
    // parameter once.
    std::set<int> bound;
    for (const Control& c : controls)
    {
        SCOPED_TRACE("panel " + std::to_string(c.panel) + " at " + c.centre.toString().toStdString());
        juce::Component& panel = page.getPanel(c.panel);
        bound.insert(c.parameter);

        if (c.kind == knob || c.kind == threeWay)
        {
            auto* slider = childAt<FilmStripKnob>(panel, c.centre);
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->getMaximum(), 10.0);
            // Moving it writes its share of the range to its parameter and to nothing else.
            const auto before = parameterValues(processor);
            // Synchronous notification makes the slider's listeners run before setValue returns,
            // so the parameter can be compared at once. On a range of 10, the value 2.5 becomes
            // 0.25.
            slider->setValue(2.5, juce::sendNotificationSync);
            EXPECT_EQ(changedParameters(before, parameterValues(processor)), std::vector<int>{ c.parameter });
            EXPECT_FLOAT_EQ(parameter(c.parameter).getValue(), 0.25f);

            parameter(c.parameter).setValueNotifyingHost(0.8f);
            // The opposite direction goes through the page's refresh, which brings 0.8 back as
            // 8.0. A small tolerance is needed because 0.8 has no exact float form.
            page.updateFromParameters();
            EXPECT_NEAR(slider->getValue(), 8.0, 1e-5);

            if (c.kind == knob)
            {
                // The read-out shows while the knob is held, at its place, with one decimal.
                juce::Label* readOut = labelAt(panel, c.readOut);
                ASSERT_NE(readOut, nullptr);
                EXPECT_FALSE(readOut->isVisible());
                // The press starts and ends at one position, so it holds the knob without dragging
                // it; the value changes through setValue below.
                slider->mouseDown(mouseEvent(*slider, { 5.0f, 5.0f }, { 5.0f, 5.0f }, leftButton));
                EXPECT_TRUE(readOut->isVisible());
                // A value between two steps separates display from storage: 7.46 reads as 7.5 with
                // one decimal, and 0.746 is stored as 0.75.
                slider->setValue(7.46, juce::sendNotificationSync);
                EXPECT_EQ(readOut->getText(), "7.5");
                slider->mouseUp(mouseEvent(*slider, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys()));
                EXPECT_FALSE(readOut->isVisible());
                // Stored at the parameter's step; the refresh leaves the read-out alone.
                EXPECT_FLOAT_EQ(parameter(c.parameter).getValue(), 0.75f);
                page.updateFromParameters();
                // After the refresh the knob itself has moved from 7.46 to the stored step. Exact
                // comparison works here because 0.75 is representable in a float.
                EXPECT_DOUBLE_EQ(slider->getValue(), 7.5);
                EXPECT_EQ(readOut->getText(), "7.5");
            }
        }
        else
        {
            auto* button = childAt<juce::Button>(panel, c.centre);
            ASSERT_NE(button, nullptr);
            // Starts from the state in which this button is off. Otherwise the result of an
            // earlier row could leave a mode button on and disabled, and the click would do
            // nothing.
            parameter(c.parameter).setValueNotifyingHost(c.before);
            page.updateFromParameters();
            EXPECT_FALSE(button->getToggleState());
            EXPECT_TRUE(button->isEnabled());
            const auto before = parameterValues(processor);
            button->triggerClick();
            // triggerClick only posts a message, so the click takes effect once the message loop
            // has run.
            runMessageLoop();
            EXPECT_EQ(changedParameters(before, parameterValues(processor)), std::vector<int>{ c.parameter });
            EXPECT_EQ(parameter(c.parameter).getValue(), c.after);
            page.updateFromParameters();
            EXPECT_TRUE(button->getToggleState());
            // The button of the mode in use cannot be clicked.
            EXPECT_EQ(button->isEnabled(), c.kind != modeButton);
        }
    }
    // The 44 parameters of the six amps, "Amp1 Mode" to "Amp6 Volume".
    EXPECT_EQ(bound.size(), 44u);
    EXPECT_EQ(*bound.begin(), ProcessorParameters::firstAmpControl);
    EXPECT_EQ(*bound.rbegin(), ProcessorParameters::amp6Volume);
}

TEST_F(AmpPage, NamesStandAtTheirPlaces)
{
    const struct
    {
        int panel;
        const char* text;
        juce::Point<int> centre;
        int width;
    } names[] = {
        { 0, "BASS", { 230, 219 }, 60 },   { 0, "PRESENCE", { 470, 219 }, 80 }, { 0, "CONTOUR", { 554, 219 }, 60 },
        { 0, "MASTER", { 718, 219 }, 60 }, { 1, "GAIN", { 595, 224 }, 60 },     { 1, "CHANNEL", { 738, 224 }, 60 },
        { 1, "LEAD", { 738, 239 }, 60 },   { 1, "CLEAN", { 738, 290 }, 60 },    { 2, "MODE", { 738, 224 }, 60 },
        { 2, "BRIGHT", { 738, 239 }, 60 }, { 2, "NORMAL", { 738, 290 }, 60 },   { 2, "MASTER", { 671, 224 }, 60 },
        { 3, "MIDS", { 337, 265 }, 60 },   { 3, "PRESENCE", { 513, 265 }, 80 }, { 3, "BRIGHT", { 786, 201 }, 60 },
        { 4, "NORMAL", { 786, 248 }, 60 }, { 4, "GAIN", { 598, 265 }, 60 },
    };
    for (const auto& name : names)
    {
        // Looking the label up by its centre checks the position as well, since a name standing
        // elsewhere gives null or another label's text.
        juce::Label* label = labelAt(page.getPanel(name.panel), name.centre);
        ASSERT_NE(label, nullptr) << name.text;
        EXPECT_EQ(label->getText(), name.text);
        EXPECT_EQ(label->getWidth(), name.width) << name.text;
        EXPECT_TRUE(label->isVisible()) << name.text;
    }
    // Bold names in black on the first and third faceplates, the look's colour elsewhere.
    EXPECT_EQ(labelAt(page.getPanel(2), { 738, 224 })->findColour(juce::Label::textColourId), juce::Colours::black);
    EXPECT_NE(labelAt(page.getPanel(1), { 738, 224 })->findColour(juce::Label::textColourId), juce::Colours::black);
    EXPECT_TRUE(labelAt(page.getPanel(0), { 230, 219 })->getFont().isBold());
    EXPECT_FALSE(labelAt(page.getPanel(3), { 254, 265 })->getFont().isBold());
}

TEST_F(AmpPage, AmpModelSelectsThePanel)
{
    // The expected panels are value * 6 cut to a whole number and held at 5. So 0.16 gives 0.96
    // and panel 0, 0.83 gives 4.98 and panel 4, and 1.0 gives 6, held at 5. The value 0.41666667
    // gives 2.5 and panel 2, which rules out rounding up.
    const std::pair<float, int> selections[] = { { 0.0f, 0 },        { 0.16f, 0 },     { 1.0f / 6.0f, 1 },
                                                 { 0.5f, 3 },        { 0.83f, 4 },     { 5.0f / 6.0f, 5 },
                                                 { 0.9f, 5 },        { 1.0f, 5 },      { 0.083333336f, 0 },
                                                 { 0.41666667f, 2 }, { 0.9166667f, 5 } };
    for (const auto& [value, panel] : selections)
        EXPECT_EQ(AmpViewComponent::panelFor(value), panel) << value;

    // Through the page, as the parameter stores the values (steps of 0.01).
    for (const auto& [value, panel] : { std::pair<float, int>(0.0f, 0), { 0.17f, 1 }, { 0.5f, 3 }, { 1.0f, 5 } })
    {
        parameter(ProcessorParameters::ampModel).setValueNotifyingHost(value);
        page.updateFromParameters();
        // Checks all panels, not just the selected one, so that a panel left visible from the
        // previous selection is caught.
        for (int i = 0; i < page.getNumPanels(); ++i)
            EXPECT_EQ(page.getPanel(i).isVisible(), i == panel) << value << ", panel " << i;
    }
    EXPECT_EQ(page.getPanel(3).getName(), "CleanAmp1");
    EXPECT_EQ(page.getPanel(5).getName(), "Amp6");
}

TEST_F(AmpPage, HiddenPanelsFollowTheirParametersToo)
{
    parameter(ProcessorParameters::ampModel).setValueNotifyingHost(0.0f);
    parameter(ProcessorParameters::amp6Gain).setValueNotifyingHost(0.3f);
    page.updateFromParameters();
    // A precondition: with the bass panel showing, the check below would say nothing about hidden
    // panels.
    ASSERT_FALSE(page.getPanel(5).isVisible());
    EXPECT_NEAR(childAt<FilmStripKnob>(page.getPanel(5), { 319, 127 })->getValue(), 3.0, 1e-5);
}

TEST_F(AmpPage, BassModesSwapTheirButtonsAndLampsAtTheNextRefresh)
{
    // The cast is unchecked and relies on panel 5 being the bass amp, the one with mode buttons
    // and lamps.
    auto& bass = static_cast<BassAmp1Component&>(page.getPanel(5));
    parameter(ProcessorParameters::amp6Mode).setValueNotifyingHost(0.0f);
    page.updateFromParameters();
    EXPECT_TRUE(bass.getModeIndicator(0).isVisible());
    EXPECT_FALSE(bass.getModeIndicator(1).isVisible());
    EXPECT_FALSE(bass.getModeButton(0).isEnabled());
    EXPECT_TRUE(bass.getModeButton(1).isEnabled());

    bass.getModeButton(1).triggerClick();
    runMessageLoop();
    EXPECT_EQ(parameter(ProcessorParameters::amp6Mode).getValue(), 1.0f);
    // The click has already changed the parameter, yet the old lamp stays lit: lamps and enabled
    // states follow the refresh, not the click.
    EXPECT_TRUE(bass.getModeIndicator(0).isVisible());
    page.updateFromParameters();
    EXPECT_FALSE(bass.getModeIndicator(0).isVisible());
    EXPECT_TRUE(bass.getModeIndicator(1).isVisible());
    EXPECT_TRUE(bass.getModeButton(0).isEnabled());
    EXPECT_FALSE(bass.getModeButton(1).isEnabled());

    // Exactly 0.5 is the second mode; the lamps stand by the mode labels, half their size.
    parameter(ProcessorParameters::amp6Mode).setValueNotifyingHost(0.5f);
    page.updateFromParameters();
    EXPECT_TRUE(bass.getModeIndicator(1).isVisible());
    EXPECT_EQ(bass.getModeIndicator(1).getBoundsInParent().getCentre(), juce::Point<int>(178, 220));
    EXPECT_EQ(bass.getModeIndicator(0).getBoundsInParent().getCentre(), juce::Point<int>(178, 248));
    // An alpha of 0 draws nothing, so the button acts as an unseen click area while the lamps show
    // the mode.
    EXPECT_EQ(bass.getModeButton(0).getAlpha(), 0.0f);
}

TEST_F(AmpPage, ThreeWaySwitchesDragSidewaysAndResetToTheirFirstPosition)
{
    auto* midrange = childAt<FilmStripKnob>(page.getPanel(5), { 487, 62 });
    ASSERT_NE(midrange, nullptr);
    juce::AudioProcessorParameter& value = parameter(ProcessorParameters::amp6Midrange);
    value.setValueNotifyingHost(0.0f);
    page.updateFromParameters();
    auto& history = processor.getUndoRedoHandler();
    // Cleared after the starting value is set, so the undo count below covers the two gestures and
    // nothing before them.
    history.clear();

    drag(*midrange, { 10.0f, 10.0f }, { 80.0f, 0.0f });
    EXPECT_EQ(value.getValue(), 1.0f);
    // Frames count from 0, so 2 is the last of the three positions.
    EXPECT_EQ(midrange->getCurrentFrame(), 2);
    doubleClick(*midrange, { 10.0f, 10.0f });
    // The reset value is 0.05 rather than 0, though both show the first frame; checking the frame
    // alone would miss the difference.
    EXPECT_FLOAT_EQ(value.getValue(), 0.05f);
    EXPECT_EQ(midrange->getCurrentFrame(), 0);
    // The drag and the double click are one undo step each, and undoing both leads back to the
    // initial 0.
    EXPECT_EQ(undoAll(history), 2);
    EXPECT_EQ(value.getValue(), 0.0f);
}

TEST_F(AmpPage, KnobsResetToTheMiddleAsOneStep)
{
    auto* gain = childAt<FilmStripKnob>(page.getPanel(0), { 635, 268 });
    // Amps are numbered from 1 here while panels count from 0, so amp 1 belongs to panel 0.
    juce::AudioProcessorParameter& value = parameter(ProcessorParameters::ampControl(1, ProcessorParameters::ampGain));
    value.setValueNotifyingHost(0.9f);
    page.updateFromParameters();
    auto& history = processor.getUndoRedoHandler();
    history.clear();
    doubleClick(*gain, { 10.0f, 10.0f });
    EXPECT_EQ(value.getValue(), 0.5f);
    // A double click consists of two presses, but the history must hold a single step that
    // restores 0.9 at once.
    EXPECT_EQ(undoAll(history), 1);
    EXPECT_FLOAT_EQ(value.getValue(), 0.9f);
}
} // namespace
