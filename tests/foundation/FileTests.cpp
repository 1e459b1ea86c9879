/*
 * Exercises Vantor::File on a real folder tree: how text becomes an absolute path, how names and
 * parents are split off, and what creating, deleting, listing and sorting do and report. Many
 * tests turn text into a File with file() and the outcome back into text with pathOf(). The
 * fixture makes the temporary root the working folder, so relative input resolves to a known
 * place. Larger sets of cases sit in tables, and the input is streamed into the failure message to
 * tell which row failed.
 */
#include "foundation/File.h"

#include "tests/foundation/FileTestFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

using Vantor::File;
using Vantor::String;

namespace
{
std::string pathOf(const File& file)
{
    // A null path gets a marker of its own, because an empty path is a valid outcome that tests
    // compare with "".
    return file.getPath().isNull() ? std::string("<null File>") : file.getPath().toStdString();
}

File file(const std::string& text)
{
    return File(String::fromStdString(text));
}
} // namespace

class FileTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        // Has to follow the base SetUp, which fills root and saves the old working folder that
        // TearDown returns to.
        std::filesystem::current_path(root);
    }
};

TEST_F(FileTest, PathVariablesExpandOnlyAtTheStart)
{
    const std::string home = path("home");
    // No user-dirs.dirs file exists in this fresh home, so the user folders fall back to standard
    // names below HOME. An unknown or differently cased variable empties the whole path, tail
    // included: "${nothing}/x" gives "". Text that does not start with a variable, or lacks the
    // closing brace, is an ordinary relative name under root.
    const struct
    {
        const char* text;
        std::string expected;
    } cases[] = {
        { "${documents}/Banks", home + "/Documents/Banks" },
        { "${temp}", path("tmp") },
        { "${temp}/", path("tmp") },
        { "${home}", home },
        { "${desktop}", home + "/Desktop" },
        { "${music}", home + "/Music" },
        { "${videos}", home + "/Videos" },
        { "${pictures}", home + "/Pictures" },
        { "${user_application_data}/x", home + "/.config/x" },
        { "${programs}", "/usr" },
        { "${current_working_directory}/a", root + "/a" },
        { "${current_executable_file}", std::filesystem::read_symlink("/proc/self/exe").string() },
        { "${host_application_path}", std::filesystem::read_symlink("/proc/self/exe").string() },
        { "${nothing}", "" },
        { "${nothing}/x", "" },
        { "${Temp}", "" },
        { "a${temp}", root + "/a${temp}" },
        { "${temp", root + "/${temp" },
    };

    for (const auto& c : cases)
        EXPECT_EQ(pathOf(file(c.text)), c.expected) << c.text;
}

TEST_F(FileTest, EnvironmentChoosesTemporaryAndConfigurationFolders)
{
    // The trailing slash is dropped on the way: "/var/tmp/" comes back as "/var/tmp".
    setenv("TMPDIR", "/var/tmp/", 1);
    setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    EXPECT_EQ(pathOf(file("${temp}")), "/var/tmp");
    EXPECT_EQ(pathOf(file("${user_application_data}")), path("config"));

    // Relative or empty values are not folders; the defaults hold.
    setenv("TMPDIR", "relative", 1);
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(pathOf(file("${temp}")), "/tmp");
    EXPECT_EQ(pathOf(file("${user_application_data}")), path("home/.config"));
}

TEST_F(FileTest, UserFoldersComeFromTheUserDirsFileWhenTheyExist)
{
    makeFolder("home/.config");
    makeFolder("home/My Docs");
    makeFolder("home/Tunes");
    // The file mixes a folder that does not exist, an indented second line for the same name, an
    // unquoted absolute path, and an entry whose only folder is missing. Documents resolves to the
    // line whose folder exists, while pictures falls back to the default, as does desktop, which
    // has no line.
    writeFile("home/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                             "XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\n"
                                             "  XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n"
                                             "XDG_MUSIC_DIR=" +
                                                 path("home/Tunes") +
                                                 "\n"
                                                 "XDG_PICTURES_DIR=\"$HOME/NotThere\"\n");

    EXPECT_EQ(pathOf(file("${documents}/Banks")), path("home/My Docs/Banks"));
    EXPECT_EQ(pathOf(file("${music}")), path("home/Tunes"));
    EXPECT_EQ(pathOf(file("${pictures}")), path("home/Pictures"));
    EXPECT_EQ(pathOf(file("${desktop}")), path("home/Desktop"));
}

TEST_F(FileTest, CommonApplicationDataIsTheDataFolderHoldingTheProduct)
{
    makeFolder("share1");
    // Only share2 holds the product folder, so it is chosen although share1 comes earlier in the
    // list.
    makeFolder("share2/Orvo/Sonorum/Tavish Orrin");
    const std::string dataDirs = path("share1") + ":" + path("share2") + "/";

    setenv("XDG_DATA_DIRS", dataDirs.c_str(), 1);
    EXPECT_EQ(pathOf(file("${common_application_data}")), path("share2"));

    // Neither folder holds the product now, so the first absolute entry is the answer; the empty
    // entry before it is passed over.
    setenv("XDG_DATA_DIRS", (":" + path("share1") + ":" + path("share3")).c_str(), 1);
    EXPECT_EQ(pathOf(file("${common_application_data}")), path("share1"));

    setenv("XDG_DATA_DIRS", path("share1").c_str(), 1);
    EXPECT_EQ(pathOf(file("${common_application_data}")), path("share1"));

    // A relative and an empty entry leave nothing usable, and the fixed default folder takes over.
    setenv("XDG_DATA_DIRS", "relative:", 1);
    EXPECT_EQ(pathOf(file("${common_application_data}")), "/usr/local/share");
}

TEST_F(FileTest, SpecialLocationsByType)
{
    EXPECT_EQ(pathOf(File::getSpecialLocation(File::tempDirectory)), path("tmp"));
    EXPECT_EQ(pathOf(File::getSpecialLocation(File::commonDocumentsDirectory)), path("home/Public"));
    // 16 and -1 name no location, so the File is null; -1 is also what getSpecialLocationType
    // reports for text without a closing brace.
    EXPECT_TRUE(File::getSpecialLocation(16).getPath().isNull());
    EXPECT_TRUE(File::getSpecialLocation(-1).getPath().isNull());
    EXPECT_EQ(File::getSpecialLocationType(String("${temp}")), 10);
    EXPECT_EQ(File::getSpecialLocationType(String("${temp")), -1);
    EXPECT_EQ(pathOf(File::getCurrentWorkingDirectory()), root);
}

TEST_F(FileTest, NormalisesToAbsolutePathsWithoutTrailingSeparators)
{
    // Trailing separators go, but doubled ones inside stay: "/a//b" is kept while "//" shrinks to
    // "/". Relative text is resolved against the working folder, and "../a" first drops the last
    // component of root. Empty text stays empty instead of becoming the working folder.
    const struct
    {
        const char* text;
        std::string expected;
    } cases[] = {
        { "/a/b/", "/a/b" },
        { "/a/b///", "/a/b" },
        { "/", "/" },
        { "//", "/" },
        { "/a//b", "/a//b" },
        { "a/b", root + "/a/b" },
        { "./a", root + "/a" },
        { "../a", std::filesystem::path(root).parent_path().string() + "/a" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ(pathOf(file(c.text)), c.expected) << c.text;

    // A File built from a default String has an empty path, whereas a default File has a null one.
    EXPECT_EQ(pathOf(File(String())), "");
    EXPECT_TRUE(File().getPath().isNull());
}

TEST_F(FileTest, ChildFilesResolveLeadingDotSegments)
{
    const File base = file("/a/b");
    // Only dot segments at the front are resolved, and climbing stops at the root: from /a/b,
    // "../../../x" gives /x. A dot segment further in stays as written, and names that merely
    // begin with dots are ordinary children. A child that starts with a slash replaces the base
    // altogether.
    const struct
    {
        const char* relative;
        const char* expected;
    } cases[] = {
        { "../x", "/a/x" },
        { "./x", "/a/b/x" },
        { "..", "/a" },
        { "../..", "/" },
        { "../../../x", "/x" },
        { "/y", "/y" },
        { ".hidden", "/a/b/.hidden" },
        { "..x", "/a/b/..x" },
        { "x/../y", "/a/b/x/../y" },
        { "x/", "/a/b/x" },
        { "", "/a/b" },
    };

    for (const auto& c : cases)
        EXPECT_EQ(pathOf(base.getChildFile(String(c.relative))), c.expected) << c.relative;

    // The root already ends in a separator, so joining must not add a second one and give "//x".
    EXPECT_EQ(pathOf(file("/").getChildFile(String("x"))), "/x");
}

TEST_F(FileTest, NamesExtensionsAndParents)
{
    // The extension starts at the last dot of the name, so "bank.json.bak" splits into "bank.json"
    // and ".bak". When the only dot comes first, as in ".bank", stem and extension are both the
    // whole name. Dots in parent folders do not count, and the root is its own parent.
    const struct
    {
        const char* path;
        const char* name;
        const char* stem;
        const char* extension;
        const char* parent;
    } cases[] = {
        { "/a/bank.json.bak", "bank.json.bak", "bank.json", ".bak", "/a" },
        { "/a/.bank", ".bank", ".bank", ".bank", "/a" },
        { "/a.b/c", "c", "c", "", "/a.b" },
        { "/a", "a", "a", "", "/" },
        { "/", "", "", "", "/" },
    };

    for (const auto& c : cases)
    {
        const File f = file(c.path);
        EXPECT_EQ(f.getFileName(true).toStdString(), c.name) << c.path;
        EXPECT_EQ(f.getFileName(false).toStdString(), c.stem) << c.path;
        EXPECT_EQ(f.getFileExtension(true).toStdString(), c.extension) << c.path;
        // Skips the dot by starting at the second character; the check on the first keeps an empty
        // extension from being read past its end.
        EXPECT_EQ(f.getFileExtension(false).toStdString(), c.extension[0] == '.' ? c.extension + 1 : c.extension)
            << c.path;
        EXPECT_EQ(pathOf(f.getParentDirectory()), c.parent) << c.path;
    }

    // A null File answers with a marker text, an empty one with an empty name.
    EXPECT_EQ(File().getFileName(true).toStdString(), "<null>");
    EXPECT_EQ(file("").getFileName(true).toStdString(), "");
}

TEST_F(FileTest, EqualityIgnoresCaseAndNeverMatchesNull)
{
    // The normalised paths are compared, so letter case and a trailing slash make no difference,
    // even where the file system would hold two separate files.
    EXPECT_TRUE(file("/A/b") == file("/a/B"));
    EXPECT_TRUE(file("/a/b/") == file("/a/b"));
    EXPECT_FALSE(file("/a/b") == file("/a/c"));
    // A null File differs even from another null File, so == cannot serve as a test for null; ask
    // getPath().isNull() instead.
    EXPECT_FALSE(File() == File());
    EXPECT_TRUE(file("/x").isAbsolutePath());
    EXPECT_FALSE(File().isAbsolutePath());
    EXPECT_FALSE(file("").isAbsolutePath());
}

TEST_F(FileTest, QueriesAskTheFileSystem)
{
    makeFolder("folder");
    writeFile("five", "12345");

    // A folder reports size 0 although it exists, and so does a missing path, so a size of 0 alone
    // says nothing about what is there.
    const struct
    {
        std::string path;
        bool exists, isFile, isDirectory;
        int64_t size;
    } cases[] = {
        { path("five"), true, true, false, 5 },
        { path("folder"), true, false, true, 0 },
        { path("missing"), false, false, false, 0 },
        { "", false, false, false, 0 },
    };

    for (const auto& c : cases)
    {
        const File f = file(c.path);
        EXPECT_EQ(f.exists(), c.exists) << c.path;
        EXPECT_EQ(f.isFile(), c.isFile) << c.path;
        EXPECT_EQ(f.isDirectory(), c.isDirectory) << c.path;
        EXPECT_EQ(f.existsAsFile(), c.isFile) << c.path;
        EXPECT_EQ(f.existsAsDirectory(), c.isDirectory) << c.path;
        EXPECT_EQ(f.getSize(), c.size) << c.path;
    }

    EXPECT_FALSE(File().exists());
    // The rewritten file must report its new length, so a size may not be remembered for a path.
    writeFile("five", "1234567");
    EXPECT_EQ(file(path("five")).getSize(), 7);
}

TEST_F(FileTest, CreateMakesMissingParentsAndKeepsExistingFiles)
{
    const File nested = file(path("x/y/z.txt"));
    const Vantor::Result created = nested.create();
    EXPECT_TRUE(created.wasOk());
    EXPECT_EQ(created.getMessage().toStdString(), "OK");
    EXPECT_TRUE(nested.existsAsFile());
    EXPECT_EQ(nested.getSize(), 0);

    // Creating again succeeds and leaves the content alone. Only the message differs, so a caller
    // that needs to know whether the file is new cannot rely on wasOk().
    writeFile("x/y/z.txt", "keep");
    const Vantor::Result again = nested.create();
    EXPECT_TRUE(again.wasOk());
    EXPECT_EQ(again.getMessage().toStdString(), "File already exists");
    EXPECT_EQ(readFile(path("x/y/z.txt")), "keep");

    // An empty path has no parent that could be made, so creation already fails at that step.
    EXPECT_EQ(file("").create().getMessage().toStdString(), "Cannot create parent directory");
    EXPECT_FALSE(file("").create().wasOk());
}

TEST_F(FileTest, CreateDirectoryMakesEveryMissingLevel)
{
    const File deep = file(path("p/q/r"));
    const Vantor::Result created = deep.createDirectory();
    EXPECT_TRUE(created.wasOk());
    EXPECT_EQ(created.getMessage().toStdString(), "OK");
    EXPECT_TRUE(deep.isDirectory());

    const Vantor::Result again = deep.createDirectory();
    EXPECT_TRUE(again.wasOk());
    EXPECT_EQ(again.getMessage().toStdString(), "Directory already exists");
    EXPECT_EQ(file("/").createDirectory().getMessage().toStdString(), "Directory already exists");

    // A file in the way is the system's error, passed up from the level that failed.
    writeFile("blocker", "");
    // The climb from leaf reaches blocker, which exists but is no folder. Making a folder of that
    // name fails with EEXIST, and leaf returns the text of that error.
    const Vantor::Result blocked = file(path("blocker/sub/leaf")).createDirectory();
    EXPECT_FALSE(blocked.wasOk());
    // The code stays 0 on this failure too, so the cause can be read only from the message.
    EXPECT_EQ(blocked.getCode(), 0);
    EXPECT_EQ(blocked.getMessage().toStdString(), std::strerror(EEXIST));
    EXPECT_FALSE(file(path("blocker/sub")).exists());

    const Vantor::Result underFile = file(path("blocker/name.txt")).create();
    EXPECT_FALSE(underFile.wasOk());
}

TEST_F(FileTest, DeleteRemovesFilesAndEmptyFoldersOnly)
{
    makeFolder("full/inner");
    makeFolder("empty");
    writeFile("doomed", "x");

    // Deleting what is not there counts as success and says "OK", while a real deletion further
    // down succeeds with a null message.
    const Vantor::Result missing = file(path("missing")).deleteFile();
    EXPECT_TRUE(missing.wasOk());
    EXPECT_EQ(missing.getMessage().toStdString(), "OK");

    // A folder with content is refused, again with a null message, so wasOk() is what tells this
    // outcome from a real deletion.
    const Vantor::Result full = file(path("full")).deleteFile();
    EXPECT_FALSE(full.wasOk());
    EXPECT_TRUE(full.getMessage().isNull());
    EXPECT_TRUE(file(path("full")).exists());

    for (const char* name : { "empty", "doomed" })
    {
        const Vantor::Result removed = file(path(name)).deleteFile();
        EXPECT_TRUE(removed.wasOk()) << name;
        EXPECT_TRUE(removed.getMessage().isNull()) << name;
        EXPECT_FALSE(file(path(name)).exists()) << name;
    }
}

namespace
{
// Drains the iterator into a set, because the file system promises no order, and checks that one
// more next() after the end gives a null File.
std::set<std::string> listing(const File& target)
{
    std::set<std::string> names;
    auto children = target.iterateChildren();

    while (children.hasNext())
        names.insert(pathOf(children.next()));

    EXPECT_TRUE(children.next().getPath().isNull());
    return names;
}
} // namespace

TEST_F(FileTest, ListingYieldsEveryEntryWithDotsAndListsTheFolderOfAFile)
{
    makeFolder("empty");
    makeFolder("some/sub");
    writeFile("some/a.bank", "");

    const std::string empty = path("empty"), some = path("some");
    // The "." and ".." entries are part of the listing even for an empty folder, so code that
    // walks down a tree has to skip them or it would never end.
    EXPECT_EQ(listing(file(empty)), (std::set<std::string>{ empty + "/.", empty + "/.." }));

    const std::set<std::string> expected{ some + "/.", some + "/..", some + "/sub", some + "/a.bank" };
    EXPECT_EQ(listing(file(some)), expected);
    // Given a file, the iterator lists the folder the file lies in, so the result matches that of
    // the folder itself.
    EXPECT_EQ(listing(file(some + "/a.bank")), expected);
    EXPECT_TRUE(listing(file(path("missing/child"))).empty());
}

TEST_F(FileTest, ComparatorPutsFoldersFirstThenNamesIgnoringCase)
{
    // The entries must really exist, because a path alone does not tell whether it names a folder
    // or a file.
    makeFolder("b");
    makeFolder("C");
    for (const char* name : { "A", "a.bank", "B.bank" })
        writeFile(name, "");

    std::vector<File> files;
    for (const char* name : { "B.bank", "A", "b", "a.bank", "C" })
        files.push_back(file(path(name)));

    const auto& comparator = File::CaseInsensitiveTypeAndNameComparator::getInstance();
    // std::sort needs a strict less-than, which the sign of the three-way result provides.
    std::sort(files.begin(), files.end(), [&](const File& x, const File& y) { return comparator.compare(x, y) < 0; });

    std::vector<std::string> names;
    for (const File& f : files)
        names.push_back(f.getFileName(true).toStdString());

    // Folders b and C lead although A would come first by letter. Within each group case is
    // ignored, so a.bank stands before B.bank.
    EXPECT_EQ(names, (std::vector<std::string>{ "b", "C", "A", "a.bank", "B.bank" }));
    EXPECT_EQ(comparator.compare(file(path("b")), file(path("A"))), -1);
    EXPECT_EQ(comparator.compare(file(path("A")), file(path("b"))), 1);
    // Only type and name count, so files of the same name in different folders compare as 0 and
    // equals() accepts them.
    EXPECT_EQ(comparator.compare(file(path("a.bank")), file("/elsewhere/A.BANK")), 0);
    EXPECT_TRUE(comparator.equals(file(path("a.bank")), file("/elsewhere/A.BANK")));
    EXPECT_FALSE(comparator.equals(file(path("b")), file(path("A"))));
}

TEST(LastErrorResultTest, DescribesErrnoOrSuccess)
{
    // errno is set by hand, so no real failure is needed. The two calls below both read it, and
    // the first must leave it at 0 for the second to say "OK".
    errno = 0;
    EXPECT_TRUE(Vantor::getLastErrorResult().wasOk());
    EXPECT_EQ(Vantor::getLastErrorResult().getMessage().toStdString(), "OK");

    errno = ENOENT;
    // The result is stored at once, because later library calls may change errno.
    const Vantor::Result failure = Vantor::getLastErrorResult();
    EXPECT_FALSE(failure.wasOk());
    EXPECT_EQ(failure.getCode(), 0);
    EXPECT_EQ(failure.getMessage().toStdString(), std::strerror(ENOENT));
}
