// The ARM9 system-control coprocessor: register decode, TCM moves and the protection unit.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "cpu_test_support.h"

namespace {

// Drives the coprocessor through register writes and reads, then checks both the values read back
// and their effects on shared globals: vector base and halt flags in arm9Cpu, TCM windows in mmu,
// region masks in cp15. The tests start from the state the base fixture leaves, which ResetValues
// checks without resetting anything itself. Where one test needs several starting points, it calls
// Cp15_Reset between them. Save and load go through an in-memory stream, so a state can be
// captured, reset away and restored within one test.
class Cp15Test : public CpuTest {
  protected:
    // Takes op2 before op1, unlike Cp15_ReadRegister, so that op1 can default to 0. A refused read
    // fails the test but still returns 0, since gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    static u32 Read(u8 crn, u8 crm, u8 op2, u8 op1 = 0) {
        u32 v = 0;
        EXPECT_TRUE(Cp15_ReadRegister(&v, crn, crm, op1, op2));
        return v;
    }
};

TEST_F(Cp15Test, ResetValues) {
    struct {
        u8 crn, crm, op2;
        u32 value;
    } cases[] = {
        {0, 0, 0, 0x41059461}, {0, 0, 5, 0x41059461}, {0, 0, 1, 0x0F0D2112}, {0, 0, 2, 0x00140180},
        {1, 0, 0, 0x00012078}, {5, 0, 2, 0x22222222}, {5, 0, 3, 0x22222222}, {9, 1, 0, 0x0080000A},
        {9, 1, 1, 0x0000000C}, {6, 3, 0, 0},          {13, 0, 1, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(Read(c.crn, c.crm, c.op2), c.value) << int(c.crn) << "," << int(c.crm);
    // The reset control value 0x12078 has bit 13 set, which selects the high vectors, and bit 15
    // clear, which leaves ldtBit at 1.
    EXPECT_EQ(arm9Cpu.vectorBase, 0xFFFF0000u);
    EXPECT_EQ(arm9Cpu.ldtBit, 1);
}

TEST_F(Cp15Test, ControlRegisterMovesVectors) {
    EXPECT_TRUE(Cp15_WriteRegister(0xFFFFFFFF, 1, 0, 0, 0));
    // Only some bits are writable: 1, 8 to 11 and 20 to 31 are dropped. Bits 3 to 6 (0x78) read as
    // ones even after a write of 0, as the second half shows.
    EXPECT_EQ(Read(1, 0, 0), 0x000FF0FDu);
    EXPECT_EQ(arm9Cpu.vectorBase, 0xFFFF0000u);
    EXPECT_EQ(arm9Cpu.ldtBit, 0);
    EXPECT_TRUE(Cp15_WriteRegister(0, 1, 0, 0, 0));
    EXPECT_EQ(Read(1, 0, 0), 0x00000078u);
    EXPECT_EQ(arm9Cpu.vectorBase, 0u);
    EXPECT_EQ(arm9Cpu.ldtBit, 1);
}

TEST_F(Cp15Test, TcmRegionsMoveTheMemoryMap) {
    EXPECT_TRUE(Cp15_WriteRegister(0x027C000A, 9, 1, 0, 0));
    EXPECT_EQ(Read(9, 1, 0), 0x027C000Au) << "the size field reads back";
    EXPECT_EQ(mmu.dtcmBase, 0x027C0000u);
    EXPECT_TRUE(Cp15_WriteRegister(0x0B00000A, 9, 1, 0, 0));
    EXPECT_EQ(mmu.dtcmBase, 0x0B000000u);
    EXPECT_TRUE(Cp15_WriteRegister(0xF0000FCB, 9, 1, 0, 0)); // bits 28-31, 6-11 and 0 are not kept
    EXPECT_EQ(Read(9, 1, 0), 0x0000000Au);
    EXPECT_EQ(mmu.dtcmBase, 0u);
    EXPECT_TRUE(Cp15_WriteRegister(0x00000020, 9, 1, 0, 1));
    EXPECT_EQ(Read(9, 1, 1), 0x20u);
    EXPECT_EQ(mmu.itcmBase, 0u);
}

// The control bits and region registers decide the windows the memory map tests against.
TEST_F(Cp15Test, TcmWindowsFollowControlAndRegionRegisters) {
    // A window test is (addr & mask) == base. With mask 0 and base 0xFFFFFFFF it can't succeed,
    // while mask 0 with base 0, the 4 GB case below, matches every address.
    constexpr u32 NEVER_MASK = 0, NEVER_BASE = 0xFFFFFFFF;
    constexpr u32 DE = CP15_CTRL_DTCM_ENABLE, DL = CP15_CTRL_DTCM_LOAD;
    constexpr u32 IE = CP15_CTRL_ITCM_ENABLE, IL = CP15_CTRL_ITCM_LOAD;
    // Bits 1 to 5 of a region value hold a size field n, for 512 << n bytes. 0x0A gives n = 5, 16
    // KB and mask 0xFFFFC000; 0x0C gives n = 6 and 32 KB. The ITCM has a limit instead of a mask:
    // 0x20 gives n = 16 and 0x02000000, and the larger 0x34 is capped at that same limit. A load
    // bit closes the read window only and leaves writes going to the TCM.
    struct Case {
        u32 control, dtcmRegion, itcmRegion;
        u32 readMask, readBase, writeMask, writeBase, itcmRead, itcmWrite;
    } cases[] = {
        {DE | IE, 0x027C000A, 0x20, 0xFFFFC000, 0x027C0000, 0xFFFFC000, 0x027C0000, 0x02000000, 0x02000000},
        {DE | IE, 0x0060000C, 0x0C, 0xFFFF8000, 0x00600000, 0xFFFF8000, 0x00600000, 0x8000, 0x8000},
        {DE, 0x0300001A, 0x20, 0xFFC00000, 0x03000000, 0xFFC00000, 0x03000000, 0, 0}, // 4 MB; ITCM off
        {DE, 0x03000008, 0x06, 0xFFFFE000, 0x03000000, 0xFFFFE000, 0x03000000, 0, 0}, // 8 KB
        {DE, 0x0000002E, 0x20, 0, 0, 0, 0, 0, 0},                                     // 4 GB
        {DE | DL | IE | IL, 0x027C000A, 0x20, NEVER_MASK, NEVER_BASE, 0xFFFFC000, 0x027C0000, 0, 0x02000000},
        {DL | IL, 0x027C000A, 0x20, NEVER_MASK, NEVER_BASE, NEVER_MASK, NEVER_BASE, 0, 0}, // load bits alone
        {IE, 0x027C000A, 0x34, NEVER_MASK, NEVER_BASE, NEVER_MASK, NEVER_BASE, 0x02000000, 0x02000000},
    };
    for (const Case& c : cases) {
        // Region first with the TCMs off, then the control value: either order must end the same.
        for (bool regionFirst : {true, false}) {
            // Without this, windows left by the previous order or case could satisfy the checks
            // below.
            Cp15_Reset();
            if (regionFirst) {
                Cp15_WriteRegister(c.dtcmRegion, 9, 1, 0, 0);
                Cp15_WriteRegister(c.itcmRegion, 9, 1, 0, 1);
            }
            Cp15_WriteRegister(0x78 | c.control, 1, 0, 0, 0);
            if (!regionFirst) {
                Cp15_WriteRegister(c.dtcmRegion, 9, 1, 0, 0);
                Cp15_WriteRegister(c.itcmRegion, 9, 1, 0, 1);
            }
            const std::string at =
                "control " + std::to_string(c.control) + " dtcm " + std::to_string(c.dtcmRegion);
            EXPECT_EQ(mmu.dtcmReadMask, c.readMask) << at;
            EXPECT_EQ(mmu.dtcmReadBase, c.readBase) << at;
            EXPECT_EQ(mmu.dtcmWriteMask, c.writeMask) << at;
            EXPECT_EQ(mmu.dtcmWriteBase, c.writeBase) << at;
            EXPECT_EQ(mmu.itcmReadLimit, c.itcmRead) << at;
            EXPECT_EQ(mmu.itcmWriteLimit, c.itcmWrite) << at;
        }
    }
}

struct VecStream {
    std::vector<u8> bytes;
    size_t pos = 0;
    // Together with read, this is the interface the state functions expect of a stream: each
    // returns the number of bytes it moved.
    size_t write(const void* p, size_t n) {
        bytes.insert(bytes.end(), (const u8*)p, (const u8*)p + n);
        return n;
    }
    size_t read(void* p, size_t n) {
        // A request past the end is cut to what is left, and the smaller count returned is how a
        // loader can notice a truncated state. pos must not exceed the size, or the unsigned
        // subtraction wraps.
        const size_t k = std::min(n, bytes.size() - pos);
        std::memcpy(p, bytes.data() + pos, k);
        pos += k;
        return k;
    }
};

// Reset keeps the windows start-up leaves (16 KB at the memory map's base, ITCM up to main RAM)
// although the reset control value has the ITCM off; a state load takes the saved registers.
TEST_F(Cp15Test, ResetAndStateLoadSetTheWindows) {
    EXPECT_EQ(mmu.dtcmReadMask, 0xFFFFC000u);
    EXPECT_EQ(mmu.dtcmReadBase, 0x027C0000u);
    EXPECT_EQ(mmu.itcmReadLimit, 0x02000000u);
    Cp15_WriteRegister(0x0060000C, 9, 1, 0, 0);
    // Enable plus load mode: DTCM writes keep their window while reads lose theirs, a state that
    // reset does not produce, so its return proves the load worked.
    Cp15_WriteRegister(0x78 | CP15_CTRL_DTCM_ENABLE | CP15_CTRL_DTCM_LOAD, 1, 0, 0, 0);
    VecStream s;
    Cp15_SaveState(s);
    Cp15_Reset();
    EXPECT_EQ(mmu.dtcmWriteMask, 0xFFFFC000u);
    EXPECT_EQ(mmu.dtcmReadMask, 0xFFFFC000u);
    ASSERT_TRUE(Cp15_LoadState(s));
    EXPECT_EQ(mmu.dtcmReadMask, 0u) << "load mode came back";
    EXPECT_EQ(mmu.dtcmWriteMask, 0xFFFF8000u);
    EXPECT_EQ(mmu.dtcmWriteBase, 0x00600000u);
    // The saved control value has no ITCM enable bit, so loading it closes the window that reset
    // had left open.
    EXPECT_EQ(mmu.itcmReadLimit, 0u);
}

// The data TCM follows the register: a store through the data path lands in the TCM at the new base.
TEST_F(Cp15Test, DataTcmMoveIsSeenByTheAccessPath) {
    Cp15_WriteRegister(0x0B00000A, 9, 1, 0, 0);
    arm9Cpu.R[0] = 0x12345678, arm9Cpu.R[1] = 0x0B000010;
    ExecThumb<ARMCPU_ARM9>(0x6008); // STR R0, [R1]
    EXPECT_EQ(ReadLE32(mmu.dtcm, 0x10), 0x12345678u);
}

TEST_F(Cp15Test, WaitForInterruptHaltsAndCacheOperationsAreIgnored) {
    EXPECT_TRUE(Cp15_WriteRegister(0, 7, 0, 0, 4));
    EXPECT_EQ(arm9Cpu.haltFlags, 3u);
    arm9Cpu.haltFlags = 0;
    // The return value tells whether the write was accepted, so an ignored cache operation gives
    // false and must not halt the processor.
    EXPECT_FALSE(Cp15_WriteRegister(0, 7, 5, 0, 0));
    EXPECT_EQ(arm9Cpu.haltFlags, 0u);
    u32 v = 0x55;
    EXPECT_FALSE(Cp15_ReadRegister(&v, 7, 0, 0, 4));
    EXPECT_EQ(v, 0x55u);
}

TEST_F(Cp15Test, UserModeAccessIsRefused) {
    arm9Cpu.CPSR = MODE_USR;
    EXPECT_FALSE(Cp15_WriteRegister(0, 1, 0, 0, 0));
    u32 v = 0x55;
    EXPECT_FALSE(Cp15_ReadRegister(&v, 0, 0, 0, 0));
    EXPECT_EQ(v, 0x55u);
    arm9Cpu.CPSR = MODE_SYS;
    // Still the reset value, so the refused write of 0 had no effect.
    EXPECT_EQ(Read(1, 0, 0), 0x00012078u);
}

TEST_F(Cp15Test, UnknownCombinationsAreRejected) {
    struct {
        u8 crn, crm, op1, op2;
    } cases[] = {{1, 1, 0, 0}, {1, 0, 1, 0},  {2, 0, 0, 2},  {4, 0, 0, 0}, {6, 8, 0, 0},
                 {9, 2, 0, 0}, {13, 0, 0, 0}, {15, 0, 0, 0}, {5, 0, 0, 0}};
    for (auto c : cases) {
        EXPECT_FALSE(Cp15_WriteRegister(0x1234, c.crn, c.crm, c.op1, c.op2)) << int(c.crn);
        u32 v = 7;
        EXPECT_FALSE(Cp15_ReadRegister(&v, c.crn, c.crm, c.op1, c.op2)) << int(c.crn);
    }
}

TEST_F(Cp15Test, ProtectionRegions) {
    // Before any permission or region write every mask and match is 0: all accesses match.
    Cp15_WriteRegister(0x78 | CP15_CTRL_PROTECTION, 1, 0, 0, 0);
    EXPECT_TRUE(Cp15_CheckAccess(0x12345678, CP15_USER_WRITE));
    // Address 0 would match every region here, so the refusal comes from the class number alone.
    EXPECT_FALSE(Cp15_CheckAccess(0, 6));

    // Region 0: whole space, data privileged-only (1), code user+privileged (3).
    // Region 1: 4 KB at 0x02000000 (size field 11), data read-only for all (6).
    Cp15_WriteRegister(0x00000061, 5, 0, 0, 2);
    Cp15_WriteRegister(0x00000033, 5, 0, 0, 3);
    Cp15_WriteRegister(0x0000003F, 6, 0, 0, 0);
    // Bit 0 enables the region and bits 1 to 5 hold the size field n, for 2 << n bytes: 0x17 is
    // enabled with n = 11, so 4096 bytes. The 0x3F above has n = 31, the whole 4 GB.
    Cp15_WriteRegister(0x02000017, 6, 1, 0, 0);
    // One matching region that grants the access is enough. The privileged write at 0x02000800
    // passes through region 0 although region 1 is read-only, and 0x02001000 lies just past region
    // 1, leaving only region 0 to decide.
    struct {
        u32 addr, cls;
        bool allowed;
    } cases[] = {
        {0x04000000, CP15_PRIV_WRITE, true}, {0x04000000, CP15_USER_WRITE, false},
        {0x04000000, CP15_USER_READ, false}, {0x04000000, CP15_USER_EXEC, true},
        {0x02000800, CP15_USER_READ, true},  {0x02000800, CP15_USER_WRITE, false},
        {0x02001000, CP15_USER_READ, false}, {0x02000800, CP15_PRIV_WRITE, true},
    };
    for (auto c : cases)
        EXPECT_EQ(Cp15_CheckAccess(c.addr, c.cls), c.allowed) << std::hex << c.addr << " " << c.cls;
    EXPECT_EQ(cp15.regionMask[CP15_USER_READ][1], 0xFFFFF000u);
    EXPECT_EQ(cp15.regionMatch[CP15_USER_READ][1], 0x02000000u);
    // A disabled region matches nothing.
    EXPECT_EQ(cp15.regionMask[CP15_USER_READ][5], 0u);
    EXPECT_EQ(cp15.regionMatch[CP15_USER_READ][5], 0xFFFFFFFFu);
    // With the unit off everything is allowed.
    Cp15_WriteRegister(0x78, 1, 0, 0, 0);
    // The same address refused a user read while the unit was on.
    EXPECT_TRUE(Cp15_CheckAccess(0x02001000, CP15_USER_WRITE));
}

TEST_F(Cp15Test, StateRoundTripsAndShortReadFails) {
    Cp15_WriteRegister(0x027C000A, 9, 1, 0, 0);
    Cp15_WriteRegister(0x0000003F, 6, 0, 0, 0);
    const Cp15 saved = cp15;
    VecStream s;
    Cp15_SaveState(s);
    ASSERT_EQ(s.bytes.size(), 123u * 4);
    EXPECT_EQ(ReadLE32(s.bytes.data(), 0), 0x41059461u);
    Cp15_Reset();
    EXPECT_TRUE(Cp15_LoadState(s));
    // Compares the whole structure, so the derived region masks and matches must come back as well
    // as the raw registers.
    EXPECT_EQ(std::memcmp(&cp15, &saved, sizeof cp15), 0);
    s.bytes.resize(10);
    // The load left pos at the old end, beyond the 10 bytes kept; without the rewind the remaining
    // size in read would wrap. Ten bytes hold two whole words and half of a third.
    s.pos = 0;
    EXPECT_FALSE(Cp15_LoadState(s));
}

} // namespace
