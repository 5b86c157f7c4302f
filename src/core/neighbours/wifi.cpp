/*
 * Backs the wireless registers and RAM with two plain arrays, both reached through Slot.
 */
#include "core/neighbours/wifi.h"

#include <cstring>

WifiLinkManager* wifiLinkManager = nullptr;

// Registers (0x04808000 page) and RAM (0x04804000 page), halfword-addressed.
static u16 wifiRegs[0x1000];
static u16 wifiRam[0x1000];

WifiLinkManager::WifiLinkManager() = default;
WifiLinkManager::~WifiLinkManager() = default;
void WifiLinkManager::StopLinks() {}
void WifiLinkManager::StartLinks() {
    StopLinks();
}

static u16* Slot(u32 addr) {
    const u32 page = addr & 0x7000;
    // Dropping the low bit turns a byte offset into a halfword index: 0x04805FFE gives 0x1FFE >> 1
    // = 0xFFF, the last element. Pages other than these two fall through to the registers.
    if (page == 0x4000 || page == 0x5000) return &wifiRam[(addr & 0x1FFF) >> 1];
    return &wifiRegs[(addr & 0x1FFF) >> 1];
}

u16 Wifi_ReadIo16(u32 addr) {
    return *Slot(addr);
}
void Wifi_WriteIo16(u32 addr, u16 value) {
    *Slot(addr) = value;
}

void Wifi_ResetState(WifiLinkManager*) {
    // The clear must come before the identification is set, or it would erase it.
    std::memset(wifiRegs, 0, sizeof(wifiRegs));
    std::memset(wifiRam, 0, sizeof(wifiRam));
    // W_ID reads the chip's identification.
    wifiRegs[0] = 0x1440;
}

void Wifi_UsecTick() {}
