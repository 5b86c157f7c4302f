// R4 cheat databases built here byte by byte: the game lookup, the folder tree into Action
// Replay entries, and damaged files that must end in an error code, not a bad read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cheats/cheat_database.h"

namespace {

void Put32(std::vector<u8>& b, u32 v) {
    for (int i = 0; i < 4; i++)
        b.push_back((u8)(v >> (8 * i)));
}
void PutText(std::vector<u8>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
void Pad4(std::vector<u8>& b) {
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
std::vector<u8> MakeDatabase(const std::vector<Game>& games, u64 nextOverride = 0) {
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

std::string WriteFile(const std::string& name, const std::vector<u8>& bytes) {
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

Block ThreeCheats() {
    Block b("Test Game", 4);
    b.Folder("Money", "Max", 1)
        .Cheat("9999999", "", {0x02000000, 0x0098967F, 0x12000004, 0x000003E7, 0xDEADBEEF})
        .Cheat("Infinite HP", "Hold L", {0x94000130, 0xFDFF0000})
        .Cheat("", "", {0x22000010, 0x00000063});
    return b;
}

TEST(CheatDatabase, FindsTheGameAndExportsItsTree) {
    Block other("Other Game", 1);
    other.Cheat("x", "", {1, 2});
    const std::string path =
        WriteFile("db_ok.dat", MakeDatabase({{"AAAA", 0x11111111, other.b}, {"BBBB", 0x22222222, ThreeCheats().b}}));
    CheatDatabase db;
    EXPECT_STREQ(db.GetFormat(), "---");
    ASSERT_TRUE(db.LoadForGame(path, "BBBB", 0x22222222)) << db.GetError();
    EXPECT_EQ(db.GetError(), CHEATDB_OK);
    EXPECT_STREQ(db.GetFormat(), "R4");
    EXPECT_EQ(db.GetDescription(), "test database");
    EXPECT_EQ(db.GetGameTitle(), "Test Game");
    ASSERT_EQ(db.GetCheatCount(), 3u);
    const auto& e = db.GetEntries();
    EXPECT_EQ(e[0].description, "Money [Max]: 9999999");
    EXPECT_EQ(e[0].count, 2u); // the fifth word is no pair
    EXPECT_EQ(e[0].codes[1][0], 0x12000004u);
    EXPECT_EQ(e[0].codes[1][1], 0x000003E7u);
    // The folder held one item, so the next cheat is at the top level again.
    EXPECT_EQ(e[1].description, "Infinite HP | Hold L");
    EXPECT_EQ(e[2].description, "");
    for (const CheatEntry& c : e) {
        EXPECT_EQ(c.type, CHEAT_KIND_ACTION_REPLAY);
        EXPECT_EQ(c.enabled, 0);
    }
    std::remove(path.c_str());
}

TEST(CheatDatabase, DescriptionForms) {
    struct Case {
        const char *folder, *folderNote, *name, *note, *want;
    } cases[] = {
        {"Money", "Max", "9999999", "", "Money [Max]: 9999999"},
        {"", "", "Infinite HP", "Hold L", "Infinite HP | Hold L"},
        {"", "note", "", "only", "[note]: only"},
        {"F", "", "", "", "F: "},
    };
    for (const Case& c : cases) {
        CheatEntry e;
        CheatDatabase::ComposeDescription(c.folder, c.folderNote, c.name, c.note, e);
        EXPECT_EQ(e.description, c.want);
    }
    CheatEntry e;
    CheatDatabase::ComposeDescription(std::string(2000, 'a'), "", "b", "", e);
    EXPECT_EQ(e.description.size(), CHEAT_DESCRIPTION_MAX);
}

TEST(CheatDatabase, DamagedFilesEndInAnError) {
    Block tooMany("T", 1000000);
    tooMany.Cheat("a", "", {1, 2});
    Block spanPastBlock("T", 1);
    spanPastBlock.Cheat("a", "", {1, 2}, 0x400000);
    Block codesPastSpan("T", 1);
    codesPastSpan.Cheat("a", "", {1, 2}, -1, 500);
    Block longCheat("T", 1);
    longCheat.Cheat("a", "", std::vector<u32>(2 * 1025, 7));
    Block folderClaimsMore("T", 3);
    folderClaimsMore.Folder("f", "", 50).Cheat("a", "", {1, 2});
    std::vector<u8> noTitleEnd(64, 'x');
    std::vector<u8> good = ThreeCheats().b;

    std::vector<u8> small = MakeDatabase({{"BBBB", 1, good}});
    small.resize(200);
    std::vector<u8> badMagic = MakeDatabase({{"BBBB", 1, good}});
    badMagic[0] = 'X';
    struct Case {
        const char* name;
        std::vector<u8> file;
        int error;
    } cases[] = {
        {"short", small, CHEATDB_BAD_HEADER},
        {"magic", badMagic, CHEATDB_BAD_HEADER},
        {"crc", MakeDatabase({{"BBBB", 2, good}}), CHEATDB_GAME_NOT_FOUND},
        {"count", MakeDatabase({{"BBBB", 1, tooMany.b}}), CHEATDB_READ_FAILED},
        {"span", MakeDatabase({{"BBBB", 1, spanPastBlock.b}}), CHEATDB_READ_FAILED},
        {"codes", MakeDatabase({{"BBBB", 1, codesPastSpan.b}}), CHEATDB_READ_FAILED},
        {"pairs", MakeDatabase({{"BBBB", 1, longCheat.b}}), CHEATDB_READ_FAILED},
        {"folder", MakeDatabase({{"BBBB", 1, folderClaimsMore.b}}), CHEATDB_READ_FAILED},
        {"title", MakeDatabase({{"BBBB", 1, noTitleEnd}}), CHEATDB_READ_FAILED},
        // The next game's block starts before this one: no size, so not this game.
        {"wrap", MakeDatabase({{"BBBB", 1, good}, {"CCCC", 1, good}}, 8), CHEATDB_GAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheatDatabase db;
        const std::string path = WriteFile(std::string("db_") + c.name + ".dat", c.file);
        EXPECT_FALSE(db.LoadForGame(path, "BBBB", 1));
        EXPECT_EQ(db.GetError(), c.error);
        EXPECT_EQ(db.GetCheatCount(), 0u);
        std::remove(path.c_str());
    }
    CheatDatabase db;
    EXPECT_FALSE(db.LoadForGame(::testing::TempDir() + "no/such.dat", "BBBB", 1));
    EXPECT_EQ(db.GetError(), CHEATDB_CANNOT_OPEN);
}

// The last game owns the rest of the file, at most 1 MB: a block longer than that is cut, so
// its items past the cut do not fit.
TEST(CheatDatabase, LastBlockEndsAtOneMegabyte) {
    Block big("Big", 2);
    big.Cheat("pad", "", std::vector<u32>(CHEATDB_LAST_BLOCK_MAX / 4, 0), -1, 0).Cheat("late", "", {1, 2});
    CheatDatabase db;
    const std::string path = WriteFile("db_big.dat", MakeDatabase({{"BBBB", 1, big.b}}));
    EXPECT_FALSE(db.LoadForGame(path, "BBBB", 1));
    EXPECT_EQ(db.GetError(), CHEATDB_READ_FAILED);
    std::remove(path.c_str());
}

} // namespace
