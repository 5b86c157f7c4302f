// Thumb loads, stores and block transfers.
#include <bit>
#include <cstdio>
#include "core/memaccess.h"
#include "core/memtiming.h"
#include "cpu/thumb_ops.h"
#include "utils/log.h"

namespace thumb {

namespace {
// Executes the Thumb loads, stores and block transfers and returns their cycle counts. A single
// transfer computes its address, aligns it, and goes through a macro that offers the same body in
// three access forms; the body then moves the data and combines the memory cost with a base count.
// Block transfers walk the register list one word at a time, add up the access costs and write the
// base or stack pointer back at the end. Their public handlers choose between a plain and a
// checked walk once per instruction.
VL_FORCEINLINE u32 Rb3(u32 i) {
    return (i >> 3) & 7;
}
VL_FORCEINLINE u32 Ro6(u32 i) {
    return (i >> 6) & 7;
}

// Only the low two address bits matter. The zero case is kept apart because shifting a 32-bit
// value by 32 is undefined in C++. Word 0x44332211 read at an address ending in 1 becomes
// 0x11443322.
VL_FORCEINLINE u32 RotateRight(u32 v, u32 bytes) {
    const u32 s = (bytes & 3) * 8;
    return s ? (v >> s) | (v << (32 - s)) : v;
}

// Single transfers: the access, then its cost combined with the class's base count. Each body
// comes in the three forms of dataaccess::WithDataAccess.
template <int P, int FORM> VL_FORCEINLINE u32 LoadWordRotatedAs(u32 d, u32 a) {
    // The bus sees the aligned address, while the rotation uses the original one. An unaligned LDR
    // thus brings the addressed byte into the low bits of Rd.
    const u32 w = dataaccess::DataRead<P, 4, FORM>(a & ~3u);
    CpuOf<P>().R[d] = RotateRight(w, a);
    return MemTiming_AluMemCycles<P, 32, MEM_READ>(3, a & ~3u);
}
// Drops the low address bits without rotating; the PC- and SP-relative loads use this form.
template <int P, int FORM> VL_FORCEINLINE u32 LoadWordAlignedAs(u32 d, u32 a) {
    a &= ~3u;
    CpuOf<P>().R[d] = dataaccess::DataRead<P, 4, FORM>(a);
    return MemTiming_AluMemCycles<P, 32, MEM_READ>(3, a);
}
template <int P, int FORM> VL_FORCEINLINE u32 StoreWordAs(u32 v, u32 a) {
    a &= ~3u;
    dataaccess::DataWrite<P, 4, FORM>(a, v);
    return MemTiming_AluMemCycles<P, 32, MEM_WRITE>(2, a);
}
template <int P, int FORM, bool SIGNED> VL_FORCEINLINE u32 LoadHalfAs(u32 d, u32 a) {
    a &= ~1u;
    const u16 h = (u16)dataaccess::DataRead<P, 2, FORM>(a);
    // The cast chain widens by sign: 0x8001 becomes 0xFFFF8001 when SIGNED, and 0x00008001
    // otherwise.
    CpuOf<P>().R[d] = SIGNED ? (u32)(s32)(s16)h : h;
    return MemTiming_AluMemCycles<P, 16, MEM_READ>(3, a);
}
template <int P, int FORM> VL_FORCEINLINE u32 StoreHalfAs(u32 v, u32 a) {
    a &= ~1u;
    dataaccess::DataWrite<P, 2, FORM>(a, (u16)v);
    return MemTiming_AluMemCycles<P, 16, MEM_WRITE>(2, a);
}
template <int P, int FORM, bool SIGNED> VL_FORCEINLINE u32 LoadByteAs(u32 d, u32 a) {
    const u8 b = (u8)dataaccess::DataRead<P, 1, FORM>(a);
    CpuOf<P>().R[d] = SIGNED ? (u32)(s32)(s8)b : b;
    return MemTiming_AluMemCycles<P, 8, MEM_READ>(3, a);
}
template <int P, int FORM> VL_FORCEINLINE u32 StoreByteAs(u32 v, u32 a) {
    dataaccess::DataWrite<P, 1, FORM>(a, (u8)v);
    return MemTiming_AluMemCycles<P, 8, MEM_WRITE>(2, a);
}

// The expansion refers to x and a by name, so each function using it must call its parameters
// that. x is the destination register number for a load and the value to write for a store. AT is
// the address already aligned for the access size, and __VA_OPT__ adds the comma only when SIGNED
// is passed.
#define VL_THUMB_ACCESS(DIR, BODY, AT, ...)                                                                  \
    dataaccess::WithDataAccess<P, DIR, BODY<P, dataaccess::ACCESS_RAM __VA_OPT__(, ) __VA_ARGS__>,           \
                               BODY<P, dataaccess::ACCESS_BUS __VA_OPT__(, ) __VA_ARGS__>,                   \
                               BODY<P, dataaccess::ACCESS_CHECKED __VA_OPT__(, ) __VA_ARGS__>>(AT, x, a)
template <int P> VL_FORCEINLINE u32 LoadWordRotated(u32 x, u32 a) {
    return VL_THUMB_ACCESS(MEM_READ, LoadWordRotatedAs, a & ~3u);
}
template <int P> VL_FORCEINLINE u32 LoadWordAligned(u32 x, u32 a) {
    return VL_THUMB_ACCESS(MEM_READ, LoadWordAlignedAs, a & ~3u);
}
template <int P> VL_FORCEINLINE u32 StoreWord(u32 x, u32 a) {
    return VL_THUMB_ACCESS(MEM_WRITE, StoreWordAs, a & ~3u);
}
template <int P, bool SIGNED> VL_FORCEINLINE u32 LoadHalf(u32 x, u32 a) {
    return VL_THUMB_ACCESS(MEM_READ, LoadHalfAs, a & ~1u, SIGNED);
}
template <int P> VL_FORCEINLINE u32 StoreHalf(u32 x, u32 a) {
    return VL_THUMB_ACCESS(MEM_WRITE, StoreHalfAs, a & ~1u);
}
template <int P, bool SIGNED> VL_FORCEINLINE u32 LoadByte(u32 x, u32 a) {
    return VL_THUMB_ACCESS(MEM_READ, LoadByteAs, a, SIGNED);
}
template <int P> VL_FORCEINLINE u32 StoreByte(u32 x, u32 a) {
    return VL_THUMB_ACCESS(MEM_WRITE, StoreByteAs, a);
}
#undef VL_THUMB_ACCESS

// The sum wraps at 32 bits, so an index register holding a negative number works: 0x02000010 +
// 0xFFFFFFFC gives 0x0200000C.
template <int P> VL_FORCEINLINE u32 RegOffsetAddress(u32 i) {
    const ArmCpu& cpu = CpuOf<P>();
    return cpu.R[Rb3(i)] + cpu.R[Ro6(i)];
}

// One word of a block transfer at the running address (low bits cleared for the access).
template <int P, bool PLAIN> VL_FORCEINLINE u32 BlockLoad(u32 addr, u32& sum) {
    // Only the access is aligned; the caller's running address keeps its low bits. Two words from
    // base 0x02000002 are read at 0x02000000 and 0x02000004, and the written-back base is
    // 0x0200000A.
    const u32 a = addr & ~3u;
    const u32 v = dataaccess::BlockRead32<P, PLAIN>(a);
    sum += MemTiming_AccessCycles<P, 32, MEM_READ>(a);
    return v;
}
template <int P, bool PLAIN> VL_FORCEINLINE void BlockStore(u32 addr, u32 v, u32& sum) {
    const u32 a = addr & ~3u;
    dataaccess::BlockWrite32<P, PLAIN>(a, v);
    sum += MemTiming_AccessCycles<P, 32, MEM_WRITE>(a);
}
} // namespace

// ---- PC- and SP-relative ----

template <int P> u32 OP_LDR_PCREL(u32 i) {
    const ArmCpu& cpu = CpuOf<P>();
    // Literal loads count from the word-aligned PC, so the same literal is found whether or not
    // the instruction itself sits on a word boundary.
    return LoadWordAligned<P>(Rd8(i), (cpu.R[15] & ~3u) + (i & 0xFF) * 4);
}
template <int P> u32 OP_LDR_SPREL(u32 i) {
    return LoadWordAligned<P>(Rd8(i), CpuOf<P>().R[13] + (i & 0xFF) * 4);
}
template <int P> u32 OP_STR_SPREL(u32 i) {
    const ArmCpu& cpu = CpuOf<P>();
    return StoreWord<P>(cpu.R[Rd8(i)], cpu.R[13] + (i & 0xFF) * 4);
}

// ---- register offset ----

template <int P> u32 OP_STR_REG_OFF(u32 i) {
    return StoreWord<P>(CpuOf<P>().R[Rd0(i)], RegOffsetAddress<P>(i));
}
template <int P> u32 OP_STRH_REG_OFF(u32 i) {
    return StoreHalf<P>(CpuOf<P>().R[Rd0(i)], RegOffsetAddress<P>(i));
}
template <int P> u32 OP_STRB_REG_OFF(u32 i) {
    return StoreByte<P>(CpuOf<P>().R[Rd0(i)], RegOffsetAddress<P>(i));
}
template <int P> u32 OP_LDRSB_REG_OFF(u32 i) {
    return LoadByte<P, true>(Rd0(i), RegOffsetAddress<P>(i));
}
template <int P> u32 OP_LDR_REG_OFF(u32 i) {
    // The address is complete before the load writes its register, so Rd may equal the base or the
    // index.
    return LoadWordRotated<P>(Rd0(i), RegOffsetAddress<P>(i));
}
template <int P> u32 OP_LDRH_REG_OFF(u32 i) {
    return LoadHalf<P, false>(Rd0(i), RegOffsetAddress<P>(i));
}
template <int P> u32 OP_LDRB_REG_OFF(u32 i) {
    return LoadByte<P, false>(Rd0(i), RegOffsetAddress<P>(i));
}
template <int P> u32 OP_LDRSH_REG_OFF(u32 i) {
    return LoadHalf<P, true>(Rd0(i), RegOffsetAddress<P>(i));
}

// ---- immediate offset ----

template <int P> u32 OP_STR_IMM_OFF(u32 i) {
    const ArmCpu& cpu = CpuOf<P>();
    // The five-bit offset is scaled by the access size: up to 124 bytes for words, 62 for
    // halfwords and 31 for bytes.
    return StoreWord<P>(cpu.R[Rd0(i)], cpu.R[Rb3(i)] + Imm5(i) * 4);
}
template <int P> u32 OP_LDR_IMM_OFF(u32 i) {
    return LoadWordRotated<P>(Rd0(i), CpuOf<P>().R[Rb3(i)] + Imm5(i) * 4);
}
template <int P> u32 OP_STRB_IMM_OFF(u32 i) {
    const ArmCpu& cpu = CpuOf<P>();
    return StoreByte<P>(cpu.R[Rd0(i)], cpu.R[Rb3(i)] + Imm5(i));
}
template <int P> u32 OP_LDRB_IMM_OFF(u32 i) {
    return LoadByte<P, false>(Rd0(i), CpuOf<P>().R[Rb3(i)] + Imm5(i));
}
template <int P> u32 OP_STRH_IMM_OFF(u32 i) {
    const ArmCpu& cpu = CpuOf<P>();
    return StoreHalf<P>(cpu.R[Rd0(i)], cpu.R[Rb3(i)] + Imm5(i) * 2);
}
template <int P> u32 OP_LDRH_IMM_OFF(u32 i) {
    return LoadHalf<P, false>(Rd0(i), CpuOf<P>().R[Rb3(i)] + Imm5(i) * 2);
}

// ---- block transfers ----

namespace {
// Each checks the hooks and watch lists of its direction once (PLAIN: none set) and walks the
// listed registers by their set bits.

// Loads the low registers in `list` upwards from addr; returns the address after the last.
template <int P, bool PLAIN> VL_FORCEINLINE u32 LoadLowRegisters(ArmCpu& cpu, u32 list, u32 addr, u32& sum) {
    // rest & (rest - 1) clears the lowest set bit, so registers are visited in ascending order.
    // List 0x12 loads R1 at addr and R4 at addr + 4, then returns addr + 8. An empty list returns
    // addr unchanged.
    for (u32 rest = list & 0xFF; rest != 0; rest &= rest - 1) {
        // addr is a copy of the base, so loading the base register itself does not disturb the
        // remaining addresses.
        cpu.R[std::countr_zero(rest)] = BlockLoad<P, PLAIN>(addr, sum);
        addr += 4;
    }
    return addr;
}
// Stores the low registers in `list` downwards from addr, the highest first; returns the
// address below the last.
template <int P, bool PLAIN>
VL_FORCEINLINE u32 StoreLowRegistersDown(const ArmCpu& cpu, u32 list, u32 addr, u32& sum) {
    for (u32 rest = list & 0xFF; rest != 0;) {
        // The loop condition guarantees a set bit here; with rest = 0 the index would wrap. For
        // list 0x12 the order is R4, then R1 one word lower.
        const u32 r = 31 - (u32)std::countl_zero(rest);
        rest &= ~(1u << r);
        BlockStore<P, PLAIN>(addr, cpu.R[r], sum);
        addr -= 4;
    }
    return addr;
}

// Loads upwards from the base and then writes the advanced address back. With an empty list that
// address equals the base, so nothing changes except for the warning.
template <int P, bool PLAIN> VL_FORCEINLINE u32 LoadMultipleIA(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 b = Rd8(i), list = i & 0xFF;
    u32 sum = 0;
    const u32 addr = LoadLowRegisters<P, PLAIN>(cpu, list, cpu.R[b], sum);
    if (list == 0) VL_WARN_REPEATED("LDMIA with Empty Rlist\n");
    // A base in the list keeps the word it loaded.
    if (!(list & (1u << b))) cpu.R[b] = addr;
    return CombineBlockCycles<P>(3, sum);
}

template <int P, bool PLAIN> VL_FORCEINLINE u32 StoreMultipleIA(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 b = Rd8(i), list = i & 0xFF;
    if (list & (1u << b)) VL_WARN_REPEATED("STMIA with Rb in Rlist\n");
    // The base register is updated only after the loop, so a base that is in the list is stored
    // with its original value, whatever its position.
    const u32 oldBase = cpu.R[b];
    u32 addr = oldBase, sum = 0;
    for (u32 rest = list; rest != 0; rest &= rest - 1) {
        const u32 r = (u32)std::countr_zero(rest);
        BlockStore<P, PLAIN>(addr, r == b ? oldBase : cpu.R[r], sum);
        addr += 4;
    }
    if (list == 0) {
        VL_WARN_REPEATED("STMIA with Empty Rlist\n");
        // With no accesses the combined cost is 2 on both processors, and the base stays
        // untouched.
        return CombineBlockCycles<P>(2, 0);
    }
    cpu.R[b] = addr;
    return CombineBlockCycles<P>(2, sum);
}

// R13 is written once, after the loads, with the address just above the last word read.
template <int P, bool PLAIN> VL_FORCEINLINE u32 Pop(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 list = i & 0xFF;
    u32 sum = 0;
    cpu.R[13] = LoadLowRegisters<P, PLAIN>(cpu, list, cpu.R[13], sum);
    return CombineBlockCycles<P>(2, sum);
}

template <int P, bool PLAIN> VL_FORCEINLINE u32 PopPc(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 list = i & 0xFF;
    u32 sum = 0;
    u32 addr = LoadLowRegisters<P, PLAIN>(cpu, list, cpu.R[13], sum);
    // The return address lies above the low registers, where PushLr put it, so it is read last.
    const u32 pc = BlockLoad<P, PLAIN>(addr, sum);
    addr += 4;
    cpu.R[15] = pc & ~1u;
    cpu.nextFetchAddress = cpu.R[15];
    // Only the ARMv5 core interworks on a loaded PC; the ARM7 stays in Thumb state.
    if constexpr (P == ARMCPU_ARM9) cpu.CPSR = (cpu.CPSR & ~CPSR_T) | ((pc & 1) << 5);
    cpu.R[13] = addr;
    // With an access sum of 8, the ARM9 reports the larger of 5 and 8, which is 8, while the ARM7
    // reports 13.
    return CombineBlockCycles<P>(5, sum);
}

template <int P, bool PLAIN> VL_FORCEINLINE u32 Push(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 list = i & 0xFF;
    u32 addr = cpu.R[13] - 4, sum = 0;
    addr = StoreLowRegistersDown<P, PLAIN>(cpu, list, addr, sum);
    // The store helper returns the address below the last word, so 4 is added back. From R13 =
    // 0x100, pushing R0 and R1 puts R1 at 0xFC and R0 at 0xF8, the helper returns 0xF4 and R13
    // becomes 0xF8. An empty list restores R13.
    cpu.R[13] = addr + 4;
    return CombineBlockCycles<P>(3, sum);
}

template <int P, bool PLAIN> VL_FORCEINLINE u32 PushLr(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 list = i & 0xFF;
    u32 addr = cpu.R[13] - 4, sum = 0;
    // R14 goes in first, at the highest address, to keep the ascending register order in memory
    // that PopPc relies on.
    BlockStore<P, PLAIN>(addr, cpu.R[14], sum);
    addr -= 4;
    addr = StoreLowRegistersDown<P, PLAIN>(cpu, list, addr, sum);
    cpu.R[13] = addr + 4;
    return CombineBlockCycles<P>(4, sum);
}

} // namespace

// The test for read hooks happens once here instead of at every word. The store handlers ask the
// matching question for writes.
template <int P> u32 OP_LDMIA_THUMB(u32 i) {
    return MemAccess_ReadsPlain() ? LoadMultipleIA<P, true>(i) : LoadMultipleIA<P, false>(i);
}
template <int P> u32 OP_STMIA_THUMB(u32 i) {
    return MemAccess_WritesPlain() ? StoreMultipleIA<P, true>(i) : StoreMultipleIA<P, false>(i);
}
template <int P> u32 OP_POP(u32 i) {
    return MemAccess_ReadsPlain() ? Pop<P, true>(i) : Pop<P, false>(i);
}
template <int P> u32 OP_POP_PC(u32 i) {
    return MemAccess_ReadsPlain() ? PopPc<P, true>(i) : PopPc<P, false>(i);
}
template <int P> u32 OP_PUSH(u32 i) {
    return MemAccess_WritesPlain() ? Push<P, true>(i) : Push<P, false>(i);
}
template <int P> u32 OP_PUSH_LR(u32 i) {
    return MemAccess_WritesPlain() ? PushLr<P, true>(i) : PushLr<P, false>(i);
}

// Emits the instances for both processors, whose addresses the decode table needs at link time.
THUMB_MEMORY_CLASSES(THUMB_INSTANTIATE)

} // namespace thumb
