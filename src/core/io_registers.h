#pragma once
// The IO maps of both processors in one place: each register's offset in the IO page
// (address - IO_BASE), its bit fields and its read/write masks. The bus decodes by these
// names, the units read and write their registers by them and the tests use them too.
// Registers of the two processors that share an offset have one name each (EXMEMCNT on the
// ARM9 is EXMEMSTAT on the ARM7); a unit's new registers go here rather than into names of
// its own.
#include <cstddef>

#include "types.h"

constexpr u32 IO_BASE = 0x04000000;
// The bus address of the register at IO offset `offset`.
constexpr u32 IoAddress(u32 offset) {
    return IO_BASE + offset;
}

// A field of `width` bits starting at bit `shift`.
struct IoField {
    u32 shift;
    u32 width;
    constexpr u32 Mask() const { return (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1) << shift; }
    constexpr u32 Get(u32 value) const { return (value & Mask()) >> shift; }
    constexpr u32 Put(u32 field) const { return (field << shift) & Mask(); }
};
// True when no two of `fields` share a bit and all fit in `bits` bits.
template <std::size_t N> constexpr bool IoFieldsDisjoint(const IoField (&fields)[N], u32 bits) {
    u32 seen = 0;
    for (const IoField& f : fields) {
        if (f.shift + f.width > bits || (seen & f.Mask())) return false;
        seen |= f.Mask();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// 2D engine A (ARM9 0x000-0x06F); engine B has the same layout at IO_ENGINE_B.
constexpr u32 IO_ENGINE_B = 0x1000;
constexpr u32 REG_DISPCNT = 0x000;
constexpr u32 REG_DISPSTAT = 0x004; // both processors
constexpr u32 REG_VCOUNT = 0x006;   // both processors
constexpr u32 REG_BG0CNT = 0x008;
constexpr u32 REG_BG1CNT = 0x00A;
constexpr u32 REG_BG2CNT = 0x00C;
constexpr u32 REG_BG3CNT = 0x00E;
constexpr u32 REG_BG0HOFS = 0x010;
constexpr u32 REG_BG0VOFS = 0x012;
constexpr u32 REG_BG1HOFS = 0x014;
constexpr u32 REG_BG1VOFS = 0x016;
constexpr u32 REG_BG2HOFS = 0x018;
constexpr u32 REG_BG2VOFS = 0x01A;
constexpr u32 REG_BG3HOFS = 0x01C;
constexpr u32 REG_BG3VOFS = 0x01E;
constexpr u32 REG_BG2PA = 0x020;
constexpr u32 REG_BG2PB = 0x022;
constexpr u32 REG_BG2PC = 0x024;
constexpr u32 REG_BG2PD = 0x026;
constexpr u32 REG_BG2X = 0x028;
constexpr u32 REG_BG2Y = 0x02C;
constexpr u32 REG_BG3PA = 0x030;
constexpr u32 REG_BG3PB = 0x032;
constexpr u32 REG_BG3PC = 0x034;
constexpr u32 REG_BG3PD = 0x036;
constexpr u32 REG_BG3X = 0x038;
constexpr u32 REG_BG3Y = 0x03C;
constexpr u32 REG_WIN0H = 0x040;
constexpr u32 REG_WIN1H = 0x042;
constexpr u32 REG_WIN0V = 0x044;
constexpr u32 REG_WIN1V = 0x046;
constexpr u32 REG_WININ = 0x048;
constexpr u32 REG_WINOUT = 0x04A;
constexpr u32 REG_MOSAIC = 0x04C;
constexpr u32 REG_BLDCNT = 0x050;
constexpr u32 REG_BLDALPHA = 0x052;
constexpr u32 REG_BLDY = 0x054;
constexpr u32 REG_DISP3DCNT = 0x060;      // engine A only
constexpr u32 REG_DISPCAPCNT = 0x064;     // engine A only
constexpr u32 REG_DISP_MMEM_FIFO = 0x068; // engine A only
constexpr u32 REG_MASTER_BRIGHT = 0x06C;
constexpr u32 ENGINE_IO_SIZE = 0x070; // registers of one engine, from its DISPCNT
static_assert(REG_BG3VOFS == REG_BG0HOFS + 4 * 3 + 2 && REG_BG3CNT == REG_BG0CNT + 2 * 3);
static_assert(REG_BG3X - REG_BG2X == REG_BG3PA - REG_BG2PA && REG_BG2X == REG_BG2PA + 8);

// DISPCNT
constexpr IoField DISPCNT_BG_MODE{0, 3};
constexpr IoField DISPCNT_BG0_IS_3D{3, 1}; // engine A
constexpr IoField DISPCNT_OBJ_TILE_1D{4, 1};
constexpr IoField DISPCNT_OBJ_BITMAP_2D_256{5, 1}; // 2D bitmaps 256 dots wide, else 128
constexpr IoField DISPCNT_OBJ_BITMAP_1D{6, 1};
constexpr IoField DISPCNT_FORCED_BLANK{7, 1};
constexpr IoField DISPCNT_LAYER_ENABLE{8, 5};         // BG0-BG3, OBJ
constexpr IoField DISPCNT_WINDOW_ENABLE{13, 3};       // window 0, window 1, OBJ window
constexpr IoField DISPCNT_DISPLAY_MODE{16, 2};        // 0 off, 1 layers, 2 VRAM (A), 3 main memory (A)
constexpr IoField DISPCNT_VRAM_BLOCK{18, 2};          // engine A
constexpr IoField DISPCNT_OBJ_TILE_BOUNDARY{20, 2};   // 1D tile steps of 32 << n bytes
constexpr IoField DISPCNT_OBJ_BITMAP_BOUNDARY{22, 1}; // engine A: 1D bitmap steps of 128 << n bytes
constexpr IoField DISPCNT_OBJ_HBLANK_FREE{23, 1};
constexpr IoField DISPCNT_CHAR_BASE_64K{24, 3};   // engine A
constexpr IoField DISPCNT_SCREEN_BASE_64K{27, 3}; // engine A
constexpr IoField DISPCNT_BG_EXT_PALETTE{30, 1};
constexpr IoField DISPCNT_OBJ_EXT_PALETTE{31, 1};
static_assert(IoFieldsDisjoint({DISPCNT_BG_MODE, DISPCNT_BG0_IS_3D, DISPCNT_OBJ_TILE_1D,
                                DISPCNT_OBJ_BITMAP_2D_256, DISPCNT_OBJ_BITMAP_1D, DISPCNT_FORCED_BLANK,
                                DISPCNT_LAYER_ENABLE, DISPCNT_WINDOW_ENABLE, DISPCNT_DISPLAY_MODE,
                                DISPCNT_VRAM_BLOCK, DISPCNT_OBJ_TILE_BOUNDARY, DISPCNT_OBJ_BITMAP_BOUNDARY,
                                DISPCNT_OBJ_HBLANK_FREE, DISPCNT_CHAR_BASE_64K, DISPCNT_SCREEN_BASE_64K,
                                DISPCNT_BG_EXT_PALETTE, DISPCNT_OBJ_EXT_PALETTE},
                               32));
// BGnCNT
constexpr IoField BGCNT_PRIORITY{0, 2};
constexpr IoField BGCNT_CHAR_BASE{2, 4}; // 16 KB steps; bit 2 also picks direct colour on extended BGs
constexpr IoField BGCNT_MOSAIC{6, 1};
constexpr IoField BGCNT_COLORS_256{7, 1};  // extended BGs: bitmap rather than 16-bit map entries
constexpr IoField BGCNT_SCREEN_BASE{8, 5}; // 2 KB steps (16 KB for bitmaps)
constexpr IoField BGCNT_WRAP{13, 1};       // BG2/BG3 wrap; BG0/BG1 extended palette slot +2
constexpr IoField BGCNT_SIZE{14, 2};
static_assert(IoFieldsDisjoint({BGCNT_PRIORITY, BGCNT_CHAR_BASE, BGCNT_MOSAIC, BGCNT_COLORS_256,
                                BGCNT_SCREEN_BASE, BGCNT_WRAP, BGCNT_SIZE},
                               16));
// WINnH / WINnV: first and one-past-last coordinate; WININ / WINOUT: six enables per window
constexpr IoField WIN_END{0, 8};
constexpr IoField WIN_START{8, 8};
constexpr IoField WININ_WIN0{0, 6};
constexpr IoField WININ_WIN1{8, 6};
constexpr IoField WINOUT_OUTSIDE{0, 6};
constexpr IoField WINOUT_OBJ_WINDOW{8, 6};
// MOSAIC: block sizes minus 1
constexpr IoField MOSAIC_BG_H{0, 4};
constexpr IoField MOSAIC_BG_V{4, 4};
constexpr IoField MOSAIC_OBJ_H{8, 4};
constexpr IoField MOSAIC_OBJ_V{12, 4};
// BLDCNT, BLDALPHA, BLDY
constexpr IoField BLDCNT_FIRST_TARGETS{0, 6}; // BG0-BG3, OBJ, backdrop
constexpr IoField BLDCNT_EFFECT{6, 2};        // 0 none, 1 blend, 2 brighter, 3 darker
constexpr IoField BLDCNT_SECOND_TARGETS{8, 6};
constexpr IoField BLDALPHA_EVA{0, 5};
constexpr IoField BLDALPHA_EVB{8, 5};
constexpr IoField BLDY_EVY{0, 5};
// DISPCAPCNT
constexpr IoField DISPCAPCNT_EVA{0, 5};
constexpr IoField DISPCAPCNT_EVB{8, 5};
constexpr IoField DISPCAPCNT_WRITE_BLOCK{16, 2};
constexpr IoField DISPCAPCNT_WRITE_OFFSET{18, 2}; // 32 KB steps
constexpr IoField DISPCAPCNT_SIZE{20, 2};         // 128x128, 256x64, 256x128, 256x192
constexpr IoField DISPCAPCNT_SOURCE_A_3D{24, 1};
constexpr IoField DISPCAPCNT_SOURCE_B_FIFO{25, 1};
constexpr IoField DISPCAPCNT_READ_OFFSET{26, 2}; // 32 KB steps
constexpr IoField DISPCAPCNT_SOURCE{29, 2};      // 0 A, 1 B, 2/3 blended
constexpr IoField DISPCAPCNT_CAPTURE_ENABLE{31, 1};
constexpr u32 DISPCAPCNT_ENABLE = 1u << 31;
static_assert(IoFieldsDisjoint({DISPCAPCNT_EVA, DISPCAPCNT_EVB, DISPCAPCNT_WRITE_BLOCK,
                                DISPCAPCNT_WRITE_OFFSET, DISPCAPCNT_SIZE, DISPCAPCNT_SOURCE_A_3D,
                                DISPCAPCNT_SOURCE_B_FIFO, DISPCAPCNT_READ_OFFSET, DISPCAPCNT_SOURCE,
                                DISPCAPCNT_CAPTURE_ENABLE},
                               32));
// MASTER_BRIGHT
constexpr IoField MASTER_BRIGHT_FACTOR{0, 5}; // 16 and above count as 16
constexpr IoField MASTER_BRIGHT_MODE{14, 2};  // 0 off, 1 up, 2 down, 3 reserved

// DISPSTAT
enum : u16 {
    DISPSTAT_VBLANK = 1u << 0,
    DISPSTAT_HBLANK = 1u << 1,
    DISPSTAT_VCOUNT_MATCH = 1u << 2,
    DISPSTAT_VBLANK_IRQ = 1u << 3,
    DISPSTAT_HBLANK_IRQ = 1u << 4,
    DISPSTAT_VCOUNT_IRQ = 1u << 5,
    DISPSTAT_VCOUNT_SETTING_BIT8 = 1u << 7,
    DISPSTAT_VCOUNT_SETTING_SHIFT = 8, // bits 0-7 of the line to match
};

// DISP3DCNT: bits 12 and 13 are acknowledged by writing 1 and never stored.
constexpr u32 DISP3DCNT_WRITABLE = 0xCFFF;
// The other DISP3DCNT fields are in gfx3d/render_state.h.

// ---------------------------------------------------------------------------------------
// DMA (both processors): four channels of SAD, DAD, CNT; the ARM9's fill words after them.
constexpr u32 REG_DMA0SAD = 0x0B0;
constexpr u32 REG_DMA0DAD = 0x0B4;
constexpr u32 REG_DMA0CNT = 0x0B8;
constexpr u32 DMA_CHANNEL_STRIDE = 12;
constexpr u32 REG_DMA1SAD = REG_DMA0SAD + DMA_CHANNEL_STRIDE;
constexpr u32 REG_DMA1DAD = REG_DMA0DAD + DMA_CHANNEL_STRIDE;
constexpr u32 REG_DMA1CNT = REG_DMA0CNT + DMA_CHANNEL_STRIDE;
constexpr u32 REG_DMA2SAD = REG_DMA0SAD + 2 * DMA_CHANNEL_STRIDE;
constexpr u32 REG_DMA2DAD = REG_DMA0DAD + 2 * DMA_CHANNEL_STRIDE;
constexpr u32 REG_DMA2CNT = REG_DMA0CNT + 2 * DMA_CHANNEL_STRIDE;
constexpr u32 REG_DMA3SAD = REG_DMA0SAD + 3 * DMA_CHANNEL_STRIDE;
constexpr u32 REG_DMA3DAD = REG_DMA0DAD + 3 * DMA_CHANNEL_STRIDE;
constexpr u32 REG_DMA3CNT = REG_DMA0CNT + 3 * DMA_CHANNEL_STRIDE;
constexpr u32 REG_DMA_END = REG_DMA3CNT + 4; // first offset after the channel registers
constexpr u32 REG_DMA0FILL = 0x0E0;          // ARM9
constexpr u32 REG_DMA1FILL = 0x0E4;
constexpr u32 REG_DMA2FILL = 0x0E8;
constexpr u32 REG_DMA3FILL = 0x0EC;
static_assert(REG_DMA3CNT == 0x0DC && REG_DMA_END == REG_DMA0FILL);

// DMAxCNT (the word count in bits 0-20 on the ARM9; the ARM7 start mode has no bit 27).
constexpr IoField DMACNT_WORD_COUNT{0, 21};
constexpr IoField DMACNT_DEST_CONTROL{21, 2};   // 0 inc, 1 dec, 2 fixed, 3 inc + reload
constexpr IoField DMACNT_SOURCE_CONTROL{23, 2}; // 0 inc, 1 dec, 2 fixed, 3 invalid
constexpr IoField DMACNT_REPEAT{25, 1};
constexpr IoField DMACNT_WIDE{26, 1}; // 32-bit units
constexpr IoField DMACNT_START_MODE{27, 3};
constexpr IoField DMACNT_IRQ{30, 1};
constexpr IoField DMACNT_ENABLE{31, 1};
constexpr u32 DMACNT_ARM7_START_MODE_BITS = 6; // bits 28-29 only
static_assert(IoFieldsDisjoint({DMACNT_WORD_COUNT, DMACNT_DEST_CONTROL, DMACNT_SOURCE_CONTROL, DMACNT_REPEAT,
                                DMACNT_WIDE, DMACNT_START_MODE, DMACNT_IRQ, DMACNT_ENABLE},
                               32));

// ---------------------------------------------------------------------------------------
// Timers (both processors): counter/reload (TMxCNT_L) and control (TMxCNT_H).
constexpr u32 REG_TM0CNT_L = 0x100;
constexpr u32 REG_TM0CNT_H = 0x102;
constexpr u32 TIMER_STRIDE = 4;
constexpr u32 REG_TM1CNT_L = REG_TM0CNT_L + TIMER_STRIDE;
constexpr u32 REG_TM1CNT_H = REG_TM0CNT_H + TIMER_STRIDE;
constexpr u32 REG_TM2CNT_L = REG_TM0CNT_L + 2 * TIMER_STRIDE;
constexpr u32 REG_TM2CNT_H = REG_TM0CNT_H + 2 * TIMER_STRIDE;
constexpr u32 REG_TM3CNT_L = REG_TM0CNT_L + 3 * TIMER_STRIDE;
constexpr u32 REG_TM3CNT_H = REG_TM0CNT_H + 3 * TIMER_STRIDE;
constexpr u32 REG_TIMERS_END = REG_TM3CNT_H + 2;
static_assert(REG_TIMERS_END == 0x110);
enum : u16 { TMCNT_PRESCALER_MASK = 0x7, TMCNT_COUNT_UP = 0x4, TMCNT_IRQ = 0x40, TMCNT_START = 0x80 };

// ---------------------------------------------------------------------------------------
// Serial debug port, keypad, real-time clock.
constexpr u32 REG_SIODATA32 = 0x120; // ARM7
constexpr u32 REG_SIOCNT = 0x128;    // ARM7
constexpr u32 REG_KEYINPUT = 0x130;  // both processors
constexpr u32 REG_KEYCNT = 0x132;    // both processors
constexpr u32 REG_RCNT = 0x134;      // ARM7
constexpr u32 REG_EXTKEYIN = 0x136;  // ARM7
constexpr u32 REG_RTC = 0x138;       // ARM7: the real-time clock's serial lines

// KEYINPUT (0 = pressed)
enum : u16 {
    KEYINPUT_A = 1u << 0,
    KEYINPUT_B = 1u << 1,
    KEYINPUT_SELECT = 1u << 2,
    KEYINPUT_START = 1u << 3,
    KEYINPUT_RIGHT = 1u << 4,
    KEYINPUT_LEFT = 1u << 5,
    KEYINPUT_UP = 1u << 6,
    KEYINPUT_DOWN = 1u << 7,
    KEYINPUT_R = 1u << 8,
    KEYINPUT_L = 1u << 9,
    KEYINPUT_ALL = 0x3FF,
};
// KEYCNT
constexpr u16 KEYCNT_IRQ_ENABLE = 1u << 14;
constexpr u16 KEYCNT_AND_MODE = 1u << 15;
// EXTKEYIN (0 = pressed, except the hinge: 1 = closed)
enum : u16 {
    EXTKEYIN_X = 1u << 0,
    EXTKEYIN_Y = 1u << 1,
    EXTKEYIN_DEBUG = 1u << 3,
    EXTKEYIN_PEN_UP = 1u << 6,
    EXTKEYIN_HINGE_CLOSED = 1u << 7,
    EXTKEYIN_SET_BITS = 0x34, // bits 2, 4 and 5 read as set
};
// RTC serial lines
enum : u16 {
    RTC_DATA = 1u << 0,
    RTC_CLOCK = 1u << 1,
    RTC_SELECT = 1u << 2,
    RTC_DATA_OUT = 1u << 4, // direction of the data line
    RTC_CLOCK_OUT = 1u << 5,
    RTC_SELECT_OUT = 1u << 6,
};

// ---------------------------------------------------------------------------------------
// Inter-processor communication and the game-card bus (both processors).
constexpr u32 REG_IPCSYNC = 0x180;
constexpr u32 REG_IPCFIFOCNT = 0x184;
constexpr u32 REG_IPCFIFOSEND = 0x188;
constexpr u32 REG_AUXSPICNT = 0x1A0;
constexpr u32 REG_AUXSPIDATA = 0x1A2;
constexpr u32 REG_ROMCTRL = 0x1A4;
constexpr u32 REG_CARD_COMMAND = 0x1A8; // 8 bytes
constexpr u32 REG_CARD_SEED0_L = 0x1B0;
constexpr u32 REG_CARD_SEED1_L = 0x1B4;
constexpr u32 REG_CARD_SEED0_H = 0x1B8; // bits 0-6
constexpr u32 REG_CARD_SEED1_H = 0x1BA;
constexpr u32 CARD_SEED_H_MASK = 0x7F;
constexpr u32 REG_IPCFIFORECV = 0x100000; // 0x04100000
constexpr u32 REG_CARD_DATA = 0x100010;   // 0x04100010: 4 bytes of card data in
static_assert(REG_CARD_COMMAND + 8 == REG_CARD_SEED0_L);

// IPCSYNC
enum : u16 {
    IPCSYNC_INPUT_MASK = 0x000F,  // the other processor's output
    IPCSYNC_OUTPUT_MASK = 0x0F00, // seen by the other processor in its bits 0-3
    IPCSYNC_OUTPUT_SHIFT = 8,
    IPCSYNC_SEND_IRQ = 1u << 13,
    IPCSYNC_IRQ_ENABLE = 1u << 14,
    IPCSYNC_WRITABLE = IPCSYNC_OUTPUT_MASK | IPCSYNC_IRQ_ENABLE,
};
// IPCFIFOCNT
enum : u16 {
    IPCFIFOCNT_SEND_EMPTY = 1u << 0,
    IPCFIFOCNT_SEND_FULL = 1u << 1,
    IPCFIFOCNT_SEND_IRQ = 1u << 2,
    IPCFIFOCNT_SEND_CLEAR = 1u << 3,
    IPCFIFOCNT_RECV_EMPTY = 1u << 8,
    IPCFIFOCNT_RECV_FULL = 1u << 9,
    IPCFIFOCNT_RECV_IRQ = 1u << 10,
    IPCFIFOCNT_ERROR = 1u << 14,
    IPCFIFOCNT_ENABLE = 1u << 15,
    IPCFIFOCNT_WRITABLE = 0x8404,
};
// ROMCTRL
enum : u32 {
    ROMCTRL_BUSY = 1u << 31,
    ROMCTRL_DATA_READY = 1u << 23,
    ROMCTRL_BLOCK_SHIFT = 24,
    ROMCTRL_KEY2_APPLY = 1u << 15,
    ROMCTRL_GAP_MASK = 0x1FFF,
    ROMCTRL_SLOW_CLOCK = 1u << 27,
    ROMCTRL_END_MASK = 0x7F7FFFFF,
};
// AUXSPICNT
enum : u16 {
    AUXSPICNT_HOLD = 1u << 6,
    AUXSPICNT_BUSY = 1u << 7,
    AUXSPICNT_SPI_MODE = 1u << 13,
    AUXSPICNT_IRQ = 1u << 14,
    AUXSPICNT_ENABLE = 1u << 15
};

// ---------------------------------------------------------------------------------------
// The ARM7's SPI bus (power management, firmware, touch screen).
constexpr u32 REG_SPICNT = 0x1C0;
constexpr u32 REG_SPIDATA = 0x1C2;
enum : u16 {
    SPICNT_BAUD_MASK = 0x0003,
    SPICNT_BUSY = 0x0080,
    SPICNT_DEVICE_SHIFT = 8,
    SPICNT_DEVICE_MASK = 0x0300,
    SPICNT_HOLD = 0x0800,
    SPICNT_IRQ = 0x4000,
    SPICNT_ENABLE = 0x8000,
};

// ---------------------------------------------------------------------------------------
// Memory and interrupt control.
constexpr u32 REG_EXMEMCNT = 0x204;    // ARM9
constexpr u32 REG_EXMEMSTAT = 0x204;   // ARM7
constexpr u32 REG_WIFIWAITCNT = 0x206; // ARM7
constexpr u32 REG_IME = 0x208;
constexpr u32 REG_IE = 0x210;
constexpr u32 REG_IF = 0x214;
constexpr u32 REG_VRAMCNT_A = 0x240; // ARM9, one byte per bank
constexpr u32 REG_VRAMCNT_B = 0x241;
constexpr u32 REG_VRAMCNT_C = 0x242;
constexpr u32 REG_VRAMCNT_D = 0x243;
constexpr u32 REG_VRAMCNT_E = 0x244;
constexpr u32 REG_VRAMCNT_F = 0x245;
constexpr u32 REG_VRAMCNT_G = 0x246;
constexpr u32 REG_WRAMCNT = 0x247; // ARM9
constexpr u32 REG_VRAMCNT_H = 0x248;
constexpr u32 REG_VRAMCNT_I = 0x249;
constexpr u32 REG_VRAMSTAT = 0x240; // ARM7
constexpr u32 REG_WRAMSTAT = 0x241; // ARM7

// EXMEMCNT/EXMEMSTAT: bits 0-6 are each processor's own, bits 7-15 the ARM9's for both.
constexpr u16 EXMEMCNT_OWN_BITS = 0x007F;
constexpr u16 EXMEMCNT_SLOT2_ARM7 = 1u << 7;
constexpr u16 EXMEMCNT_SLOT1_ARM7 = 1u << 11;
// VRAMCNT_x
constexpr u8 VRAMCNT_MST_MASK = 0x07;
constexpr u8 VRAMCNT_OFFSET_SHIFT = 3;
constexpr u8 VRAMCNT_OFFSET_MASK = 0x18;
constexpr u8 VRAMCNT_ENABLE = 0x80;
// VRAMSTAT
constexpr u8 VRAMSTAT_C_ARM7 = 1u << 0;
constexpr u8 VRAMSTAT_D_ARM7 = 1u << 1;
constexpr u8 WRAMCNT_MASK = 0x03;

// IE/IF bits.
enum : u32 {
    IRQ_BIT_VBLANK = 0,
    IRQ_BIT_HBLANK = 1,
    IRQ_BIT_VCOUNT = 2,
    IRQ_BIT_TIMER0 = 3, // timers 0-3: bits 3-6
    IRQ_BIT_RTC = 7,    // ARM7: serial port and clock
    IRQ_BIT_DMA0 = 8,   // channels 0-3: bits 8-11
    IRQ_BIT_KEYPAD = 12,
    IRQ_BIT_SLOT2 = 13,
    IRQ_BIT_IPCSYNC = 16,
    IRQ_BIT_IPC_SEND_EMPTY = 17,
    IRQ_BIT_IPC_RECV_NOT_EMPTY = 18,
    IRQ_BIT_CARD_DONE = 19,
    IRQ_BIT_CARD_IREQ = 20,
    IRQ_BIT_GXFIFO = 21, // ARM9
    IRQ_BIT_LID = 22,    // ARM7
    IRQ_BIT_SPI = 23,    // ARM7
    IRQ_BIT_WIFI = 24,   // ARM7
};
constexpr u32 IRQ_GXFIFO_MASK = 1u << IRQ_BIT_GXFIFO;

// ---------------------------------------------------------------------------------------
// The ARM9's division and square-root unit.
constexpr u32 REG_DIVCNT = 0x280;
constexpr u32 REG_DIV_NUMER = 0x290;
constexpr u32 REG_DIV_DENOM = 0x298;
constexpr u32 REG_DIV_RESULT = 0x2A0;
constexpr u32 REG_DIVREM_RESULT = 0x2A8;
constexpr u32 REG_SQRTCNT = 0x2B0;
constexpr u32 REG_SQRT_RESULT = 0x2B4;
constexpr u32 REG_SQRT_PARAM = 0x2B8;
constexpr u32 REG_MATHS_END = REG_SQRT_PARAM + 8;
constexpr IoField DIVCNT_MODE{0, 2}; // 0 32/32, 1 64/32, 2 64/64
constexpr IoField DIVCNT_BY_ZERO{14, 1};
constexpr IoField DIVCNT_BUSY{15, 1};
constexpr IoField SQRTCNT_MODE{0, 1}; // 0 32-bit, 1 64-bit
constexpr IoField SQRTCNT_BUSY{15, 1};

// ---------------------------------------------------------------------------------------
// Power and boot state.
constexpr u32 REG_POSTFLG = 0x300;  // both processors
constexpr u32 REG_HALTCNT = 0x301;  // ARM7
constexpr u32 REG_POWCNT1 = 0x304;  // ARM9
constexpr u32 REG_POWCNT2 = 0x304;  // ARM7
constexpr u32 REG_BIOSPROT = 0x308; // ARM7
// POWCNT1
enum : u16 {
    POWCNT1_LCD = 1u << 0,
    POWCNT1_ENGINE_A = 1u << 1,
    POWCNT1_RENDER_3D = 1u << 2,
    POWCNT1_GEOMETRY_3D = 1u << 3,
    POWCNT1_ENGINE_B = 1u << 9,
    POWCNT1_DISPLAY_SWAP = 1u << 15,
    POWCNT1_WRITABLE = 0x820F,
};
// POWCNT2
enum : u16 { POWCNT2_SPEAKERS = 1u << 0, POWCNT2_WIFI = 1u << 1, POWCNT2_WRITABLE = 0x0003 };
// HALTCNT
constexpr u8 HALTCNT_MODE_MASK = 0xC0;
constexpr u8 HALTCNT_GBA = 0x40;
constexpr u8 HALTCNT_HALT = 0x80;
constexpr u8 HALTCNT_SLEEP = 0xC0;
// The IO ranges each POWCNT1 unit gates.
constexpr u32 IO_ENGINE_A_GATED_FIRST = 0x008, IO_ENGINE_A_GATED_LAST = 0x05F;
constexpr u32 IO_RENDER_3D_FIRST = 0x320, IO_RENDER_3D_LAST = 0x3FF;
constexpr u32 IO_GEOMETRY_3D_FIRST = 0x400, IO_GEOMETRY_3D_LAST = 0x6FF;

// ---------------------------------------------------------------------------------------
// The ARM9's 3D engine: rendering (0x320-0x3BF) and geometry (0x400-0x6A3).
constexpr u32 REG_RDLINES_COUNT = 0x320;
constexpr u32 REG_EDGE_COLOR = 0x330; // 8 halfwords
constexpr u32 REG_ALPHA_TEST_REF = 0x340;
constexpr u32 REG_CLEAR_COLOR = 0x350;
constexpr u32 REG_CLEAR_DEPTH = 0x354;
constexpr u32 REG_CLRIMAGE_OFFSET = 0x356;
constexpr u32 REG_FOG_COLOR = 0x358;
constexpr u32 REG_FOG_OFFSET = 0x35C;
constexpr u32 REG_FOG_TABLE = 0x360;  // 32 bytes
constexpr u32 REG_TOON_TABLE = 0x380; // 32 halfwords
constexpr u32 EDGE_COLOR_COUNT = 8;
constexpr u32 FOG_TABLE_SIZE = 32;
constexpr u32 TOON_TABLE_COUNT = 32;
constexpr u32 REG_TOON_TABLE_END = REG_TOON_TABLE + 2 * TOON_TABLE_COUNT;
constexpr u32 ALPHA_TEST_REF_MASK = 0x1F;
constexpr u32 CLEAR_DEPTH_MASK = 0x7FFF;
constexpr u32 FOG_OFFSET_MASK = 0x7FFF;
constexpr u8 FOG_TABLE_ENTRY_MASK = 0x7F;
static_assert(REG_EDGE_COLOR + 2 * EDGE_COLOR_COUNT == REG_ALPHA_TEST_REF);
static_assert(REG_FOG_TABLE + FOG_TABLE_SIZE == REG_TOON_TABLE);

constexpr u32 REG_GXFIFO = 0x400;      // 64 bytes of packed commands
constexpr u32 REG_GXCMD_PORTS = 0x440; // one word port per command: 0x400 + 4 x command id
constexpr u32 REG_MTX_MODE = 0x440;
constexpr u32 REG_MTX_PUSH = 0x444;
constexpr u32 REG_MTX_POP = 0x448;
constexpr u32 REG_MTX_STORE = 0x44C;
constexpr u32 REG_MTX_RESTORE = 0x450;
constexpr u32 REG_MTX_IDENTITY = 0x454;
constexpr u32 REG_MTX_LOAD_4x4 = 0x458;
constexpr u32 REG_MTX_LOAD_4x3 = 0x45C;
constexpr u32 REG_MTX_MULT_4x4 = 0x460;
constexpr u32 REG_MTX_MULT_4x3 = 0x464;
constexpr u32 REG_MTX_MULT_3x3 = 0x468;
constexpr u32 REG_MTX_SCALE = 0x46C;
constexpr u32 REG_MTX_TRANS = 0x470;
constexpr u32 REG_COLOR = 0x480;
constexpr u32 REG_NORMAL = 0x484;
constexpr u32 REG_TEXCOORD = 0x488;
constexpr u32 REG_VTX_16 = 0x48C;
constexpr u32 REG_VTX_10 = 0x490;
constexpr u32 REG_VTX_XY = 0x494;
constexpr u32 REG_VTX_XZ = 0x498;
constexpr u32 REG_VTX_YZ = 0x49C;
constexpr u32 REG_VTX_DIFF = 0x4A0;
constexpr u32 REG_POLYGON_ATTR = 0x4A4;
constexpr u32 REG_TEXIMAGE_PARAM = 0x4A8;
constexpr u32 REG_PLTT_BASE = 0x4AC;
constexpr u32 REG_DIF_AMB = 0x4C0;
constexpr u32 REG_SPE_EMI = 0x4C4;
constexpr u32 REG_LIGHT_VECTOR = 0x4C8;
constexpr u32 REG_LIGHT_COLOR = 0x4CC;
constexpr u32 REG_SHININESS = 0x4D0;
constexpr u32 REG_BEGIN_VTXS = 0x500;
constexpr u32 REG_END_VTXS = 0x504;
constexpr u32 REG_SWAP_BUFFERS = 0x540;
constexpr u32 REG_VIEWPORT = 0x580;
constexpr u32 REG_BOX_TEST = 0x5C0;
constexpr u32 REG_POS_TEST = 0x5C4;
constexpr u32 REG_VEC_TEST = 0x5C8;
constexpr u32 REG_GXCMD_PORTS_END = REG_VEC_TEST + 4;
// The port of geometry command `id`.
constexpr u32 GxCommandPort(u32 id) {
    return REG_GXFIFO + 4 * id;
}
static_assert(GxCommandPort(0x10) == REG_MTX_MODE && GxCommandPort(0x1C) == REG_MTX_TRANS);
static_assert(GxCommandPort(0x2B) == REG_PLTT_BASE && GxCommandPort(0x34) == REG_SHININESS);
static_assert(GxCommandPort(0x50) == REG_SWAP_BUFFERS && GxCommandPort(0x72) == REG_VEC_TEST);

constexpr u32 REG_GXSTAT = 0x600;
constexpr u32 REG_RAM_COUNT = 0x604;
constexpr u32 REG_DISP_1DOT_DEPTH = 0x610;
constexpr u32 REG_POS_RESULT = 0x620;     // 4 words
constexpr u32 REG_VEC_RESULT = 0x630;     // 3 halfwords
constexpr u32 REG_CLIPMTX_RESULT = 0x640; // 16 words
constexpr u32 REG_VECMTX_RESULT = 0x680;  // 9 words
constexpr u32 REG_3D_END = REG_VECMTX_RESULT + 4 * 9;
static_assert(REG_POS_RESULT + 16 == REG_VEC_RESULT && REG_CLIPMTX_RESULT + 4 * 16 == REG_VECMTX_RESULT);
static_assert(REG_3D_END == 0x6A4);
// GXSTAT
enum : u32 {
    GXSTAT_TEST_BUSY = 1u << 0,
    GXSTAT_BOX_TEST_INSIDE = 1u << 1,
    GXSTAT_PROJECTION_LEVEL = 1u << 13,
    GXSTAT_MATRIX_BUSY = 1u << 14,
    GXSTAT_MATRIX_ERROR = 1u << 15,
    GXSTAT_FIFO_LESS_THAN_HALF = 1u << 25,
    GXSTAT_FIFO_EMPTY = 1u << 26,
    GXSTAT_BUSY = 1u << 27,
};
constexpr IoField GXSTAT_POSITION_LEVEL{8, 5};
constexpr IoField GXSTAT_FIFO_COUNT{16, 9};
constexpr IoField GXSTAT_FIFO_IRQ{30, 2}; // 1 less than half full, 2 empty

// ---------------------------------------------------------------------------------------
// The ARM7's sound unit: 16 channels of 16 bytes, then the mixer and the two capture units.
constexpr u32 REG_SOUND0CNT = 0x400;
constexpr u32 REG_SOUND0SAD = 0x404;
constexpr u32 REG_SOUND0TMR = 0x408;
constexpr u32 REG_SOUND0PNT = 0x40A;
constexpr u32 REG_SOUND0LEN = 0x40C;
constexpr u32 SOUND_CHANNEL_STRIDE = 0x10;
constexpr u32 SOUND_CHANNEL_COUNT = 16;
constexpr u32 REG_SOUNDCNT = 0x500;
constexpr u32 REG_SOUNDBIAS = 0x504;
constexpr u32 REG_SNDCAP0CNT = 0x508;
constexpr u32 REG_SNDCAP1CNT = 0x509;
constexpr u32 REG_SNDCAP0DAD = 0x510;
constexpr u32 REG_SNDCAP0LEN = 0x514;
constexpr u32 REG_SNDCAP1DAD = 0x518;
constexpr u32 REG_SNDCAP1LEN = 0x51C;
constexpr u32 REG_SOUND_END = REG_SNDCAP1LEN + 4;
// The register of sound channel `n` at `reg0` (one of the REG_SOUND0 names).
constexpr u32 SoundChannelRegister(u32 reg0, u32 n) {
    return reg0 + SOUND_CHANNEL_STRIDE * n;
}
static_assert(SoundChannelRegister(REG_SOUND0CNT, SOUND_CHANNEL_COUNT) == REG_SOUNDCNT);
static_assert(REG_SOUND_END == 0x520);
// Offsets of the registers within one channel's 16 bytes.
constexpr u32 SOUNDx_CNT = REG_SOUND0CNT - REG_SOUND0CNT;
constexpr u32 SOUNDx_SAD = REG_SOUND0SAD - REG_SOUND0CNT;
constexpr u32 SOUNDx_TMR = REG_SOUND0TMR - REG_SOUND0CNT;
constexpr u32 SOUNDx_PNT = REG_SOUND0PNT - REG_SOUND0CNT;
constexpr u32 SOUNDx_LEN = REG_SOUND0LEN - REG_SOUND0CNT;
// SOUNDxCNT
constexpr IoField SOUNDxCNT_VOLUME{0, 7};
constexpr IoField SOUNDxCNT_SHIFT{8, 2}; // volume divider: 1, 2, 4, 16
constexpr IoField SOUNDxCNT_HOLD{15, 1};
constexpr IoField SOUNDxCNT_PAN{16, 7};
constexpr IoField SOUNDxCNT_DUTY{24, 3};
constexpr IoField SOUNDxCNT_REPEAT{27, 2}; // 1 loops, 2 one-shot
constexpr IoField SOUNDxCNT_FORMAT{29, 2}; // PCM8, PCM16, IMA-ADPCM, PSG/noise
constexpr IoField SOUNDxCNT_START{31, 1};
static_assert(IoFieldsDisjoint({SOUNDxCNT_VOLUME, SOUNDxCNT_SHIFT, SOUNDxCNT_HOLD, SOUNDxCNT_PAN,
                                SOUNDxCNT_DUTY, SOUNDxCNT_REPEAT, SOUNDxCNT_FORMAT, SOUNDxCNT_START},
                               32));
constexpr u32 SOUND_REPEAT_LOOP = 1;
constexpr u32 SOUND_REPEAT_ONESHOT = 2;
// SOUNDxSAD and SNDCAPxDAD keep address bits 2-26; SOUNDxLEN 22 bits
constexpr u32 SOUNDxSAD_MASK = 0x07FFFFFC;
constexpr u32 SOUNDxLEN_MASK = 0x003FFFFF;
// SOUNDCNT
constexpr IoField SOUNDCNT_VOLUME{0, 7};
constexpr IoField SOUNDCNT_LEFT{8, 2}; // 0 mixer, 1 channel 1, 2 channel 3, 3 both
constexpr IoField SOUNDCNT_RIGHT{10, 2};
constexpr IoField SOUNDCNT_CH1_HELD{12, 1}; // channel 1 left out of the mixer
constexpr IoField SOUNDCNT_CH3_HELD{13, 1};
constexpr IoField SOUNDCNT_ENABLE{15, 1};
static_assert(IoFieldsDisjoint({SOUNDCNT_VOLUME, SOUNDCNT_LEFT, SOUNDCNT_RIGHT, SOUNDCNT_CH1_HELD,
                                SOUNDCNT_CH3_HELD, SOUNDCNT_ENABLE},
                               16));
// SOUNDBIAS
constexpr u32 SOUNDBIAS_MASK = 0x3FF;
constexpr u32 SOUNDBIAS_DEFAULT = 0x200;
// SNDCAPxCNT
enum : u8 {
    SNDCAPCNT_ADD = 1u << 0,
    SNDCAPCNT_CHANNEL_SOURCE = 1u << 1,
    SNDCAPCNT_ONESHOT = 1u << 2,
    SNDCAPCNT_PCM8 = 1u << 3,
    SNDCAPCNT_START = 1u << 7,
};

// ---------------------------------------------------------------------------------------
// The DSi's identification words the ARM9 reads in DSi mode.
constexpr u32 REG_DSI_SCFG_A9ROM = 0x4000;
constexpr u32 REG_DSI_SCFG_CLK = 0x4008;

// The debug console's ports (only with its emulation on).
constexpr u32 REG_DEBUG_HANDSHAKE = 0x640; // shares the CLIPMTX_RESULT address
constexpr u32 REG_DEBUG_PRINT = 0xFFF000;
constexpr u32 REG_DEBUG_HANDSHAKE_ACK = 0xFFF010;
constexpr u32 REG_DEBUG_READY = 0xFFF200;

// ---------------------------------------------------------------------------------------
// The ARM7's wireless unit: two 32 KB mirrors with wait states 0 and 1, its RAM at +0x4000
// and its ports at +0x0000 of each mirror. Port names are offsets from WIFI_BASE.
constexpr u32 WIFI_BASE = 0x04800000;
constexpr u32 WIFI_LAST = 0x0480FFFF;
constexpr u32 WIFI_WS1_OFFSET = 0x8000;
constexpr u32 WIFI_RAM_OFFSET = 0x4000;
constexpr u32 WIFI_RAM_SIZE = 0x2000;
constexpr u32 W_ID = 0x000;
constexpr u32 W_MODE_RST = 0x004;
constexpr u32 W_MODE_WEP = 0x006;
constexpr u32 W_TXSTATCNT = 0x008;
constexpr u32 W_IF = 0x010;
constexpr u32 W_IE = 0x012;
constexpr u32 W_MACADDR_0 = 0x018;
constexpr u32 W_MACADDR_1 = 0x01A;
constexpr u32 W_MACADDR_2 = 0x01C;
constexpr u32 W_BSSID_0 = 0x020;
constexpr u32 W_BSSID_1 = 0x022;
constexpr u32 W_BSSID_2 = 0x024;
constexpr u32 W_AID_LOW = 0x028;
constexpr u32 W_AID_FULL = 0x02A;
constexpr u32 W_TX_RETRYLIMIT = 0x02C;
constexpr u32 W_RXCNT = 0x030;
constexpr u32 W_WEP_CNT = 0x032;
constexpr u32 W_POWER_US = 0x036;
constexpr u32 W_POWER_TX = 0x038;
constexpr u32 W_POWERSTATE = 0x03C;
constexpr u32 W_POWERFORCE = 0x040;
constexpr u32 W_RANDOM = 0x044;
constexpr u32 W_RXBUF_BEGIN = 0x050;
constexpr u32 W_RXBUF_END = 0x052;
constexpr u32 W_RXBUF_WRCSR = 0x054;
constexpr u32 W_RXBUF_WR_ADDR = 0x056;
constexpr u32 W_RXBUF_RD_ADDR = 0x058;
constexpr u32 W_RXBUF_READCSR = 0x05A;
constexpr u32 W_RXBUF_COUNT = 0x05C;
constexpr u32 W_RXBUF_RD_DATA = 0x060;
constexpr u32 W_RXBUF_GAP = 0x062;
constexpr u32 W_RXBUF_GAPDISP = 0x064;
constexpr u32 W_TXBUF_WR_ADDR = 0x068;
constexpr u32 W_TXBUF_COUNT = 0x06C;
constexpr u32 W_TXBUF_WR_DATA = 0x070;
constexpr u32 W_TXBUF_GAP = 0x074;
constexpr u32 W_TXBUF_GAPDISP = 0x076;
constexpr u32 W_TXBUF_BEACON = 0x080;
constexpr u32 W_TXBUF_TIM = 0x084;
constexpr u32 W_LISTENCOUNT = 0x088;
constexpr u32 W_BEACONINT = 0x08C;
constexpr u32 W_LISTENINT = 0x08E;
constexpr u32 W_TXBUF_CMD = 0x090;
constexpr u32 W_TXBUF_REPLY1 = 0x094;
constexpr u32 W_TXBUF_REPLY2 = 0x098;
constexpr u32 W_TXBUF_LOC1 = 0x0A0;
constexpr u32 W_TXBUF_LOC2 = 0x0A4;
constexpr u32 W_TXBUF_LOC3 = 0x0A8;
constexpr u32 W_TXREQ_RESET = 0x0AC;
constexpr u32 W_TXREQ_SET = 0x0AE;
constexpr u32 W_TXREQ_READ = 0x0B0;
constexpr u32 W_TXBUF_RESET = 0x0B4;
constexpr u32 W_TXBUSY = 0x0B6;
constexpr u32 W_TXSTAT = 0x0B8;
constexpr u32 W_PREAMBLE = 0x0BC;
constexpr u32 W_CMD_TOTALTIME = 0x0C0;
constexpr u32 W_CMD_REPLYTIME = 0x0C4;
constexpr u32 W_RXFILTER = 0x0D0;
constexpr u32 W_RX_LEN_CROP = 0x0DA;
constexpr u32 W_RXFILTER2 = 0x0E0;
constexpr u32 W_US_COUNTCNT = 0x0E8;
constexpr u32 W_US_COMPARECNT = 0x0EA;
constexpr u32 W_CMD_COUNTCNT = 0x0EE;
constexpr u32 W_US_COMPARE0 = 0x0F0; // four halfwords, bits 0-63
constexpr u32 W_US_COUNT0 = 0x0F8;   // four halfwords, bits 0-63
constexpr u32 W_CONTENTFREE = 0x10C;
constexpr u32 W_PRE_BEACON = 0x110;
constexpr u32 W_CMD_COUNT = 0x118;
constexpr u32 W_BEACON_COUNT = 0x11C;
constexpr u32 W_POST_BEACON = 0x134;
constexpr u32 W_BB_CNT = 0x158;
constexpr u32 W_BB_WRITE = 0x15A;
constexpr u32 W_BB_READ = 0x15C;
constexpr u32 W_BB_BUSY = 0x15E;
constexpr u32 W_BB_MODE = 0x160;
constexpr u32 W_BB_POWER = 0x168;
constexpr u32 W_RF_DATA2 = 0x17C;
constexpr u32 W_RF_DATA1 = 0x17E;
constexpr u32 W_RF_BUSY = 0x180;
constexpr u32 W_RF_CNT = 0x184;
constexpr u32 W_TX_SEQNO = 0x210;
constexpr u32 W_RF_STATUS = 0x214;
constexpr u32 W_IF_SET = 0x21C;
constexpr u32 W_RF_PINS = 0x19C;
constexpr u32 W_TX_ERR_COUNT = 0x1C0;
constexpr u32 W_RX_COUNT = 0x1C4;
constexpr u32 W_RXTX_ADDR = 0x268; // the transfer's current halfword address
constexpr u32 W_POWERACK = 0x2D0;
