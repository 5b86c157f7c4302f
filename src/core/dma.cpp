#include "core/dma.h"

#include <algorithm>
#include <cstdio>

#include "core/corestate.h"
#include "core/gamecard.h"
#include "core/gxfifo.h"
#include "core/io_registers.h"
#include "core/irq.h"
#include "core/jitclear.h"
#include "core/machine.h"
#include "core/memaccess.h"
#include "core/scheduler.h"
#include "core/vram.h"
#include "host/host_interface.h"
#include "utils/emufile.h"
#include "utils/log.h"

DmaChannelUnit dmaChannels[2][4];
u8 dmaCheckPendingMask = 0;
u8 dmaEnabledMask = 0;

namespace {
constexpr u32 GXFIFO_DMA_BURST = 112;
constexpr u32 GXFIFO_DMA_LEVEL = 127;
constexpr u32 MAIN_DISPLAY_UNITS = 128;
constexpr u32 ARM9_ZERO_COUNT = 0x200000;

// Cost of one unit by region (address bits 24-27), per processor and width.
constexpr u8 UNIT_COST[2][2][16] = {
    {{1, 1, 2, 2, 2, 2, 2, 2, 16, 16, 16, 2, 2, 2, 2, 2},
     {1, 1, 4, 2, 2, 4, 4, 2, 32, 32, 32, 2, 2, 2, 2, 2}},
    {{1, 1, 1, 1, 1, 1, 1, 1, 8, 8, 8, 1, 1, 1, 1, 1}, {1, 1, 2, 1, 1, 2, 2, 1, 16, 16, 16, 1, 1, 1, 1, 1}},
};

void RefreshIoView() {
    if (hostInterface) hostInterface->RefreshToolWindows(0);
}

// Units from addr, stepping by step, before an address leaves addr's 16 MiB region (at least
// count when the address stays put).
VL_FORCEINLINE u32 UnitsInRegion(u32 addr, s32 step, u32 count) {
    if (step > 0) return (u32)((((u64)(addr | 0xFFFFFF) + 1 - addr) + (u32)step - 1) / (u32)step);
    if (step < 0) return (addr & 0xFFFFFF) / (u32)-step + 1;
    return count;
}

// The ARM9's fill registers: reading them changes nothing.
template <int P> VL_FORCEINLINE bool FromFillRegister(u32 addr) {
    return P == ARMCPU_ARM9 && addr - IoAddress(REG_DMA0FILL) < 16;
}

// The units of a stretch with no hook or watch set: the unit's read and write as MemAccess's DMA
// paths take them without the hook and watch tests, a store into palette or OAM (DST_REGION 5, 7)
// as the bus makes it. DST_REGION 0: any other.
template <int P, bool WIDE, u32 DST_REGION>
VL_FORCEINLINE void CopyPlain(u32& src, u32& dst, u32 n, s32 srcStep, s32 dstStep) {
    using namespace memaccess_detail;
    constexpr int W = WIDE ? 4 : 2;
    for (u32 i = 0; i < n; i++, src += (u32)srcStep, dst += (u32)dstStep) {
        // The ARM9's DMA sees neither TCM.
        const bool srcHidden = P == ARMCPU_ARM9 && (src < 0x02000000 || InDtcmWrite(src));
        const u32 v = srcHidden ? 0 : ReadMemory<P, MEM_ACCESS_DMA, W>(src);
        if (P == ARMCPU_ARM9 && (dst < 0x02000000 || InDtcmWrite(dst))) continue;
        if constexpr (DST_REGION == 7) {
            mmu.displayMemoryWritten = 1;
            bus::Store<W>(mmu.OamMemory, bus::Align<W>(dst) & 0x7FF, v);
        } else if constexpr (DST_REGION == 5) {
            mmu.displayMemoryWritten = 1;
            bus::TableWrite<P, W>(bus::Align<W>(dst), v);
        } else {
            WriteMemory<P, W>(dst, v);
        }
    }
}

// Units from addr, stepping by step (a multiple of its alignment), before it leaves its aligned
// block of size bytes (a power of two); at most max.
VL_FORCEINLINE u32 UnitsInBlock(u32 addr, s32 step, u32 size, u32 max) {
    const u32 at = addr & (size - 1);
    const u32 units = step > 0 ? (size - at) / (u32)step : (step < 0 ? at / (u32)-step + 1 : max);
    return std::min(units, max);
}

// Whether any byte of the units' span meets the data TCM window (mask, base) the bus tests.
VL_FORCEINLINE bool SpanMeetsWindow(u32 addr, s32 step, u32 units, u32 width, u32 mask, u32 base) {
    if (mask == 0) return base == 0; // the window covers every address, or none
    const u32 last = addr + (units - 1) * (u32)step;
    const u32 lo = std::min(addr, last), hi = std::max(addr, last) + width - 1;
    return lo <= (base | ~mask) && hi >= base;
}

// Whether the chunk map marks any 256-byte chunk of host bytes [at, at + bytes) with a bit of bits.
VL_FORCEINLINE bool SpanMarked(const u8* chunks, u32 at, u32 bytes, u8 bits) {
    for (u32 c = at >> 8, end = (at + bytes - 1) >> 8; c <= end; c++)
        if (chunks[c] & bits) return true;
    return false;
}

// The host bytes behind the first units of a span the DMA reads as plain memory, as MemAccess's
// DMA path reads them (main RAM, and on the ARM9 mapped VRAM); units narrowed to the stretch that
// stays in one contiguous block. Null where a unit may take another path.
template <int P, int W> VL_FORCEINLINE const u8* DirectSource(u32 addr, s32 step, u32& units) {
    const u32 region = addr & 0x0F000000;
    const u8* host;
    if (region == 0x02000000 && (P == ARMCPU_ARM7 || arm9MainRamLoads == 0x02000000)) {
        units = UnitsInBlock(addr, step, mmu.mainRamMask8 + 1, units);
        host = mmu.mainRam + (addr & mmu.mainRamMask8);
    } else if (P == ARMCPU_ARM9 && region == 0x06000000 && (addr & 0x0FFFFFFF) < 0x068A4000) {
        u32 o;
        if (!Vram_TranslateArm9(addr, o)) return nullptr;
        units = UnitsInBlock(addr, step, VRAM_PAGE_SIZE, units);
        host = mmu.vram + o;
    } else {
        return nullptr;
    }
    // The ARM9's DMA reads zero in the data TCM's store window, the TCM itself in its load window.
    if (P == ARMCPU_ARM9 && (SpanMeetsWindow(addr, step, units, W, mmu.dtcmWriteMask, mmu.dtcmWriteBase) ||
                             SpanMeetsWindow(addr, step, units, W, mmu.dtcmReadMask, mmu.dtcmReadBase)))
        return nullptr;
    return host;
}

// The first of a span's bytes and their count, for its units from addr stepping by step.
VL_FORCEINLINE u32 SpanFirst(u32 at, s32 step, u32 units, u32 width) {
    return step < 0 ? at - (units - 1) * width : at;
}
VL_FORCEINLINE u32 SpanBytes(s32 step, u32 units, u32 width) {
    return step == 0 ? width : units * width;
}

// The host bytes behind the first units of a span the DMA writes as plain memory (main RAM, and
// on the ARM9 palette, VRAM and OAM), none of them in a chunk the recompiler marks; units
// narrowed as for DirectSource, display set for the display's memories. Null where a unit may
// take another path.
template <int P, int W> VL_FORCEINLINE u8* DirectDestination(u32 addr, s32 step, u32& units, bool& display) {
    const u32 a = addr & 0x0FFFFFFF;
    const u32 region = a & 0x0F000000;
    u8* host;
    display = region != 0x02000000;
    if (region == 0x02000000) {
        units = UnitsInBlock(a, step, mmu.mainRamMask8 + 1, units);
        const u32 o = a & mmu.mainRamMask8;
        if (jitBlocks.mainRam != nullptr) {
            const u8 bits = P == ARMCPU_ARM7 ? JIT_CHUNK_CODE : 0xFF;
            if (jitBlocks.mainRamCode == nullptr ||
                SpanMarked(jitBlocks.mainRamCode, SpanFirst(o, step, units, W), SpanBytes(step, units, W),
                           bits))
                return nullptr;
        }
        host = mmu.mainRam + o;
    } else if (P != ARMCPU_ARM9) {
        return nullptr;
    } else if (region == 0x06000000 && a < 0x068A4000) {
        u32 o;
        if (!Vram_TranslateArm9(a, o)) return nullptr;
        units = UnitsInBlock(a, step, VRAM_PAGE_SIZE, units);
        if (jitBlocks.vramCode != nullptr &&
            SpanMarked(jitBlocks.vramCode, SpanFirst(o, step, units, W), SpanBytes(step, units, W), 0xFF))
            return nullptr;
        host = mmu.vram + o;
    } else if (region == 0x07000000) {
        units = UnitsInBlock(a, step, sizeof mmu.OamMemory, units);
        host = mmu.OamMemory + (a & 0x7FF);
    } else if (region == 0x05000000) {
        const MmuRegion& r = mmuRegionTable[P][(a >> 20) & 0xFF];
        if ((r.mask & (r.mask + 1)) != 0 || (r.mask & 3) != 3) return nullptr; // not one mirrored block
        units = UnitsInBlock(a, step, std::min(r.mask + 1, 0x100000u), units);
        host = r.base + (a & r.mask);
    } else {
        return nullptr;
    }
    if (P == ARMCPU_ARM9 && SpanMeetsWindow(addr, step, units, W, mmu.dtcmWriteMask, mmu.dtcmWriteBase))
        return nullptr;
    return host;
}

// The first units of a stretch with no hook or watch set, where both spans are plain memory:
// the units go as host loads and stores. The units copied; 0 where the stretch's first units
// need the bus's paths.
template <int P, bool WIDE>
VL_FORCEINLINE u32 CopyDirect(u32& src, u32& dst, u32 n, s32 srcStep, s32 dstStep) {
    constexpr int W = WIDE ? 4 : 2;
    if (((src | dst) & (W - 1)) != 0) return 0;
    u32 units = n;
    const u8* from = DirectSource<P, W>(src, srcStep, units);
    if (from == nullptr) return 0;
    bool display;
    u8* to = DirectDestination<P, W>(dst, dstStep, units, display);
    if (to == nullptr) return 0;
    if (display) mmu.displayMemoryWritten = 1;
    for (u32 i = 0; i < units; i++, from += srcStep, to += dstStep)
        bus::Store<W>(to, 0, bus::Load<W>(from, 0));
    src += units * (u32)srcStep;
    dst += units * (u32)dstStep;
    return units;
}

template <int P, bool WIDE> u32 CopyBlock(u32& src, u32& dst, u32 count, s32 srcStep, s32 dstStep) {
    u32 cost = 0;
    // A unit's cost depends only on the regions of its two addresses: counted once for each
    // stretch in which neither address leaves its region.
    while (count) {
        const u32 n =
            std::min(count, std::min(UnitsInRegion(src, srcStep, count), UnitsInRegion(dst, dstStep, count)));
        cost += n * (UNIT_COST[P][WIDE][(dst >> 24) & 0xF] + UNIT_COST[P][WIDE][(src >> 24) & 0xF]);
        if (srcStep == 0 && FromFillRegister<P>(src) && ((dst >> 24) & 0xF) != 4 && MemAccess_ReadsPlain() &&
            MemAccess_WritesPlain()) {
            // A fill: nothing outside the IO region, and no hook, changes the fill register.
            const u32 v =
                WIDE ? MemAccess_Read32<P, MEM_ACCESS_DMA>(src) : MemAccess_Read16<P, MEM_ACCESS_DMA>(src);
            u32 left = n;
            while (left && (dst & (WIDE ? 3 : 1)) == 0) {
                u32 units = left;
                bool display;
                u8 *to = DirectDestination < P, WIDE ? 4 : 2 > (dst, dstStep, units, display);
                if (to == nullptr) break;
                if (display) mmu.displayMemoryWritten = 1;
                for (u32 i = 0; i < units; i++, to += dstStep)
                    bus::Store<WIDE ? 4 : 2>(to, 0, v);
                dst += units * (u32)dstStep;
                left -= units;
            }
            for (u32 i = 0; i < left; i++, dst += (u32)dstStep) {
                if constexpr (WIDE)
                    MemAccess_Write32<P, MEM_ACCESS_DMA>(dst, v);
                else
                    MemAccess_Write16<P, MEM_ACCESS_DMA>(dst, (u16)v);
            }
            count -= n;
            continue;
        }
        if (MemAccess_ReadsPlain() && MemAccess_WritesPlain()) {
            // Nothing a unit runs sets a hook or watch: the stretch goes without their tests, its
            // runs over plain memory as host copies.
            u32 left = n;
            while (left) {
                const u32 done = CopyDirect<P, WIDE>(src, dst, left, srcStep, dstStep);
                if (done == 0) break;
                left -= done;
            }
            if (P == ARMCPU_ARM9 && dst >> 24 == 7)
                CopyPlain<P, WIDE, 7>(src, dst, left, srcStep, dstStep);
            else if (P == ARMCPU_ARM9 && dst >> 24 == 5)
                CopyPlain<P, WIDE, 5>(src, dst, left, srcStep, dstStep);
            else
                CopyPlain<P, WIDE, 0>(src, dst, left, srcStep, dstStep);
            count -= n;
            continue;
        }
        for (u32 i = 0; i < n; i++) {
            if constexpr (WIDE)
                MemAccess_Write32<P, MEM_ACCESS_DMA>(dst, MemAccess_Read32<P, MEM_ACCESS_DMA>(src));
            else
                MemAccess_Write16<P, MEM_ACCESS_DMA>(dst, MemAccess_Read16<P, MEM_ACCESS_DMA>(src));
            src += (u32)srcStep;
            dst += (u32)dstStep;
        }
        count -= n;
    }
    return cost;
}

u32 DecodeStartMode(const DmaChannelUnit& ch) {
    if (ch.cpu == ARMCPU_ARM9) return ch.startModeBits & 7;
    switch ((ch.startModeBits >> 1) & 3) {
    case 0:
        return DMA_START_IMMEDIATE;
    case 1:
        return DMA_START_VBLANK;
    case 2:
        return DMA_START_CARD;
    default:
        return (ch.channel & 1) ? DMA_START_SLOT2_ARM7 : DMA_START_WIFI;
    }
}
} // namespace

u32 IoRegister32::read(int width, u32 address) {
    const u32 shift = 8 * (address & 3);
    if (width == 32) return read32();
    if (width == 16) return (read32() >> (shift & 16)) & 0xFFFF;
    VL_WARN_REPEATED("WARNING! 8BIT DMA ACCESS\n");
    return (read32() >> shift) & 0xFF;
}

void IoRegister32::write(int width, u32 address, u32 value) {
    if (width == 32) {
        write32(value);
        return;
    }
    u32 shift, mask;
    if (width == 16) {
        shift = 8 * (address & 2);
        mask = 0xFFFFu << shift;
    } else {
        VL_WARN_REPEATED("WARNING! 8BIT DMA ACCESS\n");
        shift = 8 * (address & 3);
        mask = 0xFFu << shift;
    }
    write32((read32() & ~mask) | ((value << shift) & mask));
}

u32 DmaControlRegister::read32() {
    return channel->ControlRead();
}
void DmaControlRegister::write32(u32 value) {
    channel->ControlWrite(value);
}

DmaChannelUnit::DmaChannelUnit() {
    sadRegister.field = &sourceRegister;
    dadRegister.field = &destRegister;
    cntRegister.channel = this;
    registers[0] = &sadRegister;
    registers[1] = &dadRegister;
    registers[2] = &cntRegister;
}

void DmaChannelUnit::Clear() {
    enable = irq = repeat = startModeBits = userEnable = 0;
    wordCount = startMode = wide = sourceUpdate = destUpdate = 0;
    sourceAddress = destAddress = sourceRegister = destRegister = 0;
    checkPending = running = paused = triggered = 0;
    nextEventTime = 0;
}

u32 DmaChannelUnit::ControlRead() const {
    return DMACNT_WORD_COUNT.Put(wordCount) | DMACNT_DEST_CONTROL.Put(destUpdate) |
           DMACNT_SOURCE_CONTROL.Put(sourceUpdate) | DMACNT_REPEAT.Put(repeat) | DMACNT_WIDE.Put(wide) |
           DMACNT_START_MODE.Put(startModeBits) | DMACNT_IRQ.Put(irq) | DMACNT_ENABLE.Put(enable);
}

void DmaChannelUnit::ControlWrite(u32 v) {
    const bool wasEnabled = enable != 0;
    destUpdate = DMACNT_DEST_CONTROL.Get(v);
    wordCount = DMACNT_WORD_COUNT.Get(v);
    sourceUpdate = DMACNT_SOURCE_CONTROL.Get(v);
    startModeBits = (u8)DMACNT_START_MODE.Get(v);
    if (cpu == ARMCPU_ARM7) startModeBits &= DMACNT_ARM7_START_MODE_BITS;
    repeat = (u8)DMACNT_REPEAT.Get(v);
    wide = DMACNT_WIDE.Get(v);
    enable = (u8)DMACNT_ENABLE.Get(v);
    if (enable) dmaEnabledMask = static_cast<u8>(dmaEnabledMask | (1u << (cpu * 4 + channel)));
    irq = (u8)DMACNT_IRQ.Get(v);
    if (enable) {
        if (!wasEnabled) triggered = 0;
        sourceAddress = sourceRegister;
        destAddress = destRegister;
        if (cpu == ARMCPU_ARM7 && (channel & 1) == 0 && startModeBits == 6)
            VL_WARN_REPEATED("!!!---!!! WIFI DMA: %08X TO %08X, %i WORDS !!!---!!!\n", sourceAddress,
                             destAddress, (int)wordCount);
    }
    if (startMode == DMA_START_IMMEDIATE || startMode == DMA_START_GXFIFO || !wasEnabled) {
        SetCheckPending();
        nextEventTime = currentTime;
        RequestReschedule();
    }
    RefreshIoView();
}

void DmaChannelUnit::Exec() {
    if (cpu == ARMCPU_ARM9) cpuStallMask &= ~(1u << (channel + 1));
    checkPending = 0;
    dmaCheckPendingMask = static_cast<u8>(dmaCheckPendingMask & ~(1u << (cpu * 4 + channel)));
    bool startCopy = true;
    if (running) {
        if (startMode == DMA_START_GXFIFO && wordCount > 0) {
            paused = 1;
            triggered = 0;
        } else {
            running = 0;
            if (!repeat) enable = 0;
            if (irq) SetIrqFlag(cpu, IRQ_BIT_DMA0 + channel);
            startCopy = false;
        }
    }
    if (startCopy && enable) {
        startMode = DecodeStartMode(*this);
        if (startMode == DMA_START_IMMEDIATE ||
            (startMode == DMA_START_GXFIFO && gxFifo.size <= GXFIFO_DMA_LEVEL))
            triggered = 1;
        if (triggered) {
            running = 1;
            paused = 0;
            Copy();
        }
    }
    RefreshIoView();
}

void DmaChannelUnit::Copy() {
    const u32 unitSize = wide ? 4 : 2;
    u32 count;
    if (startMode == DMA_START_MAIN_DISPLAY) {
        count = MAIN_DISPLAY_UNITS;
        if (lineState.vcount == 191) enable = 0; // the last line of the frame
    } else if (startMode == DMA_START_CARD) {
        const s32 remaining = gameCard.transferCount[cpu];
        count = remaining > 0 ? (u32)remaining / unitSize : 0;
    } else {
        count = wordCount;
        if (count == 0) count = cpu == ARMCPU_ARM9 ? ARM9_ZERO_COUNT : 0;
        if (startMode == DMA_START_GXFIFO && count > GXFIFO_DMA_BURST) count = GXFIFO_DMA_BURST;
    }
    const s32 step = (s32)unitSize;
    const s32 dstStep = destUpdate == 1 ? -step : (destUpdate == 2 ? 0 : step);
    s32 srcStep = 0;
    u32 cost = 0;
    u32 src = sourceAddress, dst = destAddress;
    if (sourceUpdate == 3) {
        VL_WARN_REPEATED("YOUR GAME IS BOGARTED!!! PLEASE REPORT!!!\n");
        // The prohibited source step moves nothing and ends the channel: left on, a transfer that
        // costs no time would start again at once and the frame would never end.
        count = 0;
        enable = 0;
    } else {
        srcStep = sourceUpdate == 1 ? -step : (sourceUpdate == 2 ? 0 : step);
        if (cpu == ARMCPU_ARM9)
            cost = wide ? CopyBlock<ARMCPU_ARM9, true>(src, dst, count, srcStep, dstStep)
                        : CopyBlock<ARMCPU_ARM9, false>(src, dst, count, srcStep, dstStep);
        else
            cost = wide ? CopyBlock<ARMCPU_ARM7, true>(src, dst, count, srcStep, dstStep)
                        : CopyBlock<ARMCPU_ARM7, false>(src, dst, count, srcStep, dstStep);
    }
    SetCheckPending();
    nextEventTime = currentTime + cost;
    RequestReschedule();
    if (cpu == ARMCPU_ARM9) cpuStallMask |= 1u << (channel + 1);
    sourceAddress = src;
    if (destUpdate != 3) destAddress = dst;
    if (!repeat) {
        if (startMode == DMA_START_CARD)
            wordCount = 0;
        else
            wordCount = count <= wordCount ? wordCount - count : 0;
    }
}

void DmaChannelUnit::save(EMUFILE& os) const {
    os.WriteU32(1);
    os.WriteU8(enable);
    os.WriteU8(irq);
    os.WriteU8(repeat);
    os.WriteU8(startModeBits);
    os.WriteU8(userEnable);
    os.WriteU32(wordCount);
    os.WriteU8((u8)startMode);
    os.WriteU8((u8)wide);
    os.WriteU8((u8)sourceUpdate);
    os.WriteU8((u8)destUpdate);
    os.WriteU32(sourceAddress);
    os.WriteU32(destAddress);
    os.WriteU32(checkPending);
    os.WriteU32(running);
    os.WriteU32(paused);
    os.WriteU32(triggered);
    os.WriteU64(nextEventTime);
    os.WriteU32(sourceRegister);
    os.WriteU32(destRegister);
}

bool DmaChannelUnit::load(EMUFILE& is) {
    u32 version = 0;
    if (!is.ReadU32(version) || version > 1) return false;
    u8 b[9] = {};
    u32 w[7] = {};
    bool ok = true;
    for (int i = 0; i < 5; i++)
        ok &= is.ReadU8(b[i]);
    ok &= is.ReadU32(w[0]);
    for (int i = 5; i < 9; i++)
        ok &= is.ReadU8(b[i]);
    for (int i = 1; i < 7; i++)
        ok &= is.ReadU32(w[i]);
    u64 due = 0;
    ok &= is.ReadU64(due);
    u32 sad = sourceRegister, dad = destRegister;
    if (version >= 1) {
        ok &= is.ReadU32(sad);
        ok &= is.ReadU32(dad);
    }
    if (!ok) return false;
    // A savestate is outside data: every field is brought into its valid range.
    enable = b[0] & 1;
    if (enable) dmaEnabledMask = static_cast<u8>(dmaEnabledMask | (1u << (cpu * 4 + channel)));
    irq = b[1] & 1;
    repeat = b[2] & 1;
    startModeBits = b[3] & (cpu == ARMCPU_ARM7 ? 6 : 7);
    userEnable = 0;
    wordCount = DMACNT_WORD_COUNT.Get(w[0]);
    startMode = b[5] <= DMA_START_SLOT2_ARM7 ? b[5] : DecodeStartMode(*this);
    wide = b[6] & 1;
    sourceUpdate = b[7] & 3;
    destUpdate = b[8] & 3;
    sourceAddress = w[1];
    destAddress = w[2];
    checkPending = w[3] != 0;
    if (checkPending) dmaCheckPendingMask = 0xFF; // looked at once, then exact again
    running = w[4] != 0;
    paused = w[5] != 0;
    triggered = w[6] != 0;
    nextEventTime = due;
    sourceRegister = sad;
    destRegister = dad;
    return true;
}

void Dma_Reset() {
    for (u32 p = 0; p < 2; p++)
        for (u32 c = 0; c < 4; c++) {
            DmaChannelUnit& ch = dmaChannels[p][c];
            ch.Clear();
            ch.cpu = p;
            ch.channel = c;
        }
    dmaCheckPendingMask = 0;
    dmaEnabledMask = 0;
}

void Dma_StartWaiting(u32 mode) {
    for (u32 m = dmaEnabledMask; m; m &= m - 1) {
        const u32 i = static_cast<u32>(__builtin_ctz(m));
        DmaChannelUnit& ch = dmaChannels[i >> 2][i & 3];
        if (!ch.enable) {
            dmaEnabledMask = static_cast<u8>(dmaEnabledMask & ~(1u << i));
            continue;
        }
        if (ch.startMode != mode) continue;
        if (ch.running && !ch.paused) continue;
        ch.triggered = 1;
        ch.SetCheckPending();
        ch.nextEventTime = currentTime;
        RequestReschedule();
    }
}

bool Dma_IsRegisterAddress(u32 address) {
    const u32 off = address - IO_BASE;
    return off >= REG_DMA0SAD && off < REG_DMA_END;
}

u32 Dma_ReadRegister(int cpu, int width, u32 address) {
    const u32 off = (address & 0xFF) - REG_DMA0SAD;
    return dmaChannels[cpu][off / DMA_CHANNEL_STRIDE].registers[(off % DMA_CHANNEL_STRIDE) / 4]->read(
        width, address);
}

void Dma_WriteRegister(int cpu, int width, u32 address, u32 value) {
    const u32 off = (address & 0xFF) - REG_DMA0SAD;
    dmaChannels[cpu][off / DMA_CHANNEL_STRIDE].registers[(off % DMA_CHANNEL_STRIDE) / 4]->write(
        width, address, value);
}

u32 Dma_UnitCost(int cpu, bool wide, u32 address) {
    return UNIT_COST[cpu & 1][wide ? 1 : 0][(address >> 24) & 0xF];
}
