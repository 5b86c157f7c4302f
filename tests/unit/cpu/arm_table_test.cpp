// The decode table: every slot's class name against the layout rules of the instruction space,
// the class counts, known encodings, and the condition table.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include "cpu/arm_classes.h"
#include "cpu/arm_table.h"

namespace {

// Class name of a slot spelled out from the row/column layout (written independently of the
// decoder: string assembly instead of class lookups).
std::string ExpectedName(u32 index) {
    static const char* OPS[16] = {"AND", "EOR", "SUB", "RSB", "ADD", "ADC", "SBC", "RSC",
                                  "TST", "TEQ", "CMP", "CMN", "ORR", "MOV", "BIC", "MVN"};
    // row is instruction bits 27-20 and col is bits 7-4. BX LR, 0xE12FFF1E, gives row 0x12 and
    // column 1, so index 0x121.
    const u32 row = index >> 4, col = index & 0xF;
    // In load and store rows these are instruction bits 24 to 20: pre-index, add offset, a size or
    // form bit, write-back and load. Data-processing rows read the low five bits as opcode and S
    // instead.
    const bool p = row & 0x10, u = row & 0x08, b22 = row & 0x04, w = row & 0x02, l = row & 0x01;
    auto dp = [&](const std::string& form) {
        const u32 op = (row >> 1) & 0xF;
        std::string n = std::string("OP_") + OPS[op];
        // TST, TEQ, CMP and CMN exist only to set flags, so their names carry no _S: 0xE1500001
        // has row 0x15, opcode 10, and becomes OP_CMP_LSL_IMM.
        if ((row & 1) && !(op >= 8 && op <= 11)) n += "_S";
        return n + "_" + form;
    };
    const std::string pm = u ? "P" : "M";
    if (row < 0x20) {
        // Column 9 has to be taken before the shifter forms, because col & 7 would turn it into
        // LSL_REG. Rows absent from the map, such as 0x04, are undefined.
        if (col == 9) {
            static const std::map<u32, std::string> M = {
                {0x00, "OP_MUL"},   {0x01, "OP_MUL_S"},   {0x02, "OP_MLA"},   {0x03, "OP_MLA_S"},
                {0x08, "OP_UMULL"}, {0x09, "OP_UMULL_S"}, {0x0A, "OP_UMLAL"}, {0x0B, "OP_UMLAL_S"},
                {0x0C, "OP_SMULL"}, {0x0D, "OP_SMULL_S"}, {0x0E, "OP_SMLAL"}, {0x0F, "OP_SMLAL_S"},
                {0x10, "OP_SWP"},   {0x14, "OP_SWPB"},    {0x18, "OP_STREX"}, {0x19, "OP_LDREX"}};
            auto it = M.find(row);
            return it == M.end() ? "OP_UND" : it->second;
        }
        if (col == 0xB || col == 0xD || col == 0xF) {
            // Post-indexing writes the base back by itself, so W set while P is clear has no class
            // here.
            if (!p && w) return "OP_UND";
            std::string op;
            if (l)
                op = col == 0xB ? "LDRH" : col == 0xD ? "LDRSB" : "LDRSH";
            else if (col == 0xB)
                op = "STRH";
            else
                return p ? "OP_LDRD_STRD_OFFSET_PRE_INDEX" : "OP_LDRD_STRD_POST_INDEX";
            const std::string mode = !p ? "POS_INDE_" + pm : (w ? "PRE_INDE_" + pm : pm);
            return "OP_" + op + "_" + mode + (b22 ? "_IMM_OFF" : "_REG_OFF");
        }
        // These rows would be TST, TEQ, CMP and CMN with S clear; the space holds status register
        // moves, BX, CLZ and DSP operations instead. The map is keyed by the full index, since row
        // and column both matter.
        if (row == 0x10 || row == 0x12 || row == 0x14 || row == 0x16) {
            static const std::map<u32, std::string> M = {
                {0x100, "OP_MRS_CPSR"},  {0x105, "OP_QADD"},      {0x108, "OP_SMLA_B_B"},
                {0x10A, "OP_SMLA_T_B"},  {0x10C, "OP_SMLA_B_T"},  {0x10E, "OP_SMLA_T_T"},
                {0x120, "OP_MSR_CPSR"},  {0x121, "OP_BX"},        {0x123, "OP_BLX_REG"},
                {0x125, "OP_QSUB"},      {0x127, "OP_BKPT"},      {0x128, "OP_SMLAW_B"},
                {0x12A, "OP_SMULW_B"},   {0x12C, "OP_SMLAW_T"},   {0x12E, "OP_SMULW_T"},
                {0x140, "OP_MRS_SPSR"},  {0x145, "OP_QDADD"},     {0x148, "OP_SMLAL_B_B"},
                {0x14A, "OP_SMLAL_T_B"}, {0x14C, "OP_SMLAL_B_T"}, {0x14E, "OP_SMLAL_T_T"},
                {0x160, "OP_MSR_SPSR"},  {0x161, "OP_CLZ"},       {0x165, "OP_QDSUB"},
                {0x168, "OP_SMUL_B_B"},  {0x16A, "OP_SMUL_T_B"},  {0x16C, "OP_SMUL_B_T"},
                {0x16E, "OP_SMUL_T_T"}};
            auto it = M.find(index);
            return it == M.end() ? "OP_UND" : it->second;
        }
        static const char* FORMS[8] = {"LSL_IMM", "LSL_REG", "LSR_IMM", "LSR_REG",
                                       "ASR_IMM", "ASR_REG", "ROR_IMM", "ROR_REG"};
        // Bit 3 of the column is instruction bit 7, the low bit of an immediate shift amount, so
        // columns 0 and 8 are both LSL_IMM. The odd columns above 8 have returned already.
        return dp(FORMS[col & 7]);
    }
    if (row < 0x40) {
        if (row == 0x30 || row == 0x34) return "OP_UND";
        if (row == 0x32) return "OP_MSR_CPSR_IMM_VAL";
        if (row == 0x36) return "OP_MSR_SPSR_IMM_VAL";
        return dp("IMM_VAL");
    }
    if (row < 0x80) {
        // With a register offset, bit 4 must be clear; 0xE7F000F0 has row 0x7F and column 0xF, so
        // it is undefined.
        if (row >= 0x60 && (col & 1)) return "OP_UND";
        std::string n = std::string("OP_") + (l ? "LDR" : "STR") + (b22 ? "B" : "") + "_" + pm + "_";
        if (row >= 0x60) {
            static const char* SH[4] = {"LSL", "LSR", "ASR", "ROR"};
            n += std::string(SH[(col >> 1) & 3]) + "_";
        }
        n += "IMM_OFF";
        // P clear wins over W, so LDRT (0xE4B10004, row 0x4B) is named as an ordinary post-indexed
        // load.
        if (!p)
            n += "_POSTIND";
        else if (w)
            n += "_PREIND";
        return n;
    }
    if (row < 0xA0) {
        std::string n = std::string("OP_") + (l ? "LDM" : "STM") + (u ? "I" : "D") + (p ? "B" : "A");
        // Bit 22 is the S form of the block transfer, not a byte size: 0xE8FD8003, row 0x8F,
        // becomes OP_LDMIA2_W.
        if (b22) n += "2";
        if (w) n += "_W";
        return n;
    }
    if (row < 0xC0) return row < 0xB0 ? "OP_B" : "OP_BL";
    if (row < 0xE0) {
        std::string n = std::string("OP_") + (l ? "LDC" : "STC") + "_";
        // With P and W both clear, U is left out of the name, so both offset directions share one
        // OPTION class.
        if (!p && !w) return n + "OPTION";
        return n + pm + (!p ? "_POSTIND" : (w ? "_PREIND" : "_IMM_OFF"));
    }
    if (row < 0xF0) return (col & 1) ? (l ? "OP_MRC" : "OP_MCR") : "OP_CDP";
    return "OP_SWI";
}

TEST(ArmTable, EverySlotHoldsTheClassOfItsEncoding) {
    for (u32 i = 0; i < 4096; ++i) {
        ASSERT_EQ(ArmOpcodeNameTable[i], ExpectedName(i)) << "index 0x" << std::hex << i;
        ASSERT_STREQ(ArmClassName(ArmDecodeClass(i)), ArmOpcodeNameTable[i]);
    }
}

TEST(ArmTable, ClassCountsAndHandlerRows) {
    std::set<std::string> names;
    u32 undefinedSlots = 0;
    std::map<std::string, ArmOpHandler> byName[2];
    for (u32 i = 0; i < 4096; ++i) {
        const std::string name = ArmOpcodeNameTable[i];
        names.insert(name);
        undefinedSlots += name == "OP_UND";
        for (int p = 0; p < 2; ++p) {
            ASSERT_NE(ArmHandlerTable[p][i], nullptr);
            // emplace keeps the first handler seen for a name, so each later slot is compared with
            // that one.
            auto [it, fresh] = byName[p].emplace(name, ArmHandlerTable[p][i]);
            // One handler per class and processor: slots of a class share it.
            EXPECT_EQ(it->second, ArmHandlerTable[p][i]) << name;
        }
        EXPECT_NE(ArmHandlerTable[0][i], ArmHandlerTable[1][i]) << "each processor has its own instance";
    }
    EXPECT_EQ(names.size(), 521u);
    // By the rules in ExpectedName: 256 register-offset slots with bit 4 set, 32 in rows 0x30 and
    // 0x34, 24 post-indexed halfword and doubleword slots with W set, 20 gaps in the map for rows
    // 0x10 to 0x16, and 16 in column 9.
    EXPECT_EQ(undefinedSlots, 348u);
    EXPECT_EQ(ARMCLS_COUNT, 521);
    std::set<ArmOpHandler> distinct[2];
    for (int p = 0; p < 2; ++p)
        for (auto& [n, h] : byName[p])
            distinct[p].insert(h);
    // As many handlers as names means no two classes share one; the loop above only showed that a
    // class does not have several.
    EXPECT_EQ(distinct[0].size(), 521u);
    EXPECT_EQ(distinct[1].size(), 521u);
}

TEST(ArmTable, KnownEncodings) {
    const struct {
        u32 instr;
        const char* name;
    } cases[] = {
        {0xE1A00000, "OP_MOV_LSL_IMM"}, // MOV R0, R0
        {0xE12FFF1E, "OP_BX"},          // BX LR
        {0xE12FFF3E, "OP_BLX_REG"},
        {0xE0000090, "OP_MUL"},
        {0xE0400090, "OP_UND"}, // column 9 of row 0x04
        {0xE3000000, "OP_UND"}, // MOVW space
        {0xE16F0F11, "OP_CLZ"},
        {0xE7F000F0, "OP_UND"},
        {0xFA000000, "OP_B"},       // BLX immediate, H = 0
        {0xFB000000, "OP_BL"},      // BLX immediate, H = 1
        {0xE8BD8000, "OP_LDMIA_W"}, // POP {PC}
        {0xE8FD8003, "OP_LDMIA2_W"},
        {0xE92D4000, "OP_STMDB_W"}, // PUSH {LR}
        {0xE1D100B2, "OP_LDRH_P_IMM_OFF"},
        {0xE1C100D0, "OP_LDRD_STRD_OFFSET_PRE_INDEX"},
        {0xE0C100F0, "OP_LDRD_STRD_POST_INDEX"},
        {0xE4B10004, "OP_LDR_P_IMM_OFF_POSTIND"}, // LDRT
        {0xE7910102, "OP_LDR_P_LSL_IMM_OFF"},
        {0xE1010092, "OP_SWP"},
        {0xEE110F10, "OP_MRC"},
        {0xEE010F10, "OP_MCR"},
        {0xEE000000, "OP_CDP"},
        {0xED900000, "OP_LDC_P_IMM_OFF"},
        {0xEF000000, "OP_SWI"},
        {0xE10F0000, "OP_MRS_CPSR"},
        {0xE321F0D2, "OP_MSR_CPSR_IMM_VAL"},
        {0xE1200070, "OP_BKPT"},
        {0xE1500001, "OP_CMP_LSL_IMM"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ArmOpcodeNameTable[ArmInstructionIndex(c.instr)], c.name) << std::hex << c.instr;
}

TEST(ArmTable, ConditionTableRows) {
    for (u32 nzcv = 0; nzcv < 16; ++nzcv) {
        const bool n = nzcv >> 3, z = (nzcv >> 2) & 1, c = (nzcv >> 1) & 1, v = nzcv & 1;
        // Listed in condition-code order, EQ to AL, so the array index is the code. With only Z
        // set, N equals V: entry 10 (GE) holds and entry 12 (GT) does not.
        const bool holds[15] = {z,       !z,     c,      !c,           n,           !n,  v, !v, c && !z,
                                !c || z, n == v, n != v, !z && n == v, z || n != v, true};
        for (u32 cond = 0; cond < 15; ++cond)
            EXPECT_EQ(ConditionTable[(nzcv << 4) | cond], holds[cond] ? 0xFF : 0x00) << nzcv << " " << cond;
        // Under condition 15 the outcome depends on the instruction as well: with the same flags,
        // the checks below pass BLX immediate and skip PLD.
        EXPECT_EQ(ConditionTable[(nzcv << 4) | 15], 0x20);
    }
    // Z set with N == V: GT fails, GE passes; C and Z set: HI fails, LS passes.
    EXPECT_FALSE(ArmConditionPasses(CPSR_Z, 0xC0000000));
    EXPECT_TRUE(ArmConditionPasses(CPSR_Z, 0xA0000000));
    EXPECT_FALSE(ArmConditionPasses(CPSR_C | CPSR_Z, 0x80000000));
    EXPECT_TRUE(ArmConditionPasses(CPSR_C | CPSR_Z, 0x90000000));
    EXPECT_FALSE(ArmConditionPasses(0, 0xF5D0F000)); // PLD: skipped
    EXPECT_TRUE(ArmConditionPasses(0, 0xFA000000));  // BLX immediate
    EXPECT_TRUE(ArmConditionPasses(CPSR_Z, 0x00000000));
    EXPECT_FALSE(ArmConditionPasses(0, 0x00000000));
}

} // namespace
