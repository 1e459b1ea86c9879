/*
 * Checks the library of built-in cabinets behind one shared instance: the order and lookup of its
 * keys, the categories, the sample data and the correction filter kept for each cabinet. The tests
 * read that instance through const references, so they do not depend on the order they run in. The
 * last test also needs the archive to have loaded, since it asks for the grid and the filters.
 */
#include "dsp/cabinet/CabinetHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
using Library = CabSimulator::CabinetHandler;
}

TEST(CabinetHandler, HoldsSixtyFourCabinetsInKeyOrderWithTheirCategories)
{
    const Library& library = Library::getInstance();
    const char* const categories[] = { "Custom Bass", "Custom Guitar", "Qor Guitar", "Qor Bass" };
    ASSERT_EQ(library.getCategories().size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(library.getCategories()[i], Vantor::String(categories[i]));

    ASSERT_EQ(library.getBuiltInCabinets().size(), 64);
    int k = 1;
    int samples = 0;
    for (const auto& entry : library.getBuiltInCabinets())
    {
        // Keys count up as numbers without padding, so "Cab 10" must follow "Cab 9" and not "Cab
        // 1", as it would in a plain text sort.
        EXPECT_EQ(entry.key, Vantor::String("Cab ") + k);
        const Vantor::String& category = entry.value->getCategory();
        if (k <= 6)
        {
            EXPECT_EQ(entry.value->getName(), Vantor::String("Matching Amp ") + k);
            EXPECT_TRUE(category.isEmpty());
        }
        else
        {
            // Each category's cabinets lie together, in the categories' order.
            const int expected = k <= 18 ? 0 : k <= 30 ? 1 : k <= 50 ? 2 : 3;
            // After the six cabinets without a category come runs of 12, 12, 20 and 14: k = 31
            // gives expected 2, "Qor Guitar".
            EXPECT_EQ(category, Vantor::String(categories[expected])) << k;
            EXPECT_FALSE(entry.value->getName().isEmpty()) << k;
        }
        EXPECT_EQ(entry.value->getSampleRate(), 44100.0f);
        samples += entry.value->getSampleCount();
        ++k;
    }
    EXPECT_EQ(samples, 88191);
    EXPECT_EQ(library.find("Cab 32")->getSampleCount(), 1487);
    EXPECT_EQ(library.find("Cab 30")->getName(), Vantor::String("Clean 2"));
}

TEST(CabinetHandler, FindsOnlyExactKeys)
{
    const Library& library = Library::getInstance();
    EXPECT_NE(library.find("Cab 1"), nullptr);
    EXPECT_NE(library.find("Cab 64"), nullptr);
    // Near misses: numbers past both ends, another case, a leading zero, a trailing space and an
    // empty key. A lookup that parsed the number or trimmed the text would find some of them.
    for (const char* key : { "Cab 0", "Cab 65", "cab 1", "Cab 01", "Cab 1 ", "" })
        EXPECT_EQ(library.find(key), nullptr) << key;
}

TEST(CabinetHandler, ThreadsAskingAtOnceShareOneInstance)
{
    const Library* seen[2] = {};
    std::thread first([&] { seen[0] = &Library::getInstance(); });
    std::thread second([&] { seen[1] = &Library::getInstance(); });
    // Each thread writes a slot of its own and both are joined before seen is read, so the
    // comparison itself is free of races.
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &Library::getInstance());
}

TEST(CabinetHandler, ScalesEachCabinetToItsGainAndKeepsAFilterOfTheGridsLength)
{
    // "Cab 1" to "Cab 64" in turn.
    const float gains[64] = { 1.0f, 1.0f,  1.0f,  1.0f,  1.0f,  1.0f, 1.85f, 6.0f, 1.5f, 1.85f, 6.0f,  1.85f, 4.5f,
                              3.0f, 1.85f, 1.85f, 1.85f, 1.85f, 1.0f, 1.0f,  1.0f, 1.0f, 1.0f,  1.0f,  1.0f,  1.0f,
                              1.0f, 1.0f,  1.0f,  1.0f,  0.8f,  0.8f, 0.8f,  2.0f, 0.8f, 0.8f,  0.8f,  0.8f,  1.2f,
                              0.8f, 0.8f,  0.8f,  0.8f,  0.8f,  1.0f, 0.8f,  0.8f, 0.5f, 0.8f,  0.8f,  1.5f,  1.4f,
                              1.0f, 0.7f,  1.6f,  0.5f,  0.5f,  1.0f, 0.32f, 1.0f, 1.0f, 1.0f,  1.62f, 0.5f };
    const Library& library = Library::getInstance();
    // Stop here if the archive failed: renderCorrection without a grid returns the cabinet itself,
    // which the finite and non-zero checks below could not tell from a real correction.
    ASSERT_TRUE(library.getArchiveStatus().wasOk()) << library.getArchiveStatus().getMessage().toRawUTF8();
    ASSERT_NE(library.getGrid(), nullptr);
    EXPECT_EQ(library.getCorrectionFilterLength(), 2048);
    for (int k = 1; k <= 64; ++k)
    {
        const Vantor::String key = Vantor::String("Cab ") + k;
        const CabSimulator::BuiltInIR& cabinet = *library.find(key);
        float peak = 0.0f;
        for (int i = 0; i < cabinet.getSampleCount(); ++i)
            peak = std::max(peak, std::fabs(cabinet.getSamples()[i]));
        // The stored samples already carry the gain, so the peak equals it: "Cab 8" reads gains[7]
        // and must peak at 6.0.
        EXPECT_FLOAT_EQ(peak, gains[k - 1]) << k;

        const float* filter = library.getCorrectionFilter(key);
        ASSERT_NE(filter, nullptr) << k;
        float largest = 0.0f;
        for (int i = 0; i < 2048; ++i)
        {
            // Checked before the maximum is taken, because std::max(largest, NaN) returns largest
            // and would pass over a NaN silently.
            ASSERT_TRUE(std::isfinite(filter[i])) << k;
            largest = std::max(largest, std::fabs(filter[i]));
        }
        EXPECT_GT(largest, 0.0f) << k;
    }
    EXPECT_EQ(library.getCorrectionFilter("Cab 65"), nullptr);
}
