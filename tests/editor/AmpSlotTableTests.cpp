// The slot table as the processor, the amp simulator and the editor see it, slot by slot.
#include "dsp/amps/AmpSlotTable.h"
#include "dsp/amps/AmplifierModel.h"
#include "editor/AmpViewComponent.h"
#include "editor/FooterComponent.h"
#include "plugin/PluginProcessor.h"
#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace
{
using AmpSlotControls::Panel;

const std::pair<Panel, const char*> panelNames[] = {
    { Panel::rhythmAmp1, "RhythmAmp1" }, { Panel::rhythmAmp2, "RhythmAmp2" }, { Panel::leadAmp1, "LeadAmp1" },
    { Panel::cleanAmp1, "CleanAmp1" },   { Panel::cleanAmp2, "CleanAmp2" },   { Panel::bassAmp1, "Amp6" },
};

std::string nameOf(Panel panel)
{
    for (const auto& [each, name] : panelNames)
        if (each == panel)
            return name;
    return {};
}

// The parameters the panel's knobs and switches write.
std::set<int> writtenBy(BaseAmpComponent& panel)
{
    std::set<int> written;
    for (const auto& knob : panel.getBindings().getKnobs())
        written.insert(knob.parameter);
    for (const auto& button : panel.getBindings().getSwitches())
        written.insert(button.parameter);
    return written;
}

class AmpSlotTableAgreement : public ::testing::Test
{
protected:
    OrvoSonorumVxAudioProcessor processor;
    AmpViewComponent page{ processor, "Amp View" };
    AmpSimulator& amp = processor.getUnits().getAmpSimulator(0);
};

// Each slot's name, its controls' indices, names and defaults on both sides of the binding, the
// model parameter each reaches, and the faceplate the editor shows for it.
TEST_F(AmpSlotTableAgreement, ProcessorAmpSimulatorAndEditorSeeEverySlotAlike)
{
    ASSERT_EQ(page.getNumPanels(), AmpSlotTable::numSlots);
    ASSERT_EQ(amp.getNumParameters(), AmpSlotTable::firstParameterOf(AmpSlotTable::numSlots));
    for (int slot = 0; slot < AmpSlotTable::numSlots; ++slot)
    {
        const AmpSlotTable::Slot& row = AmpSlotTable::slots[static_cast<size_t>(slot)];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(amp.getAmplifier(slot).getName().toStdString(), row.name);
        EXPECT_EQ(page.getPanel(slot).getName().toStdString(), nameOf(row.panel));

        std::set<int> controls;
        for (int c = 0; c < row.controls.size; ++c)
        {
            const AmpSlotControls::Control& control = row.controls.controls[c];
            const int unitIndex = AmpSlotTable::firstParameterOf(slot) + c;
            const int hostIndex = ProcessorParameters::firstAmpParameter + unitIndex;
            const std::string prefix = "Amp" + std::to_string(slot + 1) + " ";
            SCOPED_TRACE(control.name);
            controls.insert(hostIndex);

            EXPECT_EQ(amp.getParameter(unitIndex).name.toStdString(), prefix + control.name);
            EXPECT_EQ(amp.getParameterSavedValue(unitIndex), control.defaultValue);
            EXPECT_EQ(ProcessorParameters::getName(hostIndex), prefix + control.nameInProcessor());
            EXPECT_EQ(processor.getParameters()[hostIndex]->getName(100).toStdString(),
                      prefix + control.nameInProcessor());
            // The processor's parameters all start in the middle, whatever the unit's default.
            EXPECT_EQ(ProcessorParameters::getDefaultValue(hostIndex), 0.5f);

            juce::AudioProcessorParameter& host = *processor.getParameters()[hostIndex];
            host.setValueNotifyingHost(0.37f);
            EXPECT_EQ(amp.getAmplifier(slot).getModel().getParameterValue(row.reaches[(size_t)c]), host.getValue());
        }
        EXPECT_EQ(writtenBy(page.getPanel(slot)), controls);
    }
}

// The places that read a slot from "Amp Model" read the table's: the amp simulator, the editor's
// panel and amp button, and the cabinet the amp-to-cabinet lock chooses.
TEST_F(AmpSlotTableAgreement, EveryReaderOfAmpModelSelectsTheSameSlot)
{
    std::vector<float> values = { NAN, -1.0f, 0.0f, 1.0f / 6.0f, 0.999f, 1.0f, 2.0f };
    for (int slot = 0; slot < AmpSlotTable::numSlots; ++slot)
        values.push_back((static_cast<float>(slot) + 0.5f) / static_cast<float>(AmpSlotTable::numSlots));
    for (const float value : values)
    {
        const int slot = AmpSlotTable::slotFor(value);
        amp.setParameterValue(AmpSimulator::ampModel, value);
        EXPECT_EQ(amp.getSelectedAmplifier(), slot) << value;
        EXPECT_EQ(AmpViewComponent::panelFor(value), slot) << value;
        EXPECT_EQ(FooterComponent::ampButtonFor(value), slot) << value;
        EXPECT_EQ(ParameterApplier::cabinetForAmpModel(value), slot + 1) << value;
    }
}
} // namespace
