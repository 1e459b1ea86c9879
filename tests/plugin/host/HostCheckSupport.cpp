/*
 * Gives the host checks a shared failure count and a way into the program held in a hosted
 * plug-in's state. componentStateOf() unwraps the state down to raw bytes; programOf() parses the
 * text at their front, and withProgramEdited() puts changed text back in front of the untouched
 * remainder and wraps it all up again. check() only counts and prints, so callers carry on after a
 * failure.
 */
#include "tests/plugin/host/HostCheckSupport.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace
{
int failures = 0;
}

void check(bool condition, const juce::String& what)
{
    if (!condition)
    {
        ++failures;
        std::cout << "FAILED: " << what << std::endl;
    }
}

int getFailureCount()
{
    return failures;
}

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

namespace
{
// The plug-in's own state inside the wrapper's, and where its program text ends.
struct ComponentState
{
    std::unique_ptr<juce::XmlElement> xml;
    // Points into the tree that xml owns, so it is valid only while xml lives. Null is the one
    // sign that something was not found.
    juce::XmlElement* component = nullptr;
    juce::MemoryBlock bytes;
    size_t textLength = 0;
};

// Unreadable XML, a missing element and bad base64 all end with component null. Without a NUL in
// the bytes, textLength equals their full size.
ComponentState componentStateOf(const juce::MemoryBlock& state)
{
    ComponentState found;
    found.xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    found.component = found.xml != nullptr ? found.xml->getChildByName("IComponent") : nullptr;
    if (found.component == nullptr || !found.bytes.fromBase64Encoding(found.component->getAllSubText()))
        found.component = nullptr;
    else
        found.textLength = strnlen(static_cast<const char*>(found.bytes.getData()), found.bytes.getSize());
    return found;
}
} // namespace

juce::var programOf(const juce::MemoryBlock& state)
{
    const ComponentState found = componentStateOf(state);
    if (found.component == nullptr)
        return {};
    return juce::JSON::parse(
        juce::String::fromUTF8(static_cast<const char*>(found.bytes.getData()), static_cast<int>(found.textLength)));
}

juce::MemoryBlock withProgramEdited(const juce::MemoryBlock& state, const std::function<void(juce::var&)>& edit)
{
    ComponentState found = componentStateOf(state);
    // Text without a NUL is turned down, because the tail length below, size - textLength - 1,
    // would wrap around.
    if (found.component == nullptr || found.textLength == found.bytes.getSize())
        return {};
    juce::var program = programOf(state);
    edit(program);
    const std::string text = juce::JSON::toString(program, true).toStdString();
    // The extra byte takes the closing NUL along.
    juce::MemoryBlock edited(text.c_str(), text.size() + 1);
    const char* bytes = static_cast<const char*>(found.bytes.getData());
    // With 100 bytes and a text of 60, the NUL is byte 60 and the tail is the 39 bytes from 61 on.
    edited.append(bytes + found.textLength + 1, found.bytes.getSize() - found.textLength - 1);
    // The old base64 has to go first, or reading the element would join both texts.
    found.component->deleteAllTextElements();
    found.component->addTextElement(edited.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*found.xml, result);
    return result;
}

void setProgramParameter(juce::var& program, const char* name, double value)
{
    // The returned var shares its array with the program, so the edit reaches the program itself.
    // A name that no entry has changes nothing.
    if (auto* parameters = program.getProperty("Parameters", {}).getArray())
        for (juce::var& parameter : *parameters)
            if (auto* entry = parameter.getDynamicObject(); entry != nullptr && entry->hasProperty(name))
                entry->setProperty(name, value);
}
