// The product's editor on the real processor, drawn off screen (JUCE's snapshots), under a virtual
// display. Snapshots go to the test artefacts folder; frame stamps tell which frames are drawn.
#include "tests/editor/EditorWindowFixture.h"
#include "tools/editorimages/PageStamps.h"

#include <cmath>
#include <thread>

namespace
{
using namespace EditorWindowTesting;

// Builds an event in the target's own coordinates, with the target as both its component and its
// originator, so that a mouse handler can be called directly, without a native window or a real
// pointer.
juce::MouseEvent mouseAt(juce::Component& target, juce::Point<float> at, juce::Point<float> down,
                         juce::ModifierKeys mods, int clicks, bool dragged)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &target, &target, now, down, now, clicks, dragged);
}

// A press, a vertical drag by dy of the control's own pixels, and the release.
void drag(juce::Component& target, float dy)
{
    const juce::Point<float> start(10.0f, 300.0f);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    target.mouseDown(mouseAt(target, start, start, left, 1, false));
    // The move is sent in two parts, both measured from the same press point: with dy = -250 the
    // pointer goes from y 300 to 175 and then to 50.
    target.mouseDrag(mouseAt(target, start.translated(0.0f, dy * 0.5f), start, left, 1, true));
    target.mouseDrag(mouseAt(target, start.translated(0.0f, dy), start, left, 1, true));
    target.mouseUp(mouseAt(target, start.translated(0.0f, dy), start, juce::ModifierKeys(), 1, true));
}

TEST_F(EditorWindow, OpensOnTheAmpPageAtItsSize)
{
    EXPECT_EQ(editor->getWidth(), 975);
    EXPECT_EQ(editor->getHeight(), 600);
    EXPECT_EQ(editor->getCurrentView(), Editor::ampPage);
    EXPECT_TRUE(editor->getPage(Editor::ampPage).isVisible());
    EXPECT_FALSE(editor->getPage(Editor::pedalsPage).isVisible());
    EXPECT_FALSE(editor->getPage(Editor::cabinetPage).isVisible());

    const juce::Image shot = snapshot();
    saveArtefact(shot, "editor-amp-page");
    // The default program's amp: the first slot's faceplate under the page.
    EXPECT_EQ(stampOfPage(shot), 1);
}

TEST_F(EditorWindow, ChildrenStandWhereTheLayoutPutsThem)
{
    // The areas meet without a gap: the pages run from y 88 to 88 + 338 = 426, where the footer
    // starts, and the footer ends at 426 + 174 = 600, the editor's height. Both leave 13 pixels at
    // each side of the width of 975.
    EXPECT_EQ(editor->getFooter().getBounds(), juce::Rectangle<int>(13, 426, 949, 174));
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(editor->getPage(page).getBounds(), juce::Rectangle<int>(13, 88, 949, 338));
    EXPECT_EQ(editor->getBankBox().getBounds(), juce::Rectangle<int>(106, 3, 140, 18));
    EXPECT_EQ(editor->getPresetBox().getBounds(), juce::Rectangle<int>(415, 3, 148, 18));
    EXPECT_EQ(editor->getRoutingBox().getBounds(), juce::Rectangle<int>(853, 3, 88, 18));
    EXPECT_EQ(editor->getVersionLabel().getBounds(), juce::Rectangle<int>(803, 580, 120, 16));
    EXPECT_EQ(editor->getVersionLabel().getText(), "v1.5.0 x86_64");

    // The rows follow the order of getBarButtons(), which is not left to right: ">" at x 565 comes
    // before "<" at 395. "+", "-" and "Edit" appear twice, so the index and not the text tells the
    // buttons apart.
    const struct
    {
        const char* text;
        juce::Rectangle<int> bounds;
    } buttons[] = { { "+", { 66, 3, 18, 18 } },      { "-", { 86, 3, 18, 18 } },     { "Edit", { 248, 3, 36, 18 } },
                    { "Edit", { 585, 3, 30, 18 } },  { "+", { 355, 3, 18, 18 } },    { "-", { 375, 3, 18, 18 } },
                    { ">", { 565, 3, 18, 18 } },     { "<", { 395, 3, 18, 18 } },    { "Save", { 616, 3, 30, 18 } },
                    { "Reset", { 647, 3, 30, 18 } }, { "Copy", { 678, 3, 30, 18 } }, { "Paste", { 709, 3, 30, 18 } },
                    { "Undo", { 740, 3, 30, 18 } },  { "Redo", { 771, 3, 30, 18 } }, { "?", { 942, 3, 18, 18 } } };
    ASSERT_EQ(editor->getBarButtons().size(), int(std::size(buttons)));
    for (int i = 0; i < editor->getBarButtons().size(); ++i)
    {
        EXPECT_EQ(editor->getBarButtons()[i]->getButtonText(), buttons[i].text) << i;
        EXPECT_EQ(editor->getBarButtons()[i]->getBounds(), buttons[i].bounds) << i;
    }

    FooterComponent& footer = editor->getFooter();
    // The centres below are measured from the footer's top left corner: the input knob at (75, 88)
    // is expected at (88, 514) in the editor.
    const juce::Point<int> origin(13, 426);
    std::vector<std::pair<juce::Component*, juce::Point<int>>> centres = {
        { footer.getPageButtons()[0], { 599, 74 } },   { footer.getPageButtons()[1], { 669, 74 } },
        { footer.getPageButtons()[2], { 739, 74 } },   { footer.getPowerButtons()[0], { 599, 118 } },
        { footer.getPowerButtons()[1], { 669, 118 } }, { footer.getPowerButtons()[2], { 723, 118 } },
        { &footer.getLockButton(), { 755, 118 } },     { &footer.getGateButton(), { 182, 68 } },
        { &footer.getTunerButton(), { 251, 68 } },     { &footer.getInputKnob(), { 75, 88 } },
        { &footer.getOutputKnob(), { 869, 88 } },      { &footer.getThresholdKnob(), { 182, 115 } },
        { &footer.getInputMeterLeft(), { 9, 88 } },    { &footer.getInputMeterRight(), { 18, 88 } },
        { &footer.getOutputMeterLeft(), { 931, 88 } }, { &footer.getOutputMeterRight(), { 940, 88 } },
        { &footer.getTunerMeter(), { 296, 91 } },      { &footer.getNoteImage(0), { 320, 91 } },
        { &footer.getNoteImage(11), { 320, 91 } },     { &footer.getInputLabel(), { 75, 132 } },
        { &footer.getOutputLabel(), { 869, 132 } },    { &footer.getThresholdLabel(), { 182, 144 } },
    };
    const juce::Point<int> ampCentres[] = { { 410, 68 },  { 455, 68 },  { 500, 68 },
                                            { 410, 115 }, { 455, 115 }, { 500, 115 } };
    for (int i = 0; i < 6; ++i)
        centres.push_back({ footer.getAmpButtons()[i], ampCentres[i] });
    for (const auto& [control, centre] : centres)
    {
        // getLocalArea() applies a control's transform, which getBounds() leaves out. The area
        // stays in floating point so that a centre on half a pixel is not rounded before the
        // comparison.
        const auto bounds = editor->getLocalArea(control, control->getLocalBounds().toFloat());
        EXPECT_FALSE(bounds.isEmpty()) << centre.toString();
        EXPECT_NEAR(bounds.getCentreX(), float(origin.x + centre.x), 0.5f) << centre.toString();
        EXPECT_NEAR(bounds.getCentreY(), float(origin.y + centre.y), 0.5f) << centre.toString();
    }
    EXPECT_EQ(footer.getTunerMarks().getBounds().getPosition(), juce::Point<int>(313, 53));
    // Image controls show at half the size of their images.
    EXPECT_EQ(drawn(footer.getInputMeterLeft()).getWidth(), 8);
    EXPECT_EQ(drawn(footer.getInputKnob()).getWidth(), 68);
}

// Each gesture is checked in the knob or the parameter, then the history is unwound. The four
// drags take the parameter from its initial value to 0, 1, 0.5 and 0; a double click sets 0.5 and
// is undone at once; the Alt click sets 0.5 again.
TEST_F(EditorWindow, KnobDragCoversItsRangeAndResetIsOneUndoStep)
{
    FilmStripKnob& knob = editor->getFooter().getInputKnob();
    juce::AudioProcessorParameter& input = parameter(ProcessorParameters::inputLevel);
    const float initial = input.getValue();
    auto& history = processor->getUndoRedoHandler();
    // The undo count at the end holds only if nothing was recorded before the first drag.
    ASSERT_FALSE(history.canUndo());

    // 250 of the knob's own pixels (125 on screen at its half scale) span the whole range.
    drag(knob, 250.0f);
    EXPECT_EQ(knob.getValue(), 0.0);
    drag(knob, -250.0f);
    EXPECT_EQ(knob.getValue(), 10.0);
    EXPECT_EQ(input.getValue(), 1.0f);
    drag(knob, 125.0f);
    EXPECT_NEAR(knob.getValue(), 5.0, 0.01);
    EXPECT_FALSE(editor->getFooter().getInputLabel().isVisible());
    // From 5 the bottom is 125 pixels away; the rest of this drag must stop at the end of the
    // range.
    drag(knob, 250.0f);
    EXPECT_EQ(input.getValue(), 0.0f);

    const juce::Point<float> at(20.0f, 20.0f);
    knob.mouseDoubleClick(mouseAt(knob, at, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 2, false));
    EXPECT_NEAR(input.getValue(), 0.5f, 0.005f);
    history.undo();
    EXPECT_EQ(input.getValue(), 0.0f);
    // The undo acts on the parameter. The refresh brings the knob back to 0 with it, so that the
    // Alt click starts with both in agreement.
    editor->timerCallback();

    const juce::ModifierKeys altClick(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    knob.mouseDown(mouseAt(knob, at, at, altClick, 1, false));
    knob.mouseUp(mouseAt(knob, at, at, juce::ModifierKeys(juce::ModifierKeys::altModifier), 1, false));
    EXPECT_NEAR(input.getValue(), 0.5f, 0.005f);

    // Each drag and each reset was one step.
    for (const float before : { 0.0f, 0.5f, 1.0f, 0.0f })
    {
        history.undo();
        EXPECT_NEAR(input.getValue(), before, 0.005f);
    }
    // The fifth undo takes back the first drag and empties the history. The double click has no
    // step left here, since it was undone before the Alt click was recorded.
    history.undo();
    EXPECT_NEAR(input.getValue(), initial, 0.005f);
    EXPECT_FALSE(history.canUndo());
}

TEST_F(EditorWindow, MetersMoveWhenAudioPlays)
{
    FooterComponent& footer = editor->getFooter();
    FilmStripKnob* meters[] = { &footer.getInputMeterLeft(), &footer.getInputMeterRight(), &footer.getOutputMeterLeft(),
                                &footer.getOutputMeterRight() };
    juce::Image shot = snapshot();
    for (auto* meter : meters)
    {
        // The meters run backwards: at rest the value is 10 and frame 0 is drawn, and sound lowers
        // the value and raises the frame.
        EXPECT_EQ(meter->getValue(), 10.0);
        EXPECT_EQ(stampOf(shot, *meter), 0);
    }

    // Dual mono: both channels of the input and the output are metered.
    parameter(ProcessorParameters::routing).setValueNotifyingHost(1.0f);
    // 40 blocks of 256 samples are about 0.21 s at 48 kHz, in which all four meters must pass the
    // value 5.
    playSine(0.9f, 40);
    editor->timerCallback();
    shot = snapshot();
    saveArtefact(shot, "editor-meters-playing");
    for (auto* meter : meters)
    {
        EXPECT_LT(meter->getValue(), 5.0);
        EXPECT_GT(meter->getCurrentFrame(), 4);
        EXPECT_EQ(stampOf(shot, *meter), meter->getCurrentFrame());
    }

    // Silence: the meters fall back.
    playSine(0.0f, 400);
    // The 400 silent blocks last about 2.1 s, and the check below still allows one frame above
    // rest.
    editor->timerCallback();
    for (auto* meter : meters)
        EXPECT_LE(meter->getCurrentFrame(), 1);
}

TEST_F(EditorWindow, TunerDisplayShowsTheNotePlayed)
{
    FooterComponent& footer = editor->getFooter();
    parameter(ProcessorParameters::tunerStatus).setValueNotifyingHost(1.0f);
    // Notes count in semitones from A = 0, so B is 2 and G is 10. 246.94 Hz is a B in tune. The
    // second tone is the G of 196 Hz raised by 0.3 of a semitone, about 199.4 Hz, which must still
    // read as G, but sharp.
    const struct
    {
        double frequency;
        int note;
        bool inTune;
    } tones[] = { { 246.94, 2, true }, { 196.0 * std::pow(2.0, 0.3 / 12.0), 10, false } };
    for (const auto& tone : tones)
    {
        // 200 blocks give the tuner about 1.07 s of each tone before the display is read, so the
        // second tone must have displaced the first by then.
        playSine(0.5f, 200, tone.frequency);
        editor->timerCallback();
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(footer.getNoteImage(k).isVisible(), k == tone.note) << tone.frequency << " Hz, note " << k;
        EXPECT_EQ(footer.getTunerMarks().isVisible(), tone.inTune) << tone.frequency;
        // The needle stands at 5 for a note in tune and above it for a sharp one; 0 is its place
        // when the tuner is off.
        if (tone.inTune)
            EXPECT_NEAR(footer.getTunerMeter().getValue(), 5.0, 0.1);
        else
            EXPECT_GT(footer.getTunerMeter().getValue(), 5.5);
        saveArtefact(snapshot(), "editor-tuner-" + juce::String(tone.note));
    }

    // Off: the needle at rest, "A" shown, no marks.
    parameter(ProcessorParameters::tunerStatus).setValueNotifyingHost(0.0f);
    editor->timerCallback();
    EXPECT_EQ(footer.getTunerMeter().getValue(), 0.0);
    EXPECT_TRUE(footer.getNoteImage(0).isVisible());
    EXPECT_FALSE(footer.getNoteImage(2).isVisible());
    EXPECT_FALSE(footer.getTunerMarks().isVisible());
}

TEST_F(EditorWindow, PageButtonsSwitchPages)
{
    FooterComponent& footer = editor->getFooter();
    // The button of the page in view is disabled, so the steps below go to another page first and
    // return to the amp at the end.
    EXPECT_FALSE(footer.getPageButtons()[Editor::ampPage]->isEnabled());

    const struct
    {
        int page;
        int stamp;
        const char* artefact;
    } steps[] = { { Editor::pedalsPage, PageStamps::pedals, "editor-pedals-page" },
                  { Editor::cabinetPage, PageStamps::cabinet, "editor-cabinet-page" },
                  { Editor::ampPage, 1, "editor-amp-page-again" } };
    for (const auto& step : steps)
    {
        // triggerClick() only posts the click. The message loop has to deliver it before the
        // refresh and the checks, or the old page would still be in view.
        footer.getPageButtons()[step.page]->triggerClick();
        runMessageLoop();
        editor->timerCallback();
        EXPECT_EQ(editor->getCurrentView(), step.page);
        for (int page = 0; page < 3; ++page)
        {
            EXPECT_EQ(editor->getPage(page).isVisible(), page == step.page) << step.artefact;
            EXPECT_EQ(footer.getPageButtons()[page]->getToggleState(), page == step.page) << step.artefact;
        }
        const juce::Image shot = snapshot();
        saveArtefact(shot, step.artefact);
        // The amp page shows the stamp of the chosen amp's panel, 1 for the first slot, while the
        // other two pages have stamps of their own.
        EXPECT_EQ(stampOfPage(shot), step.stamp) << step.artefact;
        // The lit page button shows its "on" frame, the others "off" (inverted strips: on is the top).
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(stampOf(shot, *footer.getPageButtons()[page]), page == step.page ? 0 : 1);
    }
}

TEST_F(EditorWindow, AmpButtonsChooseTheAmpAndItsCabinetWhileLocked)
{
    FooterComponent& footer = editor->getFooter();
    // With the lock on, choosing an amp also chooses a cabinet, so the click on the third amp must
    // write "Cab 3" as well.
    processor->setProgramMetadata(ProcessorMetadataKeys::ampCabinetLocked(), Vantor::Variant(true));
    footer.getAmpButtons()[2]->triggerClick();
    runMessageLoop();
    // Six amps share the range 0 to 1 and the click writes the middle of a share: (2 + 0.5) / 6 =
    // 0.41667 for index 2.
    EXPECT_NEAR(parameter(ProcessorParameters::ampModel).getValue(), 0.41666667f, 0.005f);
    EXPECT_EQ(processor->getProgramMetadata(ProcessorMetadataKeys::internalCabinet()).getString(),
              Vantor::String("Cab 3"));
    editor->timerCallback();
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(footer.getAmpButtons()[k]->getToggleState(), k == 2);
        EXPECT_EQ(footer.getAmpButtons()[k]->isEnabled(), k != 2);
    }
    const juce::Image shot = snapshot();
    saveArtefact(shot, "editor-amp-3");
    EXPECT_EQ(stampOfPage(shot), 3);
}

TEST_F(EditorWindow, FooterFollowsTheParameters)
{
    FooterComponent& footer = editor->getFooter();
    parameter(ProcessorParameters::noiseGateStatus).setValueNotifyingHost(1.0f);
    parameter(ProcessorParameters::cabStatus).setValueNotifyingHost(0.0f);
    parameter(ProcessorParameters::noiseGateThreshold).setValueNotifyingHost(0.4f);
    // 1.0 is the upper end of the last amp's share, so it must light index 5 and not run on to 6.
    parameter(ProcessorParameters::ampModel).setValueNotifyingHost(1.0f);
    editor->timerCallback();
    EXPECT_TRUE(footer.getGateButton().getToggleState());
    EXPECT_FALSE(footer.getPowerButtons()[2]->getToggleState());
    EXPECT_NEAR(footer.getThresholdKnob().getValue(), 4.0, 0.01);
    EXPECT_TRUE(footer.getAmpButtons()[5]->getToggleState());

    // The threshold's read-out, in the noise gate's range, shows while the knob is held.
    FilmStripKnob& threshold = footer.getThresholdKnob();
    const juce::Point<float> at(10.0f, 10.0f);
    threshold.mouseDown(
        mouseAt(threshold, at, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1, false));
    EXPECT_TRUE(footer.getThresholdLabel().isVisible());
    // The knob's 0 to 10 maps evenly to -90 to 0 dB: 4.0 gives -90 + 4 x 9 = -54.
    for (const auto& [knob, text] :
         { std::pair<double, const char*>(4.0, "-54.0 dB"), { 0.0, "-90.0 dB" }, { 10.0, "0.0 dB" } })
    {
        threshold.setValue(knob, juce::sendNotificationSync);
        EXPECT_EQ(footer.getThresholdLabel().getText(), text);
    }
    threshold.mouseUp(mouseAt(threshold, at, at, juce::ModifierKeys(), 1, false));
    EXPECT_FALSE(footer.getThresholdLabel().isVisible());
}

TEST_F(EditorWindow, ProgramModifiedOnAnotherThreadRefreshesTheBarOnTheNextTick)
{
    // A program already modified would carry the star from the start, and the comparison at the
    // end would prove nothing.
    ASSERT_FALSE(processor->getCurrentProgramObject().isModified());
    const juce::String name = editor->getPresetBox().getText();
    EXPECT_FALSE(name.endsWith("*"));
    std::thread automation([this] { parameter(ProcessorParameters::cabMicX).setValueNotifyingHost(0.77f); });
    automation.join();
    editor->timerCallback();
    EXPECT_EQ(editor->getPresetBox().getText(), name + "*");
}

TEST_F(EditorWindow, RoutingBoxFollowsTheOutputChannels)
{
    juce::ComboBox& box = editor->getRoutingBox();
    ASSERT_EQ(processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(box.getNumItems(), 3);
    juce::AudioProcessorParameter& routing = parameter(ProcessorParameters::routing);
    // Three items split 0 to 1 into thirds: 0.33 x 3 = 0.99 is still item 0, and 0.34 x 3 = 1.02
    // is item 1. 1.0 x 3 would give 3, but it belongs to the last item, 2.
    for (const auto& [value, item] :
         { std::pair<float, int>(0.0f, 0), { 0.33f, 0 }, { 0.34f, 1 }, { 0.66f, 1 }, { 0.67f, 2 }, { 1.0f, 2 } })
    {
        routing.setValueNotifyingHost(value);
        editor->timerCallback();
        EXPECT_EQ(box.getSelectedItemIndex(), item) << value;
    }

    // A choice waiting to be delivered is not undone by the tick; delivered, it writes the middle of its share.
    box.setSelectedItemIndex(0, juce::sendNotificationAsync);
    // The parameter is still 1.0 from the loop, which stands for item 2. The tick must leave the
    // box alone until the message loop has delivered the choice; that then writes 0.5 / 3 = 1/6.
    editor->timerCallback();
    EXPECT_EQ(box.getSelectedItemIndex(), 0);
    runMessageLoop();
    EXPECT_NEAR(routing.getValue(), 1.0f / 6.0f, 0.005f);

    // Fewer than two outputs (the processor offers no mono output, but a host may turn the output
    // off): "Mono" alone, whatever the value.
    for (const auto& inputs : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(inputs);
        layout.outputBuses.add(juce::AudioChannelSet::disabled());
        ASSERT_TRUE(processor->setBusesLayout(layout));
        // 1.0 chose the third of three items above; with a single item it must choose index 0.
        routing.setValueNotifyingHost(1.0f);
        editor->timerCallback();
        EXPECT_EQ(box.getNumItems(), 1);
        EXPECT_EQ(box.getSelectedItemIndex(), 0);
        EXPECT_EQ(box.getText(), "Mono");
    }
    box.setSelectedItemIndex(0, juce::dontSendNotification);
    // A single item's share is the whole range, with its middle at 0.5, where item 0 of three
    // gives 1/6.
    EXPECT_FLOAT_EQ(Editor::routingValueForItem(0, 1), 0.5f);
}

TEST(EditorLook, ClosingOneEditorLeavesTheOthersLook)
{
    OrvoSonorumVxAudioProcessor firstProcessor, secondProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> first(firstProcessor.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> second(secondProcessor.createEditor());
    // The cast gives null when the default look is of another class: an open editor must not
    // install its look for the whole process.
    EXPECT_EQ(dynamic_cast<OrvoLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    first.reset();
    EXPECT_NE(dynamic_cast<OrvoLookAndFeel*>(&second->getLookAndFeel()), nullptr);
    // A component without a look of its own takes that of its nearest ancestor that has one, and
    // the default only as a last resort. The label lies deeper in the second editor, so this shows
    // that the look still reaches the children after the first editor has gone.
    EXPECT_NE(dynamic_cast<OrvoLookAndFeel*>(
                  &static_cast<Editor*>(second.get())->getFooter().getInputLabel().getLookAndFeel()),
              nullptr);
    EXPECT_EQ(dynamic_cast<OrvoLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
} // namespace
