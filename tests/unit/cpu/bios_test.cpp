// High-level BIOS services, called through the service tables as the SWI handlers call them.
#include <cstring>
#include "core/irq.h"
#include "core/memhooks.h"
#include "cpu/bios.h"
#include "cpu_test_support.h"

namespace {

constexpr u32 SRC = 0x02200000;
constexpr u32 DST = 0x02300000;

class BiosTest : public CpuTest {
  protected:
    // A whole call: the slice the SWI runs and every further one the frame loop would run.
    template <int P> static u32 Call(u32 number, u32 r0 = 0, u32 r1 = 0, u32 r2 = 0, u32 r3 = 0) {
        ArmCpu& cpu = CpuOf<P>();
        cpu.R[0] = r0, cpu.R[1] = r1, cpu.R[2] = r2, cpu.R[3] = r3;
        u64 cycles = SwiTable[P][number & 0x1F]();
        while (cpu.biosProgress.kind)
            cycles += Bios_ContinueService<P>();
        return (u32)cycles;
    }
    static void PutBytes(u32 addr, std::initializer_list<u8> bytes) {
        for (u8 b : bytes)
            Poke8(addr++, b);
    }
    static void FillBytes(u32 addr, u32 n, u8 v) {
        for (u32 i = 0; i < n; i++)
            Poke8(addr + i, v);
    }
};

// The decompression and unfilter services take two cycles a byte they give (a bit they read for
// Huffman), so that a guest calling them in a loop does no more work a frame than the console.
constexpr u32 PER_BYTE = 2;

TEST_F(BiosTest, Lz77RepeatsAnEighteenByteRun) {
    // Header: type 1, 19 bytes. Flags 0x40: a literal 'A', then a copy of 18 from dest - 1.
    Poke32(SRC, 0x10 | (19 << 8));
    PutBytes(SRC + 4, {0x40, 'A', 0xF0, 0x00});
    FillBytes(DST, 32, 0xEE);
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x11, SRC, DST), 19 * PER_BYTE);
    for (u32 i = 0; i < 19; i++)
        EXPECT_EQ(Peek8(DST + i), 'A') << i;
    EXPECT_EQ(Peek8(DST + 19), 0xEE);
    EXPECT_EQ(arm9Cpu.R[0], SRC); // arguments stay
    EXPECT_EQ(arm9Cpu.R[1], DST);

    // The halfword form: two literals, then 18 bytes from two back; an odd last byte stays unwritten.
    Poke32(SRC, 0x10 | (19 << 8));
    PutBytes(SRC + 4, {0x20, 'A', 'B', 0xF0, 0x01});
    FillBytes(DST, 32, 0xEE);
    EXPECT_EQ(Call<ARMCPU_ARM7>(0x12, SRC, DST), 19 * PER_BYTE);
    for (u32 i = 0; i < 18; i++)
        EXPECT_EQ(Peek8(DST + i), i & 1 ? 'B' : 'A') << i;
    EXPECT_EQ(Peek8(DST + 18), 0xEE);
}

TEST_F(BiosTest, Lz77HalfwordWindowReadsMemoryForTheWaitingByte) {
    Poke32(SRC, 0x10 | (4 << 8));
    PutBytes(SRC + 4, {0x40, 'A', 0x00, 0x00}); // literal, then 3 bytes from displacement 0
    FillBytes(DST, 8, 0xEE);
    Call<ARMCPU_ARM9>(0x12, SRC, DST);
    EXPECT_EQ(Peek16(DST), 0xEE41u);
    EXPECT_EQ(Peek16(DST + 2), 0xEEEEu);
}

TEST_F(BiosTest, DecompressionHeaderChecks) {
    Poke32(SRC, 0x10); // length 0
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x11, SRC, DST), 1u);
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x14, SRC, DST), 1u);
    // A source in the BIOS/TCM area is rejected before anything is read or written.
    for (u32 n : {0x11u, 0x12u, 0x13u, 0x14u, 0x15u})
        EXPECT_EQ(Call<ARMCPU_ARM9>(n, 0x01FF0000, DST), 0u) << n;
}

TEST_F(BiosTest, RunLength) {
    Poke32(SRC, 0x30 | (6 << 8));
    PutBytes(SRC + 4, {0x80, 0x41, 0x02, 1, 2, 3});
    FillBytes(DST, 8, 0xEE);
    EXPECT_EQ(Call<ARMCPU_ARM7>(0x14, SRC, DST), 6 * PER_BYTE);
    const u8 expect[] = {0x41, 0x41, 0x41, 1, 2, 3, 0xEE};
    for (u32 i = 0; i < sizeof expect; i++)
        EXPECT_EQ(Peek8(DST + i), expect[i]) << i;

    Poke32(SRC, 0x30 | (5 << 8)); // halfword form, length 5: four bytes written
    FillBytes(DST, 8, 0xEE);
    Call<ARMCPU_ARM7>(0x15, SRC, DST);
    EXPECT_EQ(Peek32(DST), 0x01414141u);
    EXPECT_EQ(Peek8(DST + 4), 0xEE);
}

TEST_F(BiosTest, HuffmanWritesWholeWords) {
    // 8-bit symbols, length 5. Tree size byte 1, root 0xC0: both children are symbols 'x', 'y'.
    Poke32(SRC, 0x28 | (5 << 8));
    PutBytes(SRC + 4, {0x01, 0xC0, 'x', 'y'});
    Poke32(SRC + 8, 0x63000000); // bits 0 1 1 0 0 0 1 1
    FillBytes(DST, 16, 0xEE);
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x13, SRC, DST), 8 * PER_BYTE) << "eight bits read";
    EXPECT_EQ(Peek32(DST), 0x78797978u);
    EXPECT_EQ(Peek32(DST + 4), 0x79797878u);
    EXPECT_EQ(Peek32(DST + 8), 0xEEEEEEEEu);

    // 4-bit symbols (width field 4): two symbols per byte, the first in the low nibble.
    Poke32(SRC, 0x24 | (4 << 8));
    PutBytes(SRC + 4, {0x01, 0xC0, 0x01, 0x02});
    Poke32(SRC + 8, 0x55555555); // 0 1 0 1 ...: symbols 1, 2, 1, 2 ...
    Call<ARMCPU_ARM9>(0x13, SRC, DST);
    EXPECT_EQ(Peek32(DST), 0x21212121u);
}

// A tree whose walk never reaches a symbol ends the call instead of reading forever.
TEST_F(BiosTest, HuffmanWithoutSymbolsEnds) {
    Poke32(SRC, 0x28 | (0x100000 << 8));
    PutBytes(SRC + 4, {0xFF, 0x00}); // all nodes 0: no child is ever a symbol
    FillBytes(DST, 16, 0xEE);
    EXPECT_EQ(Call<ARMCPU_ARM7>(0x13, SRC, DST), 257 * PER_BYTE) << "the walk ends after 256 steps";
    EXPECT_EQ(Peek32(DST), 0xEEEEEEEEu);
}

TEST_F(BiosTest, BitUnPack) {
    // Record: 1 source byte, 1 -> 4 bits, offset 1 added to zero units as well.
    Poke16(SRC + 0x10, 1);
    PutBytes(SRC + 0x12, {1, 4});
    Poke32(SRC + 0x14, 0x80000001);
    Poke8(SRC, 0x01);
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x10, SRC, DST, SRC + 0x10), 8 * PER_BYTE) << "eight units";
    EXPECT_EQ(Peek32(DST), 0x11111112u);

    // 2 -> 8 bits without zero offset: two words from two bytes.
    Poke16(SRC + 0x10, 2);
    PutBytes(SRC + 0x12, {2, 8});
    Poke32(SRC + 0x14, 0x10);
    PutBytes(SRC, {0xE4, 0x01}); // units 0,1,2,3 then 1,0,0,0
    Call<ARMCPU_ARM7>(0x10, SRC, DST, SRC + 0x10);
    EXPECT_EQ(Peek32(DST), 0x13121100u);
    EXPECT_EQ(Peek32(DST + 4), 0x00000011u);

    Poke32(DST, 0xEEEEEEEE);
    PutBytes(SRC + 0x12, {1, 5}); // bad destination width
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x10, SRC, DST, SRC + 0x10), 0u);
    PutBytes(SRC + 0x12, {3, 8}); // bad source width
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x10, SRC, DST, SRC + 0x10), 0u);
    EXPECT_EQ(Peek32(DST), 0xEEEEEEEEu);
}

TEST_F(BiosTest, DiffUnfilters) {
    Poke32(SRC, 0x81 | (3 << 8));
    PutBytes(SRC + 4, {10, 1, 255});
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x16, SRC, DST), 3 * PER_BYTE);
    EXPECT_EQ(Peek8(DST), 10);
    EXPECT_EQ(Peek8(DST + 1), 11);
    EXPECT_EQ(Peek8(DST + 2), 10);

    Poke32(SRC, 0x82 | (3 << 8)); // 16-bit, length 3: one halfword
    Poke16(SRC + 4, 0x1234);
    Poke16(SRC + 6, 0x1111);
    FillBytes(DST, 8, 0xEE);
    Call<ARMCPU_ARM9>(0x18, SRC, DST);
    EXPECT_EQ(Peek16(DST), 0x1234u);
    EXPECT_EQ(Peek16(DST + 2), 0xEEEEu);
    Poke32(SRC, 0x82 | (4 << 8));
    Call<ARMCPU_ARM9>(0x18, SRC, DST);
    EXPECT_EQ(Peek16(DST + 2), 0x2345u);

    // Lengths 0 and 1 copy the first unit and end.
    for (u32 len : {0u, 1u}) {
        FillBytes(DST, 8, 0xEE);
        Poke32(SRC, 0x81 | (len << 8));
        EXPECT_EQ(Call<ARMCPU_ARM9>(0x16, SRC, DST), PER_BYTE);
        EXPECT_EQ(Peek8(DST + 1), 0xEE);
        Poke32(SRC, 0x82 | (len << 8));
        EXPECT_EQ(Call<ARMCPU_ARM9>(0x18, SRC, DST), 2 * PER_BYTE);
        EXPECT_EQ(Peek16(DST + 2), 0xEEEEu);
    }
    // The ARM7 has no unfilter services.
    Poke32(DST, 0);
    EXPECT_EQ(Call<ARMCPU_ARM7>(0x16, SRC, DST), 3u);
    EXPECT_EQ(Peek32(DST), 0u);
}

TEST_F(BiosTest, Div) {
    struct {
        u32 num, den, q, r, absq, cycles;
    } cases[] = {
        {(u32)-7, 2, (u32)-3, (u32)-1, 3, 6},
        {7, (u32)-2, (u32)-3, 1, 3, 6},
        {0x80000000, 1, 0x80000000, 0, 0x80000000, 6},
        {0x80000000, 0xFFFFFFFF, 0x80000000, 0, 0x80000000, 6},
        {100, 7, 14, 2, 14, 6},
    };
    for (auto c : cases) {
        EXPECT_EQ(Call<ARMCPU_ARM9>(0x09, c.num, c.den), c.cycles);
        EXPECT_EQ(arm9Cpu.R[0], c.q) << std::hex << c.num << "/" << c.den;
        EXPECT_EQ(arm9Cpu.R[1], c.r);
        EXPECT_EQ(arm9Cpu.R[3], c.absq);
    }
    EXPECT_EQ(Call<ARMCPU_ARM7>(0x09, 7, 0, 0, 0x55), 0u); // zero divisor: nothing changes
    EXPECT_EQ(arm7Cpu.R[0], 7u);
    EXPECT_EQ(arm7Cpu.R[1], 0u);
    EXPECT_EQ(arm7Cpu.R[3], 0x55u);
}

TEST_F(BiosTest, Sqrt) {
    struct {
        u32 in, out;
    } cases[] = {{0, 0}, {15, 3}, {16, 4}, {0xFFFFFFFF, 0xFFFF}, {0xFFFE0001, 0xFFFF}, {0xFFFE0000, 0xFFFE}};
    for (auto c : cases) {
        Call<ARMCPU_ARM9>(0x0D, c.in);
        EXPECT_EQ(arm9Cpu.R[0], c.out) << c.in;
    }
}

TEST_F(BiosTest, CpuSetAndCpuFastSet) {
    for (u32 i = 0; i < 8; i++)
        Poke32(SRC + 4 * i, 0x01010101 * (i + 1));
    FillBytes(DST, 64, 0xEE);
    Call<ARMCPU_ARM9>(0x0B, SRC + 1, DST + 1, 0x01000003); // fill, 16-bit, 3 units, odd addresses
    EXPECT_EQ(Peek16(DST), 0x0101u);
    EXPECT_EQ(Peek16(DST + 4), 0x0101u);
    EXPECT_EQ(Peek16(DST + 6), 0xEEEEu);

    Call<ARMCPU_ARM7>(0x0B, SRC, DST, 0x04000002); // copy, 32-bit, 2 units
    EXPECT_EQ(Peek32(DST + 4), 0x02020202u);
    EXPECT_EQ(Peek32(DST + 8), 0xEEEEEEEEu);

    FillBytes(DST, 64, 0xEE);
    Call<ARMCPU_ARM9>(0x0C, SRC + 2, DST + 3, 3); // fast copy: exactly 3 words, not 8
    EXPECT_EQ(Peek32(DST + 8), 0x03030303u);
    EXPECT_EQ(Peek32(DST + 12), 0xEEEEEEEEu);
    Call<ARMCPU_ARM9>(0x0C, SRC + 4, DST, 0x01000005); // fast fill
    EXPECT_EQ(Peek32(DST + 16), 0x02020202u);
    EXPECT_EQ(Peek32(DST + 20), 0xEEEEEEEEu);
}

// A fill reads its source once, before the loop, even for a count of 0; a copy of 0 reads nothing.
TEST_F(BiosTest, FillReadsTheSourceOnceEvenForCountZero) {
    struct {
        u32 service, control;
        bool reads;
    } cases[] = {{0x0B, 0x01000000, true},
                 {0x0B, 0x05000000, true},
                 {0x0C, 0x01000000, true},
                 {0x0B, 0x00000000, false},
                 {0x0C, 0x00000000, false}};
    ReadWatchList.push_back(SRC);
    for (auto c : cases) {
        executeEnabled.store(1);
        Poke32(DST, 0xEEEEEEEE);
        Call<ARMCPU_ARM9>(c.service, SRC, DST, c.control);
        EXPECT_EQ(executeEnabled.load() == 0, c.reads) << c.service << " " << std::hex << c.control;
        EXPECT_EQ(Peek32(DST), 0xEEEEEEEEu);
    }
    ReadWatchList.clear();
}

TEST_F(BiosTest, Crc16) {
    PutBytes(SRC, {'a', 'b', 'c'});
    Call<ARMCPU_ARM9>(0x0E, 0, SRC, 2);
    EXPECT_EQ(arm9Cpu.R[0], 0x79A8u);
    EXPECT_EQ(arm9Cpu.R[3], 0x6261u);
    Call<ARMCPU_ARM7>(0x0E, 0, SRC, 3); // the odd last byte is ignored
    EXPECT_EQ(arm7Cpu.R[0], 0x79A8u);
    Call<ARMCPU_ARM7>(0x0E, 0x1FFFF, SRC, 1);
    EXPECT_EQ(arm7Cpu.R[0], 0xFFFFu);
    EXPECT_EQ(arm7Cpu.R[3], 0u);
    PutBytes(SRC, {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'});
    Call<ARMCPU_ARM9>(0x0E, 0, SRC, 8); // CRC-16/ARC check value of "12345678"
    EXPECT_EQ(arm9Cpu.R[0], 0x3C9Du);
}

// The copy and checksum services take time in proportion to their work (a few cycles per unit at
// the least), so that no call is nearly free however much it moves.
TEST_F(BiosTest, CopyAndChecksumServicesCostTimeByTheirWork) {
    struct {
        u32 service, control;
        u32 units;
    } cases[] = {{0x0B, 0x00000010, 0x10},  {0x0B, 0x04000400, 0x400},    {0x0B, 0x051FFFFF, 0x1FFFFF},
                 {0x0C, 0x00000100, 0x100}, {0x0C, 0x011FFFFF, 0x1FFFFF}, {0x0E, 0x00002000, 0x1000}};
    for (auto c : cases) {
        const u32 cycles9 = Call<ARMCPU_ARM9>(c.service, SRC, DST, c.control);
        const u32 cycles7 = Call<ARMCPU_ARM7>(c.service, SRC, DST, c.control);
        EXPECT_GE(cycles9, 2u * c.units) << std::hex << c.service << " " << c.control;
        EXPECT_GE(cycles7, 2u * c.units) << std::hex << c.service << " " << c.control;
        EXPECT_LT(cycles9, 64u * c.units + 64) << std::hex << c.service << " " << c.control;
    }
    // A fast copy is faster than a plain one only for the quarter it moves in blocks.
    const u32 fast = Call<ARMCPU_ARM9>(0x0C, SRC, DST, 0x1000);
    const u32 plain = Call<ARMCPU_ARM9>(0x0B, SRC, DST, 0x04001000);
    EXPECT_LT(fast, plain);
    EXPECT_GT(fast, plain / 2);
}

// A service whose work grows with a length the guest gives runs in slices: a slice that leaves
// work costs at least a slice's cycles and keeps the service's state on the processor; the
// slices together cost what the whole call costs and leave what it leaves.
TEST_F(BiosTest, LongServicesRunInSlicesCostingTheWholeCall) {
    constexpr u32 SLICE = 1u << 18;
    const auto crc16 = [](u32 addr, u32 halfwords) {
        u32 crc = 0;
        for (u32 i = 0; i < 2 * halfwords; i++) {
            crc ^= Peek8(addr + i);
            for (int b = 0; b < 8; b++)
                crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
        return crc;
    };
    struct Case {
        const char* name;
        u32 service, r2;
        void (*setup)();
        u64 cycles;
        bool (*check)();
    };
    static u32 expectedCrc = 0;
    const Case cases[] = {
        {"CpuSet fill of 2^18 words", 0x0B, 0x05040000, [] { Poke32(SRC, 0x12345678); }, 20 + 8ull * 0x40000,
         [] { return Peek32(DST + 4 * 0x3FFFF) == 0x12345678 && Peek32(DST + 4 * 0x40000) == 0xEEEEEEEE; }},
        {"CpuFastSet copy of 2^18 words", 0x0C, 0x40000,
         [] {
             for (u32 i = 0; i < 0x40000; i++)
                 Poke32(SRC + 4 * i, i * 2654435761u);
         },
         20 + 2ull * 0x10000 + 8ull * 0x30000,
         [] {
             return Peek32(DST + 4 * 0x3FFFF) == 0x3FFFFu * 2654435761u &&
                    Peek32(DST + 4 * 0x40000) == 0xEEEEEEEE;
         }},
        {"GetCRC16 of 2^17 halfwords", 0x0E, 0x40000,
         [] {
             for (u32 i = 0; i < 0x40000; i++)
                 Poke8(SRC + i, (u8)(i * 7 + (i >> 9)));
         },
         20 + 32ull * 0x20000, [] { return arm9Cpu.R[0] == expectedCrc; }},
        {"RLUnCompWram of 1 MiB", 0x14, 0,
         [] {
             Poke32(SRC, 0x30 | (0x100000 << 8));
             for (u32 t = 0; t * 130 < 0x100000; t++)
                 PutBytes(SRC + 4 + 2 * t, {0xFF, (u8)(1 + t % 255)});
         },
         2ull * 0x100000,
         [] {
             for (u32 i = 0; i < 0x100000; i += 4099)
                 if (Peek8(DST + i) != (u8)(1 + (i / 130) % 255)) return false;
             return Peek8(DST + 0xFFFFF) == (u8)(1 + (0xFFFFF / 130) % 255) && Peek8(DST + 0x100000) == 0xEE;
         }},
        {"LZ77UnCompWram of 512 KiB", 0x11, 0,
         [] {
             // Pairs of a literal and a copy of 18 from one back: 19 equal bytes each.
             Poke32(SRC, 0x10 | (0x80000 << 8));
             for (u32 g = 0, a = SRC + 4; g < 0x80000 / 19 + 1; g += 4, a += 13) {
                 PutBytes(a, {0x55});
                 for (u32 k = 0; k < 4; k++)
                     PutBytes(a + 1 + 3 * k, {(u8)(g + k), 0xF0, 0x00});
             }
         },
         2ull * 0x80000,
         [] {
             for (u32 i = 0; i < 0x80000; i += 1021)
                 if (Peek8(DST + i) != (u8)(i / 19)) return false;
             return Peek8(DST + 0x7FFFF) == (u8)(0x7FFFF / 19) && Peek8(DST + 0x80000) == 0xEE;
         }},
        {"HuffUnComp of 2^18 one-bit symbols", 0x13, 0,
         [] {
             Poke32(SRC, 0x28 | (0x40000 << 8));
             PutBytes(SRC + 4, {0x01, 0xC0, 'x', 'y'});
             for (u32 w = 0; w < 0x40000 / 32; w++)
                 Poke32(SRC + 8 + 4 * w, 0x0F0F0F0F);
         },
         2ull * 0x40000, [] { return Peek32(DST) == 0x78787878 && Peek32(DST + 0x3FFFC) == 0x79797979; }},
        {"BitUnPack of 65535 bytes, 1 to 8 bits", 0x10, SRC + 0xF0000,
         [] {
             Poke16(SRC + 0xF0000, 0xFFFF);
             PutBytes(SRC + 0xF0002, {1, 8});
             Poke32(SRC + 0xF0004, 0);
             FillBytes(SRC, 0xFFFF, 0x81);
         },
         2ull * 8 * 0xFFFF,
         [] { return Peek32(DST + 8 * 0xFFFE) == 0x00000001 && Peek32(DST + 8 * 0xFFFE + 4) == 0x01000000; }},
        {"Diff8bitUnFilterWram of 1 MiB", 0x16, 0,
         [] {
             Poke32(SRC, 0x81 | (0xFFF00 << 8));
             FillBytes(SRC + 4, 0xFFF00, 1);
         },
         2ull * 0xFFF00, [] { return Peek8(DST + 0xFFEFF) == 0x00 && Peek8(DST + 0xFFEFE) == 0xFF; }},
        {"Diff16bitUnFilter of 1 MiB", 0x18, 0,
         [] {
             Poke32(SRC, 0x82 | (0xFFF00 << 8));
             for (u32 i = 0; i < 0x7FF80; i++)
                 Poke16(SRC + 4 + 2 * i, 3);
         },
         4ull * 0x7FF80,
         [] { return Peek16(DST + 0xFFEFE) == (u16)(3 * 0x7FF80) && Peek16(DST + 0xFFF00) == 0xEEEE; }},
    };
    for (const Case& c : cases) {
        std::memset(mmu.mainRam, 0, 4 * 1024 * 1024);
        FillBytes(DST, 0x100010, 0xEE);
        c.setup();
        if (c.service == 0x0E) expectedCrc = crc16(SRC, 0x20000);
        const bool crc = c.service == 0x0E; // its R0 is the starting value, R1 the data
        arm9Cpu.R[0] = crc ? 0 : SRC, arm9Cpu.R[1] = crc ? SRC : DST, arm9Cpu.R[2] = c.r2;
        u64 cycles = SwiTable[ARMCPU_ARM9][c.service]();
        u32 slices = 1;
        while (arm9Cpu.biosProgress.kind) {
            EXPECT_GE(slices == 1 ? cycles : SLICE, SLICE) << c.name;
            cycles += Bios_ContinueService<ARMCPU_ARM9>();
            slices++;
        }
        EXPECT_GT(slices, 1u) << c.name;
        EXPECT_EQ(cycles, c.cycles) << c.name;
        EXPECT_TRUE(c.check()) << c.name;
        EXPECT_EQ(arm9Cpu.R[0], crc ? expectedCrc : SRC) << c.name << ": arguments stay";
    }
}

TEST_F(BiosTest, SoundTables) {
    struct {
        u32 service, index, expect;
    } cases[] = {{0x1A, 0, 0},       {0x1A, 1, 804},
                 {0x1A, 32, 23170},  {0x1A, 63, 32757},
                 {0x1A, 64, 64},     {0x1B, 0, 0},
                 {0x1B, 1, 59},      {0x1B, 3, 178},
                 {0x1B, 767, 65418}, {0x1B, 768, 768},
                 {0x1C, 0, 0},       {0x1C, 95, 1},
                 {0x1C, 96, 2},      {0x1C, 482, 127},
                 {0x1C, 483, 32},    {0x1C, 602, 126},
                 {0x1C, 603, 64},    {0x1C, 662, 126},
                 {0x1C, 663, 64},    {0x1C, 723, 127},
                 {0x1C, 724, 724},   {0x1C, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (auto c : cases) {
        EXPECT_EQ(Call<ARMCPU_ARM7>(c.service, c.index), 1u);
        EXPECT_EQ(arm7Cpu.R[0], c.expect) << std::hex << c.service << " " << c.index;
    }
    // Each run of the volume curve ascends.
    for (u32 i = 1; i < 724; i++) {
        if (i != 483 && i != 603 && i != 663) {
            EXPECT_GE(BiosVolumeTable[i], BiosVolumeTable[i - 1]) << i;
        }
    }
    // On the ARM9 these numbers are no-ops.
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x1B, 767), 3u);
    EXPECT_EQ(arm9Cpu.R[0], 767u);
}

TEST_F(BiosTest, WaitByLoopCyclesNeverWrap) {
    EXPECT_EQ(Call<ARMCPU_ARM7>(0x03, 100), 400u);
    EXPECT_EQ(arm7Cpu.R[0], 0u);
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x03, 100), 200u); // reset control has the DTCM enable bit
    Cp15_WriteRegister(0x78, 1, 0, 0, 0);
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x03, 100), 800u);
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x03, 0), 0u);
    // Counts whose product passes 32 bits saturate instead of wrapping to a short wait; the
    // runners add an ARM7 step twice to an offset of up to a pass, in 32 signed bits.
    const u32 big7 = Call<ARMCPU_ARM7>(0x03, 0x40000000);
    const u32 big9 = Call<ARMCPU_ARM9>(0x03, 0xFFFFFFFF);
    EXPECT_GE(big7, 0x3FFFF000u);
    EXPECT_GE(big9, 0x3FFFF000u);
    EXPECT_LT(2 * (u64)(big7 + 3) + 4096, 0x80000000u);
    EXPECT_LT(big9, 0x80000000u - 3);
}

TEST_F(BiosTest, ControlServices) {
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x06), 1u);
    EXPECT_EQ(arm9Cpu.haltFlags, 3u);
    EXPECT_EQ(Call<ARMCPU_ARM7>(0x00, 5, 6), 1u); // SoftReset changes nothing
    EXPECT_EQ(arm7Cpu.R[0], 5u);
    EXPECT_EQ(Call<ARMCPU_ARM7>(0x1D, 0, 0, 0x77), 1u);
    EXPECT_EQ(arm7Cpu.R[0], 0xA2Eu);
    EXPECT_EQ(arm7Cpu.R[1], 0x2C3Cu);
    EXPECT_EQ(arm7Cpu.R[2], 0x77u);
    EXPECT_EQ(arm7Cpu.R[3], 0x5FFu);
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x0F, 9), 1u);
    EXPECT_LE(arm9Cpu.R[0], 1u);
    for (u32 n : {0x01u, 0x02u, 0x0Au, 0x17u, 0x19u, 0x1Eu})
        EXPECT_EQ(Call<ARMCPU_ARM9>(n), 3u) << n;
}

class IntrWaitTest : public BiosTest {
  protected:
    void SetUp() override {
        BiosTest::SetUp();
        Cp15_WriteRegister(0x027C000A, 9, 1, 0, 0); // DTCM at 0x027C0000: check word at +0x3FF8
        arm9Cpu.instructionAddress = CODE_BASE + 0x20;
        arm9Cpu.nextFetchAddress = CODE_BASE + 0x22;
    }
    static u32 CheckWord() { return ReadLE32(mmu.dtcm, 0x3FF8); }
    static void SetCheckWord(u32 v) { WriteLE32(mmu.dtcm, 0x3FF8, v); }
};

TEST_F(IntrWaitTest, ReturnsAtOnceWhenTheAwaitedBitIsSet) {
    SetCheckWord(0x5);
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x04, 0, 0x4), 1u);
    EXPECT_EQ(CheckWord(), 0x1u);
    EXPECT_EQ(arm9Cpu.haltFlags, 0u);
    EXPECT_EQ(arm9Cpu.intrWaitStarted, 0);
    EXPECT_EQ(arm9Cpu.nextFetchAddress, CODE_BASE + 0x22);
    EXPECT_EQ(irq.ime[0] & 1, 1u);
}

TEST_F(IntrWaitTest, DiscardClearsOldRequestsAndHaltsOnTheSameSwi) {
    SetCheckWord(0x1);
    EXPECT_EQ(Call<ARMCPU_ARM9>(0x04, 1, 0x1), 1u);
    EXPECT_EQ(CheckWord(), 0u);
    EXPECT_EQ(arm9Cpu.haltFlags, 3u);
    EXPECT_EQ(arm9Cpu.intrWaitStarted, 1);
    EXPECT_EQ(arm9Cpu.nextFetchAddress, CODE_BASE + 0x20);
    // Woken without the awaited bit: halts again.
    arm9Cpu.haltFlags = 0;
    Call<ARMCPU_ARM9>(0x04, 1, 0x1);
    EXPECT_EQ(arm9Cpu.haltFlags, 3u);
    // The interrupt handler set the bit: the repeated SWI returns, discarding no more.
    arm9Cpu.haltFlags = 0;
    SetCheckWord(0x1);
    Call<ARMCPU_ARM9>(0x04, 1, 0x1);
    EXPECT_EQ(arm9Cpu.haltFlags, 0u);
    EXPECT_EQ(arm9Cpu.intrWaitStarted, 0);
}

TEST_F(IntrWaitTest, VBlankIntrWaitSetsItsArguments) {
    SetCheckWord(0x1);
    arm9Cpu.intrWaitStarted = 1;
    Call<ARMCPU_ARM9>(0x05, 7, 7);
    EXPECT_EQ(arm9Cpu.R[0], 1u);
    EXPECT_EQ(arm9Cpu.R[1], 1u);
    EXPECT_EQ(CheckWord(), 0u);
    EXPECT_EQ(arm9Cpu.haltFlags, 0u);
}

} // namespace
