#pragma once

#include "dsp/amps/AmpSlotTable.h"

#include <gtest/gtest.h>

#include <vector>

// One amp model per suite, built once under the name of its slot in the slot table, since
// construction does all the circuit work. Every test starts at 176.4 kHz with each parameter at its saved value, after a reset; where
// crossfadeSamples is set, that much silence runs before the reset so that the saved values' coefficient
// sets are taken and their crossfades end.
template <typename Model, int crossfadeSamples = 0>
class AmpModelFixture : public ::testing::Test
{
protected:
    static constexpr int slot = AmpSlotTable::slotOf<Model>();
    static_assert(slot >= 0, "the model has a row in the slot table");

    static void SetUpTestSuite() { shared = new Model(AmpSlotTable::slots[static_cast<size_t>(slot)].name, 44100.0f); }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }

    void SetUp() override
    {
        amp().setSampleRate(176400.0f);
        restoreDefaults();
    }

    static void restoreDefaults()
    {
        for (int i = 0; i < Model::numParameters; ++i)
            amp().setParameterValue(i, amp().getParameterSavedValue(i));
        if (crossfadeSamples > 0)
            run(std::vector<double>(crossfadeSamples, 0.0));
        amp().reset();
    }

    static Model& amp() { return *shared; }

    static std::vector<double> run(const std::vector<double>& input)
    {
        std::vector<double> output(input.size());
        amp().processMono(input.data(), output.data(), static_cast<int>(input.size()));
        return output;
    }

    static inline Model* shared = nullptr;
};
