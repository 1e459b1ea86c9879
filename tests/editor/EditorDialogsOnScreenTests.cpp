// The editor's dialogs in a window on a virtual display: each form of the bar, the cabinet
// selector's alert and its file chooser open inside the editor and draw in its look, never in
// JUCE's stock one. A snapshot of each goes to the test artefacts folder.
#include "tests/WaveFileBytes.h"
#include "tests/editor/OnScreenEditor.h"

#include <algorithm>
#include <functional>

namespace
{
using namespace OnScreenEditor;
namespace Keys = ProcessorMetadataKeys;

// What only JUCE's stock look draws: the default scheme's window, widget and selection grounds and
// its teal, the stock alert icons over a black ground, and the stock folder picture.
const juce::Colour stockColours[] = {
    juce::Colour(0xff323e44), juce::Colour(0xff263238), juce::Colour(0xff181f22), juce::Colour(0xff42a2c8),
    juce::Colour(0xff00464a), juce::Colour(0xff661100), juce::Colour(0xffaaddff), juce::Colour(0xff446c98),
};

bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

int countPixels(const juce::Image& shot, juce::Rectangle<int> area, const std::function<bool(juce::Colour)>& which)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += which(shot.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

int stockPixels(const juce::Image& shot, juce::Rectangle<int> area)
{
    return countPixels(shot, area,
                       [](juce::Colour c)
                       {
                           return std::any_of(std::begin(stockColours), std::end(stockColours),
                                              [c](juce::Colour stock) { return near(c, stock, 3); });
                       });
}

// The dialog drawn inside the editor, whole, in the editor's look, with nothing of the stock look.
void expectInsideTheEditorInItsLook(OnScreen& shown, juce::Component& dialog, const juce::String& artefact)
{
    EXPECT_EQ(dialog.getParentComponent(), shown.editor.get()) << artefact;
    EXPECT_TRUE(dialog.isShowing()) << artefact;
    EXPECT_TRUE(dialog.isCurrentlyModal()) << artefact;
    EXPECT_EQ(&dialog.getLookAndFeel(), &shown.editor->getLookAndFeel()) << artefact;
    EXPECT_TRUE(shown.editor->getLocalBounds().contains(dialog.getBounds())) << artefact;
    const juce::Image shot = shown.editor->createComponentSnapshot(shown.editor->getLocalBounds());
    saveArtefact(shot, artefact);
    EXPECT_EQ(stockPixels(shot, dialog.getBounds()), 0) << artefact;
}

template <typename T>
T* findChild(
    juce::Component& parent, const std::function<bool(T&)>& wanted = [](T&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<T*>(child); typed != nullptr && wanted(*typed))
            return typed;
        if (auto* found = findChild<T>(*child, wanted))
            return found;
    }
    return nullptr;
}

juce::TextButton* buttonNamed(juce::Component& dialog, const juce::String& text)
{
    return findChild<juce::TextButton>(dialog, [text](juce::TextButton& b) { return b.getButtonText() == text; });
}

class EditorDialogsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(windowManagerAtomsMade);
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeResponse(const juce::String& name)
    {
        const juce::File file = folder.getChildFile(name);
        WaveFileBytes{ 48000.0, 1, 32, { 1.0f, 0.5f } }.write(file.getFullPathName().toStdString());
        return file;
    }

    juce::String irPath(OnScreen& shown)
    {
        const Vantor::Variant& value = shown.processor->getProgramMetadata(Keys::irPath());
        return value.isString() ? juce::String::fromUTF8(value.getStringRef().toRawUTF8()) : juce::String();
    }

    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("responses", "", false);
};
} // namespace

// Every form of the bar, with its product mark where the form has one.
TEST_F(EditorDialogsOnScreen, TheBarsFormsDrawInTheEditorsLook)
{
    const struct
    {
        const char* artefact;
        BarDialogs::Form form;
    } forms[] = {
        { "dialog-warning",
          BarDialogs::warning("Current preset is not saved and will be discarded, do you wish to continue?") },
        { "dialog-error-with-keys", BarDialogs::error("Manual not found, please reinstall the plug-in", true) },
        { "dialog-error-without-keys", BarDialogs::error("Error writing the bank file.", false) },
        { "dialog-text-entry",
          BarDialogs::textEntry("Create new Bank", "Enter the new Bank name:", "BankName", "My Bank") },
        { "dialog-confirmation", BarDialogs::confirmation("Remove bank", "Are you sure to delete 'Live'?") },
    };
    OnScreen shown;
    for (const auto& [artefact, form] : forms)
    {
        int answers = 0;
        shown.editor->getDialogs().show(form, [&answers](int, const juce::String&) { ++answers; });
        runMessageLoop();
        juce::AlertWindow* window = shown.question();
        ASSERT_NE(window, nullptr) << artefact;
        expectInsideTheEditorInItsLook(shown, *window, artefact);
        // The mark stands whole in the room left of the text, in amber.
        const juce::Image shot = shown.editor->createComponentSnapshot(shown.editor->getLocalBounds());
        const auto markArea = juce::Rectangle<int>(20, 28, 40, 40) + window->getPosition();
        EXPECT_GT(countPixels(shot, markArea, [](juce::Colour c) { return near(c, juce::Colour(0xffffb23a), 24); }), 40)
            << artefact;
        window->exitModalState(0);
        runMessageLoop();
        EXPECT_EQ(answers, 1) << artefact;
    }
}

// The alert for a file the processor refuses: inside the editor, one "OK" that answers no key.
TEST_F(EditorDialogsOnScreen, TheCabinetAlertHasOneOKAndNoKeys)
{
    OnScreen shown;
    shown.editor->setCurrentView(Editor::cabinetPage);
    CabViewComponent& page = shown.editor->getCabinetPage();
    page.showInvalidAudioFileError();
    runMessageLoop();
    ASSERT_NE(page.getAlerts(), nullptr);
    juce::AlertWindow* alert = page.getAlerts()->getWindow();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "Error");
    EXPECT_EQ(alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    ASSERT_EQ(alert->getNumButtons(), 1);
    expectInsideTheEditorInItsLook(shown, *alert, "cabinet-alert");

    for (int key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        shown.type(key);
        ASSERT_EQ(page.getAlerts()->getWindow(), alert) << key;
        EXPECT_TRUE(alert->isCurrentlyModal()) << key;
    }
    juce::TextButton* ok = buttonNamed(*alert, "OK");
    ASSERT_NE(ok, nullptr);
    ok->triggerClick();
    runMessageLoop(50);
    EXPECT_EQ(page.getAlerts()->getWindow(), nullptr);
}

// "Load...": the chooser opens inside the editor in the folder of the response playing, and what
// it opens becomes the response; "Cancel" changes nothing.
TEST_F(EditorDialogsOnScreen, TheFileChooserOpensInsideTheEditorAndLoadsTheChosenFile)
{
    const juce::File playing = writeResponse("Playing.wav"), chosen = writeResponse("Chosen.wav");
    OnScreen shown;
    ASSERT_TRUE(
        shown.processor->setProgramMetadata(Keys::irPath(), Vantor::String(playing.getFullPathName().toRawUTF8()))
            .wasOk());
    shown.editor->setCurrentView(Editor::cabinetPage);
    CabViewComponent& page = shown.editor->getCabinetPage();

    auto open = [&]() -> EditorFileChooser*
    {
        page.populateCabinetSelector();
        page.getSelector().setSelectedId(CabViewComponent::loadItemId, juce::sendNotificationSync);
        // The list of the folder is read in the background.
        for (int i = 0; i < 20; ++i)
            runMessageLoop();
        return page.getFileChooser();
    };

    EditorFileChooser* chooser = open();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->getBrowser().getRoot(), folder);
    EXPECT_EQ(chooser->getBox().getName(), "Select an Impulse Response file to load...");
    expectInsideTheEditorInItsLook(shown, chooser->getBox(), "cabinet-file-chooser");
    auto press = [&](const char* text)
    {
        juce::TextButton* button = buttonNamed(chooser->getBox(), text);
        ASSERT_NE(button, nullptr) << text;
        button->triggerClick();
        runMessageLoop(50);
        EXPECT_FALSE(chooser->getBox().isVisible()) << text;
    };
    press("Cancel");
    EXPECT_EQ(irPath(shown), playing.getFullPathName());

    chooser = open();
    ASSERT_NE(chooser, nullptr);
    chooser->getBrowser().setFileName(chosen.getFileName());
    press("Open");
    EXPECT_EQ(irPath(shown), chosen.getFullPathName());
    EXPECT_EQ(shown.processor->getParameters()[ProcessorParameters::cabModel]->getValue(), 1.0f);
}
