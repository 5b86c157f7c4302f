#pragma once
// The wireless unit's microsecond step, interrupts, transmit slots, receive ring and frame
// check sequence.
#include "types.h"

struct WifiState;

constexpr u32 WIFI_TX_HEADER_SIZE = 12;
constexpr u32 WIFI_RX_HEADER_SIZE = 12;

// One microsecond (the scheduler runs it every 67 ARM9 cycles while the level is not off).
void Wifi_UsecTick();
void Wifi_SetIfBit(u32 bit);
void Wifi_RaiseIrqEvent(u32 type);
void Wifi_BeaconEvent();
void Wifi_StartTxSlot(u32 slot, u32 locationRegister);
void Wifi_RxTick();
// Receive header of a frame of length bytes (at least 24 readable).
void Wifi_MakeRxHeader(const u8* bssid, u8* header, const u8* frame, bool twoMbit, u16 length);
