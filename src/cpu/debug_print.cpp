#include "cpu/debug_print.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/corestate.h"
#include "core/memaccess.h"
#include "cpu/armcpu.h"

namespace {
std::atomic<DebugCounterFn> scanlineSource{nullptr};
std::atomic<DebugCounterFn> frameSource{nullptr};

u8 ReadGuestByte(const ArmCpu* cpu, u32 addr) {
    if (cpu->procNum == ARMCPU_ARM9) return MemAccess_Read8<ARMCPU_ARM9, MEM_ACCESS_DEBUG>(addr);
    return MemAccess_Read8<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(addr);
}

// A guest string without a NUL would otherwise be read across the whole address space.
std::string ReadGuestString(const ArmCpu* cpu, u32 addr) {
    std::string text;
    for (u32 i = 0; i < DEBUG_GUEST_STRING_MAX; i++) {
        const u8 c = ReadGuestByte(cpu, addr + i);
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

} // namespace

void DebugPrint_SetCounterSources(DebugCounterFn scanline, DebugCounterFn frame) {
    scanlineSource.store(scanline, std::memory_order_relaxed);
    frameSource.store(frame, std::memory_order_relaxed);
}

void DebugPrintGuestString(ArmCpu* cpu) {
    if (!cpu) return;
    const std::string text = ReadGuestString(cpu, cpu->R[0]);
    std::printf("%s", text.c_str());
    std::fflush(stdout);
}

void DebugFormatMessage(ArmCpu* cpu, u32 offset) {
    if (!cpu) return;
    const std::string text = ReadGuestString(cpu, cpu->instructionAddress + offset);
    const DebugCounterFn scanline = scanlineSource.load(std::memory_order_relaxed);
    const DebugCounterFn frame = frameSource.load(std::memory_order_relaxed);
    DebugFormatValues values{cpu->R, scanline ? scanline() : 0, frame ? frame() : 0,
                             static_cast<s64>(currentTime)};
    const std::string out = DebugFormatExpand(text, values);
    std::printf("%s", out.c_str());
    std::fflush(stdout);
}
