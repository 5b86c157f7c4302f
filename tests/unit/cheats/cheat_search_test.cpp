// The cheat search over a main RAM filled by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cheats/cheat_search.h"
#include "core/MMU.h"

namespace {

// The tests write straight into the global main RAM and then run passes of one search over it. RAM
// is cleared before each test, so a nonzero byte is one the test put there, and the search is
// closed afterwards.
class CheatSearchTest : public ::testing::Test {
  protected:
    void SetUp() override { std::memset(mmu.mainRam, 0, CHEAT_SEARCH_RANGE); }
    void TearDown() override { search.Close(); }
    // Rewinds the result cursor before walking it, so each call gives the full list whatever was
    // read before. It leaves the cursor at the end.
    std::vector<u32> Offsets() {
        std::vector<u32> out;
        u32 off, value;
        search.ResetResults();
        while (search.NextResult(off, value))
            out.push_back(off);
        return out;
    }
    CheatSearch search;
};

TEST_F(CheatSearchTest, StartMakesEveryPositionACandidate) {
    mmu.mainRam[1] = 0x42;
    ASSERT_TRUE(search.Start(0, CHEAT_SEARCH_U8, 0));
    // The refused call must leave the open search as it was: the offsets below still go 0, 1, 2,
    // as bytes do, and not 0, 4, 8.
    EXPECT_FALSE(search.Start(0, CHEAT_SEARCH_U32, 0)); // already open
    // 99 is no expected result, so both outputs must really be written.
    u32 off = 99, value = 99;
    for (u32 want = 0; want < 3; want++) {
        ASSERT_TRUE(search.NextResult(off, value));
        EXPECT_EQ(off, want);
        EXPECT_EQ(value, want == 1 ? 0x42u : 0u);
    }
}

TEST_F(CheatSearchTest, ExactPassesBySize) {
    // Values are matched in little-endian order: 0x1234 is the byte 0x34 followed by 0x12. The
    // pair at 0x31 is missed because the halfwords around it read 0x3400 and 0x0012.
    struct Case {
        u32 size, value;
        std::vector<std::pair<u32, u8>> bytes; // written before the pass
        std::vector<u32> found;
    } cases[] = {
        {CHEAT_SEARCH_U8, 0x63, {{0x10, 0x63}, {0x3FFFFF, 0x63}}, {0x10, 0x3FFFFF}},
        // Positions step by the size, so a halfword at an odd offset is never found.
        {CHEAT_SEARCH_U16, 0x1234, {{0x20, 0x34}, {0x21, 0x12}, {0x31, 0x34}, {0x32, 0x12}}, {0x20}},
        // Three-byte items are the three bytes from their own start, at 0, 3, 6 ...; the last
        // byte of the range starts no item.
        {CHEAT_SEARCH_U24, 0x030201, {{0, 1}, {1, 2}, {2, 3}, {3, 0xFF}, {6, 1}, {7, 2}, {8, 3}}, {0, 6}},
        {CHEAT_SEARCH_U24,
         0x0A0B0C,
         {{0x3FFFFC, 0x0C}, {0x3FFFFD, 0x0B}, {0x3FFFFE, 0x0A}, {0x3FFFFF, 0x0C}},
         {0x3FFFFC}},
        {CHEAT_SEARCH_U32, 0xA0B0C0D0, {{0x100, 0xD0}, {0x101, 0xC0}, {0x102, 0xB0}, {0x103, 0xA0}}, {0x100}},
        {CHEAT_SEARCH_U32, 0x5555, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::memset(mmu.mainRam, 0, CHEAT_SEARCH_RANGE);
        for (auto [at, b] : c.bytes)
            mmu.mainRam[at] = b;
        ASSERT_TRUE(search.Start(0, (u8)c.size, 0));
        EXPECT_EQ(search.FindExact(c.value), c.found.size());
        EXPECT_EQ(search.ResultCount(), c.found.size());
        EXPECT_EQ(Offsets(), c.found);
        // Start refuses while a search is open, so the next case depends on this.
        search.Close();
    }
}

TEST_F(CheatSearchTest, ComparingPassesNarrowAgainstTheLastPass) {
    mmu.mainRam[0x40] = 5, mmu.mainRam[0x41] = 5, mmu.mainRam[0x42] = 5;
    ASSERT_TRUE(search.Start(0, CHEAT_SEARCH_U8, 0));
    mmu.mainRam[0x40] = 6; // grew
    mmu.mainRam[0x41] = 4; // fell
    // 0x42 still holds 5 and drops out here. A later pass looks only at what earlier passes kept.
    EXPECT_EQ(search.CompareWithSnapshot(CHEAT_SEARCH_CHANGED), 2u);
    EXPECT_EQ(Offsets(), (std::vector<u32>{0x40, 0x41}));
    // The snapshot was refreshed: 0x40 grows again, 0x41 stays.
    mmu.mainRam[0x40] = 7;
    EXPECT_EQ(search.CompareWithSnapshot(CHEAT_SEARCH_GREATER), 1u);
    EXPECT_EQ(Offsets(), (std::vector<u32>{0x40}));
    mmu.mainRam[0x40] = 1;
    EXPECT_EQ(search.CompareWithSnapshot(CHEAT_SEARCH_LESS), 1u);
    // Equal to the value 1 that the pass just before stored, not to the 5 from the start.
    EXPECT_EQ(search.CompareWithSnapshot(CHEAT_SEARCH_EQUAL), 1u);
    // An unknown comparison empties the result list and does not leave it untouched.
    EXPECT_EQ(search.CompareWithSnapshot(7), 0u); // no such comparison
    u32 off, value;
    EXPECT_FALSE(search.NextResult(off, value));
}

// The first pass compares with the snapshot taken by Start. Only the values at the time of the
// pass count: 0x200 went from 0x0009 to 0x010A, and 0x300 from 0 to 1.
TEST_F(CheatSearchTest, GreaterRightAfterStartKeepsWhatGrew) {
    mmu.mainRam[0x200] = 9;
    ASSERT_TRUE(search.Start(0, CHEAT_SEARCH_U16, 0));
    mmu.mainRam[0x201] = 1;  // 0x0109 > 0x0009
    mmu.mainRam[0x200] = 10; // and again larger
    mmu.mainRam[0x300] = 1;
    EXPECT_EQ(search.CompareWithSnapshot(CHEAT_SEARCH_GREATER), 2u);
    EXPECT_EQ(Offsets(), (std::vector<u32>{0x200, 0x300}));
}

TEST_F(CheatSearchTest, ClosedSearchFindsNothingAndCanStartAgain) {
    u32 off, value;
    // RAM is all zero here, so an open search would match every position. The 0 comes from the
    // search being closed.
    EXPECT_EQ(search.FindExact(0), 0u);
    EXPECT_FALSE(search.NextResult(off, value));
    ASSERT_TRUE(search.Start(0, CHEAT_SEARCH_U8, 0));
    search.Close();
    EXPECT_EQ(search.ResultCount(), 0u);
    EXPECT_TRUE(search.Start(0, CHEAT_SEARCH_U8, 0));
}

} // namespace
