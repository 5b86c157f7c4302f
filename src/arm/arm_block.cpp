// Block transfers: LDM and STM in the four addressing modes, with and without writeback and the
// S bit (user-bank transfer, or exception return for an LDM that loads R15).
#include <cstdio>
#include "arm/arm_common.h"

using namespace arm_detail;

namespace {

// Walks the listed registers in transfer order (ascending upwards, descending downwards) and
// calls f(register, word address) with the running address moved as the mode asks.
template <int U, int B, class F> VL_FORCEINLINE u32 ForEachListed(u32 list, u32 addr, F&& f) {
    for (int k = 0; k < 16; ++k) {
        const u32 r = U ? k : 15 - k;
        if (!(list & (1u << r))) continue;
        if constexpr (B) addr += U ? 4 : (u32)-4;
        f(r, addr & 0xFFFFFFFC);
        if constexpr (!B) addr += U ? 4 : (u32)-4;
    }
    return addr;
}

// A loaded R15 while the debugger waits for a return: stop after this instruction.
VL_FORCEINLINE void RunToReturnStop(ArmCpu& cpu) {
    if (cpu.runToReturnArmed) {
        cpu.runToReturnArmed = 0;
        ClearExecuteEnabled();
    }
}

// R15 of an exception return by LDM^: the state comes from the restored CPSR, not the word.
VL_FORCEINLINE u32 ExceptionReturnPc(u32 w) {
    return w & ((w & 1) ? 0xFFFFFFFE : 0xFFFFFFFC);
}

// Write-back with Rn in the list of a plain LDM: Rn keeps the loaded word when it is the highest
// listed register. The ARM9 (ARMv5) writes back when Rn is the only listed register as well.
template <int P> VL_FORCEINLINE bool RnKeepsLoadedWord(u32 list, u32 rn) {
    const bool highest = (list & (1u << rn)) && (list >> rn) == 1;
    if constexpr (P == ARMCPU_ARM9) return highest && list != (1u << rn);
    return highest;
}

// An empty list on the ARM9 transfers nothing but moves the base as if all 16 registers were listed.
template <int P, int U> VL_FORCEINLINE u32 EmptyListWriteback(u32 base) {
    if constexpr (P == ARMCPU_ARM9) return U ? base + 0x40 : base - 0x40;
    return base;
}

template <int P, int U, int B, int W> VL_FORCEINLINE u32 LoadMultiple(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 rn = RnField(i), list = i & 0xFFFF;
    u32 sum = 0;
    const u32 end = ForEachListed<U, B>(list, cpu.R[rn], [&](u32 r, u32 a) {
        const u32 w = Read32<P>(a);
        if (r == 15) {
            LoadPc<P>(cpu, w);
            RunToReturnStop(cpu);
        } else {
            cpu.R[r] = w;
        }
        sum += MemTiming_AccessCycles<P, 32, MEM_READ>(a);
    });
    if constexpr (W) {
        if (!list) {
            cpu.R[rn] = EmptyListWriteback<P, U>(cpu.R[rn]);
        } else if (!RnKeepsLoadedWord<P>(list, rn)) {
            cpu.R[rn] = end;
        }
    }
    const u32 baseCycles = (U && (B || W) && (list & 0x8000)) ? 4 : 2;
    return CombineCycles<P>(baseCycles, sum);
}

template <int P, int U, int B, int W> VL_FORCEINLINE u32 LoadMultipleUser(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 rn = RnField(i), list = i & 0xFFFF;
    const u32 base = cpu.R[rn];
    const u32 mode = cpu.CPSR & CPSR_MODE_MASK;
    if (mode == MODE_USR || mode == MODE_SYS) {
        std::printf("ERROR1\n");
        return 1;
    }
    const u8 oldMode = switchMode(&cpu, MODE_SYS);
    u32 sum = 0;
    const u32 end = ForEachListed<U, B>(list, base, [&](u32 r, u32 a) {
        cpu.R[r] = Read32<P>(a);
        sum += MemTiming_AccessCycles<P, 32, MEM_READ>(a);
    });
    // The ARM9 writes the base back into the current mode's Rn, after the mode is restored.
    if constexpr (W && P != ARMCPU_ARM9) {
        if (!(list & (1u << rn))) cpu.R[rn] = end;
    }
    switchMode(&cpu, oldMode);
    if constexpr (W && P == ARMCPU_ARM9) {
        if (!list) {
            cpu.R[rn] = EmptyListWriteback<P, U>(base);
        } else if (!(list & (1u << rn))) {
            cpu.R[rn] = end;
        }
    }
    return CombineCycles<P>(2, sum);
}

template <int P, int U, int B, int W> VL_FORCEINLINE u32 LoadMultipleReturn(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 rn = RnField(i), list = i & 0xFFFF;
    const u32 base = cpu.R[rn];
    const bool rnListed = list & (1u << rn);
    u32 sum = 0;
    auto loadLow = [&](u32 r, u32 a) {
        cpu.R[r] = Read32<P>(a);
        sum += MemTiming_AccessCycles<P, 32, MEM_READ>(a);
    };
    if constexpr (U) {
        u32 addr = ForEachListed<U, B>(list & 0x7FFF, base, loadLow);
        if constexpr (B) addr += 4;
        const u32 pcAddr = addr & 0xFFFFFFFC;
        if constexpr (!B) addr += 4;
        if constexpr (W) {
            if (!rnListed) cpu.R[rn] = addr;
        }
        const u32 w = Read32<P>(pcAddr);
        const u32 spsr = cpu.SPSR;
        cpu.R[15] = ExceptionReturnPc(w);
        switchMode(&cpu, spsr & CPSR_MODE_MASK);
        cpu.nextFetchAddress = cpu.R[15];
        cpu.CPSR = spsr;
        RequestReschedule();
        sum += MemTiming_AccessCycles<P, 32, MEM_READ>(pcAddr);
        if constexpr (!W) RunToReturnStop(cpu);
    } else {
        if constexpr (W) {
            if (rnListed) std::printf(B ? "error1_2\n" : "error1_1\n");
        }
        const u32 pcAddr = (B ? base - 4 : base) & 0xFFFFFFFC;
        const u32 w = Read32<P>(pcAddr);
        cpu.R[15] = ExceptionReturnPc(w);
        cpu.nextFetchAddress = cpu.R[15];
        sum += MemTiming_AccessCycles<P, 32, MEM_READ>(pcAddr);
        if constexpr (!W) RunToReturnStop(cpu);
        const u32 end = ForEachListed<U, B>(list & 0x7FFF, base - 4, loadLow);
        if constexpr (W) {
            if (!rnListed) cpu.R[rn] = end;
        }
        RestoreCpsrFromSpsr(cpu);
    }
    return CombineCycles<P>(2, sum);
}

template <int P, int U, int B, int S, int W> VL_FORCEINLINE u32 StoreMultiple(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 rn = RnField(i), list = i & 0xFFFF;
    u8 oldMode = 0;
    if constexpr (S) {
        if ((cpu.CPSR & CPSR_MODE_MASK) == MODE_USR) return 2;
    }
    const u32 base = cpu.R[rn];
    if constexpr (S) oldMode = switchMode(&cpu, MODE_SYS);
    u32 sum = 0;
    const u32 end = ForEachListed<U, B>(list, base, [&](u32 r, u32 a) {
        Write32<P>(a, cpu.R[r]);
        sum += MemTiming_AccessCycles<P, 32, MEM_WRITE>(a);
    });
    const u32 writeback = list ? end : EmptyListWriteback<P, U>(base);
    if constexpr (S) {
        // STMIB^ with writeback restores the mode first, so the mode's own Rn gets the address.
        if constexpr (W && U && B) {
            switchMode(&cpu, oldMode);
            cpu.R[rn] = writeback;
        } else {
            if constexpr (W) cpu.R[rn] = writeback;
            switchMode(&cpu, oldMode);
        }
    } else if constexpr (W) {
        cpu.R[rn] = writeback;
    }
    return CombineCycles<P>(1, sum);
}

template <int P, int L, int U, int B, int S, int W> VL_FORCEINLINE u32 BlockTransfer(u32 i) {
    if constexpr (!L) {
        return StoreMultiple<P, U, B, S, W>(i);
    } else if constexpr (!S) {
        return LoadMultiple<P, U, B, W>(i);
    } else {
        if (i & 0x8000) return LoadMultipleReturn<P, U, B, W>(i);
        return LoadMultipleUser<P, U, B, W>(i);
    }
}

} // namespace

#define VL_DEFINE_BLOCK(name, L, U, B, S, W)                                                                 \
    template <int P> u32 name(u32 instr) {                                                                   \
        return BlockTransfer<P, L, U, B, S, W>(instr);                                                       \
    }                                                                                                        \
    VL_ARM_INSTANTIATE(name)
VL_ARM_BLOCK_CLASSES(VL_DEFINE_BLOCK)
#undef VL_DEFINE_BLOCK
