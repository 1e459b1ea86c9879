// The three pages in the editor on the real processor, under a virtual display: mouse drags on a
// knob of each page and on the microphone pad, each gesture one undo step; the amp panel and the
// knob frames drawn for the values; the cabinet page's microphone faded while a user's response
// plays. Snapshots of every page go to the test artefacts folder.
#include "tests/editor/EditorWindowFixture.h"
#include "tests/editor/PageTestSupport.h"
#include "tools/editorimages/PageStamps.h"

namespace
{
using namespace EditorWindowTesting;
namespace Index = ProcessorParameters;

class EditorPages : public EditorWindow
{
protected:
    void show(int page)
    {
        editor->setCurrentView(page);
        editor->timerCallback();
    }

    // The stamp of the frame a control draws, read at the middle of its square, whose edges a
    // scale such as 0.33 blends with the page.
    int frameShown(const juce::Image& shot, juce::Component& control, float scale = 0.5f)
    {
        const auto area = editor->getLocalArea(&control, control.getLocalBounds().toFloat());
        const float half = 0.5f * static_cast<float>(FrameStamp::cellSize) * scale;
        return FrameStamp::read(
            shot.getPixelAt(static_cast<int>(area.getX() + half), static_cast<int>(area.getBottom() - half)));
    }
};

TEST_F(EditorPages, DragsOnEveryPageAreOneUndoStepEach)
{
    auto& history = processor->getUndoRedoHandler();
    auto& amp = editor->getAmpPage();
    auto& pedals = editor->getPedalsPage();
    auto& cabinet = editor->getCabinetPage();
    parameter(Index::ampModel).setValueNotifyingHost(0.0f);
    parameter(Index::delayBpmSync).setValueNotifyingHost(0.0f);

    const struct
    {
        int page;
        juce::Component* container;
        juce::Point<int> centre;
        int parameter;
        float scale;
        const char* artefact;
    } knobs[] = {
        { Editor::ampPage,
          &amp.getPanel(0),
          { 635, 268 },
          Index::ampControl(1, Index::ampGain),
          0.5f,
          "editor-pages-amp-drag" },
        { Editor::pedalsPage, &pedals, { 531, 181 }, Index::delayFeedback, 0.5f, "editor-pages-pedals-drag" },
        { Editor::cabinetPage, &cabinet, { 106, 252 }, Index::cabLpf, 0.33f, "editor-pages-cabinet-drag" },
    };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE(k.artefact);
        parameter(k.parameter).setValueNotifyingHost(0.3f);
        show(k.page);
        history.clear();
        auto* knob = PageTestSupport::childAt<FilmStripKnob>(*k.container, k.centre);
        ASSERT_NE(knob, nullptr);
        ASSERT_TRUE(knob->isVisible() && k.container->isVisible());

        // 250 of the knob's own pixels span its range: 50 up add a fifth.
        PageTestSupport::drag(*knob, { 20.0f, 20.0f }, { 0.0f, -50.0f });
        EXPECT_NEAR(parameter(k.parameter).getValue(), 0.5f, 0.005f);
        editor->timerCallback();
        const juce::Image shot = snapshot();
        saveArtefact(shot, k.artefact);
        EXPECT_EQ(frameShown(shot, *knob, k.scale), knob->getCurrentFrame());

        EXPECT_EQ(PageTestSupport::undoAll(history), 1);
        EXPECT_NEAR(parameter(k.parameter).getValue(), 0.3f, 0.005f);
    }

    // The pad: each drag event writes "Cab Mic X" and "Cab Mic Y", each one step.
    parameter(Index::cabMicX).setValueNotifyingHost(0.5f);
    parameter(Index::cabMicY).setValueNotifyingHost(0.5f);
    show(Editor::cabinetPage);
    history.clear();
    const juce::Point<float> centre = cabinet.getPointer().getBoundsInParent().getCentre().toFloat();
    PageTestSupport::drag(cabinet, centre, { 36.0f, -36.0f });
    EXPECT_NEAR(parameter(Index::cabMicX).getValue(), 0.6f, 0.005f);
    EXPECT_NEAR(parameter(Index::cabMicY).getValue(), 0.4f, 0.005f);
    editor->timerCallback();
    // The pointer follows at the refresh: 36 pixels right and up (within the truncation of 0.4 x 360).
    const juce::Point<int> moved = cabinet.getPointer().getBoundsInParent().getCentre();
    EXPECT_EQ(moved.x, 508);
    EXPECT_NEAR(moved.y, 214, 1);
    saveArtefact(snapshot(), "editor-pages-cabinet-pad-drag");
    EXPECT_EQ(PageTestSupport::undoAll(history), 4);
    EXPECT_NEAR(parameter(Index::cabMicX).getValue(), 0.5f, 0.005f);
}

TEST_F(EditorPages, EachAmpShowsItsPanelAndItsKnobFrames)
{
    const juce::Point<int> gainKnobs[] = { { 635, 268 }, { 595, 268 }, { 596, 264 },
                                           { 598, 222 }, { 598, 222 }, { 319, 127 } };
    show(Editor::ampPage);
    for (int amp = 0; amp < 6; ++amp)
    {
        parameter(Index::ampModel).setValueNotifyingHost(static_cast<float>(amp) / 6.0f + 1.0f / 12.0f);
        const int gain = amp < 5 ? Index::ampControl(amp + 1, Index::ampGain) : Index::amp6Gain;
        parameter(gain).setValueNotifyingHost(0.25f * static_cast<float>(amp % 4) + 0.1f);
        editor->timerCallback();
        const juce::Image shot = snapshot();
        saveArtefact(shot, "editor-pages-amp-panel-" + juce::String(amp + 1));
        EXPECT_EQ(stampOfPage(shot), amp + 1);
        auto* knob = PageTestSupport::childAt<FilmStripKnob>(editor->getAmpPage().getPanel(amp), gainKnobs[amp]);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(frameShown(shot, *knob), knob->getCurrentFrame()) << amp;
        EXPECT_EQ(knob->getCurrentFrame(), int(128 * (0.25 * (amp % 4) + 0.1))) << amp;
    }
}

TEST_F(EditorPages, PedalsPageShowsTheDelayTimeOrItsDivision)
{
    show(Editor::pedalsPage);
    for (const bool synchronised : { false, true })
    {
        parameter(Index::delayBpmSync).setValueNotifyingHost(synchronised ? 1.0f : 0.0f);
        editor->timerCallback();
        const juce::Image shot = snapshot();
        saveArtefact(shot, synchronised ? "editor-pages-pedals-synchronised" : "editor-pages-pedals-free");
        EXPECT_EQ(stampOfPage(shot), PageStamps::pedals);
        auto& tempo = editor->getPedalsPage().getDelayTempoKnob();
        auto& time = editor->getPedalsPage().getDelayTimeKnob();
        EXPECT_EQ(frameShown(shot, synchronised ? tempo : time), (synchronised ? tempo : time).getCurrentFrame());
    }
}

TEST_F(EditorPages, CabinetPageFadesTheMicrophoneWhileAUserResponsePlays)
{
    show(Editor::cabinetPage);
    CabViewComponent& cabinet = editor->getCabinetPage();
    parameter(Index::cabMicZ).setValueNotifyingHost(0.5f);
    parameter(Index::cabResonance).setValueNotifyingHost(0.5f);
    for (const bool userResponse : { false, true })
    {
        parameter(Index::cabModel).setValueNotifyingHost(userResponse ? 1.0f : 0.0f);
        editor->timerCallback();
        const juce::Image shot = snapshot();
        saveArtefact(shot, userResponse ? "editor-pages-cabinet-user-response" : "editor-pages-cabinet-built-in");
        EXPECT_EQ(stampOfPage(shot), PageStamps::cabinet);
        // A faded knob's stamp is blended with the page and reads as none.
        EXPECT_EQ(frameShown(shot, cabinet.getKnob(0), 0.33f),
                  userResponse ? -1 : cabinet.getKnob(0).getCurrentFrame());
        EXPECT_EQ(frameShown(shot, cabinet.getKnob(2), 0.33f), cabinet.getKnob(2).getCurrentFrame());
        EXPECT_EQ(frameShown(shot, cabinet.getMicrophonePicture()),
                  userResponse ? -1 : cabinet.getMicrophonePicture().getCurrentFrame());
    }
}
} // namespace
