#include "core/dma.h"

#include <cstring>
#include <string>
#include <vector>
#include "core/io_registers.h"
#include "core/irq.h"
#include "core/jitclear.h"
#include "core/machine.h"
#include "core/memaccess.h"
#include "core/scheduler.h"
#include "core/vram.h"
#include "units_fixture.h"
#include "utils/emufile.h"

namespace {
constexpr u32 SRC = 0x02000000;
constexpr u32 DST = 0x02100000;

class DmaTest : public UnitsTest {
  protected:
    static void Program(int cpu, int ch, u32 src, u32 dst, u32 cnt) {
        const u32 base = IoAddress(REG_DMA0SAD) + DMA_CHANNEL_STRIDE * ch;
        Dma_WriteRegister(cpu, 32, base, src);
        Dma_WriteRegister(cpu, 32, base + 4, dst);
        Dma_WriteRegister(cpu, 32, base + 8, cnt);
    }
    static u32 Ram32(u32 addr) { return ReadLE32(mmu.mainRam, addr & 0x3FFFFF); }
    static void FillSource(u32 words) {
        for (u32 i = 0; i < words; i++)
            WriteLE32(mmu.mainRam, (SRC & 0x3FFFFF) + 4 * i, 0xC0DE0000 + i);
    }
};
constexpr u32 CNT_ENABLE = DMACNT_ENABLE.Mask(), CNT_IRQ = DMACNT_IRQ.Mask(), CNT_WIDE = DMACNT_WIDE.Mask(),
              CNT_REPEAT = DMACNT_REPEAT.Mask();
constexpr u32 START_VBLANK = DMACNT_START_MODE.Put(1), START_HBLANK = DMACNT_START_MODE.Put(2);
constexpr u32 ARM7_START_CARD = DMACNT_START_MODE.Put(2); // bit 28: the ARM7 has no bit 27
constexpr u32 SOURCE_DECREMENT = DMACNT_SOURCE_CONTROL.Put(1), DEST_DECREMENT = DMACNT_DEST_CONTROL.Put(1),
              DEST_INCREMENT_RELOAD = DMACNT_DEST_CONTROL.Put(3);

TEST_F(DmaTest, ImmediateCopyEndsAfterItsCostWithTheProcessorsStalled) {
    FillSource(4);
    RunUntil(1000);
    Program(ARMCPU_ARM9, 0, SRC, DST, CNT_ENABLE | CNT_IRQ | CNT_WIDE | 4);
    EXPECT_EQ(scheduler.NextEventTime(), 1000u);
    scheduler.ExecuteDueEvents();
    for (u32 i = 0; i < 4; i++)
        EXPECT_EQ(Ram32(DST + 4 * i), 0xC0DE0000 + i);
    EXPECT_EQ(cpuStallMask, 1u << 1);
    EXPECT_EQ(scheduler.NextEventTime(), 1032u) << "4 x (4 + 4) cycles";
    EXPECT_EQ(irq.iflags[0] & (1u << IRQ_BIT_DMA0), 0u);

    currentTime = 1032;
    scheduler.ExecuteDueEvents();
    EXPECT_EQ(cpuStallMask, 0u);
    EXPECT_NE(irq.iflags[0] & (1u << IRQ_BIT_DMA0), 0u);
    EXPECT_EQ(Dma_ReadRegister(ARMCPU_ARM9, 32, IoAddress(REG_DMA0CNT)) & CNT_ENABLE, 0u);
}

TEST_F(DmaTest, CostTableByRegionAndWidth) {
    struct Case {
        int cpu;
        bool wide;
        u32 addr;
        u32 cost;
    };
    const Case cases[] = {{0, true, 0x02000000, 4}, {0, false, 0x02000000, 2}, {0, true, 0x08000000, 32},
                          {0, true, 0x04000000, 2}, {1, true, 0x02000000, 2},  {1, false, 0x0A000000, 8},
                          {1, true, 0x03800000, 1}, {0, true, 0xF2000000, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(Dma_UnitCost(c.cpu, c.wide, c.addr), c.cost) << std::hex << c.addr;
}

// Each unit costs what its own two addresses' regions cost, also where a run crosses from one
// region into the next (up or down).
TEST_F(DmaTest, RunAcrossRegionsCostsEachUnitByItsRegions) {
    struct Case {
        u32 src, dst, cnt, cost;
    };
    const Case cases[] = {
        // Two units in main RAM (4 + 4), two in shared WRAM (2 + 4).
        {0x02FFFFF8, DST, CNT_ENABLE | CNT_WIDE | 4, 2 * 8 + 2 * 6},
        {0x03000004, DST + 0x10, CNT_ENABLE | CNT_WIDE | SOURCE_DECREMENT | 4, 2 * 6 + 2 * 8},
        // An unaligned source: the second unit still starts in main RAM.
        {0x02FFFFFA, DST + 0x20, CNT_ENABLE | CNT_WIDE | 3, 2 * 8 + 1 * 6},
        // The destination steps out of main RAM into shared WRAM after one unit.
        {SRC, 0x02FFFFFC, CNT_ENABLE | CNT_WIDE | 3, 1 * 8 + 2 * 6},
    };
    for (const Case& c : cases) {
        Program(ARMCPU_ARM9, 3, c.src, c.dst, c.cnt);
        const u64 start = currentTime;
        EXPECT_EQ(scheduler.ExecuteDueEvents(), start + c.cost) << std::hex << c.src << " -> " << c.dst;
        currentTime = start + c.cost;
        scheduler.ExecuteDueEvents();
        EXPECT_EQ(dmaChannels[0][3].enable, 0) << std::hex << c.src;
    }
}

// A fixed source in the fill registers gives every unit the register's value (its half for
// 16-bit units), with a hook set or not.
TEST_F(DmaTest, FillFromTheFillRegisterWritesEveryUnit) {
    for (const bool hooked : {false, true}) {
        MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DEBUG>(IoAddress(REG_DMA3FILL), 0xA5A51234);
        if (hooked) WriteWatchList.push_back(0x02200000); // a watch elsewhere: the checked path
        Program(ARMCPU_ARM9, 3, IoAddress(REG_DMA3FILL), DST, CNT_ENABLE | DMACNT_SOURCE_CONTROL.Put(2) | 5);
        scheduler.ExecuteDueEvents();
        for (u32 i = 0; i < 5; i++)
            EXPECT_EQ(ReadLE16(mmu.mainRam, (DST & 0x3FFFFF) + 2 * i), 0x1234) << i << " hooked " << hooked;
        EXPECT_EQ(ReadLE16(mmu.mainRam, (DST & 0x3FFFFF) + 10), 0u);
        EXPECT_EQ(dmaChannels[0][3].sourceAddress, IoAddress(REG_DMA3FILL));
        WriteWatchList.clear();
        currentTime += 64;
        scheduler.ExecuteDueEvents();
        WriteLE32(mmu.mainRam, DST & 0x3FFFFF, 0);
        WriteLE32(mmu.mainRam, (DST & 0x3FFFFF) + 4, 0);
        WriteLE32(mmu.mainRam, (DST & 0x3FFFFF) + 8, 0);
    }
}

// A copy into palette or OAM leaves each unit where the bus's own store puts it (both mirror
// every 2 KiB), with the source unit read as the ARM9's DMA sees it (zero in its data TCM) and a
// unit aimed at the data TCM dropped; with a watch set elsewhere (the checked path) the same.
TEST_F(DmaTest, CopyIntoPaletteAndOamPutsEachUnitWhereTheBusStoresIt) {
    struct Case {
        u32 src, dst, cnt;
        u32 dtcm = 0; // the data TCM's base (16 KiB), 0: where it stands
    };
    const Case cases[] = {
        {SRC + 0x100, 0x07000000, 512},                                  // a frame's sprites
        {SRC + 0x40, 0x070007F8, CNT_WIDE | 6},                          // past the end into the mirror
        {SRC + 0x26, 0x05000406, SOURCE_DECREMENT | DEST_DECREMENT | 5}, // down, sub palette
        {SRC + 0x3FF8, 0x05000000, CNT_WIDE | 4, SRC},                   // half the source in the TCM
        {SRC, 0x07003FF8, CNT_WIDE | 4, 0x07000000},                     // half the destination in it
    };
    const u32 dtcmBase = mmu.dtcmBase;
    for (const bool checked : {false, true}) {
        for (const Case& c : cases) {
            std::memset(mmu.PaletteMemory, 0, sizeof mmu.PaletteMemory);
            std::memset(mmu.OamMemory, 0, sizeof mmu.OamMemory);
            for (u32 i = 0; i < 0x5000; i++)
                mmu.mainRam[i] = static_cast<u8>(i * 7 + (i >> 8) + 1);
            if (c.dtcm) {
                std::memset(mmu.dtcm, 0xEE, sizeof mmu.dtcm); // what the processor would read there
                mmu.dtcmBase = c.dtcm;
                Mmu_SetTcmWindows(0x4000, TCM_READ | TCM_WRITE, 0x8000, TCM_READ | TCM_WRITE);
            }
            if (checked) WriteWatchList.push_back(0x02200000);
            // What the rules give: unit by unit, each store at its address within 2 KiB.
            const bool wide = (c.cnt & CNT_WIDE) != 0;
            const u32 w = wide ? 4 : 2, units = c.cnt & 0xFFFF;
            const s32 srcStep = (c.cnt & SOURCE_DECREMENT) ? -(s32)w : (s32)w;
            const s32 dstStep = (c.cnt & DEST_DECREMENT) ? -(s32)w : (s32)w;
            auto inTcm = [&](u32 a) { return c.dtcm && (a & ~0x3FFFu) == c.dtcm; };
            u8 expectPal[sizeof mmu.PaletteMemory] = {}, expectOam[sizeof mmu.OamMemory] = {};
            u8* expect = c.dst >> 24 == 5 ? expectPal : expectOam;
            for (u32 i = 0; i < units; i++) {
                const u32 s = c.src + i * (u32)srcStep, d = c.dst + i * (u32)dstStep;
                if (inTcm(d)) continue;
                for (u32 b = 0; b < w; b++)
                    expect[(d + b) & 0x7FF] = inTcm(s) ? 0 : mmu.mainRam[(s + b) & 0x3FFFFF];
            }
            mmu.displayMemoryWritten = 0;
            Program(ARMCPU_ARM9, 3, c.src, c.dst, CNT_ENABLE | c.cnt);
            scheduler.ExecuteDueEvents();
            const std::string what = (checked ? "checked " : "") + std::to_string(&c - cases);
            EXPECT_EQ(std::memcmp(mmu.PaletteMemory, expectPal, sizeof expectPal), 0) << what;
            EXPECT_EQ(std::memcmp(mmu.OamMemory, expectOam, sizeof expectOam), 0) << what;
            EXPECT_EQ(mmu.displayMemoryWritten, 1) << what;
            EXPECT_EQ(dmaChannels[0][3].destAddress, c.dst + units * (u32)dstStep) << what;
            WriteWatchList.clear();
            mmu.dtcmBase = dtcmBase;
            Mmu_ResetTcmWindows();
            RunUntil(currentTime + 4096); // the copy's end
        }
    }
}

// The layout the next tests map: bank A as the main engine's backgrounds at 0x06000000, bank C
// after it at 0x06020000, bank B in the LCDC view at 0x06820000, nothing else in VRAM.
void MapTestBanks() {
    Vram_WriteBankControl(0, 0x81);          // A: main backgrounds, offset 0
    Vram_WriteBankControl(1, 0x80);          // B: LCDC
    Vram_WriteBankControl(2, 0x81 | 1 << 3); // C: main backgrounds, offset 1
}
u32 BankOffset(u32 bank) {
    return VRAM_BANK_PAGES[bank].first * VRAM_PAGE_SIZE;
}
// Where the ARM9's bus puts addr in that layout (main RAM mirrored every 4 MiB), in the given
// copies of main RAM and the VRAM store; null where nothing answers (reads 0, writes dropped).
u8* RuleByte(u8* ram, u8* vram, u32 addr) {
    const u32 a = addr & 0x0FFFFFFF;
    if ((a & 0x0F000000) == 0x02000000) return ram + (a & 0x3FFFFF);
    if (a >= 0x06000000 && a < 0x06020000) return vram + BankOffset(0) + (a & 0x1FFFF);
    if (a >= 0x06020000 && a < 0x06040000) return vram + BankOffset(2) + (a & 0x1FFFF);
    if (a >= 0x06820000 && a < 0x06840000) return vram + BankOffset(1) + (a & 0x1FFFF);
    return nullptr;
}

// Copies over main RAM and VRAM leave memory as the rules give it unit by unit: each unit read
// where the bus reads its address and stored where the bus stores it, across banks placed apart
// in the store, past a mapped bank's end, through main RAM's mirror, from a fixed source, and
// overlapping (a unit reads what the unit before it stored). With a watch set elsewhere (the
// checked path) the same.
TEST_F(DmaTest, CopyOverMainRamAndVramPutsEachUnitWhereTheBusDoes) {
    constexpr u32 FIXED_SOURCE = DMACNT_SOURCE_CONTROL.Put(2);
    struct Case {
        int cpu;
        u32 src, dst, cnt;
    };
    const Case cases[] = {
        {0, SRC + 0x100, 0x0601FFF0, CNT_WIDE | 16},                         // bank A's end on into C
        {0, SRC + 0x26, 0x06020008, SOURCE_DECREMENT | DEST_DECREMENT | 12}, // down from C into A
        {0, SRC + 0x40, 0x0603FFF8, CNT_WIDE | 4},                           // past C: nothing there
        {0, 0x0601FFF8, DST, CNT_WIDE | 4},                                  // read across the banks
        {0, 0x0603FFFC, DST + 0x40, CNT_WIDE | 3},                           // read past C: zeros
        {0, 0x06823FF8, 0x0601FFFC, 6},                           // the LCDC view into the backgrounds'
        {0, 0x023FFFF8, DST, CNT_WIDE | 4},                       // the source on into main RAM's mirror
        {0, SRC + 0x1000, 0x023FFFFC, CNT_WIDE | 2},              // the destination too
        {0, SRC + 0x40, 0x0601FFFC, FIXED_SOURCE | CNT_WIDE | 3}, // one source unit, three stores
        {0, SRC + 0x10, SRC + 0x14, CNT_WIDE | 8},                // overlapping, up
        {0, SRC + 0x1E, SRC + 0x1C, SOURCE_DECREMENT | DEST_DECREMENT | 8}, // overlapping, down
        {1, 0x023FFFF8, DST, CNT_WIDE | 4},                                 // the ARM7 too
        {1, SRC + 0x10, SRC + 0x14, CNT_WIDE | 8},
    };
    MapTestBanks();
    const u32 storeBytes = BankOffset(2) + 0x20000; // banks A to C
    for (const bool checked : {false, true}) {
        for (const Case& c : cases) {
            for (u32 i = 0; i < storeBytes; i++)
                mmu.vram[i] = static_cast<u8>(i * 13 + (i >> 9) + 5);
            for (u32 i = 0; i < 0x400000; i += 0x3FF000) // both ends of main RAM
                for (u32 j = 0; j < 0x1000; j++)
                    mmu.mainRam[i + j] = static_cast<u8>((i + j) * 7 + (j >> 8) + 1);
            std::vector<u8> ram(mmu.mainRam, mmu.mainRam + 0x400000), vram(mmu.vram, mmu.vram + storeBytes);
            const bool wide = (c.cnt & CNT_WIDE) != 0;
            const u32 w = wide ? 4 : 2, units = c.cnt & 0xFFFF;
            const s32 srcStep = (c.cnt & FIXED_SOURCE) == FIXED_SOURCE ? 0
                                : (c.cnt & SOURCE_DECREMENT)           ? -(s32)w
                                                                       : (s32)w;
            const s32 dstStep = (c.cnt & DEST_DECREMENT) ? -(s32)w : (s32)w;
            for (u32 i = 0; i < units; i++) {
                u8 unit[4] = {};
                if (const u8* s = RuleByte(ram.data(), vram.data(), c.src + i * (u32)srcStep))
                    std::memcpy(unit, s, w);
                if (u8* d = RuleByte(ram.data(), vram.data(), c.dst + i * (u32)dstStep))
                    std::memcpy(d, unit, w);
            }
            if (checked) WriteWatchList.push_back(0x02200000);
            mmu.displayMemoryWritten = 0;
            Program(c.cpu, 3, c.src, c.dst, CNT_ENABLE | c.cnt);
            scheduler.ExecuteDueEvents();
            const std::string what = (checked ? "checked " : "") + std::to_string(&c - cases);
            EXPECT_EQ(std::memcmp(mmu.mainRam, ram.data(), ram.size()), 0) << what;
            EXPECT_EQ(std::memcmp(mmu.vram, vram.data(), storeBytes), 0) << what;
            EXPECT_EQ(mmu.displayMemoryWritten, (c.dst >> 24) == 6 ? 1 : 0) << what;
            EXPECT_EQ(dmaChannels[c.cpu][3].sourceAddress, c.src + units * (u32)srcStep) << what;
            EXPECT_EQ(dmaChannels[c.cpu][3].destAddress, c.dst + units * (u32)dstStep) << what;
            WriteWatchList.clear();
            RunUntil(currentTime + 4096); // the copy's end
        }
    }
}

// A unit stored in a chunk the recompiler marks reaches the recompiler, by the offset and width
// of its bytes, before the next unit, as a processor's store would (the ARM7's units only where
// the mark is code); units elsewhere do not. The bytes land in either case.
TEST_F(DmaTest, UnitsStoredInMarkedChunksReachTheRecompiler) {
    struct Seen {
        u32 region, offset, width;
        bool operator==(const Seen&) const = default;
    };
    static std::vector<Seen> seen;
    std::vector<void*> entries(0x200000, nullptr);
    std::vector<u8> ramChunks(0x4000, 0), vramChunks(0x4000, 0);
    jitBlocks.mainRam = entries.data();
    jitBlocks.mainRamCode = ramChunks.data();
    jitBlocks.vramCode = vramChunks.data();
    jitBlocks.codeWritten = [](u32 region, u32 offset, u32 width) {
        seen.push_back({region, offset, width});
    };
    struct Case {
        int cpu;
        u32 src, dst, cnt;
        u32 region, markedChunk; // the marked 256 bytes, by offset in their memory
        u8 mark;
        u32 firstSeen, seenCount; // the offset of the first unit reported, and how many are
    };
    const u32 fill = IoAddress(REG_DMA3FILL);
    const Case cases[] = {
        {0, SRC, DST + 0xF0, CNT_WIDE | 16, JIT_CODE_MAIN_RAM, 0x100100, JIT_CHUNK_CODE, 0x100100, 12},
        {0, SRC, DST + 0x1FC, CNT_WIDE | 4, JIT_CODE_MAIN_RAM, 0x100100, JIT_CHUNK_AHEAD_READ, 0x1001FC, 1},
        {1, SRC, DST + 0x1FC, CNT_WIDE | 4, JIT_CODE_MAIN_RAM, 0x100100, JIT_CHUNK_AHEAD_READ, 0, 0},
        {1, SRC, DST + 0x1FC, CNT_WIDE | 4, JIT_CODE_MAIN_RAM, 0x100100, JIT_CHUNK_CODE, 0x1001FC, 1},
        {0, SRC, 0x060001F8, 8, JIT_CODE_VRAM, 0x200, JIT_CHUNK_CODE, 0x200, 4},
        {0, SRC + 0x20, 0x06000306, SOURCE_DECREMENT | DEST_DECREMENT | 8, JIT_CODE_VRAM, 0x200,
         JIT_CHUNK_CODE, 0x2FE, 4}, // down: the reports from the chunk's top
        {0, fill, 0x060002F8, DMACNT_SOURCE_CONTROL.Put(2) | CNT_WIDE | 4, JIT_CODE_VRAM, 0x200,
         JIT_CHUNK_CODE, 0x2F8, 2},
    };
    MapTestBanks();
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DEBUG>(fill, 0x5EED5EED);
    for (const Case& c : cases) {
        for (u32 i = 0; i < 0x100; i++)
            mmu.mainRam[i] = static_cast<u8>(i * 3 + 1);
        std::fill(ramChunks.begin(), ramChunks.end(), 0);
        std::fill(vramChunks.begin(), vramChunks.end(), 0);
        (c.region == JIT_CODE_VRAM ? vramChunks : ramChunks)[c.markedChunk >> 8] = c.mark;
        seen.clear();
        Program(c.cpu, 3, c.src, c.dst, CNT_ENABLE | c.cnt);
        scheduler.ExecuteDueEvents();
        const std::string what = std::to_string(&c - cases);
        const bool wide = (c.cnt & CNT_WIDE) != 0;
        const u32 w = wide ? 4 : 2;
        const s32 step = (c.cnt & DEST_DECREMENT) ? -(s32)w : (s32)w;
        std::vector<Seen> expect;
        for (u32 i = 0; i < c.seenCount; i++)
            expect.push_back({c.region, c.firstSeen + i * (u32)step, w});
        EXPECT_EQ(seen, expect) << what;
        const u32 units = c.cnt & 0xFFFF;
        for (u32 i = 0; i < units; i++) {
            const u32 d = c.dst + i * (u32)step;
            const u8* got = c.region == JIT_CODE_VRAM ? mmu.vram + BankOffset(0) + (d & 0x1FFFF)
                                                      : mmu.mainRam + (d & 0x3FFFFF);
            u32 want = 0x5EED5EED;
            if (c.src != fill) {
                const s32 srcStep = (c.cnt & SOURCE_DECREMENT) ? -(s32)w : (s32)w;
                want = ReadLE32(mmu.mainRam, (c.src + i * (u32)srcStep) & 0x3FFFFF);
            }
            EXPECT_EQ(std::memcmp(got, &want, w), 0) << what << " unit " << i;
        }
        RunUntil(currentTime + 4096);
    }
    jitBlocks = JitBlockTableView{};
}

TEST_F(DmaTest, Arm7CountZeroCopiesNothing) {
    FillSource(4);
    Program(ARMCPU_ARM7, 1, SRC, DST, CNT_ENABLE | CNT_IRQ | CNT_WIDE | 0);
    scheduler.ExecuteDueEvents();
    EXPECT_EQ(Ram32(DST), 0u);
    EXPECT_EQ(cpuStallMask, 0u) << "ARM7 channels never stall the buses";
    scheduler.ExecuteDueEvents();
    EXPECT_NE(irq.iflags[1] & (1u << (IRQ_BIT_DMA0 + 1)), 0u);
}

TEST_F(DmaTest, Arm9SixteenBitDecrementingCopy) {
    WriteLE16(mmu.mainRam, 0x10, 0x1111);
    WriteLE16(mmu.mainRam, 0x0E, 0x2222);
    Program(ARMCPU_ARM9, 3, SRC + 0x10, DST + 0x10, CNT_ENABLE | SOURCE_DECREMENT | DEST_DECREMENT | 2);
    scheduler.ExecuteDueEvents();
    EXPECT_EQ(ReadLE16(mmu.mainRam, 0x100010), 0x1111);
    EXPECT_EQ(ReadLE16(mmu.mainRam, 0x10000E), 0x2222);
    EXPECT_EQ(dmaChannels[0][3].sourceAddress, SRC + 0x0C);
}

TEST_F(DmaTest, HBlankRepeatKeepsCountAndReloadsDestination) {
    FillSource(8);
    // Repeat, destination increment-and-reload, HBlank start.
    Program(ARMCPU_ARM9, 1, SRC, DST,
            CNT_ENABLE | CNT_REPEAT | CNT_WIDE | START_HBLANK | DEST_INCREMENT_RELOAD | 2);
    scheduler.ExecuteDueEvents(); // arms the channel: nothing copied yet
    EXPECT_EQ(Ram32(DST), 0u);
    EXPECT_EQ(dmaChannels[0][1].startMode, (u32)DMA_START_HBLANK);

    for (u32 line = 0; line < 3; line++) {
        TriggerDma(DMA_START_HBLANK);
        scheduler.ExecuteDueEvents();
        EXPECT_EQ(Ram32(DST), 0xC0DE0000 + 2 * line) << "line " << line;
        EXPECT_EQ(Ram32(DST + 4), 0xC0DE0001 + 2 * line) << "line " << line;
        currentTime += 16;
        scheduler.ExecuteDueEvents(); // end of the burst
        EXPECT_EQ(dmaChannels[0][1].wordCount, 2u);
        EXPECT_EQ(dmaChannels[0][1].destAddress, DST);
        EXPECT_EQ(dmaChannels[0][1].enable, 1);
    }
    EXPECT_EQ(Ram32(DST + 8), 0u) << "the destination reloads every start";
}

TEST_F(DmaTest, RewritingControlReloadsWorkingAddresses) {
    Program(ARMCPU_ARM9, 2, SRC, DST, CNT_ENABLE | START_VBLANK | 4); // VBlank, armed
    scheduler.ExecuteDueEvents();
    dmaChannels[0][2].sourceAddress = 0x1234;
    Dma_WriteRegister(ARMCPU_ARM9, 32, IoAddress(REG_DMA2CNT), CNT_ENABLE | START_VBLANK | 4);
    EXPECT_EQ(dmaChannels[0][2].sourceAddress, SRC);
}

TEST_F(DmaTest, NarrowRegisterAccessesUseLanes) {
    Dma_WriteRegister(ARMCPU_ARM9, 32, IoAddress(REG_DMA0SAD), 0x11223344);
    EXPECT_EQ(Dma_ReadRegister(ARMCPU_ARM9, 16, IoAddress(REG_DMA0SAD) + 2), 0x1122u);
    Dma_WriteRegister(ARMCPU_ARM9, 16, IoAddress(REG_DMA0SAD) + 2, 0xAABB);
    EXPECT_EQ(Dma_ReadRegister(ARMCPU_ARM9, 32, IoAddress(REG_DMA0SAD)), 0xAABB3344u);
    Dma_WriteRegister(ARMCPU_ARM9, 8, IoAddress(REG_DMA0SAD) + 1, 0xEE);
    EXPECT_EQ(Dma_ReadRegister(ARMCPU_ARM9, 32, IoAddress(REG_DMA0SAD)), 0xAABBEE44u);
    EXPECT_TRUE(Dma_IsRegisterAddress(IoAddress(REG_DMA3CNT) + 3));
    EXPECT_FALSE(Dma_IsRegisterAddress(IoAddress(REG_DMA0FILL)));
}

TEST_F(DmaTest, SavedRecordRoundTripsAndGarbageIsMasked) {
    Program(ARMCPU_ARM7, 0, SRC, DST, CNT_ENABLE | CNT_WIDE | ARM7_START_CARD | 9);
    scheduler.ExecuteDueEvents();
    EMUFILE_MEMORY os;
    dmaChannels[1][0].save(os);
    std::vector<u8> bytes = *os.GetVector();
    ASSERT_EQ(bytes.size(), 4u + 5 + 4 + 4 + 24 + 8 + 8);

    EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
    DmaChannelUnit& ch = dmaChannels[1][0];
    ch.Clear();
    ASSERT_TRUE(ch.load(is));
    EXPECT_EQ(ch.ControlRead(), CNT_ENABLE | CNT_WIDE | ARM7_START_CARD | 9);
    EXPECT_EQ(ch.startMode, (u32)DMA_START_VBLANK);

    bytes[4 + 3] = 0xFF;         // startModeBits
    bytes[4 + 5 + 4] = 0xC8;     // startMode
    bytes[4 + 5 + 4 + 2] = 0x7F; // sourceUpdate
    EMUFILE_MEMORY bad(bytes.data(), (s32)bytes.size());
    ASSERT_TRUE(ch.load(bad));
    EXPECT_EQ(ch.startModeBits, 6) << "the ARM7 keeps bits 28-29 only";
    EXPECT_LE(ch.startMode, (u32)DMA_START_SLOT2_ARM7);
    EXPECT_LE(ch.sourceUpdate, 3u);

    bytes[0] = 2;
    EMUFILE_MEMORY newer(bytes.data(), (s32)bytes.size());
    EXPECT_FALSE(ch.load(newer));
    bytes[0] = 1;
    EMUFILE_MEMORY truncated(bytes.data(), 20);
    EXPECT_FALSE(ch.load(truncated));
}
} // namespace
