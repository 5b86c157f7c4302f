// The ARM9's IO registers and its side of the slot-2 device, behind the memory map's ports.
#include <cstdio>
#include "addons/slot2.h"
#include "core/MMU.h"
#include "core/bus_common.h"
#include "core/divsqrt.h"
#include "core/dma.h"
#include "core/gamecard.h"
#include "core/gxfifo.h"
#include "core/io_registers.h"
#include "core/ipc.h"
#include "core/irq.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/timers.h"
#include "gfx3d/gfx3d.h"
#include "gpu/display_fifo.h"
#include "gpu/gpu.h"
#include "iomap/iomap.h"
#include "iomap/shared_io.h"
#include "iomap/spi_bus.h"

using namespace bus;

namespace {
// Values of the debug console's handshake (its own constants; any distinct words do).
constexpr u32 HANDSHAKE_START = 0x2468ACE0;
// DebugConsoleWrite expects this word before HANDSHAKE_SECOND; in the other order neither moves
// the handshake on.
constexpr u32 HANDSHAKE_FIRST = 0x13579BDF;
constexpr u32 HANDSHAKE_SECOND = 0xFDB97531;

bool DebugConsoleOn() {
    return coreSettings.ensataEmulation;
}

// Words of IO offsets 0x0000-0x1FFF that accept writes.
struct WriteAcceptance {
    // 0x800 words of 4 bytes cover offsets up to 0x1FFF, enough for both 2D engines' register
    // blocks.
    u8 ok[0x800] = {};
    // The words from register `first` to the one holding the `size` bytes of register `last`.
    constexpr void Range(u32 first, u32 last, u32 size = 4) {
        for (u32 a = first; a < last + size; a += 4)
            ok[(a & 0x1FFF) >> 2] = 1;
    }
    constexpr WriteAcceptance() {
        // Runs twice, with 0 and with IO_ENGINE_B, to mark the registers that both engines have.
        // Those marked after the loop exist once, so engine B's counterparts of them stay refused.
        for (u32 engine = 0; engine <= IO_ENGINE_B; engine += IO_ENGINE_B) {
            Range(engine + REG_DISPCNT, engine + REG_DISPCNT);
            Range(engine + REG_BG0CNT, engine + REG_BLDY);
            Range(engine + REG_MASTER_BRIGHT, engine + REG_MASTER_BRIGHT);
        }
        Range(REG_DISPSTAT, REG_DISPSTAT);
        Range(REG_DISP3DCNT, REG_DISP_MMEM_FIFO);
        Range(REG_DMA0SAD, REG_DMA3FILL);
        Range(REG_TM0CNT_L, REG_TM3CNT_L);
        Range(REG_KEYINPUT, REG_KEYINPUT);
        Range(REG_IPCSYNC, REG_IPCFIFOSEND);
        Range(REG_AUXSPICNT, REG_CARD_SEED1_H, 2);
        Range(REG_EXMEMCNT, REG_IME);
        Range(REG_IE, REG_IF);
        Range(REG_VRAMCNT_A, REG_VRAMCNT_I, 1);
        Range(REG_DIVCNT, REG_DIVCNT);
        // Size 8 takes in both words of the 64-bit square root operand; with the default its upper
        // word would be refused.
        Range(REG_DIV_NUMER, REG_SQRT_PARAM, 8);
        Range(REG_POSTFLG, REG_POWCNT1);
        Range(REG_EDGE_COLOR, REG_ALPHA_TEST_REF);
        Range(REG_CLEAR_COLOR, REG_TOON_TABLE, 2 * TOON_TABLE_COUNT);
        Range(REG_GXFIFO, REG_MTX_TRANS);
        Range(REG_COLOR, REG_PLTT_BASE);
        Range(REG_DIF_AMB, REG_SHININESS);
        Range(REG_BEGIN_VTXS, REG_END_VTXS);
        Range(REG_SWAP_BUFFERS, REG_SWAP_BUFFERS);
        Range(REG_VIEWPORT, REG_VIEWPORT);
        Range(REG_BOX_TEST, REG_VEC_TEST);
        Range(REG_GXSTAT, REG_GXSTAT);
        Range(REG_DISP_1DOT_DEPTH, REG_DISP_1DOT_DEPTH);
    }
};
constexpr WriteAcceptance ARM9_WRITABLE{};

bool WriteAccepted(u32 a) {
    const u32 w = (a & 0x0FFFFFFC) - IO_BASE;
    if (w < 0x2000) return ARM9_WRITABLE.ok[w >> 2];
    // These two ports lie beyond the table and are named one by one. The debug ports count as
    // writable only while the debug console is on.
    if (w == REG_IPCFIFORECV || w == REG_CARD_DATA) return true;
    if (DebugConsoleOn() && (w == REG_DEBUG_HANDSHAKE || w == REG_DEBUG_PRINT ||
                             w == REG_DEBUG_HANDSHAKE_ACK || w == REG_DEBUG_READY))
        return true;
    return false;
}

// Power gates: a unit switched off in POWCNT1 ignores its registers.
bool PoweredOff(u32 a) {
    const PowerFlags& p = spi.power;
    const u32 off = a - IO_BASE;
    if (off >= IO_ENGINE_A_GATED_FIRST && off <= IO_ENGINE_A_GATED_LAST) return !p.engineAEnable;
    // Engine B's gated range is engine A's shifted by IO_ENGINE_B, with its own enable flag.
    if (off >= IO_ENGINE_B + IO_ENGINE_A_GATED_FIRST && off <= IO_ENGINE_B + IO_ENGINE_A_GATED_LAST)
        return !p.engineBEnable;
    if (off >= IO_GEOMETRY_3D_FIRST && off <= IO_GEOMETRY_3D_LAST) return !p.geometryEnable;
    if (off >= IO_RENDER_3D_FIRST && off <= IO_RENDER_3D_LAST) return !p.renderEnable;
    return false;
}

// 2D engine registers after their bytes were stored.
template <int W> void Latch2D(int engine, u32 off) {
    if (!gpuCore) return;
    Engine2D& e = gpuCore->EngineOf(engine);
    // Byte writes to the registers in this block are stored without being latched; a halfword or
    // word write passes them on to the engine.
    if constexpr (W != 1) {
        if (Touches<W>(off, REG_DISPCNT, 4)) e.LatchDisplayControl();
        for (int bg = 0; bg < 4; ++bg)
            if (Touches<W>(off, REG_BG0CNT + 2 * bg, 2)) e.LatchBgControl(bg);
        // Only the main engine has a capture unit, hence the test for engine 0.
        if (engine == 0 && Touches<W>(off, REG_DISPCAPCNT, 4)) gpuCore->mainEngine.LatchCaptureControl();
        if (Touches<W>(off, REG_MASTER_BRIGHT, 2)) e.LatchMasterBrightness();
    }
    // One call serves both backgrounds' origins, so it passes the offset and width to tell which
    // part was written.
    if (Touches<W>(off, REG_BG2X, 8) || Touches<W>(off, REG_BG3X, 8)) e.LatchAffineOrigin(off, W);
    for (int bg = 0; bg < 4; ++bg)
        if (Touches<W>(off, REG_BG0HOFS + 4 * bg, 4)) e.LatchBgScroll(bg);
    if (Touches<W>(off, REG_WININ, 2)) e.LatchWindowInside();
    // The second condition names the word write that starts at REG_WININ and also covers
    // REG_WINOUT two bytes above. The blend factors above REG_BLDCNT are treated the same way
    // below.
    if (Touches<W>(off, REG_WINOUT, 2) || (W == 4 && off == REG_WININ)) e.LatchWindowOutside();
    if (Touches<W>(off, REG_MOSAIC, 4)) e.LatchMosaic();
    if (Touches<W>(off, REG_BLDCNT, 2)) e.LatchBlendControl();
    if (Touches<W>(off, REG_BLDALPHA, 2) || (W == 4 && off == REG_BLDCNT)) e.LatchBlendFactors();
    if (Touches<W>(off, REG_BLDY, 2)) e.LatchBrightnessFactor();
}

// `off` only selects the table; the contents come from the stored bytes, which must be written
// beforehand. The selected table is copied whole, so a write to one toon entry refreshes all
// TOON_TABLE_COUNT of them. An offset outside these ranges copies nothing.
void Copy3DTables(u32 off) {
    Gfx3DRenderState& rs = liveRenderState;
    const u8* io = mmu.arm9Io;
    if (off >= REG_EDGE_COLOR && off < REG_ALPHA_TEST_REF) {
        for (u32 i = 0; i < EDGE_COLOR_COUNT; ++i)
            rs.edgeColors[i] = ReadLE16(io, REG_EDGE_COLOR + 2 * i);
    } else if (off >= REG_CLEAR_COLOR && off < REG_CLEAR_DEPTH) {
        rs.clearColor = ReadLE32(io, REG_CLEAR_COLOR);
    } else if (off >= REG_CLRIMAGE_OFFSET && off < REG_FOG_COLOR) {
        rs.clearImageOffset = ReadLE16(io, REG_CLRIMAGE_OFFSET);
    } else if (off >= REG_FOG_TABLE && off < REG_TOON_TABLE) {
        for (u32 i = 0; i < FOG_TABLE_SIZE; ++i)
            rs.fogTable[i] = io[REG_FOG_TABLE + i];
    } else if (off >= REG_TOON_TABLE && off < REG_TOON_TABLE_END) {
        for (u32 i = 0; i < TOON_TABLE_COUNT; ++i)
            rs.toonTable[i] = ReadLE16(io, REG_TOON_TABLE + 2 * i);
    }
}

template <int W> u32 IoRead(u32 a) {
    // When the hook is set, it runs before the register is touched, so it still sees the state
    // from before this access. IoWrite does the same, even for writes it goes on to refuse.
    if (VL_UNLIKELY(arm9IoSettle != nullptr) && Arm9IoChangesArm7View(a, false)) arm9IoSettle();
    // Keeps 24 bits, against 16 on the ARM7, so the FIFO and card ports can be ordinary cases
    // below.
    const u32 off = a & 0xFFFFFF;
    const u8* io = mmu.arm9Io;
    u32 shared;
    if (ReadSharedIo<ARMCPU_ARM9, W>(off, shared)) return shared;
    switch (off) {
    case REG_VCOUNT:
    case REG_VCOUNT + 1:
        if constexpr (W == 2) {
            // A step of the debug handshake: after the start word, the next halfword read gives
            // 270, which no real line reaches since the last is 262. It moves the state to 2, so
            // the following read returns the real line again.
            if (ipc.handshakeState == 1) {
                ipc.handshakeState = 2;
                return 270;
            }
            return lineState.vcount & 0xFFFF;
        }
        if constexpr (W == 1) return (lineState.vcount >> (8 * (off & 1))) & 0xFF;
        break;
    case REG_KEYINPUT:
    case REG_KEYINPUT + 1:
    case REG_KEYCNT:
    case REG_KEYCNT + 1:
        // Notes that the program has looked at the keys, besides returning the stored value.
        lagFlag = 0;
        return Load<W>(io, off);
    case REG_WRAMCNT:
        if constexpr (W == 1) return mmu.wramCnt;
        break;
    case REG_DIVCNT:
    case REG_DIVCNT + 1: {
        // Taken from the maths unit, since control writes go there and not into the stored bytes.
        const u32 v = divSqrt.divCnt.read();
        if constexpr (W == 1)
            return (v >> (8 * (off & 1))) & 0xFF;
        else
            return v;
    }
    case REG_DIVCNT + 2:
    case REG_DIVCNT + 3:
        if constexpr (W == 1) {
            std::printf(off == REG_DIVCNT + 2 ? "ERROR 8bit DIVCNT+2 READ\n" : "ERROR 8bit DIVCNT+3 READ\n");
            return 0;
        }
        if constexpr (W == 2) {
            std::printf("ERROR 16bit DIVCNT+2 READ\n");
            return 0;
        }
        break;
    case REG_SQRTCNT:
    case REG_SQRTCNT + 1: {
        const u32 v = divSqrt.sqrtCnt.read();
        if constexpr (W == 1)
            return (v >> (8 * (off & 1))) & 0xFF;
        else
            return v;
    }
    case REG_SQRTCNT + 2:
    case REG_SQRTCNT + 3:
        if constexpr (W == 1) {
            std::printf(off == REG_SQRTCNT + 2 ? "ERROR 8bit SQRTCNT+2 READ\n"
                                               : "ERROR 8bit SQRTCNT+3 READ\n");
            return 0;
        }
        if constexpr (W == 2) {
            std::printf("ERROR 16bit SQRTCNT+2 READ\n");
            return 0;
        }
        break;
    case REG_POWCNT1:
    case REG_POWCNT1 + 1:
    case REG_POWCNT1 + 2:
    case REG_POWCNT1 + 3: {
        // With 0x820F in the register, a halfword read gives 0x820F at the base and 0 at + 2,
        // while a byte read at + 1 gives 0x82.
        const u32 v = PowCnt1_Read();
        if constexpr (W == 4)
            return v;
        else if constexpr (W == 2)
            return (off & 2) ? 0 : v;
        else
            return (v >> (8 * (off & 3))) & 0xFF;
    }
    case REG_FOG_TABLE:
        return 0;
    case REG_GXSTAT:
        // The status object is asked for its present value; the bytes stored by writes are not
        // used. Its width argument is in bits.
        return gxStatus.read(W * 8, a);
    case REG_GXSTAT + 1:
    case REG_GXSTAT + 2:
    case REG_GXSTAT + 3:
        if constexpr (W == 1) return gxStatus.read(8, a);
        break;
    case REG_RAM_COUNT:
        // Polygons fill the lower half and vertices the upper: 100 polygons and 300 vertices read
        // as 0x012C0064.
        if constexpr (W == 4) return Gfx3D_GetListPolygonCount() | Gfx3D_GetListVertexCount() << 16;
        if constexpr (W == 2) return 0;
        break;
    case REG_RAM_COUNT + 2:
        if constexpr (W == 2) return 0;
        break;
    case REG_DSI_SCFG_A9ROM:
        // Answers only when the console type is DSi; otherwise the read ends at the stored value.
        // REG_DSI_SCFG_CLK follows the same rule.
        if constexpr (W == 4)
            if (coreSettings.consoleType == CONSOLE_TYPE_DSI) return 1;
        break;
    case REG_DSI_SCFG_CLK:
        if constexpr (W == 4)
            if (coreSettings.consoleType == CONSOLE_TYPE_DSI) return 0x8000;
        break;
    case REG_IPCFIFORECV:
        if constexpr (W == 4) return IpcFifo_Receive(ARMCPU_ARM9);
        break;
    case REG_CARD_DATA:
        if constexpr (W == 4) return Mmu_ReadCardData<ARMCPU_ARM9>();
        break;
    case REG_DEBUG_READY:
        // Reads 1 whether or not the debug console is switched on, unlike writes to these ports.
        if constexpr (W == 4) return 1;
        break;
    default:
        break;
    }
    // Only the low registers have range rules; everything else is the stored value.
    if (off < REG_3D_END) {
        if (off >= REG_BG0HOFS && off < REG_BG2PA) return 0; // the scroll registers are write-only
        if (W == 1 && off > REG_DISP3DCNT && off < 0x080) return 0;
        if (off >= REG_DMA0SAD && off < REG_DMA_END) return Dma_ReadRegister(ARMCPU_ARM9, W * 8, a);
        if (off >= REG_TM0CNT_L && off < REG_TIMERS_END) return ReadTimerIo<ARMCPU_ARM9, W>(io, off);
        if (W != 1 && off >= REG_FOG_TABLE && off < REG_TOON_TABLE) return 0;
        // The result registers are computed by the 3D unit and read by word index: offset 0x14
        // into the clip matrix gives element 5. Narrower reads fall through to the stored bytes.
        if constexpr (W == 4) {
            if (off >= REG_POS_RESULT && off < REG_VEC_RESULT)
                return Gfx3D_GetPosTestWord((off - REG_POS_RESULT) >> 2);
            if (off >= REG_CLIPMTX_RESULT && off < REG_VECMTX_RESULT)
                return (u32)Gfx3D_ReadClipMatrixResult((off - REG_CLIPMTX_RESULT) >> 2);
            // Needs no upper bound of its own, because the enclosing test already keeps `off`
            // below REG_3D_END.
            if (off >= REG_VECMTX_RESULT) {
                return (u32)Gfx3D_ReadVectorMatrixResult((off - REG_VECMTX_RESULT) >> 2);
            }
        }
    } else if (off >= IO_ENGINE_B + REG_BG0HOFS && off < IO_ENGINE_B + REG_BG2PA) {
        // Engine B's scroll registers are write-only too. They lie above REG_3D_END, so the rule
        // for engine A does not reach them.
        return 0;
    }
    return Load<W>(io, off);
}

// IPCSYNC (the debug console's handshake may swallow one write; the IPC unit decides).
void IpcSyncWrite(u16 value) {
    IpcSync_Write(ARMCPU_ARM9, value);
}

// The division starts only on 32-bit operand writes; 16-bit ones are reported.
template <int W> void WriteDivSqrtOperand(u32 off, u32 val) {
    Store<W>(mmu.arm9Io, off, val);
    if constexpr (W == 4) {
        if (off >= REG_DIV_NUMER && off < REG_DIV_RESULT)
            Div_Start();
        else if (off >= REG_SQRT_PARAM && off < REG_MATHS_END)
            Sqrt_Start();
    } else if constexpr (W == 2) {
        // The top halfword of each operand is not reported.
        if (off >= REG_DIV_NUMER && off < REG_DIV_NUMER + 6)
            std::printf("DIV: 16 write NUMER %08X. PLEASE REPORT! \n", val);
        else if (off >= REG_DIV_DENOM && off < REG_DIV_DENOM + 6)
            std::printf("DIV: 16 write DENOM %08X. PLEASE REPORT! \n", val);
    }
}

// The debug console's print and handshake ports; true where the write was one of them.
template <int W> VL_FORCEINLINE bool DebugConsoleWrite(u32 off, u32 val) {
    // One character per byte write, flushed at once so that text without a line end still appears.
    if (off == REG_DEBUG_PRINT && W == 1) {
        std::printf("%c", (int)(val & 0xFF));
        std::fflush(stdout);
        return true;
    }
    if constexpr (W == 4) {
        // The start word sets state 1 from any state, so a program can begin again. Another value
        // at this port returns false and takes the normal write path.
        if (off == REG_DEBUG_HANDSHAKE && val == HANDSHAKE_START) {
            std::printf("ENSATA HANDSHAKE BEGIN\n");
            ipc.handshakeState = 1;
            return true;
        }
        // State 2 is reached only through the special VCOUNT read in IoRead, then FIRST leads to 3
        // and SECOND to 4. A wrong word leaves the state as it was, but the write is still
        // consumed.
        if (off == REG_DEBUG_HANDSHAKE_ACK) {
            if (ipc.handshakeState == 2 && val == HANDSHAKE_FIRST)
                ipc.handshakeState = 3;
            else if (ipc.handshakeState == 3 && val == HANDSHAKE_SECOND) {
                std::printf("ENSATA HANDSHAKE COMPLETE\n");
                ipc.handshakeState = 4;
            }
            return true;
        }
    }
    return false;
}

// The 2D engines' registers (with the 3D control, the display FIFO and the brightness among the
// main engine's): stored first, then latched.
template <int W> VL_FORCEINLINE void WriteEngineIo(u8* io, u32 a, u32 off, u32 val) {
    const int engine = off >= IO_ENGINE_B ? 1 : 0;
    // Gives the offset within one engine's block; the mask works because IO_ENGINE_B is a power of
    // two. Offset 0x1010 becomes engine 1, register 0x010.
    const u32 reg = off & (IO_ENGINE_B - 1);
    // DISPSTAT and VCOUNT draw nothing.
    if (gpuCore && (reg & ~3u) != REG_DISPSTAT) gpuCore->displayRegistersWritten = 1;
    if (engine == 0 && reg >= REG_DISP3DCNT && reg < REG_DISPCAPCNT) {
        // The acknowledge bits are not stored.
        if constexpr (W == 1) {
            // The mask is 16 bits wide, so a byte write to the upper half uses its upper eight
            // bits. In the word case 0xFFFF0000 preserves the halfword above, which is not part of
            // the control register.
            io[off] = (u8)(off == REG_DISP3DCNT + 1 ? (val & (DISP3DCNT_WRITABLE >> 8)) : val);
        } else if constexpr (W == 2) {
            WriteLE16(io, off, (u16)(off == REG_DISP3DCNT ? (val & DISP3DCNT_WRITABLE) : val));
        } else {
            WriteLE32(io, off, val & (0xFFFF0000 | DISP3DCNT_WRITABLE));
        }
        Gfx3D_LatchDisp3dControl();
        return;
    }
    if (engine == 0 && reg >= REG_DISP_MMEM_FIFO && reg < REG_MASTER_BRIGHT) {
        Store<W>(io, off, val);
        // A full word is one FIFO entry. Narrower writes hand over their width in bits and their
        // address, which says which lane of the entry they fill.
        if constexpr (W == 4)
            DispFifo_Push(val);
        else
            DispFifo_WriteLane(W * 8, a, val);
        return;
    }
    Store<W>(io, off, val);
    Latch2D<W>(engine, reg);
}

template <int W> void IoWrite(u32 a, u32 val) {
    if (VL_UNLIKELY(arm9IoSettle != nullptr) && Arm9IoChangesArm7View(a, true)) arm9IoSettle();
    const u32 off = a & 0xFFFFFF;
    u8* io = mmu.arm9Io;

    // The order matters. Debug writes are consumed first so they leave no stored bytes; then the
    // acceptance table and the power gates must both pass before any handler runs. A refused write
    // changes neither the stored value nor the unit.
    if (DebugConsoleOn() && DebugConsoleWrite<W>(off, val)) return;
    if (!WriteAccepted(a)) return;
    if (PoweredOff(a)) return;

    if (off >= REG_DMA0SAD && off < REG_DMA_END) {
        Dma_WriteRegister(ARMCPU_ARM9, W * 8, a, val);
        return;
    }

    if (off < ENGINE_IO_SIZE || (off >= IO_ENGINE_B && off < IO_ENGINE_B + ENGINE_IO_SIZE)) {
        WriteEngineIo<W>(io, a, off, val);
        return;
    }

    if (WriteSharedIo<ARMCPU_ARM9, W>(io, off, val)) return;
    switch (off) {
    case REG_IPCSYNC:
    case REG_IPCSYNC + 1:
        IpcSyncWrite(IpcSyncValue<W>(io, off, val));
        return;
    case REG_EXMEMCNT:
        if constexpr (W == 2) {
            // The ARM9 sets its whole register, then passes all but the ARM7's own bits across. If
            // the own bits were 0x7F, writing 0x8880 while the ARM7 holds 0x0015 would leave
            // 0x8895 there. Both sides' Slot2OwnedByArm7 read these copies, so they have to be
            // updated together.
            WriteLE16(io, REG_EXMEMCNT, (u16)val);
            const u16 own7 = ReadLE16(mmu.arm7Io, REG_EXMEMSTAT);
            WriteLE16(mmu.arm7Io, REG_EXMEMSTAT,
                      (u16)((val & ~(u32)EXMEMCNT_OWN_BITS) | (own7 & EXMEMCNT_OWN_BITS)));
            return;
        }
        break;
    case REG_IF:
    case REG_IF + 1:
    case REG_IF + 2:
    case REG_IF + 3: {
        // The geometry-FIFO bit is a condition, not a latched flag: never acknowledged.
        u32 bits = val << (8 * (off & 3));
        bits &= ~IRQ_GXFIFO_MASK;
        if constexpr (W == 1) io[off] = (u8)val;
        Irq_WriteIF(ARMCPU_ARM9, bits);
        return;
    }
    case REG_DIVCNT:
    case REG_DIVCNT + 1:
    case REG_DIVCNT + 2:
    case REG_DIVCNT + 3:
        if constexpr (W == 1) {
            static const char* const MSG[4] = {"ERROR 8bit DIVCNT WRITE\n", "ERROR 8bit DIVCNT+1 WRITE\n",
                                               "ERROR 8bit DIVCNT+2 WRITE\n", "ERROR 8bit DIVCNT+3 WRITE\n"};
            // Byte writes are reported and dropped. Indexing by the low two bits relies on
            // REG_DIVCNT being word-aligned.
            std::printf("%s", MSG[off & 3]);
            return;
        }
        // The control value goes to the maths unit alone, and IoRead fetches it from there. A word
        // write uses only its lower 16 bits.
        if (off == REG_DIVCNT) {
            if constexpr (W == 2)
                Div_WriteControl16((u16)val);
            else
                divSqrt.divCnt.write((u16)val);
            return;
        }
        break;
    case REG_SQRTCNT:
    case REG_SQRTCNT + 1:
    case REG_SQRTCNT + 2:
    case REG_SQRTCNT + 3:
        if constexpr (W == 1) {
            static const char* const MSG[4] = {"ERROR 8bit SQRTCNT WRITE\n", "ERROR 8bit SQRTCNT1 WRITE\n",
                                               "ERROR 8bit SQRTCNT2 WRITE\n", "ERROR 8bit SQRTCNT3 WRITE\n"};
            std::printf("%s", MSG[off & 3]);
            return;
        }
        // Works as for REG_DIVCNT: the value goes to the unit, with the upper half of a word
        // ignored.
        if (off == REG_SQRTCNT) {
            if constexpr (W == 2)
                Sqrt_WriteControl16((u16)val);
            else
                divSqrt.sqrtCnt.write((u16)val);
            return;
        }
        break;
    case REG_POWCNT1:
        if constexpr (W == 1) {
            PowCnt1_WriteByte(0, (u8)val);
            io[off] = (u8)val;
        } else {
            // The power flags are set a byte at a time: 0x8203 gives 0x03 for byte 0 and 0x82 for
            // byte 1.
            PowCnt1_WriteByte(0, (u8)val);
            PowCnt1_WriteByte(1, (u8)(val >> 8));
            if constexpr (W == 4) WriteLE32(io, off, val);
        }
        return;
    case REG_ALPHA_TEST_REF:
        Store<W>(io, off, val);
        // The live 3D state takes the masked value, while the register keeps what was written. A
        // byte write changes only the register.
        if constexpr (W != 1) liveRenderState.alphaTestRef = val & ALPHA_TEST_REF_MASK;
        return;
    case REG_CLEAR_DEPTH:
    case REG_CLEAR_DEPTH + 1:
        Store<W>(io, off, val);
        // The depth is converted from the complete stored halfword. A write to the low byte alone
        // waits, so a program writing low then high triggers one conversion with both bytes in
        // place.
        if (W != 1 || off == REG_CLEAR_DEPTH + 1)
            liveRenderState.clearDepth = Gfx3D_ClearDepth(ReadLE16(io, REG_CLEAR_DEPTH) & CLEAR_DEPTH_MASK);
        // A word here also covers the clear-image offset two bytes above. Passing that register's
        // offset selects its branch in Copy3DTables.
        if constexpr (W == 4) Copy3DTables(REG_CLRIMAGE_OFFSET);
        return;
    case REG_FOG_COLOR:
        Store<W>(io, off, val);
        if constexpr (W != 1) liveRenderState.fogColor = val;
        return;
    case REG_FOG_OFFSET:
        Store<W>(io, off, val);
        if constexpr (W != 1) liveRenderState.fogOffset = val & FOG_OFFSET_MASK;
        return;
    case REG_GXSTAT:
        gxStatus.write(W * 8, a, val);
        Store<W>(io, off, val);
        return;
    case REG_GXSTAT + 1:
    case REG_GXSTAT + 2:
    case REG_GXSTAT + 3:
        if constexpr (W == 1) {
            gxStatus.write(8, a, val);
            io[off] = (u8)val;
            return;
        }
        break;
    case REG_CARD_DATA:
        // The return stands outside the width test, so byte and halfword writes to the card port
        // are dropped.
        if constexpr (W == 4) Mmu_WriteCardData<ARMCPU_ARM9>(val);
        return;
    default:
        break;
    }

    if (off >= REG_VRAMCNT_A && off <= REG_VRAMCNT_I) {
        // Each byte controls its own register, so a wide write is split: 0x83828180 at
        // REG_VRAMCNT_A sends 0x80, 0x81, 0x82 and 0x83 to indexes 0 to 3. The index counts
        // register bytes, and since WRAMCNT sits between G and H, H has index 8.
        for (u32 i = 0; i < (u32)W; ++i) {
            const u32 reg = off + i;
            // A word starting at H covers two bytes past I; the loop stops before them.
            if (reg > REG_VRAMCNT_I) break;
            Vram_WriteBankControl(reg - REG_VRAMCNT_A, (u8)(val >> (8 * i)));
        }
        Store<W>(io, off, val);
        return;
    }
    if (off >= REG_TM0CNT_L && off < REG_TIMERS_END) {
        WriteTimerIo<ARMCPU_ARM9, W>(mmu.arm9Io, off, val);
        return;
    }
    if (off >= REG_DIV_NUMER && off < REG_MATHS_END) {
        WriteDivSqrtOperand<W>(off, val);
        return;
    }
    if (off >= REG_FOG_TABLE && off < REG_TOON_TABLE) {
        // Each byte is one 7-bit density.
        Store<W>(io, off, val & (0x01010101u * FOG_TABLE_ENTRY_MASK));
        Copy3DTables(off);
        return;
    }
    // REG_CLEAR_DEPTH lies inside the second range but was handled in the switch, because it needs
    // converting. The store has to come before the copy, which reads the stored bytes.
    if ((off >= REG_EDGE_COLOR && off < REG_ALPHA_TEST_REF) ||
        (off >= REG_CLEAR_COLOR && off < REG_FOG_COLOR) ||
        (off >= REG_TOON_TABLE && off < REG_TOON_TABLE_END)) {
        Store<W>(io, off, val);
        Copy3DTables(off);
        return;
    }
    if constexpr (W == 4) {
        // Word writes only. Each offset below REG_GXCMD_PORTS feeds the same packed FIFO, so the
        // address is not passed on.
        if (off >= REG_GXFIFO && off < REG_GXCMD_PORTS) {
            Store<W>(io, off, val);
            GxFifo_WritePacked(val);
            return;
        }
        if (off >= REG_GXCMD_PORTS && off < REG_GXCMD_PORTS_END) {
            Store<W>(io, off, val);
            // Here the address goes along with the value, because on the direct ports it is the
            // address that names the command.
            GxFifo_WriteDirect(a, val);
            return;
        }
    }
    // Registers without a side effect end here, as do accepted widths that no handler above took.
    Store<W>(io, off, val);
}

// Tests the ARM9's own copy of the bit. The port handlers below use it the opposite way round from
// the ARM7's, so while the two copies agree just one processor reaches the device.
bool Slot2OwnedByArm7() {
    return mmu.arm9Io[REG_EXMEMCNT] & EXMEMCNT_SLOT2_ARM7;
}

template <int W> u32 Slot2PortRead(u32 a) {
    // The processor without the slot reads 0, and its writes are ignored.
    if (Slot2OwnedByArm7()) return 0;
    return Slot2Read<ARMCPU_ARM9, W>(a);
}
template <int W> void Slot2PortWrite(u32 a, u32 val) {
    if (!Slot2OwnedByArm7()) Slot2Write<ARMCPU_ARM9, W>(a, val);
}
} // namespace

// Replaces both ports, with handlers in the order of 1, 2 and 4 bytes. IoRead and IoWrite are
// entered directly, with no region test in front as on the ARM7 side.
void IoMap_Arm9Ports(BusPort& io, BusPort& slot2) {
    io = {{IoRead<1>, IoRead<2>, IoRead<4>}, {IoWrite<1>, IoWrite<2>, IoWrite<4>}};
    slot2 = {{Slot2PortRead<1>, Slot2PortRead<2>, Slot2PortRead<4>},
             {Slot2PortWrite<1>, Slot2PortWrite<2>, Slot2PortWrite<4>}};
}
