/*
 * Uses Vantor::String as the key of HashMap and LinkedHashMap. Lookups have to go by text and not
 * by buffer, also when the hash is negative. A null key matches nothing, and the linked map keeps
 * insertion order.
 */
#include "foundation/HashMap.h"
#include "foundation/LinkedHashMap.h"
#include "foundation/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vantor::HashMap;
using Vantor::LinkedHashMap;
using Vantor::String;

TEST(HashMapStringKeyTest, TextKeysAreFoundByContentWhateverTheSignOfTheirHash)
{
    const char* const texts[] = { "abc",         "\xC3\xA9",        "",
                                  "Input Level", "InternalCabinet", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" };
    HashMap<String, String> map;

    for (const char* text : texts)
        map.set(String(text), String(text) + String("!"));

    // Secures the premise of the test: at least one key really has a negative hash.
    EXPECT_LT(String("\xC3\xA9").hashCode(), 0);
    EXPECT_EQ(map.size(), 6);

    for (const char* text : texts)
    {
        const String key(std::string(text).c_str()); // a separate buffer with the same text
        ASSERT_TRUE(map.containsKey(key)) << text;
        EXPECT_EQ(map.get(key), String(text) + String("!"));
    }

    map.set(String("abc"), String("replaced"));
    EXPECT_EQ(map.size(), 6);
    EXPECT_EQ(map.get(String("abc")), String("replaced"));
    EXPECT_TRUE(map.remove(String("\xC3\xA9")));
    EXPECT_FALSE(map.containsKey(String("\xC3\xA9")));
}

TEST(HashMapStringKeyTest, ANullKeyEqualsNoKey)
{
    HashMap<String, int> map;
    map.set(String(), 1);
    map.set(String("x"), 2);

    // set accepts the null key, but a null String does not even equal itself, so neither lookup
    // nor removal finds it.
    EXPECT_FALSE(map.containsKey(String()));
    EXPECT_FALSE(map.remove(String()));
    EXPECT_TRUE(map.containsKey(String("x")));
}

TEST(HashMapStringKeyTest, LinkedMapKeepsTheLoadOrderOfNames)
{
    LinkedHashMap<String, int> map;
    std::vector<std::string> names;

    for (int i = 0; i < 40; ++i)
    {
        // 7 and 40 share no factor, so each number from 0 to 39 comes up once, in scattered order:
        // 0, 7, 14, 21, 28, 35, 2.
        names.push_back("Cabinet " + std::to_string((i * 7) % 40));
        map.set(String::fromStdString(names.back()), i);
    }

    // This name went in first, so the update must leave it at entry 0.
    map.set(String("Cabinet 0"), -1);
    std::vector<std::string> iterated;
    for (const auto& entry : map)
        iterated.push_back(entry.key.toStdString());

    EXPECT_EQ(iterated, names);
    EXPECT_EQ(map.getEntry(0).value, -1);
}
