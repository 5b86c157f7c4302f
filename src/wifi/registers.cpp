// The wireless window: register file, wireless RAM and the radio chips' access registers.
#include <array>
#include <cstring>
#include "core/jitclear.h"
#include "core/spi.h"
#include "wifi/link_manager.h"
#include "wifi/wifi_state.h"
#include "wifi/wifi_timing.h"

namespace {

// Serves 16-bit reads and writes of the wireless window: registers, wireless RAM and the baseband
// and RF chips behind their access registers. Tables built at compile time sort each register into
// simple or special, so that only those with side effects or computed values reach SpecialRead and
// SpecialWrite. The values live in the WifiState of the global wifiLinkManager, where a special
// access may also raise interrupts, start transmissions or empty the receive queue. Writes to the
// MAC and BSSID registers end by publishing copies for the receive threads. Without a manager or
// wireless power, reads give 0 and writes are dropped.
enum ReadKind : u8 { READ_FFFF, READ_PLAIN, READ_MIRROR, READ_SPECIAL };

// Indexed by register offset / 2. The zero defaults matter: a register that no list names reads
// 0xFFFF and ignores writes.
struct RegisterTables {
    std::array<u8, WIFI_REGISTER_END / 2> readKind{};
    // Holds a byte offset, not an index; the reader halves it.
    std::array<u16, WIFI_REGISTER_END / 2> mirrorOf{};
    std::array<u8, WIFI_REGISTER_END / 2> writeKind{}; // 0 ignored, 1 masked store, 2 special
    std::array<u16, WIFI_REGISTER_END / 2> writeMask{};
};

// Fills the tables from offset lists. Because the result is a constexpr, an offset at or beyond
// WIFI_REGISTER_END fails to compile instead of writing outside an array.
constexpr RegisterTables BuildTables() {
    RegisterTables t{};
    auto plainRead = [&](u32 from, u32 to) {
        for (u32 r = from; r <= to; r += 2)
            t.readKind[r / 2] = READ_PLAIN;
    };
    constexpr u16 PLAIN_READS[] = {
        0x004, 0x006, 0x008, 0x00A, 0x010, 0x012, 0x018, 0x01A, 0x01C, 0x020, 0x022, 0x024, 0x028,
        0x02A, 0x02C, 0x02E, 0x030, 0x032, 0x034, 0x036, 0x038, 0x03C, 0x040, 0x048, 0x050, 0x052,
        0x054, 0x056, 0x058, 0x05A, 0x05C, 0x062, 0x064, 0x068, 0x06C, 0x074, 0x076, 0x080, 0x084,
        0x088, 0x08C, 0x08E, 0x090, 0x094, 0x098, 0x09C, 0x0A0, 0x0A4, 0x0A8, 0x0B0, 0x0B6, 0x0B8,
        0x0BA, 0x0BC, 0x0C0, 0x0C4, 0x0C8, 0x0D0, 0x0D4, 0x0D8, 0x0DA, 0x0E0, 0x0E8, 0x0EA, 0x0EC,
        0x0EE, 0x100, 0x102, 0x104, 0x106, 0x10C, 0x110, 0x11C, 0x130, 0x132, 0x134, 0x150, 0x154,
        0x15C, 0x15E, 0x160, 0x168, 0x16A, 0x180, 0x184, 0x190, 0x194, 0x198, 0x1A0, 0x1A2, 0x1A4,
        0x1C0, 0x1C4, 0x1F0, 0x204, 0x208, 0x210, 0x220, 0x224, 0x230, 0x234, 0x238, 0x23C, 0x244,
        0x248, 0x24C, 0x24E, 0x250, 0x254, 0x258, 0x25C, 0x260, 0x264, 0x268, 0x270, 0x274, 0x278,
        0x27C, 0x290, 0x2A0, 0x2A2, 0x2A4, 0x2AC, 0x2B4, 0x2B8, 0x2C0, 0x2C4, 0x2C8, 0x2CC};
    for (u16 r : PLAIN_READS)
        t.readKind[r / 2] = READ_PLAIN;
    plainRead(0x0F0, 0x0FE);
    plainRead(0x120, 0x12A);
    plainRead(0x140, 0x14C);
    plainRead(0x170, 0x176);
    plainRead(0x1A8, 0x1BE);
    plainRead(0x1D0, 0x1DE);
    plainRead(0x2F0, 0x2F6);
    // Pairs of the register read and the register whose value it returns. A mirror can still be a
    // separate write target: a write to 0x078 is stored there, while a read of 0x078 gives 0x068.
    constexpr u16 MIRRORS[][2] = {{0x078, 0x068}, {0x0AC, 0x09C}, {0x0AE, 0x09C}, {0x20C, 0x09C},
                                  {0x0B4, 0x0B6}, {0x158, 0x15C}, {0x21C, 0x010}, {0x298, 0x084},
                                  {0x2B0, 0x084}, {0x2A8, 0x238}};
    for (const auto& m : MIRRORS) {
        t.readKind[m[0] / 2] = READ_MIRROR;
        t.mirrorOf[m[0] / 2] = m[1];
    }
    constexpr u16 SPECIAL_READS[] = {0x000, 0x044, 0x060, 0x070, 0x118, 0x15A, 0x228,
                                     0x178, 0x17C, 0x17E, 0x19C, 0x214, 0x2D0};
    for (u16 r : SPECIAL_READS)
        t.readKind[r / 2] = READ_SPECIAL;

    auto plainWrite = [&](u32 from, u32 to) {
        for (u32 r = from; r <= to; r += 2) {
            t.writeKind[r / 2] = 1;
            t.writeMask[r / 2] = 0xFFFF;
        }
    };
    constexpr u16 PLAIN_WRITES[] = {
        0x006, 0x008, 0x00A, 0x012, 0x02C, 0x02E, 0x034, 0x048, 0x078, 0x080, 0x094, 0x09C,
        0x0A0, 0x0A4, 0x0A8, 0x0BA, 0x0BC, 0x0C0, 0x0C4, 0x0C8, 0x0D0, 0x0D4, 0x0D8, 0x0DA,
        0x0E0, 0x0EC, 0x10C, 0x110, 0x11C, 0x130, 0x132, 0x134, 0x150, 0x154, 0x16A, 0x17E,
        0x190, 0x194, 0x1A0, 0x1A2, 0x1A4, 0x1AA, 0x1AE, 0x1F0, 0x204, 0x208, 0x20C, 0x220,
        0x224, 0x228, 0x230, 0x234, 0x238, 0x23C, 0x244, 0x248, 0x254, 0x258, 0x25C, 0x260,
        0x274, 0x278, 0x27C, 0x290, 0x298, 0x2A0, 0x2A8, 0x2AC, 0x2B0, 0x2B4, 0x2B8, 0x2C0};
    for (u16 r : PLAIN_WRITES)
        plainWrite(r, r);
    plainWrite(0x018, 0x024);
    plainWrite(0x0F0, 0x106);
    plainWrite(0x120, 0x12A);
    plainWrite(0x140, 0x14C);
    plainWrite(0x170, 0x178);
    plainWrite(0x1B0, 0x1BE);
    plainWrite(0x1D0, 0x1DE);
    plainWrite(0x2F0, 0x2F6);
    // Register and writable bits. The store replaces the whole register, so bits outside the mask
    // become 0 and do not keep their old value: 0xFFFF written to 0x168 leaves 0x800F.
    constexpr u16 MASKED[][2] = {
        {0x028, 0x000F}, {0x02A, 0x07FF}, {0x032, 0x8000}, {0x056, 0x0FFF}, {0x058, 0x1FFE}, {0x05A, 0x0FFF},
        {0x05C, 0x0FFF}, {0x062, 0x1FFE}, {0x064, 0x0FFF}, {0x068, 0x1FFE}, {0x06C, 0x0FFF}, {0x074, 0x1FFF},
        {0x076, 0x0FFF}, {0x084, 0x00FF}, {0x088, 0x00FF}, {0x08C, 0x03FF}, {0x08E, 0x00FF}, {0x0E8, 0x0001},
        {0x0EE, 0x0001}, {0x15A, 0x00FF}, {0x160, 0x0041}, {0x168, 0x800F}};
    for (const auto& m : MASKED) {
        t.writeKind[m[0] / 2] = 1;
        t.writeMask[m[0] / 2] = m[1];
    }
    constexpr u16 SPECIAL_WRITES[] = {0x004, 0x010, 0x030, 0x036, 0x038, 0x03C, 0x040, 0x050,
                                      0x052, 0x070, 0x090, 0x0AC, 0x0AE, 0x0B4, 0x0EA, 0x118,
                                      0x158, 0x17C, 0x184, 0x1C0, 0x21C, 0x2D0};
    for (u16 r : SPECIAL_WRITES)
        t.writeKind[r / 2] = 2;
    return t;
}

constexpr RegisterTables TABLES = BuildTables();

constexpr u32 RF_RESET[13] = {0x00007, 0x09003, 0x00022, 0x1FF78, 0x09003, 0x01780, 0,
                              0x14578, 0x1E742, 0x00120, 0,       0,       0};
// Bits of each RF register that the reset action sets (the others keep their value).
constexpr u32 RF_RESET_MASK[13] = {0x0C00F, 0x3FE0F, 0x0FFFF, 0x1FFFF, 0x3FE0F, 0x3FFFF, 0x3FFFF,
                                   0x1FFFF, 0x3FFFF, 0x3FFFF, 0x3FFFF, 0x3FFFF, 0x30000};

// The baseband registers a program may change. Writes to the others are dropped, so the values
// that Wifi_ResetState puts at 0x00, 0x5D and 0x64 stay.
bool BasebandWritable(u32 index) {
    return (index >= 0x01 && index <= 0x0C) || (index >= 0x13 && index <= 0x15) ||
           (index >= 0x1B && index <= 0x26) || (index >= 0x28 && index <= 0x4C) ||
           (index >= 0x4E && index <= 0x5C) || index == 0x62 || index == 0x63 || index == 0x65 ||
           index == 0x67 || index == 0x68;
}

bool Powered() {
    return spi.power.wirelessEnable != 0;
}

// Steps through the receive buffer as a ring. The address arithmetic is in bytes within the 8 KiB
// RAM, and the address bits above it are preserved.
u16 ReadRxDataPort(WifiState& s) {
    u16& readAddress = WifiReg(s, W_RXBUF_RD_ADDR);
    readAddress = (u16)((readAddress & ~0x1FFEu) | ((readAddress + 2u) & 0x1FFEu));
    // Begin and end are RAM addresses (0x4000-0x5FFE); the read address counts within the RAM.
    const u32 begin = WifiReg(s, W_RXBUF_BEGIN) & 0x1FFE;
    const u32 end = WifiReg(s, W_RXBUF_END) & 0x1FFE;
    // Reaching the end wraps to the beginning: with an end of 0x4800, address 0x7FE steps to 0x800
    // and continues at begin.
    if ((readAddress & 0x1FFFu) >= end) {
        readAddress = (u16)((readAddress & ~0x1FFFu) | begin);
    } else if ((readAddress & 0x1FFEu) == (WifiReg(s, W_RXBUF_GAP) & 0x1FFEu)) {
        // The gap displacement counts halfwords: a gap at 0x100 with displacement 0x10 continues
        // at 0x120. A jump past the end carries its excess over to the beginning.
        u32 a = (readAddress & 0x1FFEu) + 2u * (WifiReg(s, W_RXBUF_GAPDISP) & 0xFFF);
        if (a >= end) a = begin + (a - end);
        readAddress = (u16)((readAddress & ~0x1FFFu) | (a & 0x1FFE));
    }
    // The halfword is also kept in the register, which is what an access without side effects
    // returns.
    WifiReg(s, W_RXBUF_RD_DATA) = ReadLE16(s.ram, ((readAddress >> 1) & 0xFFF) * 2u);
    u16& count = WifiReg(s, W_RXBUF_COUNT);
    // Interrupt 9 is raised only on the step from 1 to 0. A count that is already 0 stays there
    // and raises nothing.
    if (count & 0xFFF) {
        count = (u16)((count & ~0xFFFu) | ((count - 1u) & 0xFFF));
        if ((count & 0xFFF) == 0) Wifi_SetIfBit(9);
    }
    return WifiReg(s, W_RXBUF_RD_DATA);
}

// sideEffects is true only for page 0 of the window. From another page the data port returns its
// last value without advancing, though the random register steps in either case.
u16 SpecialRead(WifiState& s, u32 r, bool sideEffects) {
    switch (r) {
    case W_ID:
        return 0x1440;
    case W_RANDOM: {
        // Returns the 11-bit value as it stands, then steps it: rotate left by one and XOR with
        // the old bit 0. A value of 1 becomes 3, and 3 becomes 7. The upper five bits stay.
        u16& x = WifiReg(s, W_RANDOM);
        const u16 out = x & 0x7FF;
        x = (u16)(((((x & 0x3FF) << 1) | ((x >> 10) & 1)) ^ (x & 1)) | (x & 0xF800));
        return out;
    }
    case 0x060:
    case 0x070:
        return sideEffects ? ReadRxDataPort(s) : WifiReg(s, W_RXBUF_RD_DATA);
    case W_CMD_COUNT:
        // The countdown runs in tenths of the register's unit and is rounded up, so 21 reads as 3,
        // 20 as 2, and 0 appears only once it has run out.
        return (u16)((s.cmdCountdown + 9) / 10);
    case W_BB_WRITE:
    case 0x228:
        return 0;
    case 0x178:
    case W_RF_DATA2:
        return (WifiReg(s, W_RF_BUSY) & 1) ? 0 : WifiReg(s, W_RF_DATA2);
    case W_RF_DATA1:
        return (WifiReg(s, W_RF_BUSY) & 1) ? 0 : WifiReg(s, W_RF_DATA1);
    case W_RF_PINS:
        return 0xC6;
    case W_RF_STATUS:
        return 0x0009;
    case W_POWERACK:
        // The stored value shows only while a power change is pending, which is bit 8 of
        // W_POWERSTATE.
        return (WifiReg(s, W_POWERSTATE) & 0x100) ? WifiReg(s, W_POWERACK) : 0xFFFF;
    default:
        return 0xFFFF;
    }
}

// Bits 13 and 14 of the written value trigger register presets and are not stored. Bit 0 acts on
// its edges, so writing the same value again does not repeat that part.
void WriteModeReset(WifiState& s, u16 v) {
    u16& mode = WifiReg(s, W_MODE_RST);
    const u16 old = mode;
    mode = (u16)((old & 0x6000) | (v & 0x9FFF));
    if (!(old & 1) && (mode & 1)) {
        WifiReg(s, 0x034) = 2;
        WifiReg(s, W_RF_STATUS) = 9;
        WifiReg(s, W_RF_PINS) = 0x46;
        WifiReg(s, 0x27C) = 5;
    } else if ((old & 1) && !(mode & 1)) {
        WifiReg(s, 0x27C) = 0x0A;
    }
    if (v & 0x2000) {
        for (u32 r : {0x056u, 0x0C0u, 0x0C4u, 0x1A4u})
            WifiReg(s, r) = 0;
        WifiReg(s, 0x278) = 0x0F;
    }
    if (v & 0x4000) {
        for (u32 r : {0x006u, 0x008u, 0x00Au, 0x018u, 0x01Au, 0x01Cu, 0x020u, 0x022u, 0x024u, 0x028u, 0x02Au,
                      0x02Eu, 0x084u, 0x194u, 0x198u})
            WifiReg(s, r) = 0;
        WifiReg(s, 0x02C) = 0x0707;
        // Stored directly, so the receive write cursor is not adjusted as it is when a program
        // writes these two registers.
        WifiReg(s, W_RXBUF_BEGIN) = 0x4000;
        WifiReg(s, W_RXBUF_END) = 0x4800;
        WifiReg(s, 0x0BC) = 1;
        WifiReg(s, 0x0D0) = 0x0401;
        WifiReg(s, 0x0D4) = 1;
        WifiReg(s, 0x0E0) = 8;
        WifiReg(s, 0x0EC) = 0x3F03;
        WifiReg(s, 0x1A2) = 1;
        WifiReg(s, 0x224) = 3;
        WifiReg(s, 0x230) = 0x47;
    }
}

// Bit 15 enables the forcing and bit 0 gives the wanted value of power state bit 9. Forcing it to
// 1 takes effect at once; forcing it to 0 leaves a pending change (bit 8) that WritePowerAck
// completes.
void WritePowerForce(WifiState& s, u16 v) {
    WifiReg(s, W_POWERFORCE) = v & 0x8001;
    u16& power = WifiReg(s, W_POWERSTATE);
    if (v & 0x8000) {
        if ((v & 1) && !(power & 0x200)) {
            WifiReg(s, 0x034) = 2;
            WifiReg(s, W_TXREQ_READ) = 0;
            WifiReg(s, W_RF_STATUS) = 9;
            WifiReg(s, W_RF_PINS) = 0x46;
            power = (u16)((power & ~0x100u) | 0x200u);
        } else if (!(v & 1) && (power & 0x200)) {
            power |= 0x100;
        }
    }
    // While a change is pending, bit 9 follows bit 0 even if bit 15 is clear. With state 0x200,
    // writing 0x8000 gives 0x300 above and 0x100 here.
    if (power & 0x100) power = (u16)((power & ~0x200u) | ((v & 1) << 9));
}

// Ignored unless a power change is pending. A nonzero value is only stored and the change stays
// pending; writing 0 completes it with the direction last put in W_POWERFORCE.
void WritePowerAck(WifiState& s, u16 v) {
    u16& power = WifiReg(s, W_POWERSTATE);
    if (!(power & 0x100)) return;
    WifiReg(s, W_POWERACK) = v;
    if (v != 0) return;
    const u16 force = WifiReg(s, W_POWERFORCE) & 1;
    power = (u16)((power & ~0x300u) | (force << 9));
    // Continuing the 0x8000 example, state 0x100 becomes 0 here, interrupt 11 is raised and bit 4
    // of W_TXREQ_READ is set.
    if (!force) {
        power &= (u16)~2u;
        Wifi_SetIfBit(11);
        WifiReg(s, W_TXREQ_READ) |= 0x10;
    } else {
        // Keeps bit 4 and drops the transmit requests in the other bits.
        WifiReg(s, W_TXREQ_READ) &= 0x10;
        WifiReg(s, W_RF_STATUS) = (u16)((WifiReg(s, W_RF_STATUS) & 0xFFF9) | 9);
        WifiReg(s, W_RF_PINS) = (u16)((WifiReg(s, W_RF_PINS) & 0xFF7E) | 0x46);
        WifiReg(s, 0x034) = 2;
        power |= 0x200;
    }
}

// The top four bits choose the transfer (5 writes, 6 reads) and the low byte the register. A write
// takes its data from W_BB_WRITE, so that must be filled first. After a reset, 0x6000 puts 0x6D
// into the low byte of W_BB_READ.
void WriteBaseband(WifiState& s, u16 v) {
    WifiReg(s, W_BB_CNT) = v & 0xF0FF;
    const u32 index = v & 0xFF;
    const u32 direction = v >> 12;
    WifiReg(s, W_BB_BUSY) |= 1;
    if (direction == 5) {
        if (index < WIFI_BB_COUNT && BasebandWritable(index))
            s.bb[index] = (u8)(WifiReg(s, W_BB_WRITE) & 0xFF);
    } else if (direction == 6) {
        // An index beyond the register array reads as 0.
        const u8 value = index < WIFI_BB_COUNT ? s.bb[index] : 0;
        WifiReg(s, W_BB_READ) = (u16)((WifiReg(s, W_BB_READ) & 0xFF00) | value);
    }
    // The transfer is finished within this call, so the busy bit is already clear when the program
    // next looks.
    WifiReg(s, W_BB_BUSY) &= (u16)~1u;
}

// Bits 0-1 are data bits 16-17, bits 2-6 the register and bit 7 selects a read. This write starts
// the transfer, so W_RF_DATA1 must hold the low 16 bits beforehand: 0x1780 there and then 0x15
// here set register 5 to 0x11780.
void WriteRf(WifiState& s, u16 v) {
    WifiReg(s, W_RF_DATA2) = v & 0xFF;
    WifiReg(s, W_RF_BUSY) |= 1;
    const u32 index = (v >> 2) & 0x1F;
    if (v & 0x80) {
        WifiReg(s, W_RF_DATA1) = (u16)(s.rf[index] & 0xFFFF);
        WifiReg(s, W_RF_DATA2) = (u16)((WifiReg(s, W_RF_DATA2) & ~3u) | ((s.rf[index] >> 16) & 3));
    } else if (index <= 12) {
        // Registers 13 to 30 are left alone on a write.
        s.rf[index] = WifiReg(s, W_RF_DATA1) | (u32)(v & 3) << 16;
    } else if (index == 31) {
        // Writing register 31 is a command: it resets the RF registers, and the data bits play no
        // part.
        Wifi_InitRfRegisters(s, true);
    }
    WifiReg(s, W_RF_BUSY) &= (u16)~1u;
}

void WriteTxData(WifiState& s, u16 v, bool sideEffects) {
    u16& address = WifiReg(s, W_TXBUF_WR_ADDR);
    WriteLE16(s.ram, ((address >> 1) & 0xFFF) * 2u, v);
    // Code may have been compiled from this RAM, so the changed halfword is reported to the JIT;
    // otherwise stale code could keep running.
    Jit_ClearWireless(((address >> 1) & 0xFFF) * 2u, 2);
    // Outside page 0 the halfword is stored but neither address nor count moves, so a repeated
    // write hits the same place.
    if (!sideEffects) return;
    address = (u16)((address & ~0x1FFEu) | ((address + 2u) & 0x1FFEu));
    u16& gap = WifiReg(s, W_TXBUF_GAP);
    if ((address & 0x1FFE) == (gap & 0x1FFE))
        gap = (u16)((gap & ~0x1FFEu) | ((gap + 2u * WifiReg(s, W_TXBUF_GAPDISP)) & 0x1FFEu));
    // Like the receive count: interrupt 8 comes only on the step from 1 to 0.
    u16& count = WifiReg(s, W_TXBUF_COUNT);
    if (count & 0xFFF) {
        count = (u16)((count & ~0xFFFu) | ((count - 1u) & 0xFFF));
        if ((count & 0xFFF) == 0) Wifi_SetIfBit(8);
    }
}

// Handles the registers marked 2 in the write table. sideEffects matters only to the transmit data
// port; the other cases act in full from whichever page they are written.
void SpecialWrite(WifiLinkManager& m, u32 r, u16 v, bool sideEffects) {
    WifiState& s = m.state;
    switch (r) {
    case W_MODE_RST:
        WriteModeReset(s, v);
        break;
    case W_IF:
        // Writing 1 to a bit acknowledges that interrupt; writing 0 leaves it pending.
        WifiReg(s, W_IF) &= (u16)~v;
        break;
    case W_RXCNT: {
        u16& rx = WifiReg(s, W_RXCNT);
        // Bits 0 and 7 are commands, so they are acted on below but not taken over from the
        // written value.
        rx = (u16)((rx & 0x00F1) | (v & 0xFF0E));
        // With reception off, frames still waiting for their air time must not arrive later.
        if (!(rx & 0x8000)) m.ClearRxQueue();
        if (v & 1)
            WifiReg(s, W_RXBUF_WRCSR) =
                (u16)((WifiReg(s, W_RXBUF_WRCSR) & ~0xFFFu) | (WifiReg(s, W_RXBUF_WR_ADDR) & 0xFFF));
        if (v & 0x80) {
            // Moves the prepared reply from REPLY1 to REPLY2; the copy must come before REPLY1 is
            // cleared.
            WifiReg(s, W_TXBUF_REPLY2) =
                (u16)((WifiReg(s, W_TXBUF_REPLY2) & ~0xFFFu) | (WifiReg(s, W_TXBUF_REPLY1) & 0xFFF));
            WifiReg(s, W_TXBUF_REPLY1) = 0;
        }
        break;
    }
    case W_POWER_US: {
        u16& p = WifiReg(s, W_POWER_US);
        // With the emulation level off, bit 0 stays 1 whatever the program writes.
        const u16 bit0 = m.GetActiveEmulationLevel() != WIFI_LEVEL_OFF ? (v & 1) : 1;
        p = (u16)((p & ~3u) | bit0 | (v & 2));
        break;
    }
    case W_POWER_TX:
        WifiReg(s, W_POWER_TX) = (u16)((WifiReg(s, W_POWER_TX) & ~7u) | (v & 7));
        break;
    case W_POWERSTATE: {
        u16& p = WifiReg(s, W_POWERSTATE);
        p = (u16)((p & ~3u) | (v & 3));
        // Bit 1 is a request that completes at once: interrupt 11 is raised, then bits 1, 8 and 9
        // are cleared, which also drops a pending power change.
        if (p & 2) {
            Wifi_SetIfBit(11);
            WifiReg(s, W_TXREQ_READ) |= 0x10;
            p &= (u16)~0x302u;
        }
        break;
    }
    case W_POWERFORCE:
        WritePowerForce(s, v);
        break;
    case W_RXBUF_BEGIN: {
        WifiReg(s, W_RXBUF_BEGIN) = v;
        // The cursor counts halfwords while the boundary is a byte address: 0x4100 corresponds to
        // cursor 0x080. A cursor below the new beginning is moved up to it.
        u16& cursor = WifiReg(s, W_RXBUF_WRCSR);
        const u16 b = (v >> 1) & 0xFFF;
        if ((cursor & 0xFFF) < b) cursor = (u16)((cursor & ~0xFFFu) | b);
        break;
    }
    case W_RXBUF_END: {
        WifiReg(s, W_RXBUF_END) = v;
        u16& cursor = WifiReg(s, W_RXBUF_WRCSR);
        // The end is exclusive: with 0x4800, a cursor of 0x400 or more returns to the beginning.
        // This uses the begin register as it is now, so the order of the program's two writes can
        // matter.
        if ((cursor & 0xFFF) >= ((v >> 1) & 0xFFF))
            cursor = (u16)((cursor & ~0xFFFu) | ((WifiReg(s, W_RXBUF_BEGIN) >> 1) & 0xFFF));
        break;
    }
    case W_TXBUF_WR_DATA:
        WriteTxData(s, v, sideEffects);
        break;
    case W_TXBUF_CMD: {
        u16& c = WifiReg(s, W_TXBUF_CMD);
        // Bit 15 can change only while the command countdown runs; otherwise the old bit is kept
        // and just the lower 15 bits are written.
        const u16 bit15 = s.cmdCountdown != 0 ? (v & 0x8000) : (c & 0x8000);
        c = (u16)((v & 0x7FFF) | bit15);
        break;
    }
    case W_TXREQ_RESET:
        // Only the four slot requests can be withdrawn here; bit 4 is untouched.
        WifiReg(s, W_TXREQ_READ) &= (u16) ~(v & 0xF);
        break;
    case W_TXREQ_SET: {
        // Indexed by request bit, so the order is fixed: bit 1 is the command slot, between LOC1
        // and LOC2.
        static constexpr u32 LOCATION[4] = {W_TXBUF_LOC1, W_TXBUF_CMD, W_TXBUF_LOC2, W_TXBUF_LOC3};
        for (u32 bit = 0; bit < 4; bit++) {
            if (!(v & (1u << bit))) continue;
            // The request bit is set before its slot is started. Several bits in one write start
            // their slots from bit 0 upwards.
            WifiReg(s, W_TXREQ_READ) |= (u16)(1u << bit);
            Wifi_StartTxSlot(bit, LOCATION[bit]);
        }
        // Bit 4 belongs to no slot, so it is recorded without starting anything.
        if (v & 0x10) WifiReg(s, W_TXREQ_READ) |= 0x10;
        break;
    }
    case W_TXBUF_RESET: {
        static constexpr u32 LOCATION[6][2] = {{W_TXBUF_LOC1, 0x8000}, {W_TXBUF_CMD, 0x8000},
                                               {W_TXBUF_LOC2, 0x8000}, {W_TXBUF_LOC3, 0x8000},
                                               {W_TXBUF_REPLY2, 0x40}, {W_TXBUF_REPLY1, 0x80}};
        for (u32 bit = 0; bit < 6; bit++)
            if (v & (1u << bit)) WifiReg(s, LOCATION[bit][0]) &= (u16)~LOCATION[bit][1];
        u16& reset = WifiReg(s, W_TXBUF_RESET);
        reset = (u16)((reset & ~0xFF30u) | (v & 0xFF30u));
        break;
    }
    case W_US_COMPARECNT: {
        u16& c = WifiReg(s, W_US_COMPARECNT);
        c = (u16)((c & ~1u) | (v & 1));
        // Bit 1 is a trigger and is not kept: it reloads the beacon count from the low ten bits of
        // the interval and, if bit 0 is set, runs the beacon event immediately.
        if (v & 2) {
            if (!(c & 2)) WifiReg(s, W_BEACON_COUNT) = WifiReg(s, W_BEACONINT) & 0x3FF;
            if (c & 1) Wifi_BeaconEvent();
            c &= (u16)~2u;
        }
        break;
    }
    case W_CMD_COUNT:
        WifiReg(s, W_CMD_COUNT) = v;
        // Tenfold, to match the rounding in SpecialRead: 3 written gives a countdown of 30.
        s.cmdCountdown = 10u * v;
        break;
    case W_BB_CNT:
        WriteBaseband(s, v);
        break;
    case W_RF_DATA2:
        WriteRf(s, v);
        break;
    case W_RF_CNT:
        if (!(WifiReg(s, W_RF_BUSY) & 1))
            WifiReg(s, W_RF_CNT) = (u16)((WifiReg(s, W_RF_CNT) & ~0x413Fu) | (v & 0x413Fu));
        break;
    case W_TX_ERR_COUNT: {
        u16& c = WifiReg(s, W_TX_ERR_COUNT);
        // Any write adds one, whatever the value. The low byte wraps from 0xFF to 0 without
        // carrying into the high byte.
        c = (u16)((c & 0xFF00) | ((c + 1) & 0xFF));
        break;
    }
    case W_IF_SET:
        // The value is an interrupt number from 0 to 15, not a bit mask.
        Wifi_SetIfBit(v & 0xF);
        break;
    case W_POWERACK:
        WritePowerAck(s, v);
        break;
    default:
        break;
    }
}

} // namespace

// With keepOtherBits only the masked bits take their reset value: register 0 holding 0x3FFFF
// becomes 0x33FF7. Without it the old contents are discarded, as a full state reset needs.
void Wifi_InitRfRegisters(WifiState& s, bool keepOtherBits) {
    for (u32 i = 0; i < 13; i++)
        s.rf[i] =
            keepOtherBits ? (s.rf[i] & ~RF_RESET_MASK[i]) | (RF_RESET[i] & RF_RESET_MASK[i]) : RF_RESET[i];
}

void Wifi_ResetState(WifiLinkManager* manager) {
    if (!manager) return;
    WifiState& s = manager->state;
    // Clears the whole state first, so the nonzero defaults must follow. WifiState must therefore
    // stay a type that can be filled bytewise.
    std::memset(&s, 0, sizeof(s));
    Wifi_InitRfRegisters(s, false);
    s.bb[0x00] = 0x6D;
    s.bb[0x5D] = 0x01;
    s.bb[0x64] = 0xFF;
    WifiReg(s, W_POWER_US) |= 1;
    WifiReg(s, W_TXREQ_READ) |= 0x10;
    WifiReg(s, W_POWERSTATE) |= 0x200;
    WifiReg(s, W_BB_POWER) = 0x800D;
    WifiReg(s, W_RF_PINS) |= 4;
    for (u32 r = W_MACADDR_0; r < W_BSSID_0 + 6; r += 2)
        WifiReg(s, r) = 0xFFFF;
    // Comes last, so the receive threads filter by the new addresses and not by those from before
    // the reset.
    manager->PublishAddresses();
}

u16 Wifi_ReadIo16(u32 address) {
    if (!wifiLinkManager || !Powered()) return 0;
    WifiState& s = wifiLinkManager->state;
    const u32 a = address & 0xFFFF;
    // Bit 15 is ignored and registers repeat in each page that is not RAM or empty: 0x8060 and
    // 0x9060 both reach register 0x060, but only the first is page 0 and advances the data port.
    const u32 page = a & 0x7000;
    // An unmapped page reads 0xFFFF, unlike the 0 of an unpowered unit.
    if (page == 0x2000 || page == 0x3000) return 0xFFFF;
    // Two pages form the 8 KiB of RAM; the mask also drops bit 0, so an odd address reaches the
    // halfword that contains it.
    if (page == 0x4000 || page == 0x5000) return ReadLE16(s.ram, a & 0x1FFE);
    const u32 r = a & 0xFFE;
    if (r >= WIFI_REGISTER_END) return 0xFFFF;
    switch (TABLES.readKind[r / 2]) {
    case READ_PLAIN:
        return s.regs[r / 2];
    case READ_MIRROR:
        return s.regs[TABLES.mirrorOf[r / 2] / 2];
    case READ_SPECIAL:
        return SpecialRead(s, r, page == 0);
    default:
        return 0xFFFF;
    }
}

void Wifi_WriteIo16(u32 address, u16 value) {
    if (!wifiLinkManager || !Powered()) return;
    WifiState& s = wifiLinkManager->state;
    const u32 a = address & 0xFFFF;
    const u32 page = a & 0x7000;
    if (page == 0x2000 || page == 0x3000) return;
    if (page == 0x4000 || page == 0x5000) {
        WriteLE16(s.ram, a & 0x1FFE, value);
        // As with the transmit data port, compiled code covering this halfword has to be
        // discarded.
        Jit_ClearWireless(a & 0x1FFE, 2);
        return;
    }
    const u32 r = a & 0xFFE;
    if (r >= WIFI_REGISTER_END) return;
    switch (TABLES.writeKind[r / 2]) {
    case 1:
        s.regs[r / 2] = value & TABLES.writeMask[r / 2];
        break;
    case 2:
        SpecialWrite(*wifiLinkManager, r, value, page == 0);
        break;
    default:
        break;
    }
    // Runs after the store, so the copies include the halfword just written.
    if (r >= W_MACADDR_0 && r < W_BSSID_0 + 6) wifiLinkManager->PublishAddresses();
}
