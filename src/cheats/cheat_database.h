#pragma once
// Reader of R4 cheat databases ("cheat.dat", "usrcheat.dat"): finds one game by its code and
// header CRC key and turns its cheats into Action Replay entries. Read only.
#include <cstdio>
#include <string>
#include <vector>
#include "cheats/cheats.h"
#include "types.h"

enum CheatDatabaseError : int {
    CHEATDB_OK = 0,
    CHEATDB_CANNOT_OPEN = 1,
    CHEATDB_BAD_HEADER = 2,
    CHEATDB_GAME_NOT_FOUND = 3,
    CHEATDB_READ_FAILED = 4,
};

constexpr u32 CHEATDB_TABLE_OFFSET = 256;
constexpr u32 CHEATDB_LAST_BLOCK_MAX = 0x100000;
constexpr u32 CHEATDB_HEADER_READ_MAX = 1024;

struct CheatDatabaseItem {
    bool folder = false;
    std::string name, note;
    int parent = -1;   // index into the game's items, -1 for the root
    u32 codeCount = 0; // cheats: code words
    u32 codesAt = 0;   // cheats: block position of the first code word
};

struct CheatDatabaseGame {
    u64 offset = 0; // absolute position of the block
    u32 size = 0;
    u32 crcKey = 0;
    char code[5] = {};
    std::string title;
    u32 itemCount = 0;
    u32 firstItem = 0;                    // block position
    std::vector<u8> block;                // size + 8 bytes, zero-filled
    std::vector<CheatDatabaseItem> items; // file order; a folder's children follow it
    u32 cheatCount = 0;
};

class CheatDatabase final {
  public:
    CheatDatabase() = default;
    ~CheatDatabase() { Close(); }
    CheatDatabase(const CheatDatabase&) = delete;
    CheatDatabase& operator=(const CheatDatabase&) = delete;

    int Open(const std::string& path);
    // 1 when the table holds the game (its record is then in the games list), else 0.
    int FindGame(const char code[4], u32 crcKey);
    // The loaded cartridge's game, or the one given.
    bool LoadForGame(const std::string& path);
    bool LoadForGame(const std::string& path, const char code[4], u32 crcKey);
    void Close();

    int GetError() const { return error; }
    const std::string& GetDescription() const { return description; }
    const char* GetFormat() const { return format; }
    bool IsScrambled() const { return scrambled; }
    std::string GetGameTitle() const { return current ? current->title : std::string(); }
    u32 GetCheatCount() const { return current ? (u32)entries.size() : 0; }
    const std::vector<CheatEntry>& GetEntries() const { return entries; }

    // Descrambles len bytes in place, 512 to a block, the first being block number firstBlock.
    static void DescrambleBlock(u8* buf, size_t len, u32 firstBlock);
    // The inverse, for making scrambled files.
    static void ScrambleBlock(u8* buf, size_t len, u32 firstBlock);

    static void ComposeDescription(const std::string& folderName, const std::string& folderNote,
                                   const std::string& cheatName, const std::string& cheatNote, CheatEntry& e);

  private:
    // Reads plain bytes at pos; in a scrambled file through whole blocks, the last one kept.
    bool ReadAt(u64 pos, void* out, size_t n);
    bool ReadRaw(u64 pos, void* out, size_t n);
    bool ReadGameEntry(CheatDatabaseGame& g);
    bool ReadGameCheats(CheatDatabaseGame& g);
    size_t ConvertEntries(const CheatDatabaseGame& g);

    FILE* file = nullptr;
    std::string path, description;
    const char* format = "---";
    bool scrambled = false;
    u64 fileSize = 0;
    s64 cachedBlock = -1;
    u8 cache[512] = {};
    std::vector<CheatDatabaseGame> games;
    const CheatDatabaseGame* current = nullptr;
    std::vector<CheatEntry> entries;
    int error = CHEATDB_OK;
};
