/*
 * Checks how an application's identity is stored and how its derived texts follow from it: version
 * texts, full name, identifier and plugin code. The first tests use ApplicationDescriptor alone,
 * setting one property and reading the texts that depend on it. The audio variant adds channel
 * counts, a flag, a file type and a banks folder. The folder test runs inside a TemporaryHome, so
 * its paths are predictable and stay out of the real home.
 */
#include "framework/AudioApplicationDescriptor.h"
#include "tests/foundation/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using Vantor::ApplicationDescriptor;
using Vantor::AudioApplicationDescriptor;
using Vantor::String;

namespace
{

std::string text(const String& s)
{
    return s.toStdString();
}

} // namespace

TEST(ApplicationDescriptor, DefaultsAreThePlaceholderIdentity)
{
    const ApplicationDescriptor descriptor;

    EXPECT_EQ(descriptor.getPluginCode(), 0);
    // The version is one integer whose decimal digits are the parts, so 100 reads as 0.1.0 or,
    // with the fourth part, 0.1.0.0.
    EXPECT_EQ(descriptor.getVersionNumber(), 100);
    EXPECT_EQ(descriptor.getNumParameters(), 0);
    EXPECT_EQ(text(descriptor.getVersionText(false)), "0.1.0");
    EXPECT_EQ(text(descriptor.getVersionText(true)), "0.1.0.0");
    // The initial full name has no architecture suffix. It appears once a setter rebuilds the
    // text, as the tests below expect even after 100 is set again.
    EXPECT_EQ(text(descriptor.getFullName()), "My Application v0.1.0");
    EXPECT_EQ(text(descriptor.getDisplayName()), "My Application");
    EXPECT_EQ(text(descriptor.getDescription()), "My Application Description");
    EXPECT_EQ(text(descriptor.getVendor()), "Vantor Amps");
    EXPECT_EQ(text(descriptor.getIdentifier()), "com.vantoramps.myapplication");
    EXPECT_EQ(text(descriptor.getBuild()), "0");
    EXPECT_EQ(text(descriptor.getSecondVersionText()), "0.0.0");
    EXPECT_TRUE(descriptor.getAuxiliaryText().isNull());
    EXPECT_FALSE(descriptor.getWebSite().isNullOrEmpty());
    EXPECT_FALSE(descriptor.getEmail().isNullOrEmpty());
}

TEST(ApplicationDescriptor, VersionNumberGivesBothTexts)
{
    struct Case
    {
        int number;
        const char* three;
        const char* four;
    };
    const Case cases[] = {
        { 1500, "1.5.0", "1.5.0.0" },
        { 100, "0.1.0", "0.1.0.0" },
        { 12345, "12.3.4", "12.3.4.5" },
        { 0, "0.0.0", "0.0.0.0" },
    };

    for (const Case& c : cases)
    {
        ApplicationDescriptor descriptor;
        descriptor.setVersionNumber(c.number);
        EXPECT_EQ(text(descriptor.getVersionText(false)), c.three) << c.number;
        EXPECT_EQ(text(descriptor.getVersionText(true)), c.four) << c.number;
        EXPECT_EQ(text(descriptor.getFullName()), std::string("My Application v") + c.three + " x86_64");
    }
}

TEST(ApplicationDescriptor, VersionTextCountsThousandsToOnes)
{
    struct Case
    {
        const char* text;
        int number;
        const char* three;
        const char* four;
    };
    const Case cases[] = {
        { "1.5.0", 1500, "1.5.0", "1.5.0.0" },
        { "1.5", 1500, "1.5.0", "1.5.0.0" },
        { "1.4", 1400, "1.4.0", "1.4.0.0" },
        { "1.5.0.7", 1507, "1.5.0", "1.5.0.7" },
        { "2.0.0.0.9", 2000, "2.0.0", "2.0.0.0" },
        { "1.10.0", 2000, "2.0.0", "2.0.0.0" },
        { "..1..3.", 1300, "1.3.0", "1.3.0.0" },
        { "x.5", 500, "0.5.0", "0.5.0.0" },
        { "", 0, "0.0.0", "0.0.0.0" },
    };

    for (const Case& c : cases)
    {
        ApplicationDescriptor descriptor;
        descriptor.setVersionText(String(c.text));
        EXPECT_EQ(descriptor.getVersionNumber(), c.number) << c.text;
        // Both texts are read back from the descriptor, so they show the normalised version rather
        // than the string that was set.
        EXPECT_EQ(text(descriptor.getVersionText(false)), c.three) << c.text;
        EXPECT_EQ(text(descriptor.getVersionText(true)), c.four) << c.text;
    }
}

TEST(ApplicationDescriptor, NameAndVendorRebuildTheIdentifier)
{
    ApplicationDescriptor descriptor;
    descriptor.setVendor(String("A B"));
    descriptor.setName(String("My Synth"));
    // The identifier is "com", the vendor and the name joined by dots, in lower case and without
    // spaces.
    EXPECT_EQ(text(descriptor.getIdentifier()), "com.ab.mysynth");
    EXPECT_EQ(text(descriptor.getFullName()), "My Synth v0.1.0 x86_64");

    // A new vendor rebuilds the identifier but must leave the full name alone, which does not
    // contain the vendor.
    descriptor.setVendor(String("C"));
    EXPECT_EQ(text(descriptor.getIdentifier()), "com.c.mysynth");
    EXPECT_EQ(text(descriptor.getFullName()), "My Synth v0.1.0 x86_64");
}

TEST(ApplicationDescriptor, DisplayNameFallsBackToTheName)
{
    ApplicationDescriptor descriptor;
    // An empty display name acts as if none were set, so the name shows through.
    descriptor.setDisplayName(String(""));
    EXPECT_EQ(text(descriptor.getDisplayName()), "My Application");

    descriptor.setDisplayName(String("Shown"));
    EXPECT_EQ(text(descriptor.getDisplayName()), "Shown");
    // Setting a display name must not rename the application, since the identifier and equality
    // depend on the name.
    EXPECT_EQ(text(descriptor.getName()), "My Application");
}

TEST(ApplicationDescriptor, EqualityNeedsCodeAndName)
{
    ApplicationDescriptor a;
    ApplicationDescriptor b;
    EXPECT_TRUE(a.equals(b));

    b.setPluginCode(ApplicationDescriptor::makePluginCode("Osnv"));
    EXPECT_FALSE(a.equals(b));

    // With the codes made equal again, the name is the one difference left, and a change of case
    // is enough to fail the comparison.
    a.setPluginCode(b.getPluginCode());
    a.setName(String("my application"));
    EXPECT_FALSE(a.equals(b));
}

TEST(ApplicationDescriptor, PluginCodePutsTheFirstCharacterHighest)
{
    // Each character fills one byte, the first one the top byte, so "Osnv" becomes 0x4F736E76.
    EXPECT_EQ(ApplicationDescriptor::makePluginCode("Osnv"), ('O' << 24) | ('s' << 16) | ('n' << 8) | 'v');
}

TEST(AudioApplicationDescriptor, DefaultsAndSetters)
{
    AudioApplicationDescriptor descriptor;
    EXPECT_EQ(descriptor.getNumInputs(), 2);
    EXPECT_EQ(descriptor.getNumOutputs(), 2);
    EXPECT_FALSE(descriptor.getFlag());
    EXPECT_EQ(text(descriptor.getFileType()), "json");

    descriptor.setNumInputs(1);
    descriptor.setNumOutputs(4);
    descriptor.setFlag(true);
    descriptor.setFileType(String("bank"));
    EXPECT_EQ(descriptor.getNumInputs(), 1);
    EXPECT_EQ(descriptor.getNumOutputs(), 4);
    EXPECT_TRUE(descriptor.getFlag());
    EXPECT_EQ(text(descriptor.getFileType()), "bank");
}

namespace
{

// Points HOME, TMPDIR and the XDG folders into a fresh temporary folder for the test's lifetime.
class TemporaryHome : public TemporaryUserFolders
{
public:
    // The base runs first, saving and unsetting the variables and creating the folder, so the
    // values set here are undone by its destructor. XDG_RUNTIME_DIR is not pointed anywhere and
    // stays unset. If the folder could not be made, root is empty and the paths would start at
    // "/", so a test has to check root before using them.
    TemporaryHome() : TemporaryUserFolders("vantor-home"), root(getRoot())
    {
        setenv("HOME", root.c_str(), 1);
        setenv("TMPDIR", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/.cache").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root + "/share").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (root + "/Documents").c_str(), 1);
    }

    // A copy for direct access, initialised after the base, whose own member of this name is
    // private.
    const std::string root;
};

} // namespace

// The default folder is made once per process, from the first descriptor that asks; the override
// wins only while it exists as a directory.
TEST(AudioApplicationDescriptor, BanksFolderOverrideOnlyWhileItExists)
{
    const TemporaryHome home;
    ASSERT_FALSE(home.root.empty());
    const std::string root = home.root;

    AudioApplicationDescriptor descriptor;
    descriptor.setVendor(String("Some Vendor"));
    descriptor.setName(String("Some Name"));
    // This must be the first request for the banks folder in the process. A test that asks earlier
    // would fix the path for its own vendor, name and folders, and the next check would fail.
    const Vantor::File defaultFolder = descriptor.getBanksFolder();
    EXPECT_EQ(text(defaultFolder.getPath()), root + "/Documents/Some Vendor/Some Name/Banks");

    // The path names no directory, so the override is passed over and the default is returned.
    descriptor.setBanksFolder(String((root + "/missing").c_str()));
    EXPECT_EQ(descriptor.getBanksFolder().getPath(), defaultFolder.getPath());

    std::filesystem::create_directories(root + "/chosen");
    descriptor.setBanksFolder(String((root + "/chosen").c_str()));
    EXPECT_EQ(text(descriptor.getBanksFolder().getPath()), root + "/chosen");

    // Another descriptor asking later still gets the folder made first.
    AudioApplicationDescriptor other;
    EXPECT_EQ(other.getBanksFolder().getPath(), defaultFolder.getPath());
    // Asking for the default folder yields a path without creating the directory.
    EXPECT_FALSE(std::filesystem::exists(text(defaultFolder.getPath())));
}
