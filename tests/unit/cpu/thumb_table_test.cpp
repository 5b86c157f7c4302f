// The Thumb decode table: every slot holds the class the instruction set assigns to it, in both rows.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include "cpu/thumb.h"

namespace {

// A run of neighbouring table slots that share one class. Both ends are inclusive, so a class with
// a single slot repeats its number, as OP_TST does with 0x108.
struct SlotRange {
    // A slot is the top ten bits of the halfword: 0xB501, PUSH {R0, LR}, gives 0xB501 >> 6 =
    // 0x2D4, which falls in the OP_PUSH_LR range.
    u32 first, last;
    // Compared character by character with the table's name. Several ranges may carry the same
    // name; OP_UND_THUMB has three.
    const char* name;
};

// Slot ranges (instruction >> 6) and their classes.
constexpr SlotRange LAYOUT[] = {
    {0x000, 0x000, "OP_LSL_0"},         {0x001, 0x01F, "OP_LSL"},           {0x020, 0x020, "OP_LSR_0"},
    {0x021, 0x03F, "OP_LSR"},           {0x040, 0x040, "OP_ASR_0"},         {0x041, 0x05F, "OP_ASR"},
    {0x060, 0x067, "OP_ADD_REG"},       {0x068, 0x06F, "OP_SUB_REG"},       {0x070, 0x077, "OP_ADD_IMM3"},
    {0x078, 0x07F, "OP_SUB_IMM3"},      {0x080, 0x09F, "OP_MOV_IMM8"},      {0x0A0, 0x0BF, "OP_CMP_IMM8"},
    {0x0C0, 0x0DF, "OP_ADD_IMM8"},      {0x0E0, 0x0FF, "OP_SUB_IMM8"},      {0x100, 0x100, "OP_AND"},
    {0x101, 0x101, "OP_EOR"},           {0x102, 0x102, "OP_LSL_REG"},       {0x103, 0x103, "OP_LSR_REG"},
    {0x104, 0x104, "OP_ASR_REG"},       {0x105, 0x105, "OP_ADC_REG"},       {0x106, 0x106, "OP_SBC_REG"},
    {0x107, 0x107, "OP_ROR_REG"},       {0x108, 0x108, "OP_TST"},           {0x109, 0x109, "OP_NEG"},
    {0x10A, 0x10A, "OP_CMP"},           {0x10B, 0x10B, "OP_CMN"},           {0x10C, 0x10C, "OP_ORR"},
    {0x10D, 0x10D, "OP_MUL_REG"},       {0x10E, 0x10E, "OP_BIC"},           {0x10F, 0x10F, "OP_MVN"},
    {0x110, 0x113, "OP_ADD_SPE"},       {0x114, 0x117, "OP_CMP_SPE"},       {0x118, 0x11B, "OP_MOV_SPE"},
    {0x11C, 0x11D, "OP_BX_THUMB"},      {0x11E, 0x11F, "OP_BLX_THUMB"},     {0x120, 0x13F, "OP_LDR_PCREL"},
    {0x140, 0x147, "OP_STR_REG_OFF"},   {0x148, 0x14F, "OP_STRH_REG_OFF"},  {0x150, 0x157, "OP_STRB_REG_OFF"},
    {0x158, 0x15F, "OP_LDRSB_REG_OFF"}, {0x160, 0x167, "OP_LDR_REG_OFF"},   {0x168, 0x16F, "OP_LDRH_REG_OFF"},
    {0x170, 0x177, "OP_LDRB_REG_OFF"},  {0x178, 0x17F, "OP_LDRSH_REG_OFF"}, {0x180, 0x19F, "OP_STR_IMM_OFF"},
    {0x1A0, 0x1BF, "OP_LDR_IMM_OFF"},   {0x1C0, 0x1DF, "OP_STRB_IMM_OFF"},  {0x1E0, 0x1FF, "OP_LDRB_IMM_OFF"},
    {0x200, 0x21F, "OP_STRH_IMM_OFF"},  {0x220, 0x23F, "OP_LDRH_IMM_OFF"},  {0x240, 0x25F, "OP_STR_SPREL"},
    {0x260, 0x27F, "OP_LDR_SPREL"},     {0x280, 0x29F, "OP_ADD_2PC"},       {0x2A0, 0x2BF, "OP_ADD_2SP"},
    {0x2C0, 0x2C1, "OP_ADJUST_P_SP"},   {0x2C2, 0x2C3, "OP_ADJUST_M_SP"},   {0x2C4, 0x2CF, "OP_UND_THUMB"},
    {0x2D0, 0x2D3, "OP_PUSH"},          {0x2D4, 0x2D7, "OP_PUSH_LR"},       {0x2D8, 0x2EF, "OP_UND_THUMB"},
    {0x2F0, 0x2F3, "OP_POP"},           {0x2F4, 0x2F7, "OP_POP_PC"},        {0x2F8, 0x2FB, "OP_BKPT_THUMB"},
    {0x2FC, 0x2FF, "OP_UND_THUMB"},     {0x300, 0x31F, "OP_STMIA_THUMB"},   {0x320, 0x33F, "OP_LDMIA_THUMB"},
    {0x340, 0x37B, "OP_B_COND"},        {0x37C, 0x37F, "OP_SWI_THUMB"},     {0x380, 0x39F, "OP_B_UNCOND"},
    {0x3A0, 0x3BF, "OP_BLX"},           {0x3C0, 0x3DF, "OP_BL_10"},         {0x3E0, 0x3FF, "OP_BL_11"},
};

TEST(ThumbTable, EverySlotHoldsItsClass) {
    u32 covered = 0;
    for (const SlotRange& r : LAYOUT)
        for (u32 x = r.first; x <= r.last; x++) {
            // x indexes the table directly, so no range in LAYOUT may reach past 0x3FF.
            EXPECT_STREQ(ThumbOpcodeNameTable[x], r.name) << "slot 0x" << std::hex << x;
            covered++;
        }
    // Ten index bits give 1024 slots. A range that is lost or cut short lowers this total, which
    // the name comparison alone would not notice; overlapping ranges with different names fail
    // that comparison instead.
    EXPECT_EQ(covered, 1024u);
}

// One handler per class and row; the two rows hold different instances of the same classes.
TEST(ThumbTable, NamesAndHandlersAgreeInBothRows) {
    std::map<std::string, ThumbOpHandler> byName[2];
    std::set<ThumbOpHandler> handlers[2];
    for (int row = 0; row < 2; row++)
        for (u32 x = 0; x < 1024; x++) {
            ThumbOpHandler h = ThumbHandlerTable[row][x];
            ASSERT_NE(h, nullptr);
            // emplace leaves an existing entry alone and returns it. OP_LSL is stored at slot 1,
            // and slots 2 to 0x1F are then compared with that first handler.
            auto [it, inserted] = byName[row].emplace(ThumbOpcodeNameTable[x], h);
            EXPECT_EQ(it->second, h) << "class " << ThumbOpcodeNameTable[x] << " has two handlers";
            handlers[row].insert(h);
        }
    // LAYOUT has 72 ranges, three of them named OP_UND_THUMB, hence 70 names. As many distinct
    // handlers as names means that no two classes share one. A new class changes all three counts.
    EXPECT_EQ(byName[0].size(), 70u);
    EXPECT_EQ(handlers[0].size(), 70u);
    EXPECT_EQ(handlers[1].size(), 70u);
    // Both rows were filled from the same name table, so the lookup in row 1 finds an existing
    // entry and does not insert a null one.
    for (auto& [name, h] : byName[0])
        EXPECT_NE(h, byName[1][name]) << name;
}

} // namespace
