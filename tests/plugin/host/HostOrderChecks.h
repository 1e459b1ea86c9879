#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How hosts drive the plug-in around a restore and an export, at 48 kHz with white noise in, amp
// and effects off, cabinet on. irFile is a user impulse-response file at 48 kHz.

// A state naming a cabinet (built-in, or the file) restored right after preparing plays what a
// restore made once the message loop has run plays, and each is heard from the first block.
void checkRestoredCabinetsPlay(juce::VST3PluginFormat& format, const juce::PluginDescription& type,
                               const juce::File& irFile);

// Two offline renders of one state, input and automation (microphone moves, a cabinet change, the
// file) are the same bit for bit in blocks of 1, 64, 128 and 4096, and equal a live render that let
// each change render before the block it reached; the state saved afterwards names the cabinet
// that plays.
void checkOfflineRendersRepeat(juce::VST3PluginFormat& format, const juce::PluginDescription& type,
                               const juce::File& irFile);
