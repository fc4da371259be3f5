// The keyed hash of --duplicates: SipHash-1-3 as its authors' reference
// gives it, texts told apart however they are cut, and a new key for each
// run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "find/read/keyed_hash.h"

namespace mirvel {

namespace {

TEST(KeyedHash, GivesTheReferenceValues)
{
    // The key 00 01 .. 0F and the messages 00 01 .. of each length.
    const HashKey key = {0x0706050403020100, 0x0F0E0D0C0B0A0908};
    const struct {
        int length;
        std::uint64_t hash;
    } cases[] = {
        {0, 0xabac0158050fc4dc},
        {1, 0xc9f49bf37d57ca93},
        {2, 0x82cb9b024dc7d44d},
        {3, 0x8bf80ab8e7ddf7fb},
        {15, 0xd320d86d2a519956},
        {16, 0xcc4fdd1a7d908b66},
    };
    for (const auto& c : cases) {
        KeyedHasher hasher = StartHash(key);
        for (int i = 0; i < c.length; ++i)
            HashByte(hasher, static_cast<unsigned char>(i));
        EXPECT_EQ(FinishHash(hasher), c.hash) << c.length << " bytes";
    }
}

std::uint64_t HashOfTexts(const HashKey& key, std::initializer_list<std::string> texts)
{
    KeyedHasher hasher = StartHash(key);
    for (const std::string& text : texts)
        HashText(hasher, text);
    return FinishHash(hasher);
}

TEST(KeyedHash, TellsTextsApartHoweverTheyAreCut)
{
    const HashKey key = {1, 2};
    EXPECT_NE(HashOfTexts(key, {"ab", "c"}), HashOfTexts(key, {"a", "bc"}));
    EXPECT_NE(HashOfTexts(key, {"", "abc"}), HashOfTexts(key, {"abc", ""}));
    EXPECT_EQ(HashOfTexts(key, {"Bahndaten", "AO-13"}), HashOfTexts(key, {"Bahndaten", "AO-13"}));
    EXPECT_NE(HashOfTexts(key, {"Bahndaten"}), HashOfTexts({1, 3}, {"Bahndaten"}));
}

TEST(KeyedHash, EachRunDrawsItsOwnKey) { EXPECT_NE(RandomHashKey(), RandomHashKey()); }

} // namespace

} // namespace mirvel
