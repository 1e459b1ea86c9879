#pragma once

// The editor in a window of its own on a virtual display, for the tests that work it there; what
// they see is saved to the test artefacts folder.
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "tests/editor/TestArtefacts.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>

namespace OnScreenEditor
{
// A bare virtual display runs no window manager, so the window manager's atoms do not exist, and
// JUCE sets and reads a new window's protocols and state with atom 0, which the server refuses. The
// atoms are made before JUCE opens the display, on a connection kept open so that the server never
// resets.
inline const bool windowManagerAtomsMade = []
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;
    auto* openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto* internAtom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
    void* display = openDisplay != nullptr ? openDisplay(nullptr) : nullptr;
    if (display == nullptr || internAtom == nullptr)
        return false;
    for (const char* name :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
        if (internAtom(display, name, 0) == 0)
            return false;
    return true;
}();

using Editor = OrvoSonorumVxAudioProcessorEditor;

inline void runMessageLoop(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// A processor with its editor in a window of its own on the display.
struct OnScreen
{
    OnScreen() : processor(std::make_unique<OrvoSonorumVxAudioProcessor>())
    {
        editor.reset(static_cast<Editor*>(processor->createEditor()));
        window = std::make_unique<juce::DocumentWindow>("Bar", juce::Colours::black, 0);
        window->setContentNonOwned(editor.get(), true);
        window->setVisible(true);
        runMessageLoop();
    }

    ~OnScreen()
    {
        window.reset();
        editor.reset();
        processor.reset();
    }

    void press(Editor::BarButton button)
    {
        editor->timerCallback();
        editor->getBarButtons()[button]->triggerClick();
        runMessageLoop();
    }

    juce::AlertWindow* question() { return static_cast<AlertWindowDialogs&>(editor->getDialogs()).getWindow(); }

    void choose(juce::ComboBox& box, const juce::String& item)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText(i) == item)
                box.setSelectedItemIndex(i, juce::sendNotificationSync);
        runMessageLoop();
    }

    // A key as the window receives it: to the component with the keyboard focus, then its parents.
    void type(int keyCode)
    {
        ASSERT_NE(window->getPeer(), nullptr);
        window->getPeer()->handleKeyPress(juce::KeyPress(keyCode));
        runMessageLoop();
    }

    float inputLevel() { return processor->getHostParameter(ProcessorParameters::inputLevel).get(); }

    std::unique_ptr<OrvoSonorumVxAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace OnScreenEditor
