// The Action Replay code interpreter: one entry's code pairs run as a small program with an
// offset register, a data register, one counted loop and a stack of skip bits.
#include <cstdio>
#include "cheats/cheats.h"
#include "core/MMU.h"
#include "core/memaccess.h"
#include "core/memhooks.h"

namespace {
// Registers of one run. The status word is a stack of skip bits: a condition pushes one, D0 pops
// one, and bit 0 alone decides whether the current code is skipped. There is a single loop record,
// so a second C0 replaces the first.
struct ActionReplayState {
    u32 status = 0; // bit 0: skip the current codes
    u32 offset = 0;
    u32 data = 0;
    int cpu = 1; // codes act on the ARM7 map unless they select the ARM9
    u32 loopCount = 0, loopCounter = 0, loopStart = 0, savedStatus = 0;
    bool changed = false;
};

// Reads W bytes (1, 2 or 4) as the chosen processor sees them. ARM7 BIOS reads return before the
// hook and watch checks, so they trigger neither. DTCM is tested ahead of main RAM, so for the
// ARM9 a window lying over main RAM wins.
template <int W> u32 CheatRead(int cpu, u32 a) {
    if (cpu == 1 && a < 0x4000) {
        const u32 o = a & ~(u32)(W - 1);
        return W == 1 ? mmu.arm7Bios[o] : W == 2 ? ReadLE16(mmu.arm7Bios, o) : ReadLE32(mmu.arm7Bios, o);
    }
    if (VL_UNLIKELY(MemHook_RangeIsHooked(MEMHOOK_READ, a, W))) LuaHost_RunMemoryHooks(a, W, MEMHOOK_READ);
    memaccess_detail::CheckWatch(ReadWatchList, a);
    if (cpu == 0 && (a & 0xFFFFC000) == mmu.dtcmBase) {
        // The mask wraps and aligns in one step: for W = 4 it is 0x3FFC, which keeps the offset
        // inside the 16 KB and clears its low two bits.
        const u32 o = a & (0x4000 - W);
        return W == 1 ? mmu.dtcm[o] : W == 2 ? ReadLE16(mmu.dtcm, o) : ReadLE32(mmu.dtcm, o);
    }
    if ((a & 0x0F000000) == 0x02000000)
        return W == 1   ? mmu.mainRam[a & mmu.mainRamMask8]
               : W == 2 ? ReadLE16(mmu.mainRam, a & mmu.mainRamMask16)
                        : ReadLE32(mmu.mainRam, a & mmu.mainRamMask32);
    if (W == 1) return Mmu_ReadByProcessor8(cpu, a);
    if (W == 2) return Mmu_ReadByProcessor16(cpu, a);
    return Mmu_ReadByProcessor32(cpu, a);
}
// The last data line of a 0xE code (lo bytes); computed wide so a huge lo cannot wrap.
u32 DataLinesEnd(u32 i, u32 lo, u32 count) {
    // For lo = 10 the result is i + 2, and the caller's own i++ then moves on to the line after
    // the data.
    const u64 end = (u64)i + ((u64)lo + 7) / 8;
    return end < count ? (u32)end : count;
}
} // namespace

bool ActionReplay_Execute(const CheatEntry& entry, u32* budget, bool* cut) {
    ActionReplayState s;
    u32 count = entry.count < CHEAT_MAX_PAIRS ? entry.count : CHEAT_MAX_PAIRS;
    if (count > entry.codes.size()) count = (u32)entry.codes.size();
    // A loop of 2^32 passes or a copy of 4 GB ends here instead of stalling the frame.
    const u32 allowed = budget && *budget < AR_ENTRY_OPERATIONS_MAX ? *budget : AR_ENTRY_OPERATIONS_MAX;
    u32 left = allowed;
    bool stopped = false;
    auto w8 = [&](u32 a, u32 v) { s.changed |= Mmu_CheatWrite8(s.cpu, a, (u8)v); };
    auto w16 = [&](u32 a, u32 v) { s.changed |= Mmu_CheatWrite16(s.cpu, a, (u16)v); };
    auto w32 = [&](u32 a, u32 v) { s.changed |= Mmu_CheatWrite32(s.cpu, a, v); };
    for (u32 i = 0; i < count; i++) {
        // Running out with a line still to run counts as a cut; spending the last operation on the
        // last line does not.
        if (left == 0) {
            stopped = true;
            break;
        }
        left--;
        const u32 hi = entry.codes[i][0], lo = entry.codes[i][1];
        u32 type = hi >> 28;
        // C and D codes are told apart by their top byte, so hi = 0xD3000000 gives type 0xD3.
        if (type == 0xC || type == 0xD) type = hi >> 24;
        const u32 addr = hi & 0x0FFFFFFF;
        const bool skip = s.status & 1;
        // The push happens in skipped code too, so that the matching D0 pops the right level. The
        // new bit starts as skip, and a condition that is reached and holds clears it.
        if (type >= 0x3 && type <= 0xA) s.status = (s.status << 1) | 1;
        const bool always = type == 0xD0 || type == 0xD1 || type == 0xD2 || type == 0xC5;
        if (skip && !always) {
            // The data of a skipped E code must be jumped as well, or its lines would run as
            // codes.
            if (type == 0xE) i = DataLinesEnd(i, lo, count);
            continue;
        }
        // A condition with address 0 tests memory at the offset register; a nonzero address is
        // used without adding the offset.
        const u32 condAddr = addr ? addr : s.offset;
        switch (type) {
        case 0x0:
            w32(s.offset + addr, lo);
            break;
        case 0x1:
            w16(s.offset + addr, lo & 0xFFFF);
            break;
        case 0x2:
            w8(s.offset + addr, lo & 0xFF);
            break;
        case 0x3:
        case 0x4:
        case 0x5:
        case 0x6: {
            const u32 m = CheatRead<4>(s.cpu, condAddr);
            const bool run = type == 0x3 ? lo > m : type == 0x4 ? lo < m : type == 0x5 ? lo == m : lo != m;
            if (run) s.status &= ~1u;
            break;
        }
        case 0x7:
        case 0x8:
        case 0x9:
        case 0xA: {
            // The high half of lo names bits to ignore: with lo = 0xFF000012 and 0x3412 in memory,
            // m is 0x0012 and a type 9 condition holds.
            const u32 m = CheatRead<2>(s.cpu, condAddr) & ~(lo >> 16) & 0xFFFF;
            const u32 v = lo & 0xFFFF;
            const bool run = type == 0x7 ? v > m : type == 0x8 ? v < m : type == 0x9 ? v == m : v != m;
            if (run) s.status &= ~1u;
            break;
        }
        case 0xB:
            s.offset = CheatRead<4>(s.cpu, s.offset + addr);
            break;
        case 0xC0:
            // The jump back lands on this line and i++ passes it, so the setup is not repeated.
            // The body runs lo + 1 times: with lo = 2 the end code jumps back at counters 0 and 1
            // and falls through at 2.
            s.loopCount = lo;
            s.loopCounter = 0;
            s.loopStart = i;
            s.savedStatus = s.status;
            break;
        case 0xC4:
        case 0xC5:
            break;
        case 0xC6:
            w32(lo, s.offset);
            break;
        case 0xD0:
            s.status >>= 1;
            break;
        case 0xD1:
        case 0xD2:
            // This drops conditions left open in the loop body. With no C0 before it, savedStatus
            // and loopCount are 0, so the skip bits are cleared and no jump is made.
            s.status = s.savedStatus;
            if (s.loopCounter < s.loopCount) {
                i = s.loopStart;
                s.loopCounter++;
            } else if (type == 0xD2) {
                const int cpu = 1;
                // After the last pass D2 also resets the offset, data and loop registers and
                // returns to the ARM7 map; only the changed flag survives.
                s = ActionReplayState{.changed = s.changed};
                s.cpu = cpu;
            }
            break;
        case 0xD3:
            s.offset = lo;
            break;
        case 0xD4:
            s.data += lo;
            break;
        case 0xD5:
            s.data = lo;
            break;
        case 0xD6:
            // D6 to D8 advance the offset by the width written, so repeating them in a loop fills
            // consecutive addresses.
            w32(s.offset + lo, s.data);
            s.offset += 4;
            break;
        case 0xD7:
            w16(s.offset + lo, s.data & 0xFFFF);
            s.offset += 2;
            break;
        case 0xD8:
            w8(s.offset + lo, s.data & 0xFF);
            s.offset += 1;
            break;
        case 0xD9:
            s.data = CheatRead<4>(s.cpu, s.offset + lo);
            break;
        case 0xDA:
            s.data = CheatRead<2>(s.cpu, s.offset + lo);
            break;
        case 0xDB:
            s.data = CheatRead<1>(s.cpu, s.offset + lo);
            break;
        case 0xDC:
            s.offset += lo;
            break;
        case 0xDF:
            if (hi == 0xDFFFFFFF) {
                if (lo == 0x99999999) s.cpu = 0;
                if (lo == 0x77777777) s.cpu = 1;
            }
            break;
        case 0xE: {
            // The data are the words of the following lines, lowest byte first; none beyond the entry.
            u32 dest = s.offset + addr;
            // The subtraction cannot wrap because i < count here. For lo = 6 two words are wanted:
            // the first goes out as one 32-bit write, the second as two byte writes.
            const u64 wanted = ((u64)lo + 3) / 4, present = 2 * (u64)(count - i - 1);
            const u32 words = (u32)(wanted < present ? wanted : present);
            u32 remaining = lo;
            for (u32 k = 0; k < words; k++) {
                if (left == 0) {
                    stopped = true;
                    break;
                }
                left--;
                // k / 2 picks the line and k & 1 its half, hi before lo: k = 2 is the hi word of
                // the second data line.
                const u32 word = entry.codes[i + 1 + k / 2][k & 1];
                if (remaining >= 4) {
                    w32(dest, word);
                    dest += 4;
                    remaining -= 4;
                } else {
                    for (u32 b = 0; b < remaining; b++)
                        w8(dest++, (word >> (8 * b)) & 0xFF);
                    remaining = 0;
                }
            }
            i = DataLinesEnd(i, lo, count);
            break;
        }
        case 0xF: {
            // The offset register is the source here and is not added to the destination. For lo =
            // 7 the copy takes one word and three bytes, four operations on top of the line's own.
            u32 src = s.offset, dest = addr, n = lo;
            for (; n >= 4 && left > 0; n -= 4, src += 4, dest += 4, left--)
                w32(dest, CheatRead<4>(s.cpu, src));
            for (; n > 0 && n < 4 && left > 0; n--, left--)
                w8(dest++, CheatRead<1>(s.cpu, src++));
            stopped = n > 0;
            break;
        }
        default:
            std::printf("AR: ERROR unknown command %08X %08X\n", hi, lo);
            break;
        }
        if (stopped) break;
    }
    // allowed is at most *budget, so this cannot wrap, and a caller can share one budget among
    // several entries.
    if (budget) *budget -= allowed - left;
    if (cut) *cut = stopped;
    return s.changed;
}
