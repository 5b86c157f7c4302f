// The ARM9's view of memory: region dispatch and the ARM9 IO registers.
#include <cstdio>
#include "addons/slot2.h"
#include "core/MMU.h"
#include "core/NDSSystem.h"
#include "core/bus_common.h"
#include "core/bus_shared_io.h"
#include "core/divsqrt.h"
#include "core/dma.h"
#include "core/gamecard.h"
#include "core/gxfifo.h"
#include "core/ipc.h"
#include "core/irq.h"
#include "core/jitclear.h"
#include "gfx3d/gfx3d.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/spi.h"
#include "core/timers.h"
#include "gpu/gpu.h"

using namespace bus;

namespace {
// Values of the debug console's handshake (its own constants; any distinct words do).
constexpr u32 HANDSHAKE_START = 0x2468ACE0;
constexpr u32 HANDSHAKE_FIRST = 0x13579BDF;
constexpr u32 HANDSHAKE_SECOND = 0xFDB97531;

bool DebugConsoleOn() {
    return coreSettings.ensataEmulation;
}

// Word addresses (offset from 0x04000000, >> 2) of 0x04000000-0x04001FFF that accept writes.
struct WriteAcceptance {
    u8 ok[0x800] = {};
    constexpr void Range(u32 from, u32 to) {
        for (u32 a = from; a <= to; a += 4)
            ok[(a & 0x1FFF) >> 2] = 1;
    }
    constexpr WriteAcceptance() {
        Range(0x000, 0x057);
        Range(0x060, 0x06F);
        Range(0x0B0, 0x0EF);
        Range(0x100, 0x10F);
        Range(0x130, 0x130);
        Range(0x180, 0x18B);
        Range(0x1A0, 0x1BB);
        Range(0x204, 0x20B);
        Range(0x210, 0x217);
        Range(0x240, 0x24B);
        Range(0x280, 0x280);
        Range(0x290, 0x2BF);
        Range(0x300, 0x307);
        Range(0x330, 0x343);
        Range(0x350, 0x3BF);
        Range(0x400, 0x473);
        Range(0x480, 0x4AF);
        Range(0x4C0, 0x4D3);
        Range(0x500, 0x507);
        Range(0x540, 0x540);
        Range(0x580, 0x580);
        Range(0x5C0, 0x5CB);
        Range(0x600, 0x600);
        Range(0x610, 0x610);
        Range(0x1000, 0x1000);
        Range(0x1008, 0x1057);
        Range(0x106C, 0x106C);
    }
};
constexpr WriteAcceptance ARM9_WRITABLE{};

bool WriteAccepted(u32 a) {
    const u32 w = a & 0x0FFFFFFC;
    if (w < 0x04002000) return ARM9_WRITABLE.ok[(w & 0x1FFF) >> 2];
    if (w == 0x04100000 || w == 0x04100010) return true;
    if (DebugConsoleOn() && (w == 0x04000640 || w == 0x04FFF000 || w == 0x04FFF010 || w == 0x04FFF200))
        return true;
    return false;
}

// Power gates: a unit switched off in POWCNT1 ignores its registers.
bool PoweredOff(u32 a) {
    const PowerFlags& p = spi.power;
    if (a >= 0x04000008 && a <= 0x0400005F) return !p.engineAEnable;
    if (a >= 0x04001008 && a <= 0x0400105F) return !p.engineBEnable;
    if (a >= 0x04000400 && a <= 0x040006FF) return !p.geometryEnable;
    if (a >= 0x04000320 && a <= 0x040003FF) return !p.renderEnable;
    return false;
}

// 2D engine registers after their bytes were stored.
template <int W> void Latch2D(int engine, u32 off) {
    if (!gpuCore) return;
    Engine2D& e = gpuCore->EngineOf(engine);
    if constexpr (W != 1) {
        if (Touches<W>(off, 0x00, 4)) e.LatchDisplayControl();
        for (int bg = 0; bg < 4; ++bg)
            if (Touches<W>(off, 0x08 + 2 * bg, 2)) e.LatchBgControl(bg);
        for (int bg = 2; bg < 4; ++bg)
            if (Touches<W>(off, 0x08 + 0x10 * bg, 8)) e.LatchAffineOrigin(bg);
        if (engine == 0 && Touches<W>(off, 0x64, 4)) gpuCore->mainEngine.LatchCaptureControl();
        if (Touches<W>(off, 0x6C, 2)) e.LatchMasterBrightness();
    }
    for (int bg = 0; bg < 4; ++bg)
        if (Touches<W>(off, 0x10 + 4 * bg, 4)) e.LatchBgScroll(bg);
    if (Touches<W>(off, 0x48, 2)) e.LatchWindowInside();
    if (Touches<W>(off, 0x4A, 2) || (W == 4 && off == 0x48)) e.LatchWindowOutside();
    if (Touches<W>(off, 0x4C, 4)) e.LatchMosaic();
    if (Touches<W>(off, 0x50, 2)) e.LatchBlendControl();
    if (Touches<W>(off, 0x52, 2) || (W == 4 && off == 0x50)) e.LatchBlendFactors();
    if (Touches<W>(off, 0x54, 2)) e.LatchBrightnessFactor();
}

void Copy3DTables(u32 off) {
    Gfx3DRenderState& rs = liveRenderState;
    const u8* io = mmu.arm9Io;
    if (off >= 0x330 && off < 0x340) {
        for (u32 i = 0; i < 8; ++i)
            rs.edgeColors[i] = ReadLE16(io, 0x330 + 2 * i);
    } else if (off >= 0x350 && off < 0x354) {
        rs.clearColor = ReadLE32(io, 0x350);
    } else if (off >= 0x356 && off < 0x358) {
        rs.clearImageOffset = ReadLE16(io, 0x356);
    } else if (off >= 0x360 && off < 0x380) {
        for (u32 i = 0; i < 32; ++i)
            rs.fogTable[i] = io[0x360 + i];
    } else if (off >= 0x380 && off < 0x3C0) {
        for (u32 i = 0; i < 32; ++i)
            rs.toonTable[i] = ReadLE16(io, 0x380 + 2 * i);
    }
}

template <int W> u32 IoRead(u32 a) {
    const u32 off = a & 0xFFFFFF;
    const u8* io = mmu.arm9Io;
    u32 shared;
    if (ReadSharedIo<ARMCPU_ARM9, W>(off, shared)) return shared;
    switch (off) {
    case 0x006:
    case 0x007:
        if constexpr (W == 2) {
            if (ipc.handshakeState == 1) {
                ipc.handshakeState = 2;
                return 270;
            }
            return lineState.vcount & 0xFFFF;
        }
        if constexpr (W == 1) return (lineState.vcount >> (8 * (off & 1))) & 0xFF;
        break;
    case 0x130:
    case 0x131:
    case 0x132:
    case 0x133:
        lagFlag = 0;
        return Load<W>(io, off);
    case 0x247:
        if constexpr (W == 1) return mmu.wramCnt;
        break;
    case 0x280:
    case 0x281: {
        const u32 v = divSqrt.divCnt.read();
        if constexpr (W == 1)
            return (v >> (8 * (off & 1))) & 0xFF;
        else
            return v;
    }
    case 0x282:
    case 0x283:
        if constexpr (W == 1) {
            std::printf(off == 0x282 ? "ERROR 8bit DIVCNT+2 READ\n" : "ERROR 8bit DIVCNT+3 READ\n");
            return 0;
        }
        if constexpr (W == 2) {
            std::printf("ERROR 16bit DIVCNT+2 READ\n");
            return 0;
        }
        break;
    case 0x2B0:
    case 0x2B1: {
        const u32 v = divSqrt.sqrtCnt.read();
        if constexpr (W == 1)
            return (v >> (8 * (off & 1))) & 0xFF;
        else
            return v;
    }
    case 0x2B2:
    case 0x2B3:
        if constexpr (W == 1) {
            std::printf(off == 0x2B2 ? "ERROR 8bit SQRTCNT+2 READ\n" : "ERROR 8bit SQRTCNT+3 READ\n");
            return 0;
        }
        if constexpr (W == 2) {
            std::printf("ERROR 16bit SQRTCNT+2 READ\n");
            return 0;
        }
        break;
    case 0x304:
    case 0x305:
    case 0x306:
    case 0x307: {
        const u32 v = PowCnt1_Read();
        if constexpr (W == 4)
            return v;
        else if constexpr (W == 2)
            return (off & 2) ? 0 : v;
        else
            return (v >> (8 * (off & 3))) & 0xFF;
    }
    case 0x360:
        return 0;
    case 0x600:
        return gxStatus.read(W * 8, a);
    case 0x601:
    case 0x602:
    case 0x603:
        if constexpr (W == 1) return gxStatus.read(8, a);
        break;
    case 0x604:
        if constexpr (W == 4) return Gfx3D_GetListPolygonCount() | Gfx3D_GetListVertexCount() << 16;
        if constexpr (W == 2) return 0;
        break;
    case 0x606:
        if constexpr (W == 2) return 0;
        break;
    case 0x4000:
        if constexpr (W == 4)
            if (coreSettings.consoleType == CONSOLE_TYPE_DSI) return 1;
        break;
    case 0x4008:
        if constexpr (W == 4)
            if (coreSettings.consoleType == CONSOLE_TYPE_DSI) return 0x8000;
        break;
    case 0x100000:
        if constexpr (W == 4) return IpcFifo_Receive(ARMCPU_ARM9);
        break;
    case 0x100010:
        if constexpr (W == 4) return Mmu_ReadCardData<ARMCPU_ARM9>();
        break;
    case 0xFFF200:
        if constexpr (W == 4) return 1;
        break;
    default:
        break;
    }
    // Only the low registers have range rules; everything else is the stored value.
    if (off < 0x6A4) {
        if (off >= 0x010 && off < 0x020) return 0;
        if (W == 1 && off >= 0x061 && off < 0x080) return 0;
        if (off >= 0x0B0 && off < 0x0E0) return Dma_ReadRegister(ARMCPU_ARM9, W * 8, a);
        if (off >= 0x100 && off < 0x110) return ReadTimerIo<ARMCPU_ARM9, W>(io, off);
        if (W != 1 && off >= 0x360 && off < 0x380) return 0;
        if constexpr (W == 4) {
            if (off >= 0x620 && off < 0x630) return Gfx3D_GetPosTestWord((off - 0x620) >> 2);
            if (off >= 0x640 && off < 0x680) return (u32)Gfx3D_ReadClipMatrixResult((off - 0x640) >> 2);
            if (off >= 0x680) {
                return (u32)Gfx3D_ReadVectorMatrixResult((off - 0x680) >> 2);
            }
        }
    } else if (off >= 0x1010 && off < 0x1020) {
        return 0;
    }
    return Load<W>(io, off);
}

template <int W> void WriteTimers(u32 off, u32 val) {
    if constexpr (W == 1)
        mmu.arm9Io[off] = (u8)val;
    else
        WriteTimerIo<ARMCPU_ARM9, W>(mmu.arm9Io, off, val);
}

// IPCSYNC (the debug console's handshake may swallow one write; the IPC unit decides).
void IpcSyncWrite(u16 value) {
    IpcSync_Write(ARMCPU_ARM9, value);
}

// The division starts only on 32-bit operand writes; 16-bit ones are reported.
template <int W> void WriteDivSqrtOperand(u32 off, u32 val) {
    Store<W>(mmu.arm9Io, off, val);
    if constexpr (W == 4) {
        if (off >= 0x290 && off < 0x2A0)
            Div_Start();
        else if (off >= 0x2B8 && off < 0x2C0)
            Sqrt_Start();
    } else if constexpr (W == 2) {
        if (off == 0x290 || off == 0x292 || off == 0x294)
            std::printf("DIV: 16 write NUMER %08X. PLEASE REPORT! \n", val);
        else if (off == 0x298 || off == 0x29A || off == 0x29C)
            std::printf("DIV: 16 write DENOM %08X. PLEASE REPORT! \n", val);
    }
}

template <int W> void IoWrite(u32 a, u32 val) {
    const u32 off = a & 0xFFFFFF;
    u8* io = mmu.arm9Io;

    if (DebugConsoleOn()) {
        if (off == 0xFFF000 && W == 1) {
            std::printf("%c", (int)(val & 0xFF));
            std::fflush(stdout);
            return;
        }
        if constexpr (W == 4) {
            if (off == 0x640 && val == HANDSHAKE_START) {
                std::printf("ENSATA HANDSHAKE BEGIN\n");
                ipc.handshakeState = 1;
                return;
            }
            if (off == 0xFFF010) {
                if (ipc.handshakeState == 2 && val == HANDSHAKE_FIRST)
                    ipc.handshakeState = 3;
                else if (ipc.handshakeState == 3 && val == HANDSHAKE_SECOND) {
                    std::printf("ENSATA HANDSHAKE COMPLETE\n");
                    ipc.handshakeState = 4;
                }
                return;
            }
        }
    }
    if (!WriteAccepted(a)) return;
    if (PoweredOff(a)) return;

    if (off >= 0x0B0 && off < 0x0E0) {
        Dma_WriteRegister(ARMCPU_ARM9, W * 8, a, val);
        return;
    }

    // 2D engines: stored first, then latched.
    if (off < 0x070 || (off >= 0x1000 && off < 0x1070)) {
        const int engine = off >= 0x1000 ? 1 : 0;
        const u32 reg = off & 0xFFF;
        if (engine == 0 && reg >= 0x60 && reg < 0x64) {
            if constexpr (W == 1) {
                io[off] = (u8)(off == 0x61 ? (val & 0xCF) : val);
            } else if constexpr (W == 2) {
                WriteLE16(io, off, (u16)(off == 0x60 ? (val & 0xCFFF) : val));
            } else {
                WriteLE32(io, off, val & 0xFFFFCFFF);
            }
            Gfx3D_LatchDisp3dControl();
            return;
        }
        if (engine == 0 && reg >= 0x68 && reg < 0x6C) {
            Store<W>(io, off, val);
            if constexpr (W == 4)
                DispFifo_Push(val);
            else
                DispFifo_WriteLane(W * 8, a, val);
            return;
        }
        Store<W>(io, off, val);
        Latch2D<W>(engine, reg);
        return;
    }

    if (WriteSharedIo<ARMCPU_ARM9, W>(io, off, val)) return;
    switch (off) {
    case 0x180:
    case 0x181:
        IpcSyncWrite(IpcSyncValue<W>(io, off, val));
        return;
    case 0x204:
        if constexpr (W == 2) {
            WriteLE16(io, 0x204, (u16)val);
            const u16 own7 = ReadLE16(mmu.arm7Io, 0x204);
            WriteLE16(mmu.arm7Io, 0x204, (u16)((val & ~0x7Fu) | (own7 & 0x7F)));
            return;
        }
        break;
    case 0x214:
    case 0x215:
    case 0x216:
    case 0x217: {
        // The geometry-FIFO bit is a condition, not a latched flag: never acknowledged.
        u32 bits = val << (8 * (off & 3));
        bits &= ~IRQ_GXFIFO_MASK;
        if constexpr (W == 1) io[off] = (u8)val;
        Irq_WriteIF(ARMCPU_ARM9, bits);
        return;
    }
    case 0x280:
    case 0x281:
    case 0x282:
    case 0x283:
        if constexpr (W == 1) {
            static const char* const MSG[4] = {"ERROR 8bit DIVCNT WRITE\n", "ERROR 8bit DIVCNT+1 WRITE\n",
                                               "ERROR 8bit DIVCNT+2 WRITE\n", "ERROR 8bit DIVCNT+3 WRITE\n"};
            std::printf("%s", MSG[off & 3]);
            return;
        }
        if (off == 0x280) {
            if constexpr (W == 2)
                Div_WriteControl16((u16)val);
            else
                divSqrt.divCnt.write((u16)val);
            return;
        }
        break;
    case 0x2B0:
    case 0x2B1:
    case 0x2B2:
    case 0x2B3:
        if constexpr (W == 1) {
            static const char* const MSG[4] = {"ERROR 8bit SQRTCNT WRITE\n", "ERROR 8bit SQRTCNT1 WRITE\n",
                                               "ERROR 8bit SQRTCNT2 WRITE\n", "ERROR 8bit SQRTCNT3 WRITE\n"};
            std::printf("%s", MSG[off & 3]);
            return;
        }
        if (off == 0x2B0) {
            if constexpr (W == 2)
                Sqrt_WriteControl16((u16)val);
            else
                divSqrt.sqrtCnt.write((u16)val);
            return;
        }
        break;
    case 0x304:
        if constexpr (W == 1) {
            PowCnt1_WriteByte(0, (u8)val);
            io[off] = (u8)val;
        } else {
            PowCnt1_WriteByte(0, (u8)val);
            PowCnt1_WriteByte(1, (u8)(val >> 8));
            if constexpr (W == 4) WriteLE32(io, off, val);
        }
        return;
    case 0x340:
        Store<W>(io, off, val);
        if constexpr (W != 1) liveRenderState.alphaTestRef = val & 0x1F;
        return;
    case 0x354:
    case 0x355:
        Store<W>(io, off, val);
        if (W != 1 || off == 0x355)
            liveRenderState.clearDepth = Gfx3D_ClearDepth(ReadLE16(io, 0x354) & 0x7FFF);
        if constexpr (W == 4) Copy3DTables(0x356);
        return;
    case 0x358:
        Store<W>(io, off, val);
        if constexpr (W != 1) liveRenderState.fogColor = val;
        return;
    case 0x35C:
        Store<W>(io, off, val);
        if constexpr (W != 1) liveRenderState.fogOffset = val & 0x7FFF;
        return;
    case 0x600:
        gxStatus.write(W * 8, a, val);
        Store<W>(io, off, val);
        return;
    case 0x601:
    case 0x602:
    case 0x603:
        if constexpr (W == 1) {
            gxStatus.write(8, a, val);
            io[off] = (u8)val;
            return;
        }
        break;
    case 0x100010:
        if constexpr (W == 4) Mmu_WriteCardData<ARMCPU_ARM9>(val);
        return;
    default:
        break;
    }

    if (off >= 0x240 && off < 0x24A) {
        for (u32 i = 0; i < (u32)W; ++i) {
            const u32 reg = off + i;
            if (reg >= 0x24A) break;
            Vram_WriteBankControl(reg - 0x240, (u8)(val >> (8 * i)));
        }
        Store<W>(io, off, val);
        return;
    }
    if (off >= 0x100 && off < 0x110) {
        WriteTimers<W>(off, val);
        return;
    }
    if (off >= 0x290 && off < 0x2C0) {
        WriteDivSqrtOperand<W>(off, val);
        return;
    }
    if (off >= 0x360 && off < 0x380) {
        u32 v = val;
        if constexpr (W == 2)
            v &= 0x7F7F;
        else if constexpr (W == 4)
            v &= 0x7F7F7F7F;
        else
            v &= 0x7F;
        Store<W>(io, off, v);
        Copy3DTables(off);
        return;
    }
    if ((off >= 0x330 && off < 0x340) || (off >= 0x350 && off < 0x358) || (off >= 0x380 && off < 0x3C0)) {
        Store<W>(io, off, val);
        Copy3DTables(off);
        return;
    }
    if constexpr (W == 4) {
        if (off >= 0x400 && off < 0x440) {
            Store<W>(io, off, val);
            GxFifo_WritePacked(val);
            return;
        }
        if (off >= 0x440 && off < 0x5CC) {
            Store<W>(io, off, val);
            GxFifo_WriteDirect(a, val);
            return;
        }
    }
    Store<W>(io, off, val);
}

bool Slot2OwnedByArm7() {
    return mmu.arm9Io[0x204] & 0x80;
}

u32 SharedWramOffset(u32 a, bool& mapped) {
    mapped = true;
    switch (mmu.wramCnt & 3) {
    case 0:
        return a & 0x7FFF;
    case 1:
        return 0x4000 + (a & 0x3FFF);
    case 2:
        return a & 0x3FFF;
    default:
        mapped = false;
        return 0;
    }
}

template <int W> u32 Read(u32 addr) {
    const u32 a = Align<W>(addr);
    if (a < 0x02000000) {
        // Outside the instruction-TCM window (or in its load mode) nothing answers here.
        return a < mmu.itcmReadLimit ? Load<W>(mmu.itcm, a & 0x7FFF) : 0;
    }
    if (a >= 0x08000000 && a <= 0x0A00FFFF) {
        if (Slot2OwnedByArm7()) return 0;
        return Slot2Read<ARMCPU_ARM9, W>(a);
    }
    const u32 region = a >> 24;
    if (region == 4) return IoRead<W>(a);
    if (region == 3) {
        bool mapped;
        const u32 o = SharedWramOffset(a, mapped);
        return mapped ? Load<W>(mmu.sharedWram, o) : 0;
    }
    if (region == 6) {
        u32 o;
        return Vram_TranslateArm9(a, o) ? Load<W>(mmu.vram, o) : 0;
    }
    return TableRead<ARMCPU_ARM9, W>(a);
}

template <int W> void Write(u32 addr, u32 val) {
    const u32 a = Align<W>(addr);
    if (a < 0x02000000) {
        if (a < mmu.itcmWriteLimit) {
            Store<W>(mmu.itcm, a & 0x7FFF, val);
            Jit_ClearItcm(a, W);
        }
        return;
    }
    if (a >= 0x08000000 && a <= 0x0A00FFFF) {
        if (!Slot2OwnedByArm7()) Slot2Write<ARMCPU_ARM9, W>(a, val);
        return;
    }
    const u32 region = a >> 24;
    if (region == 4) {
        IoWrite<W>(a, val);
        return;
    }
    if (W == 1 && region >= 5 && region <= 7) return; // byte writes to palette, VRAM, OAM
    if (region == 7) {
        Store<W>(mmu.OamMemory, a & 0x7FF, val);
        return;
    }
    if (region == 3) {
        bool mapped;
        const u32 o = SharedWramOffset(a, mapped);
        if (!mapped) return;
        Store<W>(mmu.sharedWram, o, val);
        Jit_ClearPage(ARMCPU_ARM9, a, W);
        return;
    }
    if (region == 6) {
        u32 o;
        if (!Vram_TranslateArm9(a, o)) return;
        Store<W>(mmu.vram, o, val);
        Jit_ClearPage(ARMCPU_ARM9, a, W);
        return;
    }
    TableWrite<ARMCPU_ARM9, W>(a, val);
    Jit_ClearPage(ARMCPU_ARM9, a, W);
}
} // namespace

u8 Mmu_Read8_Arm9(u32 addr) {
    return (u8)Read<1>(addr);
}
u16 Mmu_Read16_Arm9(u32 addr) {
    return (u16)Read<2>(addr);
}
u32 Mmu_Read32_Arm9(u32 addr) {
    return Read<4>(addr);
}
void Mmu_Write8_Arm9(u32 addr, u8 val) {
    Write<1>(addr, val);
}
void Mmu_Write16_Arm9(u32 addr, u16 val) {
    Write<2>(addr, val);
}
void Mmu_Write32_Arm9(u32 addr, u32 val) {
    Write<4>(addr, val);
}
