/*
 * Mixes bytes into four 64-bit words seeded from the key and folds them into one 64-bit result.
 * StartHash comes first, then HashText and HashByte in any order, then FinishHash once, since it
 * changes the state it reads. Bytes are gathered into eight-byte words across calls, so a word may
 * begin in one call and end in a later one.
 */
#include "find/read/keyed_hash.h"

#include <bit>
#include <cstring>
#include <random>

namespace mirvel {

namespace {

void Round(KeyedHasher& h)
{
    h.v0 += h.v1;
    h.v1 = std::rotl(h.v1, 13);
    h.v1 ^= h.v0;
    h.v0 = std::rotl(h.v0, 32);
    h.v2 += h.v3;
    h.v3 = std::rotl(h.v3, 16);
    h.v3 ^= h.v2;
    h.v0 += h.v3;
    h.v3 = std::rotl(h.v3, 21);
    h.v3 ^= h.v0;
    h.v2 += h.v1;
    h.v1 = std::rotl(h.v1, 17);
    h.v1 ^= h.v2;
    h.v2 = std::rotl(h.v2, 32);
}

// One message word: one round for it, three at the end.
void TakeWord(KeyedHasher& h, std::uint64_t word)
{
    h.v3 ^= word;
    Round(h);
    h.v0 ^= word;
}

void TakeBytes(KeyedHasher& h, const unsigned char* bytes, std::size_t count)
{
    h.length += count;
    // Tops up the word an earlier call left short: with 3 bytes pending, the next goes in at bit
    // 24. Bytes still left after this loop start on a fresh word.
    while (count > 0 && h.pending_bytes != 0) {
        h.pending |= std::uint64_t {*bytes++} << (8 * h.pending_bytes);
        --count;
        if (++h.pending_bytes == 8) {
            TakeWord(h, h.pending);
            h.pending = 0;
            h.pending_bytes = 0;
        }
    }
    for (; count >= 8; count -= 8, bytes += 8) {
        // Built from the last byte down, so the first ends up lowest, as in pending, whatever the
        // host's byte order.
        std::uint64_t word = 0;
        for (int i = 7; i >= 0; --i)
            word = word << 8 | bytes[i];
        TakeWord(h, word);
    }
    for (std::size_t i = 0; i < count; ++i)
        h.pending |= std::uint64_t {bytes[i]} << (8 * h.pending_bytes++);
}

} // namespace

HashKey RandomHashKey()
{
    std::random_device source;
    HashKey key {};
    for (std::uint64_t& half : key)
        half = std::uint64_t {source()} << 32 | source();
    return key;
}

KeyedHasher StartHash(const HashKey& key)
{
    KeyedHasher h;
    h.v0 = key[0] ^ 0x736f6d6570736575;
    h.v1 = key[1] ^ 0x646f72616e646f6d;
    h.v2 = key[0] ^ 0x6c7967656e657261;
    h.v3 = key[1] ^ 0x7465646279746573;
    return h;
}

void HashText(KeyedHasher& hasher, std::string_view text)
{
    unsigned char length[8];
    std::uint64_t size = text.size();
    for (unsigned char& byte : length) {
        byte = static_cast<unsigned char>(size & 0xFF);
        size >>= 8;
    }
    TakeBytes(hasher, length, sizeof length);
    TakeBytes(hasher, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void HashByte(KeyedHasher& hasher, unsigned char byte) { TakeBytes(hasher, &byte, 1); }

std::uint64_t FinishHash(KeyedHasher& hasher)
{
    // At most seven bytes are pending, so the top byte is free for the length modulo 256.
    TakeWord(hasher, hasher.pending | (hasher.length & 0xFF) << 56);
    hasher.v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i)
        Round(hasher);
    return hasher.v0 ^ hasher.v1 ^ hasher.v2 ^ hasher.v3;
}

} // namespace mirvel
