// Software interrupt (guest debug print, high-level BIOS services or the supervisor exception)
// and the coprocessor space. Only the ARM9 has a system-control coprocessor (CP15).
#include "cpu/arm_common.h"
#include "cpu/cp15.h"
#include "cpu/debug_print.h"
#include "utils/log.h"

using namespace arm_detail;

namespace {

constexpr char ProcessorLetter(int p) {
    return p == ARMCPU_ARM9 ? '9' : '7';
}

struct CoprocFields {
    u32 opcode1, crn, rd, cpNum, opcode2, crm;
};
VL_FORCEINLINE CoprocFields DecodeCoproc(u32 i) {
    return {(i >> 21) & 7, (i >> 16) & 0xF, (i >> 12) & 0xF, (i >> 8) & 0xF, (i >> 5) & 7, i & 0xF};
}

} // namespace

template <int P> u32 OP_SWI(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 number = (instr >> 16) & 0xFF;
    if (number == 0xFC) {
        DebugPrintGuestString(&cpu);
        return 0;
    }
    // The high-level services stand in for the BIOS unless the vectors point where a loaded BIOS
    // image answers (ARM9 low vectors, ARM7 high vectors).
    constexpr u32 BIOS_VECTOR_BASE = P == ARMCPU_ARM9 ? 0x00000000 : 0xFFFF0000;
    if (cpu.swiTable != nullptr && cpu.vectorBase != BIOS_VECTOR_BASE)
        return cpu.swiTable[number & 0x1F]() + 3;
    EnterException(cpu, MODE_SVC, cpu.nextFetchAddress, 0x08);
    return 3;
}

template <int P> u32 OP_MRC(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    const CoprocFields f = DecodeCoproc(instr);
    if (f.cpNum != 15) {
        Log_Message(LOG_CHANNEL_CORE, "arm_instructions", __LINE__,
                    "ARM%c: MRC P%i, 0, R%i, C%i, C%i, %i, %i (don't allocated coprocessor)\n",
                    ProcessorLetter(P), (int)f.cpNum, (int)f.rd, (int)f.crn, (int)f.crm, (int)f.opcode1,
                    (int)f.opcode2);
        return 2;
    }
    // The ARM7 has no CP15: its accesses are undefined instructions, as on the hardware.
    if constexpr (P == ARMCPU_ARM7) return ArmCpu_UndefinedInstruction(&cpu);
    u32 value = 0;
    Cp15_ReadRegister(&value, (u8)f.crn, (u8)f.crm, (u8)f.opcode1, (u8)f.opcode2);
    if (f.rd == 15)
        cpu.CPSR = (cpu.CPSR & 0x0FFFFFFF) | (value & 0xF0000000);
    else
        cpu.R[f.rd] = value;
    return 4;
}

template <int P> u32 OP_MCR(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    const CoprocFields f = DecodeCoproc(instr);
    if (f.cpNum != 15) {
        Log_Message(LOG_CHANNEL_CORE, "arm_instructions", __LINE__,
                    "ARM%c: MCR P%i, 0, R%i, C%i, C%i, %i, %i (don't allocated coprocessor)\n",
                    ProcessorLetter(P), (int)f.cpNum, (int)f.rd, (int)f.crn, (int)f.crm, (int)f.opcode1,
                    (int)f.opcode2);
        return 2;
    }
    if constexpr (P == ARMCPU_ARM7) return ArmCpu_UndefinedInstruction(&cpu);
    Cp15_WriteRegister(cpu.R[f.rd], (u8)f.crn, (u8)f.crm, (u8)f.opcode1, (u8)f.opcode2);
    return 2;
}

// Coprocessor data operations and loads/stores: no coprocessor answers them.
#define VL_DEFINE_COPROC_TRAP(name)                                                                          \
    template <int P> u32 name(u32) {                                                                         \
        return ArmCpu_UndefinedInstruction(&CpuOf<P>());                                                     \
    }
VL_DEFINE_COPROC_TRAP(OP_CDP)
VL_DEFINE_COPROC_TRAP(OP_STC_OPTION)
VL_DEFINE_COPROC_TRAP(OP_LDC_OPTION)
VL_DEFINE_COPROC_TRAP(OP_STC_M_POSTIND)
VL_DEFINE_COPROC_TRAP(OP_LDC_M_POSTIND)
VL_DEFINE_COPROC_TRAP(OP_STC_P_POSTIND)
VL_DEFINE_COPROC_TRAP(OP_LDC_P_POSTIND)
VL_DEFINE_COPROC_TRAP(OP_STC_M_IMM_OFF)
VL_DEFINE_COPROC_TRAP(OP_LDC_M_IMM_OFF)
VL_DEFINE_COPROC_TRAP(OP_STC_M_PREIND)
VL_DEFINE_COPROC_TRAP(OP_LDC_M_PREIND)
VL_DEFINE_COPROC_TRAP(OP_STC_P_IMM_OFF)
VL_DEFINE_COPROC_TRAP(OP_LDC_P_IMM_OFF)
VL_DEFINE_COPROC_TRAP(OP_STC_P_PREIND)
VL_DEFINE_COPROC_TRAP(OP_LDC_P_PREIND)
#undef VL_DEFINE_COPROC_TRAP

VL_ARM_COPROC_CLASSES(VL_ARM_INSTANTIATE)
