#pragma once
// The wireless unit's hardware state: registers, radio chips, wireless RAM, transmit slots and
// counters. Its 9256 bytes are also its savestate image, so the layout is fixed.
#include <cstddef>
#include "types.h"

constexpr u32 WIFI_REGISTER_END = 0x2F8; // registers 0x000-0x2F6
constexpr u32 WIFI_RAM_SIZE = 0x2000;
constexpr u32 WIFI_RF_COUNT = 32;
constexpr u32 WIFI_BB_COUNT = 0x69;

struct WifiTxSlotRecord {
    u32 length;
    u32 remaining;
};

struct WifiState {
    u16 regs[WIFI_REGISTER_END / 2];
    u32 rf[WIFI_RF_COUNT]; // 18-bit values
    u8 bb[WIFI_BB_COUNT];
    u8 ram[WIFI_RAM_SIZE];
    u8 reserved0[3];
    u32 currentTxSlot; // 0, 2 or 3
    WifiTxSlotRecord txSlots[5];
    u8 reserved1[8];
    u32 cmdCountdown; // microseconds
    u8 reserved2[4];
    u64 usecCounter;
};
static_assert(sizeof(WifiState) == 9256);
static_assert(offsetof(WifiState, rf) == 0x2F8 && offsetof(WifiState, bb) == 0x378 &&
              offsetof(WifiState, ram) == 0x3E1 && offsetof(WifiState, currentTxSlot) == 0x23E4 &&
              offsetof(WifiState, txSlots) == 0x23E8 && offsetof(WifiState, cmdCountdown) == 0x2418 &&
              offsetof(WifiState, usecCounter) == 0x2420);

// Register offsets within the window.
enum WifiRegister : u32 {
    W_ID = 0x000,
    W_MODE_RST = 0x004,
    W_MODE_WEP = 0x006,
    W_TXSTATCNT = 0x008,
    W_IF = 0x010,
    W_IE = 0x012,
    W_MACADDR = 0x018,
    W_BSSID = 0x020,
    W_AID_LOW = 0x028,
    W_AID_FULL = 0x02A,
    W_TX_RETRYLIMIT = 0x02C,
    W_RXCNT = 0x030,
    W_WEP_CNT = 0x032,
    W_POWER_US = 0x036,
    W_POWER_TX = 0x038,
    W_POWERSTATE = 0x03C,
    W_POWERFORCE = 0x040,
    W_RANDOM = 0x044,
    W_RXBUF_BEGIN = 0x050,
    W_RXBUF_END = 0x052,
    W_RXBUF_WRCSR = 0x054,
    W_RXBUF_WR_ADDR = 0x056,
    W_RXBUF_RD_ADDR = 0x058,
    W_RXBUF_READCSR = 0x05A,
    W_RXBUF_COUNT = 0x05C,
    W_RXBUF_RD_DATA = 0x060,
    W_RXBUF_GAP = 0x062,
    W_RXBUF_GAPDISP = 0x064,
    W_TXBUF_WR_ADDR = 0x068,
    W_TXBUF_COUNT = 0x06C,
    W_TXBUF_WR_DATA = 0x070,
    W_TXBUF_GAP = 0x074,
    W_TXBUF_GAPDISP = 0x076,
    W_TXBUF_BEACON = 0x080,
    W_TXBUF_TIM = 0x084,
    W_LISTENCOUNT = 0x088,
    W_BEACONINT = 0x08C,
    W_LISTENINT = 0x08E,
    W_TXBUF_CMD = 0x090,
    W_TXBUF_REPLY1 = 0x094,
    W_TXBUF_REPLY2 = 0x098,
    W_TXBUF_LOC1 = 0x0A0,
    W_TXBUF_LOC2 = 0x0A4,
    W_TXBUF_LOC3 = 0x0A8,
    W_TXREQ_RESET = 0x0AC,
    W_TXREQ_SET = 0x0AE,
    W_TXREQ_READ = 0x0B0,
    W_TXBUF_RESET = 0x0B4,
    W_TXBUSY = 0x0B6,
    W_TXSTAT = 0x0B8,
    W_US_COUNTCNT = 0x0E8,
    W_US_COMPARECNT = 0x0EA,
    W_CMD_COUNTCNT = 0x0EE,
    W_US_COMPARE0 = 0x0F0,
    W_US_COUNT0 = 0x0F8,
    W_CONTENTFREE = 0x10C,
    W_PRE_BEACON = 0x110,
    W_CMD_COUNT = 0x118,
    W_BEACONCOUNT1 = 0x11C,
    W_BEACONCOUNT2 = 0x134,
    W_BB_CNT = 0x158,
    W_BB_WRITE = 0x15A,
    W_BB_READ = 0x15C,
    W_BB_BUSY = 0x15E,
    W_BB_MODE = 0x160,
    W_BB_POWER = 0x168,
    W_RF_DATA2 = 0x17C,
    W_RF_DATA1 = 0x17E,
    W_RF_BUSY = 0x180,
    W_RF_CNT = 0x184,
    W_RF_PINS = 0x19C,
    W_TX_ERR_COUNT = 0x1C0,
    W_RX_COUNT = 0x1C4,
    W_TX_SEQNO = 0x210,
    W_RF_STATUS = 0x214,
    W_IF_SET = 0x21C,
    W_RXTX_ADDR = 0x268,
    W_POWERACK = 0x2D0,
};

class WifiLinkManager;

VL_FORCEINLINE u16& WifiReg(WifiState& s, u32 offset) {
    return s.regs[offset >> 1];
}

// Window accesses of the ARM7 (address & 0x0FFF0000 = 0x04800000).
u16 Wifi_ReadIo16(u32 address);
void Wifi_WriteIo16(u32 address, u16 value);
void Wifi_ResetState(WifiLinkManager* manager);
void Wifi_InitRfRegisters(WifiState& s, bool keepOtherBits);
