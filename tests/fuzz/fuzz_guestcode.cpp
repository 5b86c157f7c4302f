// Random bytes as the code of both processors: whatever a program does to the memory map, the
// IO registers, DMA, timers or the BIOS services, the host must neither crash nor hang.
// Each input runs a few scanlines, not a frame, so that the fuzzer tries hundreds of programs a
// second; the seeds in corpus/guestcode are real code (make_guestcode_corpus.py), and the
// options below let inputs grow to program size from the start.
// With bit 5 of the first byte set the input drives the 3D engine instead: a fixed ARM9 loop
// writes the input's values to the geometry FIFO, the command ports, the box, position and
// vector tests and the other 3D registers (or starts geometry-FIFO DMA from the input), across
// VBlank and the render of the frame, drawn by the software rasterizer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/loaded_rom.h"
#include "core/corestate.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "fuzz/fuzz_temp.h"
#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "system/system.h"

namespace {
constexpr u32 MAX_INPUT_BYTES = 0x4000;
constexpr u32 FRAME_END_LINE = 262;

void Put32(std::vector<u8>& v, u32 off, u32 val) {
    WriteLE32(v.data(), off, val);
}

std::vector<std::string> extraArgs;
std::vector<char*> argvStore;

// At 0x02000000: r0 = table (0x02000040); for each (address, value) pair until address 0: the
// address's low two bits pick str (0), ldr (1), strh (2) or strb (3). Then it halts (no
// interrupt is enabled, so the rest of the frame passes quickly).
constexpr u32 DRIVER[] = {
    0xE28F0038, // add r0, pc, #0x38
    0xE8B00006, // loop: ldmia r0!, {r1, r2}
    0xE3510000, // cmp r1, #0
    0x0A000008, // beq done
    0xE2013003, // and r3, r1, #3
    0xE3C11003, // bic r1, r1, #3
    0xE3530001, // cmp r3, #1
    0xB5812000, // strlt r2, [r1]
    0x05912000, // ldreq r2, [r1]
    0xE3530002, // cmp r3, #2
    0x01C120B0, // strheq r2, [r1]
    0xC5C12000, // strbgt r2, [r1]
    0xEAFFFFF3, // b loop
    0xEE070F90, // done: mcr p15, 0, r0, c7, c0, 4
    0xEAFFFFFD, // b done
};
// The ARM7 halts at once: strb 0x80 to HALTCNT.
constexpr u32 ARM7_HALT[] = {0xE3A00301, 0xE3A01080, 0xE5C01301, 0xEAFFFFFE};
constexpr u32 ARM9_BASE = 0x02000000, TABLE_OFFSET = 0x40;
constexpr u32 RECORD_BYTES = 6;

// Offsets in the IO page of the 3D registers a selector byte of 0x80-0xEF names (0x00-0x7F name
// the geometry FIFO and command ports 0x400-0x5FC one word each).
std::vector<u32> OtherRegisters() {
    std::vector<u32> r = {0x000, 0x060, 0x240, 0x244, 0x248, 0x304, 0x320, 0x600, 0x604, 0x610};
    for (u32 a = 0x330; a < 0x3C0; a += 4)
        r.push_back(a); // edge colours, alpha test, clear, fog, toon table
    for (u32 a = 0x620; a < 0x6A4; a += 4)
        r.push_back(a); // test results, clip and vector matrix reads
    return r;
}

// The ARM9 binary of the 3D mode: the driver, the table built from the records, then the raw
// records, which geometry-FIFO DMA (selectors 0xF0-0xFF) copies as packed commands.
std::vector<u8> Build3DProgram(const u8* data, size_t size) {
    static const std::vector<u32> others = OtherRegisters();
    std::vector<u32> table = {
        0x04000304, 0x820F,     // POWCNT1: both screens, both engines, 3D render and geometry
        0x04000000, 0x10108,    // DISPCNT: 3D on BG0
        0x04000240, 0x83838383, // VRAM A-D as texture images
        0x04000244, 0x83,       // VRAM E as texture palettes
    };
    const u32 records = static_cast<u32>(size / RECORD_BYTES);
    const u32 rawAddress =
        ARM9_BASE + TABLE_OFFSET + 8 * (static_cast<u32>(table.size()) / 2 + 3 * records + 1);
    for (u32 i = 0; i < records; i++) {
        const u8* r = data + i * RECORD_BYTES;
        const u8 sel = r[0], op = r[1];
        const u32 value = ReadLE32(r, 2);
        if (sel >= 0xF0) {
            const u32 ch = sel & 3, reg = 0x040000B0 + 12 * ch;
            const u32 from = rawAddress + ((value >> 12) % static_cast<u32>(size) & ~3u);
            table.insert(table.end(),
                         {reg, from, reg + 4, 0x04000400, reg + 8, 0xBC000000 | (value & 0x400001FF)});
            continue;
        }
        const u32 address =
            sel < 0x80 ? 0x04000400 + 4 * sel : 0x04000000 + others[(sel - 0x80) % others.size()];
        const u32 kind = (op & 3) < 2 ? 0 : (op & 3) == 2 ? 1 : 2 + ((op >> 2) & 1);
        table.push_back(address | kind);
        table.push_back(value);
    }
    table.push_back(0);
    table.push_back(0);
    std::vector<u8> bin(TABLE_OFFSET + 4 * table.size() + size, 0);
    for (u32 i = 0; i < std::size(DRIVER); i++)
        WriteLE32(bin.data(), 4 * i, DRIVER[i]);
    for (size_t i = 0; i < table.size(); i++)
        WriteLE32(bin.data(), TABLE_OFFSET + 4 * static_cast<u32>(i), table[i]);
    std::memcpy(bin.data() + bin.size() - size, data, size);
    return bin;
}
} // namespace

// libFuzzer's defaults keep inputs at a few bytes for long and cap them at 4 KB; programs need
// room from the first run. Options given on the command line come later and win.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    extraArgs = {"-len_control=0", "-max_len=" + std::to_string(MAX_INPUT_BYTES)};
    argvStore.assign(*argv, *argv + 1);
    for (std::string& a : extraArgs)
        argvStore.push_back(a.data());
    argvStore.insert(argvStore.end(), *argv + 1, *argv + *argc);
    argvStore.push_back(nullptr);
    *argc = (int)argvStore.size() - 1;
    *argv = argvStore.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetDefaultSettings();
        coreSettings.processorCount = 1; // the rasterizer draws on this thread
        if (InitSystem() != 0) return false;
        if (gpuCore) gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
        return true;
    }();
    if (!ready || size < 9 || size > MAX_INPUT_BYTES) return 0;
    static const std::string path = FuzzTempPath("code.nds");

    // Byte 0 picks how many scanlines run (4-35, up to ~150,000 ARM9 cycles); of the rest the
    // first half runs on the ARM9 from main RAM, the second on the ARM7 from its WRAM.
    // In the 3D mode the run starts at line 160-191, before VBlank, and the ARM7 halts.
    const bool mode3D = (data[0] & 0x20) != 0;
    const u32 lines = mode3D ? FRAME_END_LINE - 160 - (data[0] & 31) : 4 + (data[0] & 31);
    data++, size--;
    std::vector<u8> arm9Code, arm7Code;
    if (mode3D) {
        arm9Code = Build3DProgram(data, size);
        arm7Code.resize(sizeof ARM7_HALT);
        for (u32 i = 0; i < std::size(ARM7_HALT); i++)
            WriteLE32(arm7Code.data(), 4 * i, ARM7_HALT[i]);
    } else {
        const size_t half = (size / 2) & ~size_t{3};
        arm9Code.assign(data, data + half);
        arm7Code.assign(data + half, data + half + ((size - half) & ~size_t{3}));
    }
    const u32 arm9Size = static_cast<u32>(arm9Code.size() & ~size_t{3});
    const u32 arm7Size = static_cast<u32>(arm7Code.size());
    std::vector<u8> img(0x200 + arm9Size + arm7Size + 4, 0);
    std::memcpy(img.data(), "VLFUZZCODE", 10);
    std::memcpy(img.data() + 0x0C, "####", 4);
    Put32(img, 0x20, 0x200);
    Put32(img, 0x24, 0x02000000);
    Put32(img, 0x28, 0x02000000);
    Put32(img, 0x2C, arm9Size);
    Put32(img, 0x30, 0x200 + arm9Size);
    Put32(img, 0x34, 0x03800000);
    Put32(img, 0x38, 0x03800000);
    Put32(img, 0x3C, arm7Size);
    std::memcpy(img.data() + 0x200, arm9Code.data(), arm9Size);
    std::memcpy(img.data() + 0x200 + arm9Size, arm7Code.data(), arm7Size);

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(img.data(), 1, img.size(), f);
    std::fclose(f);
    if (LoadRom(path.c_str()) != 1) return 0;
    // The frame ends at line 262: starting near it runs only the last few lines.
    Scanline_SetVcount(FRAME_END_LINE - lines);
    if (executeEnabled.load()) ExecuteCoreFrame();
    Renderer3D_CompleteFrame(true, false);
    return 0;
}
