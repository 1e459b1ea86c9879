/*
 * Gives each test its own processor and editor and drives both by hand. A test sets parameters or
 * processes audio blocks directly, then calls timerCallback() to bring the editor up to date, and
 * only then takes a snapshot or reads the controls. Frame stamps read from the snapshot tell which
 * frames were drawn. Posted work such as button clicks needs runMessageLoop() before that refresh.
 */
#pragma once

// The editor on the real processor, prepared at 48 kHz, for the tests under a virtual display:
// snapshots drawn off screen, saved to the test artefacts folder, and the frame stamps they show.
#include "editor/PluginEditor.h"
#include "foundation/MathConstants.h"
#include "plugin/PluginProcessor.h"
#include "tests/editor/TestArtefacts.h"
#include "tools/editorimages/FrameStamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace EditorWindowTesting
{
using Editor = OrvoSonorumVxAudioProcessorEditor;

inline void runMessageLoop()
{
    // The loop dispatches queued messages for 30 ms, so a call costs that time even when nothing
    // is waiting.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<OrvoSonorumVxAudioProcessor>();
        processor->enableAllBuses();
        processor->prepareToPlay(48000.0, 256);
        editor.reset(static_cast<Editor*>(processor->createEditor()));
        editor->timerCallback();
    }

    void TearDown() override
    {
        // The editor refers to the processor, so it has to go first.
        editor.reset();
        processor->releaseResources();
        processor.reset();
    }

    juce::Image snapshot() { return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f); }

    // The control's bounds as drawn, in the editor's pixels.
    juce::Rectangle<int> drawn(juce::Component& control)
    {
        return editor->getLocalArea(&control, control.getLocalBounds().toFloat()).getSmallestIntegerContainer();
    }

    int stampOf(const juce::Image& shot, juce::Component& control, float scale = 0.5f)
    {
        return FrameStamp::readDrawn(shot, drawn(control), scale);
    }

    int stampOfPage(const juce::Image& shot) { return FrameStamp::readDrawn(shot, { 13, 88, 949, 338 }, 1.0f); }

    juce::AudioProcessorParameter& parameter(int index) { return *processor->getParameters()[index]; }

    void playSine(float amplitude, int blocks, double frequency = 382.0)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        const double step = 2.0 * Vantor::pi<double> * frequency / 48000.0;
        for (int block = 0; block < blocks; ++block)
        {
            // The buffer is refilled for each block because processBlock() works in place.
            // Counting block * 256 + i keeps the phase continuous within a call: block 1 starts at
            // sample 256.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample(
                        ch, i, amplitude * static_cast<float>(std::sin(step * static_cast<double>(block * 256 + i))));
            processor->processBlock(buffer, midi);
        }
    }

    std::unique_ptr<OrvoSonorumVxAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};

} // namespace EditorWindowTesting
