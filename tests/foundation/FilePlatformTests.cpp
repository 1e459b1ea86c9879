/*
 * Checks the file calls of Vantor::Platform against the real file system, inside the temporary
 * folder that the fixture sets up. A failure shows first in the return value, false or -1, and
 * then in errno, which is compared directly after the call that sets it.
 */
#include "foundation/Platform.h"

#include "tests/foundation/FileTestFolder.h"

#include <cerrno>

class FilePlatformTest : public FileTestFolder
{
};

TEST_F(FilePlatformTest, AtomicReplaceSwapsInTheFinishedFile)
{
    writeFile("bank", "old");
    writeFile("bank.tmp", "new content");

    EXPECT_TRUE(Vantor::Platform::replaceFileAtomically(path("bank.tmp").c_str(), path("bank").c_str()));
    EXPECT_EQ(readFile(path("bank")), "new content");
    EXPECT_FALSE(std::filesystem::exists(path("bank.tmp")));

    // A missing source leaves the target alone and says why.
    errno = 0;
    EXPECT_FALSE(Vantor::Platform::replaceFileAtomically(path("gone.tmp").c_str(), path("bank").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(readFile(path("bank")), "new content");

    // No target exists yet, so here the replacement acts as a plain rename.
    writeFile("fresh.tmp", "first");
    EXPECT_TRUE(Vantor::Platform::replaceFileAtomically(path("fresh.tmp").c_str(), path("fresh").c_str()));
    EXPECT_EQ(readFile(path("fresh")), "first");
}

TEST_F(FilePlatformTest, LowLevelFileCallsReportFailures)
{
    using namespace Vantor::Platform;
    makeFolder("folder");

    errno = 0;
    EXPECT_EQ(openForReading(path("folder").c_str()), -1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(openForReading(path("missing").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(openForWriting(path("missing/x").c_str()), -1);

    const int fd = openForWriting(path("data").c_str());
    ASSERT_GE(fd, 0);
    // Qualified because the fixture's own writeFile member would hide the platform function inside
    // a test body.
    EXPECT_EQ(Vantor::Platform::writeFile(fd, "abcdef", 6), 6);
    EXPECT_TRUE(truncateFile(fd, 4));
    // Six bytes cut to four put the end at offset 4.
    EXPECT_EQ(seekFileToEnd(fd), 4);
    EXPECT_TRUE(syncFile(fd));
    EXPECT_TRUE(closeFile(fd));
    EXPECT_EQ(readFile(path("data")), "abcd");
    EXPECT_EQ(getFileSize(path("data").c_str()), 4);
    EXPECT_EQ(getFileSize(path("folder").c_str()), 0);
}
