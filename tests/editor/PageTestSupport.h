#pragma once

// Helpers of the page tests: finding a page's controls by where they are drawn, synthetic mouse
// events, and the processor's parameter values.
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace PageTestSupport
{
// The child drawn with its centre at that point (within a pixel), whose type is T; the first
// visible one when several are, else the first; null when none is.
template <typename T>
T* childAt(juce::Component& page, juce::Point<int> centre)
{
    T* found = nullptr;
    for (auto* child : page.getChildren())
    {
        auto* typed = dynamic_cast<T*>(child);
        const auto drawn = child->getBoundsInParent().toFloat();
        if (typed == nullptr || std::abs(drawn.getCentreX() - static_cast<float>(centre.x)) > 1.0f ||
            std::abs(drawn.getCentreY() - static_cast<float>(centre.y)) > 1.0f)
            continue;
        if (child->isVisible())
            return typed;
        if (found == nullptr)
            found = typed;
    }
    return found;
}

inline std::vector<float> parameterValues(juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

// The indices whose values differ.
inline std::vector<int> changedParameters(const std::vector<float>& before, const std::vector<float>& after)
{
    std::vector<int> changed;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            changed.push_back(static_cast<int>(i));
    return changed;
}

inline juce::MouseEvent mouseEvent(juce::Component& target, juce::Point<float> at, juce::Point<float> down,
                                   juce::ModifierKeys mods, int clicks = 1, bool dragged = false)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &target, &target, now, down, now, clicks, dragged);
}

const juce::ModifierKeys leftButton(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton(juce::ModifierKeys::rightButtonModifier);

// A press at start, a drag by the offset in two steps, and the release; all in target's pixels.
inline void drag(juce::Component& target, juce::Point<float> start, juce::Point<float> offset,
                 juce::ModifierKeys button = leftButton)
{
    target.mouseDown(mouseEvent(target, start, start, button));
    target.mouseDrag(mouseEvent(target, start + offset * 0.5f, start, button, 1, true));
    target.mouseDrag(mouseEvent(target, start + offset, start, button, 1, true));
    target.mouseUp(mouseEvent(target, start + offset, start, juce::ModifierKeys(), 1, true));
}

inline void doubleClick(juce::Component& target, juce::Point<float> at)
{
    target.mouseDoubleClick(mouseEvent(target, at, at, leftButton, 2));
}

// Delivers what is waiting on the message thread, such as a button's click.
inline void runMessageLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

// Counts the steps the processor's history can undo, undoing them all.
template <typename History>
int undoAll(History& history)
{
    int steps = 0;
    while (history.canUndo() && steps < 1000)
    {
        history.undo();
        ++steps;
    }
    return steps;
}
} // namespace PageTestSupport
