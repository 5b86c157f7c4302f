// Loads and stores of palette, VRAM and OAM done in the generated code, as the bus does them:
// the ARM9's palette and OAM by their 2 KB, VRAM through the engines' and the LCDC page maps
// (the ARM7's through its two 128 KB windows), an unmapped page reading 0 and taking nothing,
// the ARM9's byte stores to all three dropped, a store noted in mmu.displayMemoryWritten and one
// over compiled VRAM code dropping its blocks; the ARM7's own WRAM (0x03800000 and up, its 64 KB
// repeated) the same way, a store over compiled code there dropping its blocks. The timing is the
// bus region's wait, sequential or not with advanced timing. Any other case (another region, the
// data TCM's window over the address, a write hook or watch, the ARM7's palette and OAM, VRAM past
// the LCDC banks) jumps to the caller's slow path.
#include "core/jitclear.h"
#include "core/memtiming.h"
#include "recompiler/arm_transfer.h"
#include "recompiler/block_tables.h"
#include "recompiler/emit_cycles.h"
#include "recompiler/mem_helpers.h"

using namespace asmjit;

namespace jit_transfer {

u32 DeviceRegionOf(const JitEmitContext& c, u32 guess) {
    const u32 region = guess >> 24;
    if (c.cpuIndex == ARMCPU_ARM7 && (guess >> 23) == ARM7_WRAM_TOP) return 3;
    if (region == 6 && (c.cpuIndex == ARMCPU_ARM7 || guess < 0x068A4000)) return 6;
    if (c.cpuIndex == ARMCPU_ARM9 && (region == 5 || region == 7)) return region;
    return 0;
}

bool EitherServes(const JitEmitContext& c, u32 region, u32 guess) {
    return c.cpuIndex == ARMCPU_ARM9 && region == JIT_REGION_ANY && DeviceRegionOf(c, guess) == 0 &&
           (guess >> 24) != 4;
}

namespace {

using jit_emit::At;
using jit_emit::Near;
using jit_emit::NearGlobal;

// Where a region's bytes lie in mmu (palette and OAM: their offsets are added to the address).
s32 BankOf(u32 region) {
    return region == 6 ? (s32)offsetof(MmuState, vram) : region == 3 ? (s32)offsetof(MmuState, arm7Wram) : 0;
}

// The tests every device access makes: the region (else other), off the ARM9's data TCM window
// of the direction (else inDtcm); stores also need the write checks idle (else slow). Returns the
// address aligned to the width. aligned: a misaligned address goes to other (the window's and
// the region's tests take its low bits), so the address is used as it stands, as a byte's is.
x86::Gp DeviceAddress(JitEmitContext& c, const x86::Gp& address, u32 bytes, bool store, u32 region,
                      const Label& slow, const Label& inDtcm, const Label& other, bool aligned) {
    x86::Compiler& cc = c.cc;
    const bool inPlace = aligned || bytes == 1;
    const u32 low = aligned ? bytes - 1 : 0;
    x86::Gp a = inPlace ? address : jit_emit::NewU32(cc, "a"), t = jit_emit::NewU32(cc, "t");
    if (store) {
        const Near flag = NearGlobal(c, &jitDirectStores);
        cc.cmp(x86::byte_ptr(flag.base, flag.disp), 0);
        cc.je(slow);
    }
    if (!inPlace) {
        cc.mov(a, address);
        cc.and_(a, ~(bytes - 1));
    }
    if (c.cpuIndex == ARMCPU_ARM9) EmitDtcmWindowTest(c, a, t, store, low, x86::CondCode::kE, inDtcm);
    cc.mov(t, a);
    if (low) {
        cc.and_(t, (region == 3 ? 0xFF800000u : 0xFF000000u) | low);
        cc.cmp(t, region == 3 ? 0x03800000u : region << 24);
    } else {
        cc.shr(t, region == 3 ? 23 : 24);
        cc.cmp(t, region == 3 ? ARM7_WRAM_TOP : region);
    }
    cc.jne(other);
    return a;
}

// The offset into mmu of the bytes at a (palette, OAM, or VRAM through the page maps), or a jump
// to unmapped where VRAM has no page there. off is a 64-bit variable.
void DeviceOffset(JitEmitContext& c, const Near& m, const x86::Gp& a, u32 region, const x86::Gp& off,
                  const Label& unmapped, const Label& slow) {
    x86::Compiler& cc = c.cc;
    if (region == 3) {
        cc.mov(off.r32(), a);
        cc.and_(off.r32(), 0xFFFF);
        return;
    }
    if (region != 6) {
        cc.mov(off.r32(), a);
        cc.and_(off.r32(), 0x7FF);
        cc.add(off, (u32)(region == 5 ? offsetof(MmuState, PaletteMemory) : offsetof(MmuState, OamMemory)));
        return;
    }
    x86::Gp page = jit_emit::NewU32(cc, "page");
    if (c.cpuIndex == ARMCPU_ARM9) {
        const Label engines = cc.newLabel(), found = cc.newLabel();
        cc.cmp(a, 0x06800000u);
        cc.jb(engines);
        cc.cmp(a, 0x068A4000u);
        cc.jae(slow);
        cc.mov(off.r32(), a);
        cc.shr(off.r32(), 14);
        cc.and_(off.r32(), 0x3F);
        cc.movzx(page, At(m, off, 0, (s32)offsetof(MmuState, lcdcPageMap), 1));
        cc.jmp(found);
        cc.bind(engines);
        cc.mov(off.r32(), a);
        cc.shr(off.r32(), 14);
        cc.and_(off.r32(), 0x1FF);
        cc.movzx(page, At(m, off, 0, (s32)offsetof(MmuState, vramPageMap), 1));
        cc.bind(found);
    } else {
        cc.mov(off.r32(), a);
        cc.shr(off.r32(), 17);
        cc.and_(off.r32(), 1);
        cc.movzx(page, At(m, off, 0, (s32)offsetof(MmuState, arm7VramMap), 1));
    }
    cc.cmp(page, VRAM_PAGE_BLANK);
    cc.je(unmapped);
    cc.shl(page, 14);
    cc.mov(off.r32(), a);
    cc.and_(off.r32(), c.cpuIndex == ARMCPU_ARM9 ? 0x3FFFu : 0x1FFFFu);
    cc.add(off.r32(), page);
}

// The last data address and the access's cycles merged with the instruction's base cycles:
// the region's wait, with advanced timing 6 (ARM9) or 1 (ARM7) more unless sequential.
void DeviceTiming(JitEmitContext& c, const x86::Gp& a, u32 bytes, u32 region, u32 base,
                  const AccessCycles& k) {
    const x86::Gp& cycles = k.reg;
    x86::Compiler& cc = c.cc;
    const bool arm9 = c.cpuIndex == ARMCPU_ARM9;
    const u32 wait = DataWaitTable.v[c.cpuIndex][bytes == 4 ? 1 : 0][region];
    const Near lastData = NearGlobal(c, arm9 ? &memTiming.lastDataAddress9 : &memTiming.lastDataAddress7);
    const x86::Mem last = At(lastData, 0, 4);
    if (!c.advanced) {
        cc.mov(last, a);
        SetCycles(c, k, arm9 ? (wait > base ? wait : base) : wait + base);
        return;
    }
    const u32 random = arm9 ? 6 : 1;
    x86::Gp previous = jit_emit::NewU32(cc, "previous"), sequential = jit_emit::NewU32(cc, "sequential");
    cc.mov(previous, last);
    cc.add(previous, bytes);
    cc.mov(last, a);
    cc.mov(cycles, wait + random);
    cc.mov(sequential, wait);
    cc.cmp(previous, a);
    cc.cmove(cycles, sequential);
    Jit_EmitCombineCycles(c, (s32)base, cycles, (s32)wait);
    PassCycles(c, k);
}

// The code map of a region whose stores may cover compiled code (VRAM, the ARM7's WRAM), or null.
const u8* CodeMapOf(u32 region) {
    return region == 6 ? jitBlocks.vramCode : region == 3 ? jitBlocks.arm7WramCode : nullptr;
}

// A store of bytes at offset off of the region (VRAM: in the banks' store) over a chunk the code
// map marks drops the blocks there; a chunk without code goes on at skip.
void CodeWritten(x86::Compiler& cc, u32 region, const x86::Gp& map, const x86::Gp& off, u32 bytes,
                 const Label& skip) {
    x86::Gp chunk = jit_emit::NewPtr(cc, "chunk");
    cc.mov(chunk.r32(), off.r32());
    cc.shr(chunk.r32(), 8);
    cc.cmp(x86::byte_ptr(map, chunk), 0);
    cc.je(skip);
    InvokeNode* call;
    cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(&Jit_CodeWritten)),
              FuncSignatureT<void, uint32_t, uint32_t, uint32_t>(CallConvId::kHost));
    call->setArg(0, imm((u32)(region == 6 ? JIT_CODE_VRAM : JIT_CODE_ARM7_WRAM)));
    call->setArg(1, off.r32());
    call->setArg(2, imm(bytes));
}

} // namespace

void EmitDeviceLoad(JitEmitContext& c, const x86::Gp& address, u32 bytes, bool sign, u32 rd, u32 region,
                    const Label& slow, const Label& inDtcm, const Label& other, const AccessCycles& cycles,
                    u32 base, bool aligned) {
    x86::Compiler& cc = c.cc;
    const Near m = NearGlobal(c, &mmu, sizeof mmu);
    x86::Gp off = jit_emit::NewPtr(cc, "off"), v = jit_emit::NewU32(cc, "v");
    const x86::Gp a = DeviceAddress(c, address, bytes, false, region, slow, inDtcm, other, aligned);
    const Label unmapped = cc.newLabel(), loaded = cc.newLabel();
    DeviceOffset(c, m, a, region, off, unmapped, slow);
    const x86::Mem at = At(m, off, 0, BankOf(region), bytes);
    if (bytes == 4)
        cc.mov(v, at);
    else if (sign)
        cc.movsx(v, at);
    else
        cc.movzx(v, at);
    if (bytes == 4 && !aligned) {
        x86::Gp n = jit_emit::NewU32(cc, "n");
        cc.mov(n, address);
        cc.shl(n, 3); // ror takes the count's low 5 bits: (address & 3) * 8
        cc.ror(v, n.r8());
    }
    cc.jmp(loaded);
    cc.bind(unmapped);
    cc.xor_(v, v);
    cc.bind(loaded);
    cc.mov(jit_emit::Reg(c, rd), v);
    DeviceTiming(c, a, bytes, region, base, cycles);
}

void EmitDeviceStore(JitEmitContext& c, const x86::Gp& address, u32 bytes, const x86::Gp& value, u32 region,
                     const Label& slow, const Label& inDtcm, const Label& other, const AccessCycles& cycles,
                     bool aligned) {
    x86::Compiler& cc = c.cc;
    const Near m = NearGlobal(c, &mmu, sizeof mmu);
    x86::Gp off = jit_emit::NewPtr(cc, "off");
    const x86::Gp a = DeviceAddress(c, address, bytes, true, region, slow, inDtcm, other, aligned);
    // The ARM9's byte stores to palette, VRAM and OAM write nothing.
    if (c.cpuIndex == ARMCPU_ARM7 || bytes > 1) {
        const Label unmapped = cc.newLabel();
        if (region != 3) cc.mov(At(m, (s32)offsetof(MmuState, displayMemoryWritten), 1), 1);
        DeviceOffset(c, m, a, region, off, unmapped, slow);
        const x86::Mem at = At(m, off, 0, BankOf(region), bytes);
        if (bytes == 4)
            cc.mov(at, value);
        else if (bytes == 2)
            cc.mov(at, value.r16());
        else
            cc.mov(at, value.r8());
        if (const u8* code = CodeMapOf(region)) {
            // Jit_ClearVram, Jit_ClearWram: a store over a chunk that holds compiled code drops
            // its blocks.
            x86::Gp map = jit_emit::NewPtr(cc, "map");
            cc.mov(map, imm(reinterpret_cast<uintptr_t>(code)));
            CodeWritten(cc, region, map, off, bytes, unmapped);
        }
        cc.bind(unmapped);
    }
    DeviceTiming(c, a, bytes, region, 2, cycles);
}

void EmitDeviceBlock(JitEmitContext& c, const x86::Gp& first, u64 packed, u32 count, bool up, bool store,
                     u32 region, const Label& slow, const x86::Gp& cycles) {
    x86::Compiler& cc = c.cc;
    const bool arm9 = c.cpuIndex == ARMCPU_ARM9;
    const s32 span = up ? 4 * (s32)(count - 1) : -4 * (s32)(count - 1);
    const Near m = NearGlobal(c, &mmu, sizeof mmu);
    x86::Gp end = jit_emit::NewU32(cc, "end"), t = jit_emit::NewU32(cc, "t");
    // Both ends in the region (and off the data TCM's window); in VRAM both in one page of the
    // map, whose bytes lie in one run, in the ARM7's WRAM both in one repeat of its 64 KB.
    const x86::Gp a = DeviceAddress(c, first, 4, store, region, slow, slow, slow, false);
    cc.lea(end, x86::ptr(a, span));
    if (arm9) EmitDtcmWindowTest(c, end, t, store, 0, x86::CondCode::kE, slow);
    cc.mov(t, end);
    if (region == 6 || region == 3) {
        cc.xor_(t, a);
        cc.cmp(t, region == 3 ? 0xFFFFu : arm9 ? 0x3FFFu : 0x1FFFFu);
        cc.ja(slow);
    } else {
        cc.shr(t, 24);
        cc.cmp(t, region);
        cc.jne(slow);
    }
    if (store && region != 3) cc.mov(At(m, (s32)offsetof(MmuState, displayMemoryWritten), 1), 1);
    // The first word's offset into mmu; an unmapped page reads 0 and takes nothing.
    const Label unmapped = cc.newLabel(), moved = cc.newLabel();
    x86::Gp off = jit_emit::NewPtr(cc, "off"), at = jit_emit::NewPtr(cc, "at"), v = jit_emit::NewU32(cc, "v");
    const s32 bank = BankOf(region);
    DeviceOffset(c, m, a, region, off, unmapped, slow);
    const u8* code = store ? CodeMapOf(region) : nullptr;
    x86::Gp map = jit_emit::NewPtr(cc, "map");
    if (code) cc.mov(map, imm(reinterpret_cast<uintptr_t>(code)));
    for (u32 k = 0; k < count; ++k) {
        const s32 step = up ? 4 * (s32)k : -4 * (s32)k;
        if (region == 6 || region == 3) {
            cc.lea(at, x86::ptr(off, step));
        } else { // each word by its own offset in the 2 KB
            cc.lea(at.r32(), x86::ptr(a, step));
            cc.and_(at.r32(), 0x7FF);
            cc.add(at,
                   (u32)(region == 5 ? offsetof(MmuState, PaletteMemory) : offsetof(MmuState, OamMemory)));
        }
        const x86::Mem reg = jit_emit::Reg(c, (u32)(packed >> (4 * k)) & 15);
        if (store) {
            cc.mov(v, reg);
            cc.mov(At(m, at, 0, bank, 4), v);
            if (code) {
                const Label kept = cc.newLabel();
                CodeWritten(cc, region, map, at, 4, kept);
                cc.bind(kept);
            }
        } else {
            cc.mov(v, At(m, at, 0, bank, 4));
            cc.mov(reg, v);
        }
    }
    cc.jmp(moved);
    cc.bind(unmapped);
    if (!store) {
        cc.xor_(v, v);
        for (u32 k = 0; k < count; ++k)
            cc.mov(jit_emit::Reg(c, (u32)(packed >> (4 * k)) & 15), v);
    }
    cc.bind(moved);
    // Every word waits the region's wait; with advanced timing the first one more unless it
    // follows the last access, and every later one of a decreasing transfer too.
    const u32 wait = DataWaitTable.v[c.cpuIndex][1][region];
    const Near lastData = NearGlobal(c, arm9 ? &memTiming.lastDataAddress9 : &memTiming.lastDataAddress7);
    const x86::Mem last = At(lastData, 0, 4);
    if (c.advanced) {
        const u32 random = arm9 ? 6 : 1;
        x86::Gp previous = jit_emit::NewU32(cc, "previous");
        cc.mov(previous, last);
        cc.add(previous, 4);
        cc.xor_(cycles, cycles);
        cc.cmp(previous, a);
        cc.setne(cycles.r8());
        if (random > 1) cc.imul(cycles, cycles, (s32)random);
        cc.add(cycles, count * wait + (up ? 0 : (count - 1) * random));
    } else {
        cc.mov(cycles, count * wait);
    }
    cc.mov(last, end);
}

} // namespace jit_transfer
