#pragma once

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

// A fresh processor per test, made as the hosts make it. The bank folder lies in the
// scratch home the test program points HOME and XDG_DOCUMENTS_DIR at.
class ProcessorFixture : public ::testing::Test
{
protected:
    ProcessorFixture() : processor(static_cast<OrvoSonorumVxAudioProcessor*>(createPluginFilter())) {}

    Vantor::Program& program() { return processor->getCurrentProgramObject(); }
    juce::AudioParameterFloat& host(int index) { return processor->getHostParameter(index); }

    // A host or editor change of one parameter.
    void setFromHost(int index, float value) { host(index).setValueNotifyingHost(value); }

    // One control gesture from press to release.
    void gesture(int index, float value)
    {
        host(index).beginChangeGesture();
        host(index).setValueNotifyingHost(value);
        host(index).endChangeGesture();
    }

    std::unique_ptr<OrvoSonorumVxAudioProcessor> processor;
};
