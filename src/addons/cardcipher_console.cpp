// The ciphers' ties to the running console: KEY2 seeds from the IO registers, and the KEY1 table
// from the ARM7 BIOS image loaded at reset.
#include "addons/cardcipher.h"
#include "core/MMU.h"
#include "core/io_registers.h"
#include "cpu/armcpu.h"

void KeyTwoCipher_ResetSeeds(int procNum) {
    const u8* io = procNum == ARMCPU_ARM9 ? mmu.arm9Io : mmu.arm7Io;
    const u64 seed0 = ReadLE32(io, REG_CARD_SEED0_L) |
                      (static_cast<u64>(ReadLE16(io, REG_CARD_SEED0_H) & CARD_SEED_H_MASK) << 32);
    const u64 seed1 = ReadLE32(io, REG_CARD_SEED1_L) |
                      (static_cast<u64>(ReadLE16(io, REG_CARD_SEED1_H) & CARD_SEED_H_MASK) << 32);
    KeyTwoCipher_SetSeeds(procNum, seed0, seed1);
}

namespace {
// Only a BIOS read whole from the user's file holds the table; the built-in replacement does not.
bool TableFromLoadedBios() {
    if (!arm7Cpu.biosLoaded) return false;
    return KeyOneCipher_SetTableFromArm7Bios(mmu.arm7Bios, sizeof(mmu.arm7Bios));
}

const bool providerInstalled = (KeyOneCipher_SetTableProvider(TableFromLoadedBios), true);
} // namespace
