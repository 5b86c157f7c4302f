// The raw memory dump for outside tools, against the console's real memory record.
#include <gtest/gtest.h>

#include "core/MMU.h"
#include "core/debug_dump.h"
#include "utils/emufile.h"

namespace {

TEST(DebugDump, RegionsLandAtTheirOffsets) {
    mmu.mainRam[0] = 0x11;
    mmu.dtcm[0] = 0x22;
    mmu.itcm[0x7FFF] = 0x33;
    mmu.vram[0] = 0x44;
    mmu.PaletteMemory[0] = 0x55;
    mmu.arm7Wram[0] = 0x66;
    mmu.wirelessRam[0] = 0x77;
    mmu.sharedWram[0x7FFF] = 0x88;
    EMUFILE_MEMORY out;
    ASSERT_TRUE(DebugDumpMemory(out));
    ASSERT_EQ(out.Size(), 0xF08000);
    const u8* d = out.Data();
    EXPECT_EQ(d[0], 0x11);
    EXPECT_EQ(d[0x900000], 0x22);
    EXPECT_EQ(d[0xA07FFF], 0x33);
    EXPECT_EQ(d[0xB00000], 0x44);
    EXPECT_EQ(d[0xC00000], 0x55);
    EXPECT_EQ(d[0xD00000], 0x66);
    EXPECT_EQ(d[0xE00000], 0x77);
    EXPECT_EQ(d[0xF07FFF], 0x88);
    EXPECT_EQ(d[0x800000], 0); // gaps stay zero
}

} // namespace
