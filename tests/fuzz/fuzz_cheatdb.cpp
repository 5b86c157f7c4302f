// Random bytes as an R4 cheat database: the table walk for the first game's code and key, and
// its block into entries. Every entry made must lie inside the limits of the cheat list.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "cheats/cheat_database.h"
#include "fuzz/fuzz_temp.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const std::string path = FuzzTempPath("cheats.dat");
    // An odd first byte: the input, given the header, is stored scrambled, so that the reads
    // through the descrambler are reached too.
    std::vector<u8> bytes(data, data + size);
    if (size >= 12 && (data[0] & 1)) {
        std::memcpy(bytes.data(), "R4 CheatCode", 12);
        CheatDatabase::ScrambleBlock(bytes.data(), bytes.size(), 0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, size, f);
    std::fclose(f);
    // The looked-up game is the first table entry's, so the block reader is reached often.
    char code[4] = {'A', 'A', 'A', 'A'};
    u32 crc = 0;
    if (size >= 264) {
        std::memcpy(code, data + 256, 4);
        std::memcpy(&crc, data + 260, 4);
    }
    CheatDatabase db;
    if (db.LoadForGame(path, code, crc)) {
        if (db.GetCheatCount() == 0) __builtin_trap();
        for (const CheatEntry& e : db.GetEntries())
            if (e.count > CHEAT_MAX_PAIRS || e.codes.size() != e.count ||
                e.description.size() > CHEAT_DESCRIPTION_MAX)
                __builtin_trap();
    }
    return 0;
}
