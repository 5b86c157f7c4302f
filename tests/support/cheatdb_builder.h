#pragma once
// R4 cheat databases built byte by byte from the format's rules, plain or scrambled, for the
// reader's tests and the runner's.
#include <cstring>
#include <string>
#include <vector>

#include "cheats/cheat_database.h"
#include "types.h"

namespace support::cheatdb {

inline void Put32(std::vector<u8>& b, u32 v) {
    for (int i = 0; i < 4; i++)
        b.push_back((u8)(v >> (8 * i)));
}
inline void PutText(std::vector<u8>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
inline void Pad4(std::vector<u8>& b) {
    while (b.size() % 4)
        b.push_back(0);
}

// One game block; blocks are placed at multiples of 4, so block and file alignment agree.
struct Block {
    std::vector<u8> b;
    Block(const std::string& title, u32 itemCount) {
        PutText(b, title);
        Pad4(b);
        Put32(b, itemCount);
        b.resize(b.size() + 32, 0);
    }
    Block& Folder(const std::string& name, const std::string& note, u32 n) {
        Put32(b, 0x10000000 | n);
        PutText(b, name);
        PutText(b, note);
        Pad4(b);
        return *this;
    }
    // spanWords/codeCount override the cheat's own n and code-word count.
    Block& Cheat(const std::string& name, const std::string& note, const std::vector<u32>& words,
                 int spanWords = -1, int codeCount = -1) {
        const size_t start = b.size();
        Put32(b, 0);
        PutText(b, name);
        PutText(b, note);
        Pad4(b);
        Put32(b, codeCount < 0 ? (u32)words.size() : (u32)codeCount);
        for (u32 w : words)
            Put32(b, w);
        const u32 n = spanWords < 0 ? (u32)((b.size() - start) / 4 - 1) : (u32)spanWords;
        b[start] = (u8)n, b[start + 1] = (u8)(n >> 8), b[start + 2] = (u8)(n >> 16);
        return *this;
    }
};

struct Game {
    const char* code;
    u32 crc;
    std::vector<u8> block;
};

// nextOverride: written as the second entry's offset instead of the real one.
inline std::vector<u8> MakeDatabase(const std::vector<Game>& games, u64 nextOverride = 0) {
    std::vector<u8> f(CHEATDB_TABLE_OFFSET, 0);
    std::memcpy(f.data(), "R4 CheatCode", 12);
    std::memcpy(f.data() + 16, "test database", 13);
    u64 at = CHEATDB_TABLE_OFFSET + (games.size() + 1) * 16;
    for (size_t i = 0; i < games.size(); i++) {
        const u64 off = (i == 1 && nextOverride) ? nextOverride : at;
        f.insert(f.end(), games[i].code, games[i].code + 4);
        Put32(f, games[i].crc);
        Put32(f, (u32)off);
        Put32(f, (u32)(off >> 32));
        at += (games[i].block.size() + 3) & ~size_t(3);
    }
    f.resize(f.size() + 16, 0);
    for (const Game& g : games) {
        f.insert(f.end(), g.block.begin(), g.block.end());
        Pad4(f);
    }
    return f;
}

// The R4 scrambling, written from the format's rules in the scrambling direction: per 512-byte
// block a 16-bit key from the seed 0x484A and the block number; every byte is XORed with eight of
// the key's bits, and the key steps on the byte as it stands in the file.
inline std::vector<u8> Scramble(std::vector<u8> f) {
    constexpr int MASK_BITS[8] = {0, 1, 6, 7, 9, 11, 12, 14}; // key bits for byte bits 0..7
    // For each new key bit (15 down to 0), the bits XORed into it: k (the byte over the old key,
    // shifted up 16) or x (k XOR every right shift of k); -1 ends a list.
    struct Tap {
        char from;
        int bit;
    };
    const Tap taps[16][2] = {
        {{'x', 23}, {0, -1}},   {{'k', 22}, {0, -1}},   {{'k', 21}, {0, -1}},   {{'k', 20}, {0, -1}},
        {{'k', 19}, {0, -1}},   {{'k', 18}, {0, -1}},   {{'k', 17}, {'x', 31}}, {{'k', 16}, {'x', 30}},
        {{'k', 30}, {'k', 29}}, {{'k', 29}, {'k', 28}}, {{'k', 28}, {'k', 27}}, {{'k', 27}, {'k', 26}},
        {{'k', 26}, {'k', 25}}, {{'k', 25}, {'k', 24}}, {{'k', 25}, {'x', 26}}, {{'k', 24}, {'x', 25}},
    };
    for (size_t block = 0; block * 512 < f.size(); block++) {
        u32 key = (u32)(block ^ 0x484A) & 0xFFFF;
        for (size_t i = block * 512; i < f.size() && i < block * 512 + 512; i++) {
            u8 mask = 0;
            for (int b = 0; b < 8; b++)
                mask |= (u8)(((key >> MASK_BITS[b]) & 1) << b);
            f[i] ^= mask;
            const u32 k = (((u32)f[i] << 8) ^ key) << 16;
            u32 x = 0;
            for (int j = 0; j < 32; j++)
                x ^= k >> j;
            u32 next = 0;
            for (int kb = 0; kb < 16; kb++) {
                u32 v = 0;
                for (const Tap& t : taps[kb])
                    if (t.bit >= 0) v ^= ((t.from == 'k' ? k : x) >> t.bit) & 1;
                next |= v << (15 - kb);
            }
            key = next;
        }
    }
    return f;
}

} // namespace support::cheatdb
