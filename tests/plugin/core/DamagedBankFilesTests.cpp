#include "plugin/core/BankLoading.h"
#include "plugin/core/DamagedBankFiles.h"
#include "plugin/core/FactoryBankInstaller.h"
#include "plugin/core/FactoryBankTexts.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/ProcessorParameters.h"
#include "tests/plugin/core/BanksFolderTestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Vantor::File;
using Vantor::String;

namespace
{

class DamagedBankFilesTest : public BankFilesTest
{
protected:
    void SetUp() override
    {
        BanksFolderTestHome::emptyDocuments();
        folder = BanksFolderTestHome::getDocuments() + "/Orvo/Sonorum/Tavish Orrin/Banks";
        std::filesystem::create_directories(folder);
    }

    // Sets the damaged files aside and installs the factory banks, as a starting processor does.
    std::vector<SetAsideBankFile> prepare()
    {
        auto moved = setAsideDamagedBankFiles(banksFolder, prototype, PluginProperties::getInstance(), "20261219-0530");
        EXPECT_TRUE(installFactoryBanks(banksFolder));
        return moved;
    }

    BanksFolder banksFolder{
        File(String(BanksFolderTestHome::getDocuments().c_str())).getChildFile("Orvo/Sonorum/Tavish Orrin/Banks")
    };
    const Vantor::Program prototype = ProcessorParameters::createPrototypeProgram();
};

} // namespace

TEST_F(DamagedBankFilesTest, DamagedFactoryBankIsSetAsideAndInstalledAfresh)
{
    struct Case
    {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        { "truncated", std::string(artistBankText).substr(0, 300) },
        { "garbage", "\xff\xfe\x01 not text" },
        { "JSON that is no bank", "[ 1, 2, 3 ]" },
        { "empty", "" },
    };
    for (const Case& c : cases)
    {
        SetUp();
        write(path("Tavish Orrin.bank"), c.content);

        const auto moved = prepare();

        ASSERT_EQ(moved.size(), 1u) << c.what;
        EXPECT_EQ(moved[0].setAside.getFileName(true).toStdString(), "Tavish Orrin.bank.20261219-0530.damaged");
        EXPECT_EQ(read(path("Tavish Orrin.bank")), artistBankText) << c.what;
        EXPECT_EQ(read(path("Tavish Orrin.bank.20261219-0530.damaged")), c.content) << c.what;
    }
}

TEST_F(DamagedBankFilesTest, FolderAndOversizedFileNamedLikeBanksAreSetAsideWhole)
{
    std::filesystem::create_directories(path("Orvo Duvaz.bank/inside"));
    write(path("Orvo Duvaz.bank/inside/note"), "kept");
    write(path("Rowan Kestell.bank"), "{");
    std::filesystem::resize_file(path("Rowan Kestell.bank"), maximumBankFileBytes + 1);

    EXPECT_EQ(prepare().size(), 2u);
    EXPECT_EQ(read(path("Orvo Duvaz.bank")), vendorBankText);
    EXPECT_EQ(read(path("Orvo Duvaz.bank.20261219-0530.damaged/inside/note")), "kept");
    EXPECT_EQ(read(path("Rowan Kestell.bank")), secondArtistBankText);
    EXPECT_EQ(std::filesystem::file_size(path("Rowan Kestell.bank.20261219-0530.damaged")),
              (std::uintmax_t)maximumBankFileBytes + 1);
}

TEST_F(DamagedBankFilesTest, DamagedUserBankIsSetAsideAndNothingElseChanges)
{
    ASSERT_TRUE(installFactoryBanks(banksFolder));
    write(path("Tavish Orrin.bank"), "{ \"Name\" : \"Tavish");
    write(path("Mine.bank"), "{ \"Name\" : ");
    write(path("notes.txt"), "{ not a bank, not ours");

    const auto moved = prepare();

    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(read(path("Mine.bank.20261219-0530.damaged")), "{ \"Name\" : ");
    EXPECT_EQ(read(path("notes.txt")), "{ not a bank, not ours");
    EXPECT_EQ(read(path("Orvo Duvaz.bank")), vendorBankText);
    const std::vector<std::string> after{
        "Mine.bank.20261219-0530.damaged",         "Orvo Duvaz.bank", "Rowan Kestell.bank", "Tavish Orrin.bank",
        "Tavish Orrin.bank.20261219-0530.damaged", "notes.txt"
    };
    EXPECT_EQ(entries(), after);
    // Readable banks stay where they are on the next start.
    EXPECT_TRUE(prepare().empty());
    EXPECT_EQ(entries(), after);
}

TEST_F(DamagedBankFilesTest, EarlierSetAsideFileIsNeverReplaced)
{
    write(path("Mine.bank.20261219-0530.damaged"), "first");
    write(path("Mine.bank"), "second");

    const auto moved = prepare();

    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(read(path("Mine.bank.20261219-0530.damaged")), "first");
    EXPECT_EQ(read(path("Mine.bank.20261219-0530-2.damaged")), "second");
}
