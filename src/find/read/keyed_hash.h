// A keyed hash (SipHash-1-3) with a key drawn afresh for each run of the
// program: texts built to share one hash cannot be made without knowing
// the key, so tables of hashes stay near linear on any input.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mirvel {

using HashKey = std::array<std::uint64_t, 2>;

// A key from the system's source of randomness.
HashKey RandomHashKey();

// The state while texts are hashed one after another.
struct KeyedHasher {
    std::uint64_t v0 = 0, v1 = 0, v2 = 0, v3 = 0;
    std::uint64_t pending = 0; // bytes not yet a whole word, the first lowest
    std::size_t pending_bytes = 0;
    std::uint64_t length = 0; // all bytes taken
};

KeyedHasher StartHash(const HashKey& key);
// Takes the bytes of text, after its length: texts hashed one after another
// are told apart however they are cut.
void HashText(KeyedHasher& hasher, std::string_view text);
void HashByte(KeyedHasher& hasher, unsigned char byte);
std::uint64_t FinishHash(KeyedHasher& hasher);

} // namespace mirvel
