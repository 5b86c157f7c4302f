#pragma once
// The wireless unit and its link manager as the console core sees them. Until the wireless
// subsystem is built the console has a wireless unit that is never switched on: its
// registers and RAM hold what is written and no packet is ever sent or received.
#include "types.h"

class WifiLinkManager final {
  public:
    WifiLinkManager();
    ~WifiLinkManager();
    WifiLinkManager(const WifiLinkManager&) = delete;
    WifiLinkManager& operator=(const WifiLinkManager&) = delete;

    // The wireless-enabled flag read by the sequencer and the system reset.
    bool IsWirelessEnabled() const { return wirelessEnabled; }
    void StopLinks();
    void StartLinks();

    bool wirelessEnabled = false;
};

extern WifiLinkManager* wifiLinkManager;

u16 Wifi_ReadIo16(u32 addr);
void Wifi_WriteIo16(u32 addr, u16 value);
void Wifi_ResetState(WifiLinkManager* manager);
void Wifi_UsecTick();
