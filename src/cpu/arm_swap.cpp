// Swap (SWP, SWPB) and the exclusive load/store, which run as plain accesses: there is no
// exclusive monitor, so STREX always succeeds.
#include <cstdio>
#include "cpu/arm_common.h"
#include "utils/log.h"

using namespace arm_detail;

template <int P> u32 OP_SWP(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 b = cpu.R[RnField(instr)];
    // The access goes to the aligned word; the low two address bits only rotate the loaded value.
    // With 0x44332211 in memory and an address ending in 1, Rd receives 0x11443322.
    const u32 a = b & 0xFFFFFFFC;
    const u32 loaded = Read32<P>(a);
    Write32<P>(a, cpu.R[RmField(instr)]); // Rm read after the load
    // Rd is written after the store, so with Rd equal to Rm memory still gets the old register
    // value.
    cpu.R[RdField(instr)] = Ror32(loaded, (b & 3) * 8);
    u32 t = MemTiming_AccessCycles<P, 32, MEM_READ>(a);
    // The read and the write are priced separately and summed before being combined with the 4
    // cycles of the instruction itself.
    t += MemTiming_AccessCycles<P, 32, MEM_WRITE>(a);
    return CombineCycles<P>(4, t);
}

template <int P> u32 OP_SWPB(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    // A byte access needs neither alignment nor rotation, so the address is used as it stands.
    const u32 a = cpu.R[RnField(instr)];
    const u32 loaded = Read8<P>(a);
    Write8<P>(a, cpu.R[RmField(instr)]);
    cpu.R[RdField(instr)] = loaded;
    u32 t = MemTiming_AccessCycles<P, 8, MEM_READ>(a);
    t += MemTiming_AccessCycles<P, 8, MEM_WRITE>(a);
    return CombineCycles<P>(4, t);
}

template <int P> u32 OP_LDREX(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    VL_WARN_REPEATED("LDREX\n");
    const u32 b = cpu.R[RnField(instr)];
    const u32 a = b & 0xFFFFFFFC;
    // An unaligned address rotates the loaded word just as in OP_SWP.
    cpu.R[RdField(instr)] = Ror32(Read32<P>(a), (b & 3) * 8);
    return MemTiming_AluMemCycles<P, 32, MEM_READ>(3, a);
}

template <int P> u32 OP_STREX(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    VL_WARN_REPEATED("STREX\n");
    const u32 a = cpu.R[RnField(instr)] & 0xFFFFFFFC;
    Write32<P>(a, cpu.R[RmField(instr)]);
    // Status 0 reports success. It is written after the store, so Rd may be the same register as
    // Rm or Rn.
    cpu.R[RdField(instr)] = 0;
    return MemTiming_AluMemCycles<P, 32, MEM_WRITE>(2, a);
}

VL_ARM_SWAP_CLASSES(VL_ARM_INSTANTIATE)
