#include "plugin/core/BanksFolder.h"
#include "foundation/Platform.h"
#include "tests/plugin/core/BanksFolderTestHome.h"
#include "tests/plugin/core/KilledSaves.h"
#include "tests/plugin/core/NotedSyncs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Vantor::File;
using Vantor::String;

namespace
{

class BanksFolderTest : public BankFilesTest
{
protected:
    void SetUp() override
    {
        BanksFolderTestHome::emptyDocuments();
        folder = BanksFolderTestHome::getHome() + "/write-test";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }

    void TearDown() override
    {
        chmod(folder.c_str(), 0755);
        std::filesystem::remove_all(folder);
    }

    File file(const std::string& name) const { return File(String(path(name).c_str())); }
};

} // namespace

TEST_F(BanksFolderTest, FolderIsTheProductsBanksFolderMadeOnce)
{
    const File& first = getBanksFolder();
    const File& second = getBanksFolder();

    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.getPath().toStdString(), BanksFolderTestHome::getDocuments() + "/Orvo/Sonorum/Tavish Orrin/Banks");
    EXPECT_EQ(BanksFolder::getInstance().getFolder(), first);
    EXPECT_EQ(&BanksFolder::getInstance(), &BanksFolder::getInstance());
    EXPECT_FALSE(std::filesystem::exists(BanksFolderTestHome::getDocuments()));
}

TEST_F(BanksFolderTest, BankNamesBecomeNamesInsideTheFolder)
{
    struct Case
    {
        const char* bankName;
        const char* fileName;
    };
    const Case cases[] = {
        { "Tavish Orrin", "Tavish Orrin" },
        { "a.b", "a.b" },
        { "a..b", "a__b" },
        { "Live 2.0", "Live 2.0" },
        { "Gr\xc3\xbc\xc3\x9f"
          "e",
          "Gr\xc3\xbc\xc3\x9f"
          "e" },
        { "..", "__" },
        { ".", "_" },
        { "../../etc/passwd", "______etc_passwd" },
        { ".hidden", "_hidden" },
        { "a/b\\c", "a_b_c" },
        { "C:*?\"<>|", "C_______" },
        { "tab\there\n", "tab_here_" },
        { "", "_" },
        { "/", "_" },
    };

    for (const Case& c : cases)
    {
        EXPECT_EQ(makeLegalBankFileName(String(c.bankName)).toStdString(), c.fileName) << c.bankName;

        const File bankFile = getBankFile(file(""), String(c.bankName));
        EXPECT_EQ(bankFile.getParentDirectory().getPath().toStdString(), folder) << c.bankName;
        EXPECT_EQ(bankFile.getFileName(true).toStdString(), std::string(c.fileName) + ".bank") << c.bankName;
    }

    EXPECT_EQ(makeLegalBankFileName(String()).toStdString(), "_");
    EXPECT_EQ(getBankFile(String("x/../y")).getParentDirectory(), getBanksFolder());
}

TEST_F(BanksFolderTest, WritesTheBytesAsTheyAre)
{
    const std::string text = "{ \"Name\" : \"A\" }\nline\r\n";
    ASSERT_TRUE(writeBankFile(file("A.bank"), String(text.c_str())));
    EXPECT_EQ(read(path("A.bank")), text);

    ASSERT_TRUE(writeBankFile(file("A.bank"), String("short")));
    EXPECT_EQ(read(path("A.bank")), "short");

    ASSERT_TRUE(writeBankFile(file("Empty.bank"), String("")));
    EXPECT_EQ(read(path("Empty.bank")), "");
    EXPECT_EQ(entries(), (std::vector<std::string>{ "A.bank", "Empty.bank" }));
}

TEST_F(BanksFolderTest, FailedWritesReportFailureAndKeepTheOldFile)
{
    EXPECT_FALSE(writeBankFile(File(String((folder + "/missing/A.bank").c_str())), String("x")));
    EXPECT_FALSE(std::filesystem::exists(path("missing")));

    std::filesystem::create_directories(path("Folder.bank/inside"));
    EXPECT_FALSE(writeBankFile(file("Folder.bank"), String("x")));
    EXPECT_TRUE(std::filesystem::is_directory(path("Folder.bank/inside")));

    EXPECT_FALSE(writeBankFile(File(), String("x")));
    EXPECT_EQ(entries(), (std::vector<std::string>{ "Folder.bank" }));
}

// A full file system: the process may not grow a file past a few bytes, so the write fails part
// way; the old file must stay whole and no temporary file may stay behind.
TEST_F(BanksFolderTest, FullFileSystemLosesNoFile)
{
    write(path("A.bank"), "old content");
    const std::string text(100000, 'x');

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 1000;
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const bool written = writeBankFile(file("A.bank"), String(text.c_str()));

    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(read(path("A.bank")), "old content");
    EXPECT_EQ(entries(), (std::vector<std::string>{ "A.bank" }));
}

// The whole new text reaches the disk under a temporary name in the folder while the old file is still in place,
// and the folder's entry after the rename, last: a power cut then leaves the old file or the whole new one.
TEST_F(BanksFolderTest, SyncsTheFileBeforeItsRenameAndTheFolderAfter)
{
    write(path("A.bank"), "old content");
    NotedSyncs::begin(path("A.bank"));
    ASSERT_TRUE(writeBankFile(file("A.bank"), String("new content")));
    const std::vector<NotedSyncs::Sync> syncs = NotedSyncs::end();

    ASSERT_GE(syncs.size(), 2u);
    const NotedSyncs::Sync& fileSync = syncs[syncs.size() - 2];
    EXPECT_FALSE(fileSync.isFolder);
    EXPECT_EQ(std::filesystem::path(fileSync.path).parent_path(), std::filesystem::canonical(folder));
    EXPECT_EQ(fileSync.text, "new content");
    EXPECT_EQ(fileSync.watchedText, "old content");
    const NotedSyncs::Sync& folderSync = syncs.back();
    EXPECT_TRUE(folderSync.isFolder);
    EXPECT_EQ(folderSync.path, std::filesystem::canonical(folder).string());
    EXPECT_EQ(folderSync.watchedText, "new content");
}

// A sync that fails is a failed write, whichever it is: the first, the file's last before its rename (the old file
// stays), or the folder's (the new file may not outlast a power cut). No temporary file is left behind.
TEST_F(BanksFolderTest, FailedSyncsReportAFailedWrite)
{
    write(path("A.bank"), "old content");
    NotedSyncs::begin(path("A.bank"));
    ASSERT_TRUE(writeBankFile(file("A.bank"), String("new content")));
    const int syncs = static_cast<int>(NotedSyncs::end().size());
    ASSERT_GE(syncs, 2);

    const struct
    {
        int failing;
        const char* textAfter;
    } cases[] = { { 0, "old content" }, { syncs - 2, "old content" }, { syncs - 1, "new content" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "sync " << c.failing << " of " << syncs << " fails");
        write(path("A.bank"), "old content");
        NotedSyncs::begin(path("A.bank"), c.failing);
        EXPECT_FALSE(writeBankFile(file("A.bank"), String("new content")));
        NotedSyncs::end();
        EXPECT_EQ(read(path("A.bank")), c.textAfter);
        EXPECT_EQ(entries(), (std::vector<std::string>{ "A.bank" }));
    }
}

// Root writes into read-only folders, so as root the write runs in a child process that has given
// up its privileges.
TEST_F(BanksFolderTest, ReadOnlyFolderLosesNoFile)
{
    write(path("A.bank"), "old content");
    // Only the folder is read-only: a writer that rewrote the file in place would succeed.
    ASSERT_EQ(chmod(path("A.bank").c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    bool written = true;
    if (geteuid() != 0)
    {
        written = writeBankFile(file("A.bank"), String("new"));
    }
    else
    {
        // The unprivileged child must be able to reach the folder.
        ASSERT_EQ(chmod(BanksFolderTestHome::getHome().c_str(), 0755), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
            _exit(!dropped ? 2 : writeBankFile(file("A.bank"), String("new")) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        chmod(BanksFolderTestHome::getHome().c_str(), 0700);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "could not give up root";
        written = WEXITSTATUS(status) == 1;
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(read(path("A.bank")), "old content");
    EXPECT_EQ(entries(), (std::vector<std::string>{ "A.bank" }));
}

// A writer killed at any moment of a save: the file holds the old text or the new one, never a
// mix of both or nothing.
TEST_F(BanksFolderTest, WriterKilledAtAnyMomentLeavesTheOldOrTheNewText)
{
    const std::string first(300000, 'a');
    const std::string second = std::string(200000, 'b') + "}";
    const std::vector<std::string> texts = textsAfterKilledSaves(
        40, [&] { write(path("A.bank"), first); },
        [&](bool saveSecond) { writeBankFile(file("A.bank"), String((saveSecond ? second : first).c_str())); },
        [&] { return read(path("A.bank")); });
    expectEachTheFirstOrTheSecond(texts, first, second);

    // What the kills left behind goes at the next start; the bank stays as it is.
    const std::string kept = read(path("A.bank"));
    removeAbandonedTemporaryFiles(file(""));
    EXPECT_EQ(entries(), std::vector<std::string>{ "A.bank" });
    EXPECT_EQ(read(path("A.bank")), kept);
}

// A start-up cleaning the folder (another processor, another host) never takes a save in progress
// for an abandoned one.
TEST_F(BanksFolderTest, SavesRunningWhileAStartUpCleansTheFolderAllSucceed)
{
    const std::string text(100000, 'a');
    std::atomic<bool> saving{ true };
    std::thread cleaner(
        [&]
        {
            while (saving.load())
                removeAbandonedTemporaryFiles(file(""));
        });
    int failed = 0;
    for (int i = 0; i < 200; ++i)
        failed += writeBankFile(file("A.bank"), String(text.c_str())) ? 0 : 1;
    saving.store(false);
    cleaner.join();
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(read(path("A.bank")) == text);
}

// Only the temporary files of saves that died go: one a live writer holds is left to it, and the
// folder's other files, hidden or not, stay.
TEST_F(BanksFolderTest, RemovesOnlyTheTemporaryFilesOfDeadWriters)
{
    for (const char* name : { "A.bank", ".bank-dead.tmp", ".bank-live.tmp", ".bank-.txt", "B.tmp", ".hidden" })
        write(path(name), "text");
    int started[2], release[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0)
    {
        const int fd = Vantor::Platform::openForWriting(path(".bank-live.tmp").c_str());
        Vantor::Platform::lockFile(fd, true);
        char said = 0;
        if (::write(started[1], "!", 1) == 1)
            (void)::read(release[0], &said, 1);
        _exit(0);
    }
    char said = 0;
    ASSERT_EQ(::read(started[0], &said, 1), 1);

    EXPECT_EQ(removeAbandonedTemporaryFiles(file("")), 1);
    EXPECT_EQ(entries(), (std::vector<std::string>{ ".bank-.txt", ".bank-live.tmp", ".hidden", "A.bank", "B.tmp" }));

    EXPECT_EQ(::write(release[1], "!", 1), 1);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(removeAbandonedTemporaryFiles(file("")), 1) << "its writer has gone";
    for (int fd : { started[0], started[1], release[0], release[1] })
        close(fd);
}
