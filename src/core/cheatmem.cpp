// Cheat writes: through the access path with the debug kind, skipping a main-RAM value that is
// already in place so the cheat engine knows whether memory really changed.
#include "core/MMU.h"
#include "core/memaccess.h"

namespace {
// The window is fixed at 4 MB whatever the console's RAM size.
VL_FORCEINLINE bool InCheatWindow(u32 addr) {
    return addr - 0x02000000u <= 0x3FFFFFu;
}

template <int P> bool Write8(u32 addr, u8 val) {
    const bool inWindow = InCheatWindow(addr);
    if (inWindow && MemAccess_Read8<P, MEM_ACCESS_DEBUG>(addr) == val) return false;
    MemAccess_Write8<P, MEM_ACCESS_DEBUG>(addr, val);
    return inWindow;
}
template <int P> bool Write16(u32 addr, u16 val) {
    const bool inWindow = InCheatWindow(addr);
    if (inWindow && MemAccess_Read16<P, MEM_ACCESS_DEBUG>(addr) == val) return false;
    MemAccess_Write16<P, MEM_ACCESS_DEBUG>(addr, val);
    return inWindow;
}
template <int P> bool Write32(u32 addr, u32 val) {
    const bool inWindow = InCheatWindow(addr);
    const u32 old = MemAccess_Read32<P, MEM_ACCESS_DEBUG>(addr);
    if (inWindow && old == val) return false;
    MemAccess_Write32<P, MEM_ACCESS_DEBUG>(addr, val);
    return inWindow;
}
} // namespace

bool Mmu_CheatWrite8(int cpu, u32 addr, u8 val) {
    return cpu ? Write8<ARMCPU_ARM7>(addr, val) : Write8<ARMCPU_ARM9>(addr, val);
}
bool Mmu_CheatWrite16(int cpu, u32 addr, u16 val) {
    return cpu ? Write16<ARMCPU_ARM7>(addr, val) : Write16<ARMCPU_ARM9>(addr, val);
}
bool Mmu_CheatWrite32(int cpu, u32 addr, u32 val) {
    return cpu ? Write32<ARMCPU_ARM7>(addr, val) : Write32<ARMCPU_ARM9>(addr, val);
}

// Three-byte cheats act on the ARM9's view whatever processor is named.
bool Mmu_CheatWrite24(int, u32 addr, u32 val) {
    const bool inWindow = InCheatWindow(addr);
    const u32 old = MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DEBUG>(addr);
    const u32 merged = (old & 0xFF000000) | (val & 0x00FFFFFF);
    if (inWindow && merged == old) return false;
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DEBUG>(addr, merged);
    return inWindow;
}
