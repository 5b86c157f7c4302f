#pragma once
// The ARM9's system-control coprocessor: identification, control, protection unit, cache
// lockdown and TCM region registers. Only the ARM9 has one; the ARM7's coprocessor-15
// instructions are undefined.
#include "types.h"

// Access classes of the protection unit.
enum Cp15AccessClass : u32 {
    CP15_USER_WRITE = 0,
    CP15_PRIV_WRITE = 1,
    CP15_USER_READ = 2,
    CP15_PRIV_READ = 3,
    CP15_USER_EXEC = 4,
    CP15_PRIV_EXEC = 5,
};

// Control register bits the emulation acts on.
enum : u32 {
    CP15_CTRL_PROTECTION = 1u << 0,
    CP15_CTRL_HIGH_VECTORS = 1u << 13,
    CP15_CTRL_NO_LOAD_THUMB = 1u << 15,
    CP15_CTRL_DTCM_ENABLE = 1u << 16,
    CP15_CTRL_DTCM_LOAD = 1u << 17, // load mode: reads pass the TCM, writes land in it
    CP15_CTRL_ITCM_ENABLE = 1u << 18,
    CP15_CTRL_ITCM_LOAD = 1u << 19,
    CP15_CTRL_WRITE_MASK = 0x000FF085,
    CP15_CTRL_FIXED_ONES = 0x00000078,
    CP15_DTCM_BASE_MASK = 0x0FFFF000,
    CP15_TCM_SIZE_MASK = 0x0000003E, // virtual size 512 << n, bits 1-5 of the TCM region registers
};

// 123 words in savestate order.
struct Cp15 {
    u32 idCode;
    u32 cacheType;
    u32 tcmSize;
    u32 control;
    u32 dataCacheable;
    u32 instrCacheable;
    u32 writeBuffer;
    u32 reserved0;
    u32 dataPermissions;
    u32 instrPermissions;
    u32 protectRegion[8];
    u32 reserved1;
    u32 dataCacheLockdown;
    u32 instrCacheLockdown;
    u32 itcmRegion;
    u32 dtcmRegion;
    u32 processId;
    u32 reserved2[3];
    u32 regionMask[6][8];  // [access class][region]
    u32 regionMatch[6][8]; // a class/region that never matches holds mask 0, match 0xFFFFFFFF
};
static_assert(sizeof(Cp15) == 123 * 4, "Cp15 is saved as 123 consecutive words");

constexpr u32 CP15_WORD_COUNT = 123;
constexpr u32 CP15_STATE_VERSION = 1;

extern Cp15 cp15;

// Reset values, regions and masks cleared, then the control value applied as a write would
// (vectors at 0xFFFF0000, ldtBit 1 on the ARM9).
void Cp15_Reset();
// MCR/MRC decode. Both refuse (false, nothing changed) while the ARM9 is in User mode.
bool Cp15_WriteRegister(u32 value, u8 CRn, u8 CRm, u8 opcode1, u8 opcode2);
bool Cp15_ReadRegister(u32* out, u8 CRn, u8 CRm, u8 opcode1, u8 opcode2);
void Cp15_UpdateRegionMasks();
// Hands the TCM windows the region registers and control bits describe to the memory map.
// Runs on every write of those registers and after a state load.
void Cp15_UpdateTcmWindows();
void Cp15_SetRegionAccess(Cp15* cp, u32 region, u32 mask, u32 match);
bool Cp15_CheckAccess(u32 address, u32 accessClass);

// Savestate chunk 3 body: 123 little-endian words. The stream is any type with
// size_t read(void*, size_t) / write(const void*, size_t) (EMUFILE has both).
template <class Stream> void Cp15_SaveState(Stream& os) {
    const u32* w = reinterpret_cast<const u32*>(&cp15);
    for (u32 i = 0; i < CP15_WORD_COUNT; i++) {
        u8 b[4];
        WriteLE32(b, 0, w[i]);
        os.write(b, 4);
    }
}
// Reads the 123 words in order; false at the first short read (words read so far keep their
// new values). The memory map's TCM windows follow the loaded registers either way.
template <class Stream> bool Cp15_LoadState(Stream& is) {
    u32* w = reinterpret_cast<u32*>(&cp15);
    bool complete = true;
    for (u32 i = 0; i < CP15_WORD_COUNT && complete; i++) {
        u8 b[4];
        if (is.read(b, 4) != 4)
            complete = false;
        else
            w[i] = ReadLE32(b, 0);
    }
    Cp15_UpdateTcmWindows();
    return complete;
}
