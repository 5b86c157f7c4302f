// Cheat writes: through the access path with the debug kind, skipping a main-RAM value that is
// already in place so the cheat engine knows whether memory really changed.
#include "core/MMU.h"
#include "core/memaccess.h"

namespace {
// The window is fixed at 4 MB whatever the console's RAM size.
VL_FORCEINLINE bool InCheatWindow(u32 addr) {
    return addr - 0x02000000u <= 0x3FFFFFu;
}

// W bytes of val. The word form reads the old value at every address; the narrower ones only
// inside the window, where an equal value skips the write.
template <int P, int W> bool Write(u32 addr, u32 val) {
    const bool inWindow = InCheatWindow(addr);
    if (W == 4 || inWindow) {
        const u32 old = memaccess_detail::Read<P, MEM_ACCESS_DEBUG, W>(addr);
        if (inWindow && old == val) return false;
    }
    memaccess_detail::Write<P, MEM_ACCESS_DEBUG, W>(addr, val);
    return inWindow;
}
template <int W> bool WriteOn(int cpu, u32 addr, u32 val) {
    return cpu ? Write<ARMCPU_ARM7, W>(addr, val) : Write<ARMCPU_ARM9, W>(addr, val);
}
} // namespace

bool Mmu_CheatWrite8(int cpu, u32 addr, u8 val) {
    return WriteOn<1>(cpu, addr, val);
}
bool Mmu_CheatWrite16(int cpu, u32 addr, u16 val) {
    return WriteOn<2>(cpu, addr, val);
}
bool Mmu_CheatWrite32(int cpu, u32 addr, u32 val) {
    return WriteOn<4>(cpu, addr, val);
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
