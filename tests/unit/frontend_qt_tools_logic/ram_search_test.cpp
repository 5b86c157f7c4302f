// The RAM search's candidate store, comparisons and passes over the console's own memories.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "core/MMU.h"
#include "frontend/qt/tools/logic/ram_search.h"

namespace {

class RamSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(mmu.mainRam, 0, RAM_SEARCH_MAIN_SIZE + 16);
        std::memset(mmu.itcm, 0, sizeof(mmu.itcm));
        std::memset(mmu.dtcm, 0, sizeof(mmu.dtcm));
        s = std::make_unique<RamSearch>();
        s->SetMemory(mmu.mainRam, mmu.itcm, mmu.dtcm);
        s->ResetAll();
    }
    // A new frame: memory read into the current values.
    void Frame() { s->UpdateValues(); }
    bool Validate(const std::string& value, const std::string& operand = "") {
        RamSearchEntries e;
        e.value = e.address = e.changes = value;
        e.differentBy = e.modulo = operand;
        return s->ValidateParams(e);
    }
    void Put32(u32 offset, u32 v) { std::memcpy(mmu.mainRam + offset, &v, 4); }
    std::unique_ptr<RamSearch> s;
};

TEST_F(RamSearchTest, ItemsAfterAResetForEverySizeAndAlignment) {
    struct Case {
        char size;
        bool aligned;
        s32 rows;
    } cases[] = {{'b', true, 4243456},
                 {'w', false, 4243456},
                 {'d', false, 4243456},
                 {'w', true, 2121728},
                 {'d', true, 1060864}};
    for (const Case& c : cases) {
        s->settings.size = c.size;
        s->settings.aligned = c.aligned;
        EXPECT_EQ(s->Recount(), c.rows) << c.size << c.aligned;
        EXPECT_EQ(s->RegionCount(), 3u);
    }
    EXPECT_EQ(RamSearch::Title(4243456, 3, 0), " RAM Search - 4243456 Possibilities (3 Regions)");
    EXPECT_EQ(RamSearch::Title(1, 1, 0), " RAM Search - 1 Possibility (1 Region)");
    EXPECT_EQ(RamSearch::Title(10, 2, 40), " 40% ... 10 Possibilities (2 Regions)");
    EXPECT_EQ(RamSearch::Title(0, 0, 0), " RAM Search");
}

TEST_F(RamSearchTest, FindsACounterTheGameIncrements) {
    // A 2-byte counter at 0x02001234 that counts up every frame, among bytes that stay put.
    mmu.mainRam[0x100] = 7;
    s->settings.size = 'w';
    s->settings.type = 'u';
    s->settings.compareTo = 'r';
    s->settings.op = '>';
    ASSERT_TRUE(Validate(""));
    for (u16 frame = 1; frame <= 4; frame++) {
        std::memcpy(mmu.mainRam + 0x1234, &frame, 2);
        Frame();
        s->RunPass();
    }
    ASSERT_EQ(s->ItemCount(), 1);
    EXPECT_EQ(s->ItemAddress(0), 0x02001234u);
    EXPECT_EQ(s->CurrentValue(0), 4u);
    EXPECT_EQ(s->ChangeCount(0), 4u);
    // The value the user then types picks it out again after a reset.
    s->ResetAll();
    s->settings.compareTo = 's';
    s->settings.op = '=';
    ASSERT_TRUE(Validate("4"));
    s->RunPass();
    ASSERT_EQ(s->ItemCount(), 1);
    EXPECT_EQ(s->ItemAddress(0), 0x02001234u);
}

TEST_F(RamSearchTest, EnteredNumbers) {
    struct Case {
        const char* text;
        char type;
        bool forceHex;
        bool ok;
        u32 value;
    } cases[] = {{"FF", 's', false, true, 255},
                 {"-$10", 's', false, true, (u32)-16},
                 {"1O", 's', false, true, 10},
                 {"0x1f", 'u', false, true, 31},
                 {"--5", 's', false, true, 5},
                 {"-7", 's', false, true, (u32)-7},
                 {"4294967295", 'u', false, true, ~0u},
                 {"10", 'u', true, true, 16},
                 {"", 's', false, false, 0},
                 {"xyz", 'u', false, false, 0}};
    for (const Case& c : cases) {
        s->settings.type = c.type;
        u32 v = 0;
        EXPECT_EQ(s->ReadEnteredNumber(c.text, c.forceHex, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(RamSearchTest, ParameterRangesBySizeAndType) {
    struct Case {
        char size, type, compareTo, op;
        const char *value, *operand;
        bool valid;
    } cases[] = {
        {'b', 's', 's', '=', "200", "", false},    {'b', 'u', 's', '=', "200", "", true},
        {'b', 's', 's', '=', "-128", "", true},    {'w', 's', 's', '=', "40000", "", false},
        {'w', 'u', 's', '=', "65535", "", true},   {'b', 'u', 'r', '%', "", "0", false},
        {'b', 's', 'r', '%', "", "-1", false},     {'d', 's', 'r', '%', "", "-1", true},
        {'b', 'u', 'r', 'd', "", "-3", true},      {'b', 'u', 'r', 'd', "", "", false},
        {'b', 'u', 'n', '=', "65536", "", false},  {'b', 'u', 'a', '=', "80000000", "", false},
        {'b', 'u', 'a', '=', "2001234", "", true},
    };
    for (const Case& c : cases) {
        s->settings.size = c.size;
        s->settings.type = c.type;
        s->settings.compareTo = c.compareTo;
        s->settings.op = c.op;
        EXPECT_EQ(Validate(c.value, c.operand), c.valid)
            << c.size << c.type << c.compareTo << c.op << c.value;
    }
    // A negative different-by amount is its absolute value; an address box is read as hex.
    s->settings = RamSearchSettings{};
    s->settings.compareTo = 'r';
    s->settings.op = 'd';
    ASSERT_TRUE(Validate("", "-3"));
    EXPECT_EQ(s->operand, 3u);
    s->settings.compareTo = 'a';
    s->settings.op = '=';
    ASSERT_TRUE(Validate("2001234"));
    EXPECT_EQ(s->compareValue, 0x2001234u);
}

TEST_F(RamSearchTest, ComparisonEdgeCases) {
    // Four words with chosen previous and current values; each case keeps the listed ones.
    struct Case {
        char size, type, compareTo, op;
        const char *value, *operand;
        u32 before[4], after[4];
        int kept; // bit per word
    } cases[] = {
        // Different by 8 against the previous value: 1-byte items do not wrap around.
        {'b', 'u', 'r', 'd', "", "8", {250, 2, 10, 0}, {2, 10, 2, 0}, 0b0110},
        // 4-byte items do: 0xFFFFFFFE and 2 are 4 apart.
        {'d', 'u', 'r', 'd', "", "4", {0xFFFFFFFE, 5, 0, 0}, {2, 5, 0, 0}, 0b0001},
        // Modulo -1 keeps every item with value 0, the most negative one included.
        {'d', 's', 's', '%', "0", "-1", {0, 0, 0, 0}, {0x80000000, 7, 0xFFFFFFFF, 0}, 0b1111},
        {'d', 's', 's', '%', "1", "-1", {0, 0, 0, 0}, {0x80000000, 7, 0xFFFFFFFF, 0}, 0b0000},
        // Signed 1-byte: 0xFF is -1, below 0.
        {'b', 's', 's', '<', "0", "", {0, 0, 0, 0}, {0xFF, 1, 0x80, 0}, 0b0101},
        // The remainder of a signed division keeps the dividend's sign.
        {'d', 's', 's', '%', "-1", "3", {0, 0, 0, 0}, {(u32)-7, 7, (u32)-4, 2}, 0b0101},
    };
    for (const Case& c : cases) {
        SetUp();
        s->settings.size = c.size;
        s->settings.type = c.type;
        s->settings.compareTo = c.compareTo;
        s->settings.op = c.op;
        // One item in each of four words far apart, so that the rest of RAM fails.
        const u32 offsets[4] = {0x1000, 0x2000, 0x3000, 0x4000};
        for (int k = 0; k < 4; k++)
            Put32(offsets[k], c.before[k]);
        s->ResetAll();
        for (int k = 0; k < 4; k++)
            Put32(offsets[k], c.after[k]);
        Frame();
        ASSERT_TRUE(Validate(c.value, c.operand));
        s->settings.compareTo = c.compareTo;
        s->RunPass();
        int kept = 0;
        for (int k = 0; k < 4; k++) {
            const u32 a = 0x02000000 + offsets[k];
            const s32 item = s->AddressToItem(a);
            if (item >= 0 && s->ItemAddress(item) == a) kept |= 1 << k;
        }
        EXPECT_EQ(kept, c.kept) << c.size << c.type << c.op << c.operand;
    }
}

TEST_F(RamSearchTest, ChangeCountersCountEachItemOncePerUpdate) {
    s->settings.size = 'w';
    s->ResetAll();
    mmu.mainRam[0x10] = 1;
    mmu.mainRam[0x11] = 1;
    Frame();
    EXPECT_EQ(s->ChangeCount(s->AddressToItem(0x02000010)), 1u);
    // Misaligned 4-byte items: one byte covers four items, each counted once.
    s->settings.size = 'd';
    s->settings.aligned = false;
    s->ResetAll();
    mmu.mainRam[0x23] = 9;
    Frame();
    for (u32 a = 0x02000020; a <= 0x02000023; a++)
        EXPECT_EQ(s->ChangeCount(s->AddressToItem(a)), 1u) << std::hex << a;
    EXPECT_EQ(s->ChangeCount(s->AddressToItem(0x02000024)), 0u);
    EXPECT_EQ(s->ChangeCount(s->AddressToItem(0x0200001F)), 0u);
    // A counter wraps from 65535 to 0 (one candidate left, so that the updates walk one byte).
    s->settings = RamSearchSettings{};
    s->settings.compareTo = 'a';
    s->ResetAll();
    ASSERT_TRUE(Validate("2000040"));
    s->RunPass();
    ASSERT_EQ(s->ItemCount(), 1);
    for (int i = 0; i < 65536; i++) {
        mmu.mainRam[0x40] ^= 1;
        Frame();
    }
    EXPECT_EQ(s->ChangeCount(s->AddressToItem(0x02000040)), 0u);
}

TEST_F(RamSearchTest, RemovingRanges) {
    struct Case {
        u32 address, length;
        int result;
        size_t regions; // in the main RAM block afterwards (1 if untouched)
    } cases[] = {{0x02000100, 4, 2, 2},
                 {0x02000000, 1, 1, 1},
                 {0x01FFFFF0, 0x10, 0, 1},
                 {0x023FFFFF, 8, 1, 1},
                 {0x02000000, RAM_SEARCH_MAIN_SIZE, 2, 0}};
    for (const Case& c : cases) {
        SetUp();
        auto it = s->Regions().begin();
        EXPECT_EQ(s->RemoveRange(it, c.address, c.length), c.result) << std::hex << c.address;
        EXPECT_EQ(s->RegionCount(), c.regions + 2) << std::hex << c.address;
    }
}

TEST_F(RamSearchTest, MisalignedItemsAreStartAddresses) {
    // 2-byte misaligned items equal to 0x0101: only the one starting at 0x31 fails.
    s->settings.size = 'w';
    s->settings.aligned = false;
    s->settings.type = 'u';
    s->settings.op = '!';
    std::memset(mmu.mainRam + 0x30, 0, 4);
    mmu.mainRam[0x31] = 1;
    mmu.mainRam[0x32] = 1;
    Frame();
    ASSERT_TRUE(Validate("257"));
    const s32 before = s->ItemCount();
    s->RunPass();
    EXPECT_EQ(s->ItemCount(), before - 1);
    EXPECT_EQ(s->AddressToItem(0x02000031), -1);
    EXPECT_EQ(s->ItemAddress(s->AddressToItem(0x02000030)), 0x02000030u);
    EXPECT_EQ(s->ItemAddress(s->AddressToItem(0x02000032)), 0x02000032u);
}

TEST_F(RamSearchTest, UndoAndRedoAndLongLists) {
    s->settings.op = '=';
    ASSERT_TRUE(Validate("1"));
    mmu.mainRam[0x500] = 1;
    Frame();
    s->SaveUndo();
    s->RunPass();
    EXPECT_EQ(s->ItemCount(), 1);
    EXPECT_EQ(s->undoState, UNDO_CAN_UNDO);
    s->Undo();
    EXPECT_EQ(s->ItemCount(), 4243456);
    EXPECT_EQ(s->undoState, UNDO_CAN_REDO);
    s->Undo();
    EXPECT_EQ(s->ItemCount(), 1);
    // A pass that removes nothing clears the undo state.
    s->RunPass();
    EXPECT_EQ(s->undoState, UNDO_NONE);
    // 10,000 regions or more: no copy; an undo over such a list restores but cannot redo.
    s->ResetAll();
    for (u32 k = 0; k < 10000; k++)
        mmu.mainRam[k * 4] = 1;
    Frame();
    s->SaveUndo();
    s->RunPass();
    EXPECT_GE(s->RegionCount(), 10000u);
    s->Undo();
    EXPECT_EQ(s->undoState, UNDO_LOST);
    EXPECT_EQ(s->ItemCount(), 4243456);
    s->SaveUndo();
    EXPECT_EQ(s->undoState, UNDO_CAN_UNDO);
}

TEST_F(RamSearchTest, DtcmRowsFollowTheDtcmPage) {
    s->SetDtcmBase(0x00800000);
    const s32 last = s->ItemCount() - 1;
    EXPECT_EQ(s->ItemAddress(last), 0x00803FFFu);
    EXPECT_EQ(s->AddressToItem(0x00803FFF), last);
    EXPECT_EQ(s->AddressToItem(0x027C3FFF), last);
    // Eliminating a DTCM row in the moved page removes it.
    s->Eliminate({last});
    EXPECT_EQ(s->ItemCount(), last);
    EXPECT_EQ(s->ItemAddress(last - 1), 0x00803FFEu);
}

TEST_F(RamSearchTest, EliminateRemovesEverySelectedRow) {
    // Two runs inside one region, the first at its very start (which trims the region's front).
    s->Eliminate({0, 1, 5, 6, 7});
    EXPECT_EQ(s->ItemCount(), 4243456 - 5);
    EXPECT_EQ(s->ItemAddress(0), 0x02000002u);
    EXPECT_EQ(s->ItemAddress(3), 0x02000008u);
}

} // namespace
