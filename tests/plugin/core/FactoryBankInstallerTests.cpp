#include "plugin/core/FactoryBankInstaller.h"
#include "plugin/core/FactoryBankTexts.h"
#include "tests/plugin/core/BanksFolderTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using Vantor::File;
using Vantor::String;

namespace
{

class FactoryBankInstallerTest : public BankFilesTest
{
protected:
    void SetUp() override
    {
        BanksFolderTestHome::emptyDocuments();
        folder = BanksFolderTestHome::getDocuments() + "/Orvo/Sonorum/Tavish Orrin/Banks";
    }

    const std::vector<std::string> allThree{ "Orvo Duvaz.bank", "Rowan Kestell.bank", "Tavish Orrin.bank" };
};

// A watch on the folder for files renamed into it (every bank file write ends in one such rename).
int watchArrivals(const std::string& folder)
{
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher >= 0 && inotify_add_watch(watcher, folder.c_str(), IN_MOVED_TO) < 0)
    {
        close(watcher);
        return -1;
    }
    return watcher;
}

// The names that arrived since the last call, in order.
std::vector<std::string> arrivalsSoFar(int watcher)
{
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t length; (length = ::read(watcher, buffer, sizeof(buffer))) > 0;)
    {
        for (char* at = buffer; at < buffer + length;)
        {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0)
                names.emplace_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    return names;
}

} // namespace

TEST_F(FactoryBankInstallerTest, EmptyDocumentsGetTheFolderAndTheThreeTexts)
{
    ASSERT_TRUE(installFactoryBanks(BanksFolder::getInstance()));

    EXPECT_EQ(entries(), allThree);
    EXPECT_EQ(read(path("Tavish Orrin.bank")), artistBankText);
    EXPECT_EQ(read(path("Orvo Duvaz.bank")), vendorBankText);
    EXPECT_EQ(read(path("Rowan Kestell.bank")), secondArtistBankText);
}

// The artist's bank first, then the vendor's, then the second artist's: an installation that fails part way leaves
// the start it was given.
TEST_F(FactoryBankInstallerTest, BanksAreWrittenInTheirFixedOrder)
{
    std::filesystem::create_directories(folder);
    const int watcher = watchArrivals(folder);
    ASSERT_GE(watcher, 0);
    ASSERT_TRUE(installFactoryBanks(BanksFolder::getInstance()));
    EXPECT_EQ(arrivalsSoFar(watcher),
              (std::vector<std::string>{ "Tavish Orrin.bank", "Orvo Duvaz.bank", "Rowan Kestell.bank" }));
    close(watcher);
}

TEST_F(FactoryBankInstallerTest, ExistingFilesAreKeptAndDeletedOnesComeBack)
{
    std::filesystem::create_directories(folder);
    write(path("Orvo Duvaz.bank"), "edited by the user");

    ASSERT_TRUE(installFactoryBanks(BanksFolder::getInstance()));
    EXPECT_EQ(entries(), allThree);
    EXPECT_EQ(read(path("Orvo Duvaz.bank")), "edited by the user");
    EXPECT_EQ(read(path("Tavish Orrin.bank")), artistBankText);
    EXPECT_EQ(read(path("Rowan Kestell.bank")), secondArtistBankText);

    std::filesystem::remove(path("Rowan Kestell.bank"));
    write(path("Tavish Orrin.bank"), "damaged");
    ASSERT_TRUE(installFactoryBanks(BanksFolder::getInstance()));
    EXPECT_EQ(read(path("Rowan Kestell.bank")), secondArtistBankText);
    EXPECT_EQ(read(path("Tavish Orrin.bank")), "damaged");
}

TEST_F(FactoryBankInstallerTest, FolderThatCannotBeMadeWritesNothing)
{
    std::filesystem::create_directories(BanksFolderTestHome::getDocuments());
    const std::string blocked = BanksFolderTestHome::getDocuments() + "/blocked";
    write(blocked, "a file, so no folder can be made under it");
    BanksFolder banks(File(String((blocked + "/Banks").c_str())));

    EXPECT_FALSE(installFactoryBanks(banks));
    EXPECT_EQ(read(blocked), "a file, so no folder can be made under it");
}

// The artist's text is the longest: with the file size limited between it and the others, only
// its write fails, and the installation must stop there.
TEST_F(FactoryBankInstallerTest, FailedFirstWriteWritesNoOtherFile)
{
    const size_t longest = std::max(std::strlen(vendorBankText), std::strlen(secondArtistBankText));
    ASSERT_GT(std::strlen(artistBankText), longest + 2);
    std::filesystem::create_directories(folder);
    write(path("Notes.bank"), "a bank of the user");

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = (std::strlen(artistBankText) + longest) / 2;
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    const bool installed = installFactoryBanks(BanksFolder::getInstance());

    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(installed);
    EXPECT_EQ(entries(), (std::vector<std::string>{ "Notes.bank" }));
    EXPECT_EQ(read(path("Notes.bank")), "a bank of the user");
}

TEST_F(FactoryBankInstallerTest, WriteIfMissingWritesOnlyMissingFiles)
{
    std::filesystem::create_directories(folder);
    write(path("Kept.bank"), "old");

    EXPECT_TRUE(writeBankFileIfMissing(File(String(path("Kept.bank").c_str())), String("new")));
    EXPECT_EQ(read(path("Kept.bank")), "old");
    EXPECT_TRUE(writeBankFileIfMissing(File(String(path("New.bank").c_str())), String("new\n")));
    EXPECT_EQ(read(path("New.bank")), "new\n");
    EXPECT_FALSE(writeBankFileIfMissing(File(String(path("missing/New.bank").c_str())), String("new")));
}

// Two processors constructed at once on two threads: every factory file arrives in the folder
// exactly once (each write of a bank file ends in one rename into the folder).
TEST_F(FactoryBankInstallerTest, ConcurrentInstallationsWriteEachFileOnce)
{
    std::filesystem::create_directories(folder);
    const int watcher = watchArrivals(folder);
    ASSERT_GE(watcher, 0);

    std::promise<void> start;
    std::shared_future<void> started = start.get_future().share();
    auto install = [started]
    {
        started.wait();
        return installFactoryBanks(BanksFolder::getInstance());
    };
    std::future<bool> first = std::async(std::launch::async, install);
    std::future<bool> second = std::async(std::launch::async, install);
    start.set_value();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());

    std::map<std::string, int> arrivals;
    for (const std::string& name : arrivalsSoFar(watcher))
        ++arrivals[name];
    close(watcher);

    EXPECT_EQ(arrivals, (std::map<std::string, int>{
                            { "Orvo Duvaz.bank", 1 }, { "Rowan Kestell.bank", 1 }, { "Tavish Orrin.bank", 1 } }));
    EXPECT_EQ(entries(), allThree);
}

// While one installation holds the folder's lock, another waits for it and then finds every file.
TEST_F(FactoryBankInstallerTest, InstallationWaitsForTheLock)
{
    BanksFolder& banks = BanksFolder::getInstance();
    std::unique_lock<std::mutex> held(banks.getLock());
    std::future<bool> waiting = std::async(std::launch::async, [&banks] { return installFactoryBanks(banks); });

    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(std::filesystem::exists(folder));
    held.unlock();
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(entries(), allThree);
}
