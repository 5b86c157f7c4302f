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
#include "support/cheatdb_builder.h"

namespace {

using namespace support::cheatdb;

// The process id in the name keeps test programs that run at the same time from writing each
// other's files. The stream is a temporary, so it is flushed and closed at the end of its
// statement, before the caller opens the path. The caller removes the file.
std::string WriteFile(const std::string& name, const std::vector<u8>& bytes) {
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

// The block's count of 4 takes in the folder itself as well as the three cheats. The folder claims
// one item, so only the first cheat belongs to it.
Block ThreeCheats() {
    Block b("Test Game", 4);
    b.Folder("Money", "Max", 1)
        .Cheat("9999999", "", {0x02000000, 0x0098967F, 0x12000004, 0x000003E7, 0xDEADBEEF})
        .Cheat("Infinite HP", "Hold L", {0x94000130, 0xFDFF0000})
        .Cheat("", "", {0x22000010, 0x00000063});
    return b;
}

TEST(CheatDatabase, FindsTheGameAndExportsItsTree) {
    // This game stands first in the file, so a lookup that took the first block instead of
    // matching code and checksum would return the wrong title and cheats.
    Block other("Other Game", 1);
    other.Cheat("x", "", {1, 2});
    const std::string path = WriteFile(
        "db_ok.dat", MakeDatabase({{"AAAA", 0x11111111, other.b}, {"BBBB", 0x22222222, ThreeCheats().b}}));
    CheatDatabase db;
    // Before a load there is no format to name, and the getter answers with dashes.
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
    // A cheat with neither name nor note, outside a folder, still becomes an entry, with an empty
    // description.
    EXPECT_EQ(e[2].description, "");
    // Loaded cheats start switched off, so reading a database changes nothing in a game until an
    // entry is enabled.
    for (const CheatEntry& c : e) {
        EXPECT_EQ(c.type, CHEAT_KIND_ACTION_REPLAY);
        EXPECT_EQ(c.enabled, 0);
    }
    std::remove(path.c_str());
}

// A scrambled database lists what its plain form lists, for games whose blocks cross the
// scrambling's 512-byte blocks at any offset; a scrambled file cut in its first block is refused.
TEST(CheatDatabase, ScrambledDatabasesReadAsTheirPlainForm) {
    Block big("Big Game", 3);
    // Each word differs from its neighbours, so a block decoded wrongly or put in the wrong place
    // shows up as a wrong code. The 300 words take 1200 bytes, which must cross a 512-byte
    // boundary wherever the game's block begins.
    std::vector<u32> words;
    for (u32 i = 0; i < 300; i++)
        words.push_back(0x02000000 + i * 4);
    big.Folder("Codes", "many", 2).Cheat("long", "a note", words).Cheat("short", "", {0x12345678, 0x9});
    Block small("Small Game", 1);
    small.Cheat("one", "", {0x0200FFF0, 0x1});
    std::vector<Game> gs = {{"AAAA", 1, ThreeCheats().b}, {"BBBB", 2, big.b}, {"CCCC", 3, small.b}};
    const std::vector<u8> plainBytes = MakeDatabase(gs);
    // More than three 512-byte blocks are needed, or the file would be too short to test the block
    // boundaries.
    ASSERT_GT(plainBytes.size(), 1536u);
    const std::vector<u8> scrambledBytes = Scramble(plainBytes);
    // If the scrambling left the header readable, the loop below would compare two plain files and
    // prove nothing.
    ASSERT_NE(std::memcmp(scrambledBytes.data(), "R4 CheatCode", 12), 0);
    const std::string plain = WriteFile("db_plain.dat", plainBytes);
    const std::string scrambled = WriteFile("db_scrambled.dat", scrambledBytes);
    for (const Game& g : gs) {
        // New objects for each game keep the entries of the last load from hiding a failed one.
        CheatDatabase a, b;
        ASSERT_TRUE(a.LoadForGame(plain, g.code, g.crc)) << g.code << " " << a.GetError();
        ASSERT_TRUE(b.LoadForGame(scrambled, g.code, g.crc)) << g.code << " " << b.GetError();
        EXPECT_FALSE(a.IsScrambled());
        EXPECT_TRUE(b.IsScrambled());
        EXPECT_EQ(b.GetDescription(), "test database");
        EXPECT_EQ(b.GetGameTitle(), a.GetGameTitle());
        ASSERT_EQ(b.GetCheatCount(), a.GetCheatCount()) << g.code;
        for (size_t i = 0; i < a.GetEntries().size(); i++) {
            const CheatEntry& x = a.GetEntries()[i];
            const CheatEntry& y = b.GetEntries()[i];
            EXPECT_EQ(y.description, x.description);
            EXPECT_EQ(y.codes, x.codes) << g.code << " entry " << i;
        }
    }
    // The loop shows only that both forms agree, so the long cheat is also checked against known
    // values. Its 300 words make 150 pairs, and codes[149][1] is word 2 * 149 + 1 = 299.
    CheatDatabase big2;
    ASSERT_TRUE(big2.LoadForGame(scrambled, "BBBB", 2));
    EXPECT_EQ(big2.GetEntries()[0].count, 150u);
    EXPECT_EQ(big2.GetEntries()[0].codes[149][1], 0x02000000u + 299 * 4);

    // One flipped bit in the first 512 bytes is enough: the load fails with a header error and
    // does not go on to the game lookup.
    std::vector<u8> damaged = scrambledBytes;
    damaged[3] ^= 0x40;
    const std::string bad = WriteFile("db_damaged.dat", damaged);
    CheatDatabase c;
    EXPECT_FALSE(c.LoadForGame(bad, "AAAA", 1));
    EXPECT_EQ(c.GetError(), CHEATDB_BAD_HEADER);
    for (const std::string& p : {plain, scrambled, bad})
        std::remove(p.c_str());
}

// The folder part is "folder [note]: ", with the colon present as soon as either half is. The bar
// stands only between a name and a note that both have text: with an empty name, the note "only"
// follows the colon directly.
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
    // The 2000-letter folder name alone is over the limit. The text is cut to exactly
    // CHEAT_DESCRIPTION_MAX characters, and composing it does not fail.
    CheatEntry e;
    CheatDatabase::ComposeDescription(std::string(2000, 'a'), "", "b", "", e);
    EXPECT_EQ(e.description.size(), CHEAT_DESCRIPTION_MAX);
}

TEST(CheatDatabase, DamagedFilesEndInAnError) {
    // Each block below breaks one claim the reader depends on. This one announces a million items
    // and holds a single cheat.
    Block tooMany("T", 1000000);
    tooMany.Cheat("a", "", {1, 2});
    // The span given here, 0x400000, is far larger than the whole file.
    Block spanPastBlock("T", 1);
    spanPastBlock.Cheat("a", "", {1, 2}, 0x400000);
    // The cheat claims 500 codes but carries two words.
    Block codesPastSpan("T", 1);
    codesPastSpan.Cheat("a", "", {1, 2}, -1, 500);
    // Nothing is cut short in this block: 1025 pairs are simply more than one cheat may have.
    Block longCheat("T", 1);
    longCheat.Cheat("a", "", std::vector<u32>(2 * 1025, 7));
    // The folder claims 50 items and only one cheat follows it, so the reader runs out of block
    // inside the folder.
    Block folderClaimsMore("T", 3);
    folderClaimsMore.Folder("f", "", 50).Cheat("a", "", {1, 2});
    // Without a zero byte among the 64, the title never ends inside the block.
    std::vector<u8> noTitleEnd(64, 'x');
    std::vector<u8> good = ThreeCheats().b;

    std::vector<u8> small = MakeDatabase({{"BBBB", 1, good}});
    small.resize(200);
    std::vector<u8> badMagic = MakeDatabase({{"BBBB", 1, good}});
    badMagic[0] = 'X';
    // A file that fails at its header, one without a matching game and one whose game block cannot
    // be read give three different errors. The "crc" case has the right game code and the wrong
    // checksum, so the code alone is no match.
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
        // No half-read list may remain, even where a valid cheat comes before the damage, as in
        // the "folder" case.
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
    // The padding words alone fill CHEATDB_LAST_BLOCK_MAX bytes, so with the title and item data
    // in front of them the second cheat lies past the cut. The file does contain it, yet the whole
    // load fails instead of returning the first cheat alone.
    Block big("Big", 2);
    big.Cheat("pad", "", std::vector<u32>(CHEATDB_LAST_BLOCK_MAX / 4, 0), -1, 0).Cheat("late", "", {1, 2});
    CheatDatabase db;
    const std::string path = WriteFile("db_big.dat", MakeDatabase({{"BBBB", 1, big.b}}));
    EXPECT_FALSE(db.LoadForGame(path, "BBBB", 1));
    EXPECT_EQ(db.GetError(), CHEATDB_READ_FAILED);
    std::remove(path.c_str());
}

} // namespace
