// The Thumb decode table: the class of every value of instruction bits 15-6, built at compile time.
#include <array>
#include "cpu/thumb.h"
#include "cpu/thumb_ops.h"

namespace {

// Builds the Thumb dispatch table and the matching table of class names at compile time. The class
// lists expand into an enum, a name array and one handler array per processor; a single decoder
// maps each ten-bit slot to an enum value, which then indexes those arrays. Both processors
// therefore share one decoding and differ only in the handler instances.
enum ThumbClass : u8 {
#define THUMB_ENUM(name) name,
    THUMB_DATA_CLASSES(THUMB_ENUM) THUMB_MEMORY_CLASSES(THUMB_ENUM) THUMB_BRANCH_CLASSES(THUMB_ENUM)
#undef THUMB_ENUM
        THUMB_CLASS_COUNT
};

// The lists must expand in the same order as in the enum, since its values index this array. A
// different order would pair classes with wrong names.
constexpr const char* CLASS_NAMES[THUMB_CLASS_COUNT] = {
#define THUMB_NAME(name) #name,
    THUMB_DATA_CLASSES(THUMB_NAME) THUMB_MEMORY_CLASSES(THUMB_NAME) THUMB_BRANCH_CLASSES(THUMB_NAME)
#undef THUMB_NAME
};

template <int P>
constexpr ThumbOpHandler CLASS_HANDLERS[THUMB_CLASS_COUNT] = {
#define THUMB_HANDLER(name) &thumb::name<P>,
    THUMB_DATA_CLASSES(THUMB_HANDLER) THUMB_MEMORY_CLASSES(THUMB_HANDLER) THUMB_BRANCH_CLASSES(THUMB_HANDLER)
#undef THUMB_HANDLER
};

// Class of slot x = instruction >> 6.
constexpr ThumbClass ClassOfSlot(u32 x) {
    // For 0x46E4 the slot is 0x11B and top5 is 8. The slot is not below 0x110, and (x >> 1) & 7 is
    // 5, so the class is OP_MOV_SPE.
    const u32 top5 = x >> 5; // instruction bits 15-11
    switch (top5) {
    case 0x00:
        // The low five slot bits are the shift amount. Splitting off 0 here is what lets the other
        // shift handlers assume 1-31.
        return (x & 0x1F) ? OP_LSL : OP_LSL_0;
    case 0x01:
        return (x & 0x1F) ? OP_LSR : OP_LSR_0;
    case 0x02:
        return (x & 0x1F) ? OP_ASR : OP_ASR_0;
    case 0x03: {
        constexpr ThumbClass addSub[4] = {OP_ADD_REG, OP_SUB_REG, OP_ADD_IMM3, OP_SUB_IMM3};
        return addSub[(x >> 3) & 3];
    }
    case 0x04:
        return OP_MOV_IMM8;
    case 0x05:
        return OP_CMP_IMM8;
    case 0x06:
        return OP_ADD_IMM8;
    case 0x07:
        return OP_SUB_IMM8;
    case 0x08: {
        // Slots 0x100-0x10F are the register operations, selected by instruction bits 9-6.
        if (x < 0x110) {
            constexpr ThumbClass alu[16] = {
                OP_AND, OP_EOR, OP_LSL_REG, OP_LSR_REG, OP_ASR_REG, OP_ADC_REG, OP_SBC_REG, OP_ROR_REG,
                OP_TST, OP_NEG, OP_CMP,     OP_CMN,     OP_ORR,     OP_MUL_REG, OP_BIC,     OP_MVN};
            return alu[x & 0xF];
        }
        constexpr ThumbClass hi[8] = {OP_ADD_SPE, OP_ADD_SPE, OP_CMP_SPE,  OP_CMP_SPE,
                                      OP_MOV_SPE, OP_MOV_SPE, OP_BX_THUMB, OP_BLX_THUMB};
        // Instruction bits 9-7 form the index. For ADD, CMP and MOV bit 7 belongs to Rd, hence the
        // doubled entries; for the exchange forms it separates BX from BLX.
        return hi[(x >> 1) & 7];
    }
    case 0x09:
        return OP_LDR_PCREL;
    case 0x0A:
    case 0x0B: {
        constexpr ThumbClass regOff[8] = {OP_STR_REG_OFF, OP_STRH_REG_OFF, OP_STRB_REG_OFF, OP_LDRSB_REG_OFF,
                                          OP_LDR_REG_OFF, OP_LDRH_REG_OFF, OP_LDRB_REG_OFF, OP_LDRSH_REG_OFF};
        // Instruction bits 11-9 pick the form, which is why two values of top5 share this case.
        return regOff[(x >> 3) & 7];
    }
    case 0x0C:
        return OP_STR_IMM_OFF;
    case 0x0D:
        return OP_LDR_IMM_OFF;
    case 0x0E:
        return OP_STRB_IMM_OFF;
    case 0x0F:
        return OP_LDRB_IMM_OFF;
    case 0x10:
        return OP_STRH_IMM_OFF;
    case 0x11:
        return OP_LDRH_IMM_OFF;
    case 0x12:
        return OP_STR_SPREL;
    case 0x13:
        return OP_LDR_SPREL;
    case 0x14:
        return OP_ADD_2PC;
    case 0x15:
        return OP_ADD_2SP;
    case 0x16:
    case 0x17: {
        // Miscellaneous: instruction bits 11-8 pick the form.
        switch ((x >> 2) & 0xF) {
        case 0x0:
            // Slot bit 1 is instruction bit 7, the sign of the stack adjustment.
            return (x & 2) ? OP_ADJUST_M_SP : OP_ADJUST_P_SP;
        case 0x4:
            return OP_PUSH;
        case 0x5:
            return OP_PUSH_LR;
        case 0xC:
            return OP_POP;
        case 0xD:
            return OP_POP_PC;
        case 0xE:
            return OP_BKPT_THUMB;
        default:
            return OP_UND_THUMB;
        }
    }
    case 0x18:
        return OP_STMIA_THUMB;
    case 0x19:
        return OP_LDMIA_THUMB;
    case 0x1A:
    case 0x1B:
        // Condition field 0xF is not a branch but the software interrupt.
        return ((x >> 2) & 0xF) == 0xF ? OP_SWI_THUMB : OP_B_COND;
    case 0x1C:
        return OP_B_UNCOND;
    case 0x1D:
        return OP_BLX;
    case 0x1E:
        return OP_BL_10;
    default:
        // With x below 1024, only top5 = 0x1F arrives here.
        return OP_BL_11;
    }
}

// Fills every slot, so dispatch through the row never meets a null handler.
template <int P> constexpr std::array<ThumbOpHandler, 1024> BuildRow() {
    std::array<ThumbOpHandler, 1024> row{};
    for (u32 x = 0; x < 1024; x++)
        row[x] = CLASS_HANDLERS<P>[ClassOfSlot(x)];
    return row;
}

constexpr std::array<const char*, 1024> BuildNames() {
    std::array<const char*, 1024> names{};
    for (u32 x = 0; x < 1024; x++)
        names[x] = CLASS_NAMES[ClassOfSlot(x)];
    return names;
}

// Being constexpr, the rows are computed by the compiler, and a decoder path that cannot be
// evaluated then stops the build.
constexpr auto ROW_ARM9 = BuildRow<ARMCPU_ARM9>();
constexpr auto ROW_ARM7 = BuildRow<ARMCPU_ARM7>();
constexpr auto NAMES = BuildNames();

} // namespace

// The row order is fixed: ARM9 first, then ARM7. The constant initialisers make both tables ready
// before any dynamic initialisation runs.
const std::array<std::array<ThumbOpHandler, 1024>, 2> ThumbHandlerTable = {ROW_ARM9, ROW_ARM7};
const std::array<const char*, 1024> ThumbOpcodeNameTable = NAMES;
