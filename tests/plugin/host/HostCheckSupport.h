#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// What the host checks share: the verdict, parameters by name and the program inside a hosted
// instance's state.

// Prints "FAILED: " and what, and counts it, unless the condition holds.
void check(bool condition, const juce::String& what);
int getFailureCount();

// A parameter by the name the host shows; null when there is none.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& instance, const juce::String& name);

// A hosted instance's state is JUCE's VST3 state: XML whose "IComponent" element holds, in
// base64, the plug-in's own state (the program's JSON text and a NUL) and the wrapper's data
// after it. The program's JSON, void when it is not found.
juce::var programOf(const juce::MemoryBlock& state);
// The state with the program's JSON edited in place; empty when the program is not found.
juce::MemoryBlock withProgramEdited(const juce::MemoryBlock& state, const std::function<void(juce::var&)>& edit);

// The program's value of a parameter, set by name.
void setProgramParameter(juce::var& program, const char* name, double value);
