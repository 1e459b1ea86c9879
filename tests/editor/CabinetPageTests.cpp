// The cabinet page on the real processor, without a display: the knobs and their read-outs, the
// microphone pad's geometry and drags, and the selector with its items, steps and file loading
// through dialogs of the test's own.
#include "editor/CabViewComponent.h"
#include "editor/MicrophonePad.h"
#include "plugin/PluginProcessor.h"
#include "tests/WaveFileBytes.h"
#include "tests/editor/PageTestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

namespace
{
using namespace PageTestSupport;
namespace Index = ProcessorParameters;
namespace Keys = ProcessorMetadataKeys;

// Each test gets a fresh processor, page and temporary folder. The dialogs are replaced by
// callbacks that answer at once, so a load or an alert has run its course before the call that
// started it returns.
class CabinetPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first callback stands in for the file chooser: it notes the folder the page asked to
        // start in, then hands over `fileToChoose`. The second stands in for the error alert.
        page.setDialogs(
            [this](const juce::File& start, std::function<void(const juce::File&)> chosen)
            {
                chooserStart = start;
                chosen(fileToChoose);
            },
            [this](std::function<void()> closed)
            {
                // Counting comes before `closed()`, so whatever the page does once the alert is
                // gone already sees the new count. Calling `closed()` matters, because the page
                // may have work waiting on it.
                ++errors;
                closed();
            });
        // A name not yet in use keeps files left by another run out of the lists the tests count.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("irs", "");
        folder.createDirectory();
    }

    // The page and the processor are still alive here, since the fixture's members are destroyed
    // only after `TearDown()`.
    void TearDown() override { folder.deleteRecursively(); }

    juce::AudioProcessorParameter& parameter(int index) { return *processor.getParameters()[index]; }
    // An entry that is missing or is not a string reads as empty text, so a comparison with ""
    // does not tell these cases apart.
    juce::String metadata(const Vantor::String& key)
    {
        const Vantor::Variant& value = processor.getProgramMetadata(key);
        return value.isString() ? juce::String(value.getStringRef().toRawUTF8()) : juce::String();
    }
    // An entry that is not a bool counts as unlocked.
    bool locked()
    {
        const Vantor::Variant& value = processor.getProgramMetadata(Keys::ampCabinetLocked());
        return value.isBool() && value.getBool();
    }
    // Locking selects the amp's cabinet, so tests lock before they choose what plays.
    void lock() { processor.setProgramMetadata(Keys::ampCabinetLocked(), Vantor::Variant(true)); }

    // Writes the same four falling samples whatever the name, so the extension does not change the
    // content: "c.aif" holds the same bytes as "a.wav".
    juce::File writeResponse(const juce::String& name)
    {
        const juce::File file = folder.getChildFile(name);
        WaveFileBytes wave;
        wave.samples = { 1.0f, 0.5f, 0.25f, 0.125f };
        wave.write(file.getFullPathName().toStdString());
        return file;
    }

    // Puts a response file in use: the path first, then "cabModel" at 1.0, which makes the user
    // response the one that plays, then a rebuild of the selector. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void useResponse(const juce::File& file)
    {
        ASSERT_TRUE(
            processor.setProgramMetadata(Keys::irPath(), Vantor::String(file.getFullPathName().toRawUTF8())).wasOk());
        parameter(Index::cabModel).setValueNotifyingHost(1.0f);
        page.populateCabinetSelector();
    }

    // The counterpart of `useResponse()`: it stores the cabinet's name and sets "cabModel" to 0.0,
    // which puts the built-in cabinet in use. The path of a response loaded earlier stays in the
    // program.
    void useCabinet(const char* name)
    {
        ASSERT_TRUE(processor.setProgramMetadata(Keys::internalCabinet(), Vantor::String(name)).wasOk());
        parameter(Index::cabModel).setValueNotifyingHost(0.0f);
        page.populateCabinetSelector();
    }

    // The selector's items, sub-menus included, by id.
    std::map<int, const juce::PopupMenu::Item*> items()
    {
        // The pointers lead into the selector's own menu, so they hold only until the menu is next
        // rebuilt. Call `items()` again after `useCabinet()`, `useResponse()` or
        // `populateCabinetSelector()`.
        std::map<int, const juce::PopupMenu::Item*> found;
        for (juce::PopupMenu::MenuItemIterator it(*page.getSelector().getRootMenu(), true); it.next();)
            if (it.getItem().itemID != 0)
                found[it.getItem().itemID] = &it.getItem();
        return found;
    }

    // The processor must be declared before the page, which is built on it: members are destroyed
    // in reverse order, so the page goes first.
    OrvoSonorumVxAudioProcessor processor;
    CabViewComponent page{ processor, 0, "CabinetView" };
    // Left at its default, `fileToChoose` is an empty `juce::File`, which is how the chooser
    // reports that the user cancelled.
    juce::File folder, chooserStart, fileToChoose;
    int errors = 0;
};

// Covers both directions for each knob: from the knob to its parameter by value and double-click,
// and from the parameter to the knob through `updateFromParameters()`.
TEST_F(CabinetPage, KnobsWriteTheirParametersAndShowTheirText)
{
    // One row per knob. The points are page coordinates at which the knob and its read-out are
    // looked up, so moving a control in the layout means changing its row. Only the low-pass knob
    // resets to 1.0, its highest frequency.
    const struct
    {
        juce::Point<int> centre;
        int parameter;
        double resetValue;
        juce::Point<int> readOut;
        const char *atZero, *atOne;
    } knobs[] = {
        { { 106, 86 }, Index::cabMicZ, 0.0, { 153, 83 }, "0%", "100%" },
        { { 106, 128 }, Index::cabMicW, 0.0, { 153, 125 }, "0.0", "45.0" },
        { { 106, 169 }, Index::cabResonance, 0.0, { 153, 166 }, "0%", "100%" },
        { { 106, 211 }, Index::cabHpf, 0.0, { 153, 208 }, "10 Hz", "400 Hz" },
        { { 106, 252 }, Index::cabLpf, 1.0, { 153, 249 }, "6.0 KHz", "22.1 KHz" },
    };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE(ProcessorParameters::getName(k.parameter));
        auto* knob = childAt<FilmStripKnob>(page, k.centre);
        ASSERT_NE(knob, nullptr);
        ASSERT_NE(knob, &page.getMicrophonePicture());
        // 104 x 0.33 is 34.32, so whole widths from 33 to 36 pixels pass.
        EXPECT_NEAR(knob->getBoundsInParent().getWidth(), 104 * 0.33, 2.0);
        auto* readOut = childAt<KnobListeningValueLabel>(page, k.readOut);
        ASSERT_NE(readOut, nullptr);

        const juce::Point<float> at(10.0f, 10.0f);
        // The read-out shows only while the button is down, so the press is held during the value
        // changes below and released after them.
        knob->mouseDown(mouseEvent(*knob, at, at, leftButton));
        EXPECT_TRUE(readOut->isVisible());
        for (const auto& [value, text] : { std::pair<double, const char*>(0.0, k.atZero), { 1.0, k.atOne } })
        {
            const auto before = parameterValues(processor);
            knob->setValue(value, juce::sendNotificationSync);
            EXPECT_EQ(readOut->getText(), text);
            EXPECT_EQ(parameter(k.parameter).getValue(), float(value));
            const auto changed = changedParameters(before, parameterValues(processor));
            // Nothing changes when the parameter already has the value being set, so an empty list
            // is accepted. What must not happen is a change to some other parameter.
            EXPECT_TRUE(changed.empty() || changed == std::vector<int>{ k.parameter });
        }
        knob->mouseUp(mouseEvent(*knob, at, at, juce::ModifierKeys()));
        EXPECT_FALSE(readOut->isVisible());

        // Starting from the middle makes the double-click move the value for a reset to 0.0 as
        // well as to 1.0. The refresh brings the knob to 0.5 before the click.
        parameter(k.parameter).setValueNotifyingHost(0.5f);
        page.updateFromParameters();
        doubleClick(*knob, at);
        EXPECT_EQ(parameter(k.parameter).getValue(), float(k.resetValue));
        parameter(k.parameter).setValueNotifyingHost(0.37f);
        page.updateFromParameters();
        EXPECT_NEAR(knob->getValue(), 0.37, 1e-6);
    }

    // Truncation, not rounding: 0.29 x 100 is just below 29.
    EXPECT_EQ(CabViewComponent::percentText(0.29), "28%");
    // The middles lie halfway between the ends in the table: 10 + 0.5 x 390 = 205 Hz, and 0.5 x 45
    // = 22.5. For the low-pass, 6.0 + 0.5 x 16.1 = 14.05, which is shown as 14.0.
    EXPECT_EQ(CabViewComponent::highPassText(0.5), "205 Hz");
    EXPECT_EQ(CabViewComponent::lowPassText(0.5), "14.0 KHz");
    EXPECT_EQ(CabViewComponent::angleText(0.5), "22.5");
}

TEST_F(CabinetPage, MicrophoneControlsFadeWhileAUserResponsePlays)
{
    // The middle value 0.5 already counts as a user response, so the fade is a switch between 1.0
    // and 0.4 and not a gradual blend.
    for (const auto& [model, alpha] : { std::pair<float, float>(0.0f, 1.0f), { 0.5f, 0.4f }, { 1.0f, 0.4f } })
    {
        parameter(Index::cabModel).setValueNotifyingHost(model);
        page.updateFromParameters();
        EXPECT_FLOAT_EQ(page.getKnob(0).getAlpha(), alpha) << model;
        EXPECT_FLOAT_EQ(page.getKnob(1).getAlpha(), alpha) << model;
        EXPECT_FLOAT_EQ(page.getMicrophonePicture().getAlpha(), alpha) << model;
        EXPECT_FLOAT_EQ(page.getPointer().getAlpha(), alpha) << model;
        EXPECT_FLOAT_EQ(page.getKnob(2).getAlpha(), 1.0f) << model;
        // The fade is only a matter of looks: the knob still takes input at an alpha of 0.4.
        EXPECT_TRUE(page.getKnob(0).isEnabled());
    }
}

// Checks the pad's arithmetic without a page. The pad starts at (292, 70) and is 360 pixels wide
// and high, so its centre is (472, 250) and a position is the offset divided by 360. Row 312 gives
// (312 - 70) / 360, about 0.672.
TEST(MicrophonePad, Geometry)
{
    using namespace MicrophonePad;
    // Dragged straight down from the centre, the pointer stops at row 312.
    for (const int row : { 312, 330, 1000 })
        EXPECT_NEAR(pointerDragPosition({ 472, row }).y, 242.0f / 360.0f, 1e-6f) << row;
    // A corner of the pad is projected onto the rim at 315 degrees.
    const juce::Point<float> corner = pointerDragPosition({ 700, 10 });
    // The point is first limited to the pad's corner (652, 70), which lies at exactly 45 degrees
    // from the centre, giving 0.5 + 0.5 x 0.7071 = 0.854. The raw offset (228, -240) would point
    // elsewhere and give about 0.844.
    EXPECT_NEAR(corner.x, 0.854f, 0.001f);
    EXPECT_NEAR(corner.y, 0.146f, 0.001f);
    EXPECT_EQ(pointerDragPosition({ 292 + 90, 70 + 180 }), juce::Point<float>(0.25f, 0.5f));

    // Eighty pixels cover the whole distance, so 40 give 0.5. Longer drags, and drags upwards from
    // zero, are held within 0 to 1.
    const std::pair<int, float> distances[] = { { 80, 1.0f }, { 40, 0.5f }, { 200, 1.0f }, { -10, 0.0f } };
    for (const auto& [dy, z] : distances)
        EXPECT_FLOAT_EQ(microphoneDragDistance(0.0f, dy), z) << dy;
    EXPECT_EQ(microphoneDragX(0.5f, 0.5f, -80), 0.0f);
    EXPECT_EQ(microphoneDragX(0.5f, 0.5f, 80), 1.0f);
    EXPECT_EQ(microphoneDragX(0.5f, 0.0f, 0), 0.5f);
    // Some drags yield no X at all, so a caller has to check the optional before using it.
    EXPECT_FALSE(microphoneDragX(0.5f, 0.0f, 8).has_value());
    // Upwards is negative in y and raises the angle: 40 pixels add 0.5, so 0.2 becomes 0.7.
    // Downwards, 0.2 - 0.5 would be negative and is held at 0.
    EXPECT_FLOAT_EQ(angleDrag(0.2f, -40), 0.7f);
    EXPECT_FLOAT_EQ(angleDrag(0.2f, 40), 0.0f);

    // Values outside the disc show on its rim; (1, 1) below the page's bottom.
    EXPECT_EQ(pointerCentre(projectOntoDisc({ 1.0f, 1.0f })), juce::Point<int>(599, 377));
    EXPECT_EQ(microphoneCentre(0.5f, 1.0f), juce::Point<int>(785, 220));
}

TEST_F(CabinetPage, PadDragsMoveTheMicrophoneOneGesturePerValue)
{
    auto& history = processor.getUndoRedoHandler();
    // Puts the microphone at a known place and refreshes the page, so that the pictures stand
    // where the drag will start. The history is cleared last; otherwise `undoAll()` would count
    // these four writes too.
    auto set = [this](float x, float y, float z, float w)
    {
        for (const auto& [index, value] : { std::pair<int, float>(Index::cabMicX, x),
                                            { Index::cabMicY, y },
                                            { Index::cabMicZ, z },
                                            { Index::cabMicW, w } })
            parameter(index).setValueNotifyingHost(value);
        page.updateFromParameters();
        processor.getUndoRedoHandler().clear();
    };
    // These read the bounds at the moment of the call, so each drag starts where the picture
    // stands after the latest `set()`.
    auto pointerCentre = [this] { return page.getPointer().getBoundsInParent().getCentre().toFloat(); };
    auto microphoneCentre = [this] { return page.getMicrophonePicture().getBoundsInParent().getCentre().toFloat(); };

    set(0.5f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(pointerCentre(), juce::Point<float>(472.0f, 250.0f));
    drag(page, pointerCentre(), { 0.0f, 700.0f });
    EXPECT_FLOAT_EQ(parameter(Index::cabMicX).getValue(), 0.5f);
    EXPECT_NEAR(parameter(Index::cabMicY).getValue(), 0.67f, 0.005f);
    // Two drag events, each writing X and then Y.
    EXPECT_EQ(undoAll(history), 4);

    set(0.5f, 0.5f, 0.0f, 0.0f);
    // `drag()` takes an offset and not a target, hence the subtraction: from (472, 250) to (700,
    // 10) is (228, -240), the corner case of the geometry test.
    drag(page, pointerCentre(), juce::Point<float>(700.0f, 10.0f) - pointerCentre());
    EXPECT_NEAR(parameter(Index::cabMicX).getValue(), 0.85f, 0.006f);
    EXPECT_NEAR(parameter(Index::cabMicY).getValue(), 0.15f, 0.006f);

    // The microphone picture: sideways for X, down for the distance.
    set(0.5f, 0.5f, 0.0f, 0.3f);
    // Forty pixels are half the range in both directions: X goes from 0.5 to 0.0 and the distance
    // from 0.0 to 0.5. The angle starts at 0.3 to show that a left drag leaves it alone.
    drag(page, microphoneCentre(), { -40.0f, 40.0f });
    EXPECT_FLOAT_EQ(parameter(Index::cabMicX).getValue(), 0.0f);
    EXPECT_FLOAT_EQ(parameter(Index::cabMicZ).getValue(), 0.5f);
    EXPECT_FLOAT_EQ(parameter(Index::cabMicW).getValue(), 0.3f);

    // The right button turns the microphone on either picture, from its angle at the press.
    set(0.5f, 0.5f, 0.0f, 0.2f);
    // The 40 pixels upwards turn 0.2 into 0.7, while the 30 sideways have no effect on X or Y.
    drag(page, pointerCentre(), { 30.0f, -40.0f }, rightButton);
    EXPECT_FLOAT_EQ(parameter(Index::cabMicW).getValue(), 0.7f);
    EXPECT_FLOAT_EQ(parameter(Index::cabMicX).getValue(), 0.5f);
    EXPECT_FLOAT_EQ(parameter(Index::cabMicY).getValue(), 0.5f);
    // Two drag events, each writing the angle alone, where a left drag of the pointer writes two
    // values per event.
    EXPECT_EQ(undoAll(history), 2);

    // The pictures follow at the refresh.
    set(0.8f, 0.5f, 0.25f, 0.0f);
    // From the middle, 0.3 moves the pointer 0.3 x 360 = 108 pixels, from 472 to 580. The
    // microphone picture moves only 36 for the same change, from 785 to 821.
    EXPECT_EQ(pointerCentre(), juce::Point<float>(580.0f, 250.0f));
    EXPECT_EQ(microphoneCentre(), juce::Point<float>(821.0f, 190.0f));

    // A double-click on a picture resets all four, one step each; elsewhere it does nothing.
    set(0.9f, 0.4f, 0.6f, 0.7f);
    doubleClick(page, { 20.0f, 320.0f });
    EXPECT_FLOAT_EQ(parameter(Index::cabMicX).getValue(), 0.9f);
    doubleClick(page, microphoneCentre());
    // The loop relies on the four microphone parameters having consecutive indices from `cabMicX`.
    // Each starting value differs from its reset value, so each reset leaves one undo step.
    const float reset[] = { 0.3f, 0.5f, 0.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(parameter(Index::cabMicX + i).getValue(), reset[i]) << i;
    EXPECT_EQ(undoAll(history), 4);
}

TEST_F(CabinetPage, SelectorListsTheBuiltInCabinetsAndLoad)
{
    useCabinet("Cab 3");
    const auto found = items();
    // Sixty-four cabinets and "Load...". A cabinet's id is its number plus 99, so "Cab 3" is 102
    // and "Cab 64" is 163.
    ASSERT_EQ(found.size(), 65u);
    EXPECT_EQ(found.at(CabViewComponent::loadItemId)->text, "Load...");
    EXPECT_EQ(found.at(100)->text, "Cab 1 - Matching Amp 1");
    EXPECT_EQ(found.at(105)->text, "Cab 6 - Matching Amp 6");
    EXPECT_TRUE(found.at(163)->text.startsWith("Cab 64 - "));
    EXPECT_EQ(page.getSelector().getSelectedId(), 102);

    // The six amps' cabinets stand in the list, the others in one sub-menu per category.
    juce::StringArray headings, subMenus;
    int topLevelCabinets = 0;
    // Without the second argument the iterator stays at the top level, so cabinets inside the
    // sub-menus are not counted here.
    for (juce::PopupMenu::MenuItemIterator it(*page.getSelector().getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            headings.add(item.text);
        else if (item.subMenu != nullptr)
            subMenus.add(item.text);
        else if (item.itemID >= 100)
            ++topLevelCabinets;
    }
    EXPECT_EQ(headings, juce::StringArray({ "Internal cabinets", "Internal IRs", "External IRs" }));
    EXPECT_EQ(subMenus.size(), 4);
    EXPECT_EQ(topLevelCabinets, 6);

    // A category is ticked while one of its cabinets is the built-in one in use.
    auto tickedSubMenus = [this]
    {
        int ticked = 0;
        for (juce::PopupMenu::MenuItemIterator it(*page.getSelector().getRootMenu()); it.next();)
            ticked += it.getItem().subMenu != nullptr && it.getItem().isTicked;
        return ticked;
    };
    // "Cab 3" stands in the top-level list, so no category has a reason to be ticked.
    EXPECT_EQ(tickedSubMenus(), 0);
    useCabinet("Cab 40");
    EXPECT_EQ(tickedSubMenus(), 1);
    EXPECT_TRUE(items().at(139)->isTicked);
    // The program still names "Cab 40", but it is no longer what plays, so its category loses the
    // tick. No response path has been set either, which leaves the selector empty with its prompt.
    parameter(Index::cabModel).setValueNotifyingHost(1.0f);
    page.populateCabinetSelector();
    EXPECT_EQ(tickedSubMenus(), 0);
    EXPECT_EQ(page.getSelector().getSelectedId(), 0);
    EXPECT_EQ(page.getSelector().getText(), "");
    EXPECT_EQ(page.getSelector().getTextWhenNothingSelected(), "Select a cabinet...");
}

TEST_F(CabinetPage, ChoosingABuiltInCabinetSelectsItAndClearsTheLock)
{
    const juce::File response = writeResponse("a.wav");
    lock();
    useResponse(response);
    const auto* item = items().at(102);
    ASSERT_TRUE(item->action != nullptr);
    // A built-in cabinet is chosen through its menu item's own action, so the test calls that
    // directly. Files and "Load..." are chosen through the selector's id in the tests below.
    item->action();
    EXPECT_EQ(parameter(Index::cabModel).getValue(), 0.0f);
    EXPECT_EQ(metadata(Keys::internalCabinet()), "Cab 3");
    EXPECT_FALSE(locked());
    page.updateFromParameters();
    EXPECT_EQ(page.getSelector().getSelectedId(), 102);
}

TEST_F(CabinetPage, StepsWrapRoundTheBuiltInCabinets)
{
    // Going forward from a name without a usable number starts at the first cabinet, going back at
    // the last. An out-of-range number is stepped first and then corrected: 99 - 1 = 98 is still
    // too high and gives 64, and -5 + 1 = -4 gives 1.
    const struct
    {
        const char* current;
        int direction;
        const char* next;
    } steps[] = {
        { "Cab 64", +1, "Cab 1" },
        { "Cab 1", -1, "Cab 64" },
        { "Cab 5", +1, "Cab 6" },
        { "Cab 5", -1, "Cab 4" },
        // Texts without a number after "Cab ", those shorter than it included.
        { "Cab x", +1, "Cab 1" },
        { "Cab x", -1, "Cab 64" },
        { "Cab", +1, "Cab 1" },
        { "Cab", -1, "Cab 64" },
        // Numbers outside the library step back into it.
        { "Cab 99", -1, "Cab 64" },
        { "Cab -5", +1, "Cab 1" },
        { "", +1, "Cab 1" },
        { "C", -1, "Cab 64" },
    };
    for (const auto& step : steps)
    {
        // The previous step cleared the lock, so it is set again in each round; otherwise the
        // check that a step clears it would prove nothing after the first.
        lock();
        useCabinet("Cab 2");
        // A damaged program entry, as a bank file may hold it.
        processor.getCurrentProgramObject().setMetadata(Keys::internalCabinet(), Vantor::String(step.current));
        (step.direction > 0 ? page.getNextButton() : page.getPreviousButton()).triggerClick();
        // `triggerClick()` only posts a message, so the click takes effect when the message loop
        // runs.
        runMessageLoop();
        EXPECT_EQ(metadata(Keys::internalCabinet()), step.next) << step.current << " " << step.direction;
        EXPECT_FALSE(locked()) << step.current;
        EXPECT_EQ(parameter(Index::cabModel).getValue(), 0.0f);
    }
}

TEST_F(CabinetPage, FilesOfTheResponsesFolderAreListedAndStepped)
{
    // No file chosen yet: "Load..." alone under "External IRs".
    EXPECT_EQ(items().count(CabViewComponent::firstFileItemId), 0u);

    // Written in the order b, a to show that the list is sorted by name, and with a capital
    // extension to show that case does not matter. The ".aif" file and the directory called
    // "d.wav" must stay out, so id 1002 is absent.
    const juce::File b = writeResponse("b.WAV");
    const juce::File a = writeResponse("a.wav");
    writeResponse("c.aif");
    folder.getChildFile("d.wav").createDirectory();
    lock();
    useResponse(b);
    auto found = items();
    ASSERT_EQ(found.count(1002), 0u);
    EXPECT_EQ(found.at(1000)->text, "a");
    EXPECT_EQ(found.at(1001)->text, "b");
    EXPECT_EQ(page.getSelector().getSelectedId(), 1001);
    EXPECT_EQ(page.getSelector().findColour(juce::ComboBox::textColourId), juce::Colour(0xffffffff));

    // With two files, b is the last, so the next one wraps round to a; the previous one from a
    // wraps back to b.
    page.getNextButton().triggerClick();
    runMessageLoop();
    EXPECT_EQ(metadata(Keys::irPath()), a.getFullPathName());
    EXPECT_EQ(page.getSelector().getSelectedId(), 1000);
    EXPECT_FALSE(locked());
    page.getPreviousButton().triggerClick();
    runMessageLoop();
    EXPECT_EQ(metadata(Keys::irPath()), b.getFullPathName());

    // Choosing a file from the list.
    lock();
    // The notification is synchronous, so the results can be checked without running the message
    // loop.
    page.getSelector().setSelectedId(1000, juce::sendNotificationSync);
    EXPECT_EQ(metadata(Keys::irPath()), a.getFullPathName());
    EXPECT_EQ(parameter(Index::cabModel).getValue(), 1.0f);
    EXPECT_FALSE(locked());

    // The file deleted: its name in red with the reason, the folder's list kept.
    useResponse(b);
    ASSERT_TRUE(b.deleteFile());
    page.populateCabinetSelector();
    EXPECT_EQ(page.getSelector().getText(), "b");
    EXPECT_EQ(page.getSelector().findColour(juce::ComboBox::textColourId), juce::Colour(0xffff0000));
    EXPECT_EQ(page.getSelector().getTooltip(),
              "Error loading IR from path:\n" + b.getFullPathName() + ".\nCheck if the file exists on your drive");
    // Two entries remain although only a.wav is still on the disk.
    EXPECT_EQ(page.getExternalFiles().size(), 2);
}

TEST_F(CabinetPage, AStepOntoAFileTheProcessorRefusesChangesNothing)
{
    const juce::File response = writeResponse("a.wav");
    // The list takes this file in by its name, and its content counts only when the processor is
    // asked to load it. That is how a step can land on a file that is then refused.
    folder.getChildFile("b.wav").replaceWithText("not a sound");
    lock();
    useResponse(response);
    ASSERT_EQ(page.getExternalFiles().size(), 2);
    // With only two files in the list, both arrows lead from a.wav to b.wav, so each click meets
    // the refusal and raises one alert.
    for (juce::Button* arrow : { &page.getNextButton(), &page.getPreviousButton() })
    {
        arrow->triggerClick();
        runMessageLoop();
        EXPECT_EQ(metadata(Keys::irPath()), response.getFullPathName());
        EXPECT_EQ(parameter(Index::cabModel).getValue(), 1.0f);
        EXPECT_TRUE(locked());
        EXPECT_EQ(page.getSelector().getSelectedId(), CabViewComponent::firstFileItemId);
    }
    EXPECT_EQ(errors, 2);
}

TEST_F(CabinetPage, AResponseInAnAiffFileListsTheFolderWithoutSelecting)
{
    writeResponse("x.wav");
    const juce::File aiff = folder.getChildFile("y.aif");
    {
        // The writer owns the output stream, and its destruction at the end of this block
        // completes the file before the page uses it.
        juce::AudioBuffer<float> impulse(1, 8);
        impulse.clear();
        impulse.setSample(0, 0, 1.0f);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::AiffAudioFormat().createWriterFor(new juce::FileOutputStream(aiff), 44100.0, 1, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(impulse, 0, 8);
    }
    useResponse(aiff);
    // Only the WAV file has an item. The AIFF response is in use without an entry to select, which
    // is not an error, so the text colour stays white.
    EXPECT_EQ(items().at(1000)->text, "x");
    EXPECT_EQ(page.getSelector().getSelectedId(), 0);
    EXPECT_EQ(page.getSelector().getText(), "");
    EXPECT_EQ(page.getSelector().findColour(juce::ComboBox::textColourId), juce::Colour(0xffffffff));
}

TEST_F(CabinetPage, LoadTakesOnlyAFileTheProcessorAccepts)
{
    const juce::File response = writeResponse("room.wav");
    const juce::File text = folder.getChildFile("notes.wav");
    text.replaceWithText("not a sound");
    const juce::File pipe = folder.getChildFile("pipe.wav");
    // Opening a pipe for reading normally blocks until something opens it for writing, so a load
    // that simply opened this file would hang the test.
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const juce::File empty = folder.getChildFile("empty.wav");
    empty.create();

    auto load = [this](const juce::File& file)
    {
        fileToChoose = file;
        page.getSelector().setSelectedId(CabViewComponent::loadItemId, juce::sendNotificationSync);
    };
    // Cancelled, then unusable files: the alert for each file, and nothing changes.
    lock();
    // The empty `juce::File` is the cancelled chooser and raises no alert. The other five, a
    // directory, text, a pipe, an empty file and a missing one, raise one each.
    for (const juce::File& refused : { juce::File(), folder, text, pipe, empty, folder.getChildFile("gone.wav") })
    {
        const int errorsBefore = errors;
        load(refused);
        EXPECT_EQ(errors, errorsBefore + (refused == juce::File() ? 0 : 1)) << refused.getFullPathName();
        EXPECT_EQ(metadata(Keys::irPath()), "") << refused.getFullPathName();
        EXPECT_EQ(parameter(Index::cabModel).getValue(), 0.0f);
        EXPECT_TRUE(locked());
        // A combo box reports only changes of selection, so if it stayed on "Load..." choosing
        // that item again would do nothing.
        EXPECT_NE(page.getSelector().getSelectedId(), CabViewComponent::loadItemId);
    }
    // Nothing loaded yet: the chooser opens in the documents folder.
    EXPECT_EQ(chooserStart, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));

    load(response);
    // Still the five alerts of the refused files: an accepted file adds none.
    EXPECT_EQ(errors, 5);
    EXPECT_EQ(metadata(Keys::irPath()), response.getFullPathName());
    EXPECT_EQ(parameter(Index::cabModel).getValue(), 1.0f);
    EXPECT_FALSE(locked());
    EXPECT_EQ(page.getSelector().getText(), "room");
    // Other ".wav" names stand in the folder too, so the expected id is worked out from the file's
    // place in the list.
    EXPECT_EQ(page.getSelector().getSelectedId(),
              1000 + page.getExternalFiles().indexOf(Vantor::File(response.getFullPathName().toRawUTF8())));

    // Then it opens in the response's folder; a refused file keeps the response.
    load(text);
    EXPECT_EQ(chooserStart, folder);
    EXPECT_EQ(metadata(Keys::irPath()), response.getFullPathName());
    EXPECT_EQ(errors, 6);
}
} // namespace
