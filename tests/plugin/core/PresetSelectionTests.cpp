/*
 * Drives PresetSelection through a rig that holds real banks and counts in applications how often
 * a preset is applied. The tests edit the current preset or put an unsaved one in place, then
 * choose, reset or paste, and check three things: what became of the preset left behind, which one
 * is current, and whether it was applied. Each test starts in bank Mine at preset A, with bank
 * Second behind it.
 */
#include "plugin/core/PresetSelection.h"
#include "tests/plugin/core/BankCommandRig.h"

#include <gtest/gtest.h>

using Vantor::String;

namespace
{
class PresetSelectionTest : public BankCommandRig
{
protected:
    void SetUp() override
    {
        BankCommandRig::SetUp();
        install(bank("Mine", { "A", "B", "C" }), false);
        install(bank("Second", { "S", "T" }), false);
        select("Mine");
    }

    // A preset restored from a host project that no bank file holds.
    void restoreUnsaved(int at)
    {
        Vantor::Program restored = preset("From Host", 0.66f);
        restored.setUnsaved(true);
        current().storeProgram(restored, false);
        // Moved to the wanted place by rebuilding the order around it.
        std::vector<Vantor::Program> order;
        // The preset just stored is the last one, so the loop stops one short of it and the insert
        // below puts it at its place. With at = 1 the bank becomes A, From Host, B, C. The place
        // may be at most the number of presets held before.
        for (int i = 0; i < current().getNumPrograms() - 1; ++i)
            order.push_back(*current().getProgram(i));
        order.insert(order.begin() + at, restored);
        while (current().getNumPrograms() > 0)
            current().removeProgram(0);
        for (const Vantor::Program& program : order)
            current().storeProgram(program, false);
        current().setCurrentProgramIndex(at);
    }

    PresetSelection selection{ *this };
};
} // namespace

TEST_F(PresetSelectionTest, LeavingAnEditedPresetThrowsItsEditsAway)
{
    currentPreset().setParameterValue(gain, 0.9f);
    selection.choosePreset(2);
    EXPECT_EQ(currentPreset().getName().toStdString(), "C");
    // A is back at its stored gain of 0.1, and its modified mark is gone with the edit.
    EXPECT_FLOAT_EQ(gainOf(current(), "A"), 0.1f);
    EXPECT_FALSE(current().getProgram(0)->isModified());
    EXPECT_EQ(applications, 1);

    currentPreset().setParameterValue(gain, 0.9f);
    selection.chooseBank(1);
    EXPECT_EQ(current().getName().toStdString(), "Second");
    EXPECT_FLOAT_EQ(gainOf(*banks.getBank(0), "C"), 0.3f);
    EXPECT_EQ(applications, 2);
}

// An unsaved preset is dropped when left (the user was asked); the one chosen stays current even
// when the dropped one stood before it.
TEST_F(PresetSelectionTest, LeavingAnUnsavedPresetDropsIt)
{
    restoreUnsaved(1);
    ASSERT_TRUE(selection.currentIsUnsaved());
    // Index 3 is C while From Host still stands at 1. Dropping From Host moves C to index 2, so
    // the selection has to follow the preset and not keep the number.
    selection.choosePreset(3);
    EXPECT_EQ(names(current()), (std::vector<std::string>{ "A", "B", "C" }));
    EXPECT_EQ(currentPreset().getName().toStdString(), "C");

    restoreUnsaved(0);
    selection.chooseBank(1);
    EXPECT_EQ(names(*banks.getBank(0)), (std::vector<std::string>{ "A", "B", "C" }));
    EXPECT_EQ(current().getName().toStdString(), "Second");

    // The last preset of a bank stays, so that the bank keeps one to apply.
    banks.clear();
    install(bank("Lone", {}), false);
    install(bank("Other", { "O" }), false);
    select("Lone");
    restoreUnsaved(0);
    selection.chooseBank(1);
    EXPECT_EQ(banks.getBank(0)->getNumPrograms(), 1);
}

TEST_F(PresetSelectionTest, NeighboursWrapAround)
{
    struct Case
    {
        int current, previous, next;
    };
    // With three presets, the one before index 0 is 2 and the one after index 2 is 0.
    for (const Case& c : { Case{ 0, 2, 1 }, Case{ 1, 0, 2 }, Case{ 2, 1, 0 } })
    {
        current().setCurrentProgramIndex(c.current);
        EXPECT_EQ(selection.previousIndex(), c.previous) << c.current;
        EXPECT_EQ(selection.nextIndex(), c.next) << c.current;
    }
}

TEST_F(PresetSelectionTest, ResetAndPasteApplyTheCurrentPresetAgain)
{
    currentPreset().setParameterValue(gain, 0.9f);
    selection.reset();
    EXPECT_FLOAT_EQ(currentPreset().getParameterValue(gain), 0.1f);
    EXPECT_FALSE(currentPreset().isModified());
    // The index has not changed, but the values have, so the preset must be applied again for them
    // to be heard.
    EXPECT_EQ(applications, 1);

    Vantor::Program copied = preset("Elsewhere", 0.55f);
    copied.setMetadata(String("IRPath"), Vantor::Variant(String("/a.wav")));
    // Pasting takes over the values and the metadata, here the IRPath entry, but leaves the name
    // A. The preset then counts as modified.
    selection.paste(copied);
    EXPECT_FLOAT_EQ(currentPreset().getParameterValue(gain), 0.55f);
    EXPECT_EQ(currentPreset().getName().toStdString(), "A");
    EXPECT_EQ(currentPreset().getMetadata(String("IRPath")).getString().toStdString(), "/a.wav");
    EXPECT_TRUE(currentPreset().isModified());
    EXPECT_EQ(applications, 2);
}
