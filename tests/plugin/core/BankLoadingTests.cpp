/*
 * Runs loadBankFiles over folders of bank files that each test writes for itself, then checks
 * which banks arrive, in what order, and which one is current. A test makes its files with
 * bankText(), calls load() to fill the fixture's aggregator and get the bank names back, and then
 * asks that same aggregator for program counts and the current bank.
 */
#include "plugin/core/BankLoading.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/ProcessorParameters.h"
#include "tests/foundation/FileTestFolder.h"

#include "foundation/JSON.h"

#include <vector>

using namespace ProcessorParameters;

namespace
{
class BankLoadingFolder : public FileTestFolder
{
protected:
    // A bank file named bankName holding numPrograms programs.
    std::string bankText(const char* bankName, int numPrograms) const
    {
        Vantor::ProgramBank bank(bankName, prototype, PluginProperties::getInstance());
        // Starts at 1 because a new bank already holds one program: for numPrograms 3 the loop
        // stores P1 and P2, which makes three.
        for (int i = 1; i < numPrograms; ++i)
            bank.storeProgram(Vantor::Program(Vantor::String("P") + i, prototype), false);
        Vantor::Variant json(Vantor::Variant::Type::Object);
        bank.toVariant(json);
        return Vantor::JSON::toString(json).toStdString();
    }

    std::vector<std::string> load(const std::string& folder)
    {
        loadBankFiles(aggregator, Vantor::File(Vantor::String(path(folder).c_str())), prototype,
                      PluginProperties::getInstance());
        std::vector<std::string> names;
        for (int i = 0; i < aggregator.getNumBanks(); ++i)
            names.push_back(aggregator.getBank(i)->getName().toStdString());
        return names;
    }

    const Vantor::Program prototype = ProcessorParameters::createPrototypeProgram();
    // Stays filled after load() returns, so a test can go on to check the current bank.
    Vantor::ProgramBankAggregator aggregator{ PluginProperties::getInstance() };
};
} // namespace

TEST_F(BankLoadingFolder, MissingFolderGivesOneDefaultBank)
{
    EXPECT_EQ(load("nowhere"), std::vector<std::string>{ "Default" });
    ASSERT_NE(aggregator.getCurrentBank(), nullptr);
    EXPECT_EQ(aggregator.getCurrentBank()->getNumPrograms(), 1);
    EXPECT_EQ(aggregator.getCurrentBank()->getCurrentProgram()->getParameterValue(cabMicX), 0.3f);
}

TEST_F(BankLoadingFolder, LoadsReadableBankFilesInNameOrderAndSelectsTheProductBank)
{
    // A folder with the right extension must not be taken for a bank file.
    makeFolder("banks/folder.bank");
    writeFile("banks/b.bank", bankText("Tavish Orrin", 2));
    writeFile("banks/A.bank", bankText("Other", 3));
    writeFile("banks/c.bank", bankText("other", 1));                       // the same name in other letters: dropped
    writeFile("banks/D.BANK", bankText("Capitals", 1));                    // the extension's case counts
    writeFile("banks/e.bank", "{ \"Name\" : ");                            // broken JSON
    writeFile("banks/f.bank", std::string("{ \"Name\" : \"Bad \xff\" }")); // not UTF-8
    writeFile("banks/g.bank", bankText("Last", 1));
    writeFile("banks/notes.txt", bankText("Text", 1));

    // The file names set the order, not the order of writing or the bank names: A.bank, b.bank,
    // g.bank. Sorting by bank name would put "Last" first.
    EXPECT_EQ(load("banks"), (std::vector<std::string>{ "Other", "Tavish Orrin", "Last" }));
    EXPECT_EQ(aggregator.getBank(0)->getNumPrograms(), 3);
    // The product bank is selected where its file name puts it, here second, rather than being
    // moved to the front.
    EXPECT_EQ(aggregator.getCurrentBankIndex(), 1);
}

TEST_F(BankLoadingFolder, WithoutTheProductBankADefaultBankIsAddedAndCurrent)
{
    makeFolder("banks");
    writeFile("banks/one.bank", bankText("One", 1));
    writeFile("banks/two.bank", bankText("Two", 1));
    // The default bank goes after the loaded ones, so with two files it gets index 2.
    EXPECT_EQ(load("banks"), (std::vector<std::string>{ "One", "Two", "Default" }));
    EXPECT_EQ(aggregator.getCurrentBankIndex(), 2);
}
