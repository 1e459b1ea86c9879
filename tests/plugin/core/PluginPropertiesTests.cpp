/*
 * Pins what the plugin reports about itself, so that a change to its code, names, version text or
 * channel counts fails here. The tests share the one object that getInstance hands out and only
 * read it: first its plain values, then its address while two threads ask at once, last its folder
 * paths, with the banks path measured against the documents folder of BanksFolderTestHome.
 */
#include "plugin/core/PluginProperties.h"
#include "tests/plugin/core/BanksFolderTestHome.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

using Vantor::String;

TEST(PluginProperties, IsTheProductsIdentity)
{
    const PluginProperties& properties = PluginProperties::getInstance();

    EXPECT_EQ(properties.getPluginCode(), Vantor::ApplicationDescriptor::makePluginCode("Osnv"));
    EXPECT_EQ(properties.getName().toStdString(), "Orvo Sonorum - Tavish Orrin");
    EXPECT_EQ(properties.getDisplayName().toStdString(), "Orvo Sonorum - Tavish Orrin");
    EXPECT_EQ(properties.getDescription().toStdString(), "Orvo Sonorum - Tavish Orrin");
    EXPECT_EQ(properties.getVendor().toStdString(), "Orvo Duvaz");
    EXPECT_EQ(properties.getVersionNumber(), 1500);
    EXPECT_EQ(properties.getVersionText(false).toStdString(), "1.5.0");
    EXPECT_EQ(properties.getVersionText(true).toStdString(), "1.5.0.0");
    EXPECT_EQ(properties.getFullName().toStdString(), "Orvo Sonorum - Tavish Orrin v1.5.0 x86_64");
    EXPECT_EQ(properties.getIdentifier().toStdString(), "com.orvoduvaz.orvosonorum-tavishorrin");
    EXPECT_EQ(properties.getBuild().toStdString(), "165");
    EXPECT_EQ(properties.getSecondVersionText().toStdString(), "1.5.0");
    EXPECT_EQ(properties.getNumInputs(), 2);
    EXPECT_EQ(properties.getNumOutputs(), 2);
    EXPECT_FALSE(properties.getFlag());
    EXPECT_EQ(properties.getNumParameters(), 79);
    EXPECT_EQ(properties.getResourceFileType().toStdString(), "rsc");
}

TEST(PluginProperties, OneObjectForConcurrentFirstCallers)
{
    auto ask = [] { return &PluginProperties::getInstance(); };
    // std::launch::async gives each call its own thread. A deferred call would run inside get(),
    // one after the other, and the two could not overlap.
    std::future<const PluginProperties*> first = std::async(std::launch::async, ask);
    std::future<const PluginProperties*> second = std::async(std::launch::async, ask);

    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(ask(), &PluginProperties::getInstance());
}

TEST(PluginProperties, FoldersEndInTheProductFolder)
{
    const PluginProperties& properties = PluginProperties::getInstance();
    const std::string banks = properties.getBanksFolder().getPath().toStdString();
    const std::string resources = properties.getResourcesFolder().getPath().toStdString();
    const std::string banksTail = "/Orvo/Sonorum/Tavish Orrin/Banks";
    const std::string resourcesTail = "/Orvo/Sonorum/Tavish Orrin/Resources";

    EXPECT_EQ(banks, BanksFolderTestHome::getDocuments() + banksTail);
    // The size is asserted first because the subtraction below is unsigned: a path shorter than
    // the tail would wrap round and substr would throw.
    ASSERT_GT(resources.size(), resourcesTail.size());
    EXPECT_EQ(resources.substr(resources.size() - resourcesTail.size()), resourcesTail);
    // Made once: a second call gives the same path, whatever the override says.
    EXPECT_EQ(properties.getBanksFolder().getPath().toStdString(), banks);
}
