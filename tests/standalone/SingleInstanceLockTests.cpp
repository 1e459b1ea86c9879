/*
 * Takes a lock file through several lock objects in one process and checks that one holder keeps
 * the others out of that path until it is destroyed.
 */
#include "standalone/SingleInstanceLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
std::string scratchFolder()
{
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a string literal.
    char pattern[] = "/tmp/vantor-lock-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "";
}
} // namespace

TEST(SingleInstanceLock, OneHolderPerFileUntilItGoes)
{
    const std::string folder = scratchFolder();
    ASSERT_FALSE(folder.empty());
    const std::string file = folder + "/settings folder/program.lock";

    auto first = std::make_unique<SingleInstanceLock>();
    ASSERT_TRUE(first->acquire(file)) << "the missing folder is made";
    EXPECT_TRUE(std::filesystem::exists(file));

    SingleInstanceLock second;
    EXPECT_FALSE(second.acquire(file));
    EXPECT_FALSE(second.isHeld());

    // Another user's (or another home's) file is another lock.
    SingleInstanceLock elsewhere;
    EXPECT_TRUE(elsewhere.acquire(folder + "/other home/program.lock"));

    first.reset();
    EXPECT_TRUE(second.acquire(file));
    std::filesystem::remove_all(folder);
}
