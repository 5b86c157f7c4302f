#pragma once
// The built-in access point "SoftAP": beacons, probe / authentication / association replies,
// and the bridge between the console's data frames and the host adapter's Ethernet frames.
#include "types.h"
#include "wifi/packet_capture.h"

struct WifiPacketBatch;
class WifiLinkManager;

constexpr u8 SOFTAP_ADDRESS[6] = {0x00, 0xF0, 0x1A, 0x2B, 0x3C, 0x4D};

// True when the access point took the transmitted frame.
bool WifiSoftAp_HandleOutgoing(WifiLinkManager& manager, const u8* txHeader, const u8* frame);
void WifiSoftAp_QueueBeacon(WifiLinkManager& manager, u64 counter);
struct WifiState;
// What the capture callback writes into and checks against.
struct WifiCaptureContext {
    WifiPacketBatch* batch;
    const u8* mac; // the unit's MAC and BSSID, 6 bytes each (copies, not the registers)
    const u8* bssid;
};
// pcap_dispatch callback; user is a WifiCaptureContext.
void WifiSoftAp_CaptureCallback(u8* user, const PacketCaptureRecord* record, const u8* bytes);

u32 WifiSoftAp_MakeManagementReply(u8* out, u32 subtype, u16 sequence, u64 timestamp);
u32 WifiSoftAp_MakeBeacon(u8* out, u16 sequence, u64 timestamp);
u32 WifiSoftAp_MakeAck(u8* out, const u8* dataFrame, u32 sentLength);
u32 WifiSoftAp_FrameToEthernet(u8* out, const u8* frame, u32 length);
u32 WifiSoftAp_EthernetToFrame(u8* out, const u8* ethernet, u32 length);
