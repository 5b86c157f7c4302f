// Block transfers: LDM and STM in the four addressing modes, with and without writeback and the
// S bit (user-bank transfer, or exception return for an LDM that loads R15).
#include <bit>
#include "cpu/arm_common.h"

using namespace arm_detail;

namespace {

// Walks the listed registers in transfer order (ascending upwards, descending downwards) and
// calls f(register, word address) with the running address moved as the mode asks.
template <int U, int B, class F> VL_FORCEINLINE u32 ForEachListed(u32 list, u32 addr, F&& f) {
    for (u32 rest = list & 0xFFFF; rest != 0;) {
        const u32 r = U ? (u32)std::countr_zero(rest) : 31 - (u32)std::countl_zero(rest);
        rest &= ~(1u << r);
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

// Write-back of a plain LDM with Rn in the list. The ARM9 (ARMv5) writes back when Rn is the only
// listed register or not the highest; the ARM7 (ARMv4) never does, so Rn keeps the loaded word.
template <int P> VL_FORCEINLINE bool LoadWritesBack(u32 list, u32 rn) {
    if (!(list & (1u << rn))) return true;
    if constexpr (P == ARMCPU_ARM9) return list == (1u << rn) || (list >> rn) != 1;
    return false;
}

// An empty list moves the base as if all 16 registers were listed.
template <int U> VL_FORCEINLINE u32 EmptyListWriteback(u32 base) {
    return U ? base + 0x40 : base - 0x40;
}

// The ARM7 transfers R15 alone for an empty list, at the lowest address a list of 16 would use.
template <int U, int B> VL_FORCEINLINE u32 EmptyListAddress(u32 base) {
    if constexpr (U) return (B ? base + 4 : base) & 0xFFFFFFFC;
    return (B ? base - 0x40 : base - 0x3C) & 0xFFFFFFFC;
}

// ARM7 LDM with an empty list, plain or user-bank form (R15 is in no bank, so both load the same
// R15; the CPSR stays as it is). The user-bank form writes back into the User bank like its
// listed forms.
template <int U, int B, int W, int S> u32 Arm7LoadEmptyList(ArmCpu& cpu, u32 rn) {
    const u32 base = cpu.R[rn];
    const u32 a = EmptyListAddress<U, B>(base);
    const u32 w = Read32<ARMCPU_ARM7>(a);
    if constexpr (W) {
        if constexpr (S) {
            const u8 oldMode = switchMode(&cpu, MODE_SYS);
            cpu.R[rn] = EmptyListWriteback<U>(base);
            switchMode(&cpu, oldMode);
        } else {
            cpu.R[rn] = EmptyListWriteback<U>(base);
        }
    }
    LoadPc<ARMCPU_ARM7>(cpu, w);
    RunToReturnStop(cpu);
    const u32 baseCycles = (U && (B || W)) ? 4 : 2;
    return CombineCycles<ARMCPU_ARM7>(baseCycles, MemTiming_AccessCycles<ARMCPU_ARM7, 32, MEM_READ>(a));
}

// The 16 words a block from base may touch at most (a count of the listed registers would cost
// more than the test), or false when they wrap past the top of the address space.
template <int U, int B> VL_FORCEINLINE bool BlockSpan(u32 base, u32& lo, u32& hi) {
    const u32 first = (U ? (B ? base + 4 : base) : (B ? base - 4 : base)) & 0xFFFFFFFC;
    lo = U ? first : first - 60;
    hi = U ? first + 60 : first;
    return lo <= hi;
}

// The ARM9's whole span in its data TCM (the window is one aligned range, so both ends in it
// put every word in it): every word is a TCM word and costs a cycle (advanced timing) or the
// region's table value, and the last data address is the last word moved.
template <int DIR> VL_FORCEINLINE bool BlockInDtcm(u32 lo, u32 hi) {
    using namespace memaccess_detail;
    return DIR == MEM_READ ? InDtcmRead(lo) && InDtcmRead(hi) : InDtcmWrite(lo) && InDtcmWrite(hi);
}
VL_FORCEINLINE u32 DtcmWordCycles(u32 a) {
    return coreSettings.advancedTiming ? 1 : MemTiming_TableCycles<ARMCPU_ARM9, 32>(a);
}

template <int P, int U, int B, int W, bool PLAIN> VL_FORCEINLINE u32 LoadMultiple(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 rn = RnField(i), list = i & 0xFFFF;
    if constexpr (P == ARMCPU_ARM7) {
        if (VL_UNLIKELY(!list)) return Arm7LoadEmptyList<U, B, W, 0>(cpu, rn);
    }
    u32 sum = 0;
    auto load = [&](u32 r, u32 w) {
        if (r == 15) {
            LoadPc<P>(cpu, w);
            RunToReturnStop(cpu);
        } else {
            cpu.R[r] = w;
        }
    };
    u32 end;
    u32 lo, hi;
    if (P == ARMCPU_ARM9 && PLAIN && list && BlockSpan<U, B>(cpu.R[rn], lo, hi) &&
        BlockInDtcm<MEM_READ>(lo, hi)) {
        u32 last = 0;
        end = ForEachListed<U, B>(list, cpu.R[rn], [&](u32 r, u32 a) {
            load(r, bus::Load<4>(mmu.dtcm, a & 0x3FFC));
            sum += DtcmWordCycles(a);
            last = a;
        });
        MemTiming_LastData<P>() = last;
    } else {
        end = ForEachListed<U, B>(list, cpu.R[rn], [&](u32 r, u32 a) {
            load(r, BlockRead32<P, PLAIN>(a));
            sum += MemTiming_AccessCycles<P, 32, MEM_READ>(a);
        });
    }
    if constexpr (W) {
        if (!list) {
            cpu.R[rn] = EmptyListWriteback<U>(cpu.R[rn]);
        } else if (LoadWritesBack<P>(list, rn)) {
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
    if (mode == MODE_USR || mode == MODE_SYS) return 1; // no other bank to reach: unpredictable
    if constexpr (P == ARMCPU_ARM7) {
        if (VL_UNLIKELY(!list)) return Arm7LoadEmptyList<U, B, W, 1>(cpu, rn);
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
            cpu.R[rn] = EmptyListWriteback<U>(base);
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

template <int P, int U, int B, int S, int W, bool PLAIN> VL_FORCEINLINE u32 StoreMultiple(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 rn = RnField(i), list = i & 0xFFFF;
    u8 oldMode = 0;
    if constexpr (S) {
        if ((cpu.CPSR & CPSR_MODE_MASK) == MODE_USR) return 2;
    }
    const u32 base = cpu.R[rn];
    if constexpr (S) oldMode = switchMode(&cpu, MODE_SYS);
    u32 sum = 0;
    u32 writeback;
    if (P == ARMCPU_ARM7 && VL_UNLIKELY(!list)) {
        // The ARM7 stores R15 alone for an empty list.
        const u32 a = EmptyListAddress<U, B>(base);
        Write32<P>(a, cpu.R[15]);
        sum = MemTiming_AccessCycles<P, 32, MEM_WRITE>(a);
        writeback = EmptyListWriteback<U>(base);
    } else if (!list) {
        writeback = EmptyListWriteback<U>(base);
    } else {
        // A listed Rn: the ARM9 (ARMv5) stores the old base; the ARM7 (ARMv4) the old base only
        // when Rn is the lowest listed register, else the written-back one, which it needs first.
        writeback = 0;
        if constexpr (P == ARMCPU_ARM7) {
            const u32 bytes = 4 * (u32)std::popcount(list);
            writeback = U ? base + bytes : base - bytes;
        }
        const u32 newBaseFrom = (P == ARMCPU_ARM7 && W) ? rn : 16;
        const u32 lowerListed = list & ((1u << rn) - 1);
        auto value = [&](u32 r) { return (r == newBaseFrom && lowerListed) ? writeback : cpu.R[r]; };
        u32 lo, hi, end;
        if (P == ARMCPU_ARM9 && PLAIN && BlockSpan<U, B>(base, lo, hi) && BlockInDtcm<MEM_WRITE>(lo, hi)) {
            u32 last = 0;
            end = ForEachListed<U, B>(list, base, [&](u32 r, u32 a) {
                bus::Store<4>(mmu.dtcm, a & 0x3FFC, value(r));
                sum += DtcmWordCycles(a);
                last = a;
            });
            MemTiming_LastData<P>() = last;
        } else {
            end = ForEachListed<U, B>(list, base, [&](u32 r, u32 a) {
                BlockWrite32<P, PLAIN>(a, value(r));
                sum += MemTiming_AccessCycles<P, 32, MEM_WRITE>(a);
            });
        }
        // The walk moved the address by four bytes per listed register.
        if constexpr (P == ARMCPU_ARM9) writeback = end;
    }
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
        if (MemAccess_WritesPlain()) return StoreMultiple<P, U, B, S, W, true>(i);
        return StoreMultiple<P, U, B, S, W, false>(i);
    } else if constexpr (!S) {
        if (MemAccess_ReadsPlain()) return LoadMultiple<P, U, B, W, true>(i);
        return LoadMultiple<P, U, B, W, false>(i);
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
