#pragma once
// The wireless unit's hardware state: registers, radio chips, wireless RAM, transmit slots and
// counters. Its 9256 bytes are also its savestate image, so the layout is fixed.
#include <cstddef>
#include "core/io_registers.h"
#include "types.h"

constexpr u32 WIFI_REGISTER_END = 0x2F8; // registers 0x000-0x2F6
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

class WifiLinkManager;

VL_FORCEINLINE u16& WifiReg(WifiState& s, u32 offset) {
    return s.regs[offset >> 1];
}

// Window accesses of the ARM7 (address & 0x0FFF0000 = 0x04800000).
u16 Wifi_ReadIo16(u32 address);
void Wifi_WriteIo16(u32 address, u16 value);
void Wifi_ResetState(WifiLinkManager* manager);
void Wifi_InitRfRegisters(WifiState& s, bool keepOtherBits);
