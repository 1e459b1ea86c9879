// Every host parameter but "OD Model" has a control in the editor: each knob, switch and box of the
// three pages and the footer is worked as a user works it, and the parameters they change are
// gathered.
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "tests/editor/PageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
using namespace PageTestSupport;
namespace Index = ProcessorParameters;
using Editor = OrvoSonorumVxAudioProcessorEditor;

void forEachDescendant(juce::Component& parent, const std::function<void(juce::Component&)>& visit)
{
    for (auto* child : parent.getChildren())
    {
        visit(*child);
        forEachDescendant(*child, visit);
    }
}

TEST(EditorControls, EveryParameterButTheOverdriveModelHasOne)
{
    OrvoSonorumVxAudioProcessor processor;
    processor.enableAllBuses();
    std::unique_ptr<Editor> editor(static_cast<Editor*>(processor.createEditor()));
    editor->timerCallback();

    std::set<int> written;
    // A click arrives as a message; the refresh shows what the control wrote.
    auto work = [&](const std::function<void()>& action, bool clicked = false)
    {
        const auto before = parameterValues(processor);
        action();
        if (clicked)
            runMessageLoop();
        editor->timerCallback();
        for (const int index : changedParameters(before, parameterValues(processor)))
            written.insert(index);
    };

    juce::Component* areas[] = { &editor->getPage(Editor::pedalsPage), &editor->getPage(Editor::ampPage),
                                 &editor->getPage(Editor::cabinetPage), &editor->getFooter() };
    for (juce::Component* area : areas)
        forEachDescendant(*area,
                          [&](juce::Component& control)
                          {
                              // Three places, so that two moves write two values, whatever the knob
                              // showed before.
                              if (auto* knob = dynamic_cast<juce::Slider*>(&control))
                                  for (const double to : { knob->getMinimum(), knob->getMaximum(),
                                                           0.5 * (knob->getMinimum() + knob->getMaximum()) })
                                      work([knob, to] { knob->setValue(to, juce::sendNotificationSync); });
                              else if (auto* button = dynamic_cast<juce::Button*>(&control))
                                  for (int click = 0; click < 2; ++click)
                                      work([button] { button->triggerClick(); }, true);
                          });

    juce::ComboBox& routing = editor->getRoutingBox();
    for (int item = 0; item < routing.getNumItems(); ++item)
        work([&routing, item] { routing.setSelectedItemIndex(item, juce::sendNotificationSync); });

    // The selector's built-in cabinets act from the menu; the microphone is dragged on the pad.
    CabViewComponent& cabinet = editor->getCabinetPage();
    processor.getParameters()[Index::cabModel]->setValueNotifyingHost(1.0f);
    cabinet.populateCabinetSelector();
    for (juce::PopupMenu::MenuItemIterator it(*cabinet.getSelector().getRootMenu(), true); it.next();)
        if (it.getItem().itemID == CabViewComponent::firstCabinetItemId)
            work([action = it.getItem().action] { action(); });
    editor->setCurrentView(Editor::cabinetPage);
    const juce::Point<float> pointer = cabinet.getPointer().getBoundsInParent().getCentre().toFloat();
    work([&cabinet, pointer] { drag(cabinet, pointer, { 36.0f, -36.0f }); });

    std::set<int> expected;
    for (int index = 0; index < Index::count; ++index)
        if (index != Index::odModel)
            expected.insert(index);
    std::vector<std::string> missing;
    for (const int index : expected)
        if (written.count(index) == 0)
            missing.push_back(Index::getName(index));
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_EQ(written.count(Index::odModel), 0u);
}
} // namespace
