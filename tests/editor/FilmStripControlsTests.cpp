/*
 * Checks the controls that draw themselves from a strip of stacked frames, and the slider and
 * label behaviour around them. The frame choice is tested first as plain arithmetic, then through
 * rendering: a strip is built whose frames carry their index as a colour, the control is painted
 * to an image, and the colour at its centre is read back as an index. The slider and label tests
 * need no window, because they call the mouse and text editor handlers directly with events made
 * here.
 */
#include "editor/FilmStripControls.h"
#include "tools/editorimages/FrameStamp.h"

#include <gtest/gtest.h>

namespace
{
TEST(FilmStripKnob, FrameForValue)
{
    // The expected frames follow the value's share of the range times the frame count, rounded
    // down and held to the last frame. For 69 frames, 4.8 of 10 gives 33.12, so 33; for 129
    // frames, the maximum gives 129, held to 128. Inverted rows measure the share from the maximum
    // instead. The three-frame rows tell this rule from rounding over frames - 1: 20/3 gives 2,
    // where 2/3 of 2 would round to 1.
    const struct
    {
        int frames;
        double minimum, maximum, value;
        bool inverted;
        int frame;
    } cases[] = {
        { 129, 0, 1, 0.5, false, 64 },
        { 129, 0, 1, 1.0, false, 128 },
        { 129, 0, 1, 0.0, false, 0 },
        { 129, 0, 1, 0.0, true, 128 },
        { 129, 0, 1, 1.0, true, 0 },
        { 128, 0, 10, 5.0, false, 64 },
        // A value on a frame boundary shows the higher frame; the maximum the last frame.
        { 128, 0, 1, 0.25, false, 32 },
        { 3, 0, 10, 20.0 / 3.0, false, 2 },
        { 3, 0, 10, 6.6, false, 1 },
        // The level meters: silence (10) is the first frame, full level (0) the last.
        { 12, 0, 10, 10.0, true, 0 },
        { 12, 0, 10, 0.0, true, 11 },
        { 69, 0, 10, 4.8, false, 33 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilmStripKnob::frameFor(c.value, c.minimum, c.maximum, c.frames, c.inverted), c.frame)
            << c.frames << " frames, value " << c.value << (c.inverted ? " inverted" : "");
}

// A strip whose frames are filled with their own stamp colour.
juce::Image stampedStrip(int frames, int width, int height)
{
    // Frames are stacked downwards, so the strip is one frame wide and frames times height tall.
    // The software image type keeps the pixels in ordinary memory on each platform.
    juce::Image strip(juce::Image::ARGB, width, height * frames, true, juce::SoftwareImageType());
    juce::Graphics g(strip);
    for (int i = 0; i < frames; ++i)
    {
        g.setColour(FrameStamp::colourFor(i));
        g.fillRect(0, i * height, width, height);
    }
    return strip;
}

// Returns the index of the frame the control paints now. One pixel is enough because stampedStrip
// fills a whole frame with one colour, and the centre stays clear of the edges.
int drawnFrame(juce::Component& control)
{
    const juce::Image shot = control.createComponentSnapshot(control.getLocalBounds());
    return FrameStamp::read(shot.getPixelAt(shot.getWidth() / 2, shot.getHeight() / 2));
}

TEST(FilmStripKnob, DrawsTheFrameOfItsValueAtItsSize)
{
    // The strip is 20 x 2064, and 2064 / 129 gives the expected height of 16.
    FilmStripKnob knob(stampedStrip(129, 20, 16), 129, false, "knob");
    EXPECT_EQ(knob.getWidth(), 20);
    EXPECT_EQ(knob.getHeight(), 16);
    for (const auto& [value, frame] : { std::pair<double, int>(0.0, 0), { 0.5, 64 }, { 1.0, 128 } })
    {
        knob.setValue(value, juce::dontSendNotification);
        EXPECT_EQ(drawnFrame(knob), frame) << value;
    }

    FilmStripKnob meter(stampedStrip(12, 8, 10), 12, true, "meter");
    // The range comes before the value, because a slider holds its value within its range and 10
    // has to be reachable.
    meter.setRange(0.0, 10.0, 1.0 / 12.0);
    meter.setValue(10.0, juce::dontSendNotification);
    EXPECT_EQ(drawnFrame(meter), 0);
    meter.setValue(0.0, juce::dontSendNotification);
    EXPECT_EQ(drawnFrame(meter), 11);
}

TEST(FilmStripControls, NullImageGivesAnEmptyControl)
{
    // The frame count is still 129 although there is no height to divide, so the constructor has
    // to cope with a null image by itself.
    FilmStripKnob knob(juce::Image(), 129, false, "knob");
    FilmStripToggleButton button(juce::Image(), true, "button");
    EXPECT_TRUE(knob.getBounds().isEmpty());
    EXPECT_TRUE(button.getBounds().isEmpty());
}

TEST(FilmStripToggleButton, OnShowsTheLowerFrameOrTheUpperWhenInverted)
{
    // Frame 0 is the top of the strip and frame 1 the one below it; inverting swaps which of them
    // means on.
    for (const bool inverted : { false, true })
    {
        FilmStripToggleButton button(stampedStrip(2, 10, 6), inverted, "button");
        EXPECT_EQ(button.getHeight(), 6);
        button.setToggleState(false, juce::dontSendNotification);
        EXPECT_EQ(drawnFrame(button), inverted ? 1 : 0);
        button.setToggleState(true, juce::dontSendNotification);
        EXPECT_EQ(drawnFrame(button), inverted ? 0 : 1);
    }
}

// Counts the gestures and the values a slider reports.
struct GestureCounter : juce::Slider::Listener
{
    void sliderValueChanged(juce::Slider* slider) override { values.push_back(slider->getValue()); }
    // Starts and ends are counted apart, so a gesture that opens without closing shows up as
    // unequal counts.
    void sliderDragStarted(juce::Slider*) override { ++started; }
    void sliderDragEnded(juce::Slider*) override { ++ended; }

    int started = 0, ended = 0;
    std::vector<double> values;
};

// Builds an event at a fixed point inside the target, with the same position and time for the
// press and for now, so it reads as a click without a drag. It serves for mouse-up and
// double-click calls too.
juce::MouseEvent press(juce::Component& target, juce::ModifierKeys mods, int clicks = 1)
{
    const juce::Point<float> at(5.0f, 5.0f);
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &target, &target, now, at, now, clicks, false);
}

TEST(SliderMidiAware, ResetsOnlyWithTheLeftButtonAndIgnoresRightCtrl)
{
    SliderMidiAware slider(juce::Slider::RotaryVerticalDrag, "slider");
    slider.setSize(20, 20);
    // 0.9 is away from the reset value 0.5, so an unwanted reset would be seen. It is set before
    // the listener is added.
    slider.setValue(0.9, juce::dontSendNotification);
    GestureCounter counter;
    slider.addListener(&counter);

    const juce::ModifierKeys rightCtrl(juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier);
    slider.mouseDown(press(slider, rightCtrl));
    slider.mouseUp(press(slider, rightCtrl));
    slider.mouseDoubleClick(press(slider, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 2));
    EXPECT_EQ(counter.started, 0);
    EXPECT_EQ(slider.getValue(), 0.9);

    // The double-click handler is called without a mouse-down before it, so the one start and one
    // end counted here come from the reset itself.
    slider.mouseDoubleClick(press(slider, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 2));
    EXPECT_EQ(slider.getValue(), 0.5);
    EXPECT_EQ(counter.started, 1);
    EXPECT_EQ(counter.ended, 1);

    // Moved off 0.5 again, otherwise the Alt-click below could do nothing and still pass.
    slider.setValue(0.2, juce::dontSendNotification);
    const juce::ModifierKeys altClick(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    slider.mouseDown(press(slider, altClick));
    slider.mouseUp(press(slider, altClick));
    EXPECT_EQ(slider.getValue(), 0.5);
    // The press and release together add exactly one gesture to the one from the double-click.
    EXPECT_EQ(counter.started, 2);
    EXPECT_EQ(counter.ended, 2);
    // The counter is declared after the slider and so dies first; the slider must not keep a
    // pointer to it.
    slider.removeListener(&counter);
}

// The read-out's three ways of closing its editor, called as its text editor calls them.
struct ReadOut : KnobListeningValueLabel
{
    using KnobListeningValueLabel::textEditorEscapeKeyPressed;
    using KnobListeningValueLabel::textEditorFocusLost;
    using KnobListeningValueLabel::textEditorReturnKeyPressed;
};

TEST(KnobListeningValueLabel, ClosingItsEditorKeepsTheTextAndHidesIt)
{
    // The using declarations in ReadOut make the handlers reachable here, and pointers to them let
    // one loop body run each way of closing.
    const std::vector<void (ReadOut::*)(juce::TextEditor&)> closers = { &ReadOut::textEditorReturnKeyPressed,
                                                                        &ReadOut::textEditorEscapeKeyPressed,
                                                                        &ReadOut::textEditorFocusLost };
    for (size_t i = 0; i < closers.size(); ++i)
    {
        // A new label for each closer, so one that fails to hide it cannot pass on the state left
        // by the one before.
        ReadOut label;
        label.setText("205 Hz", juce::dontSendNotification);
        // A component starts out invisible, so the check below means something only after this
        // call.
        label.setVisible(true);
        juce::TextEditor typed;
        // The typed text differs from the label's, so a closer that took it over would show 999.
        typed.setText("999", false);
        (label.*closers[i])(typed);
        EXPECT_FALSE(label.isVisible()) << i;
        EXPECT_EQ(label.getText(), "205 Hz") << i;
    }
}
} // namespace
