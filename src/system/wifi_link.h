#pragma once
// The wireless unit's link to the host as a front end sets it: the emulation level (WIFI_LEVEL_*),
// ad-hoc play over sockets or the access point over a capture adapter, and the addresses the
// sockets use. Nothing happens before InitSystem.
#include <string>
#include <vector>

#include "types.h"

constexpr u32 WIFI_LINK_OFF = 0;
constexpr u32 WIFI_LINK_NORMAL = 10000;
constexpr u32 WIFI_LINK_COMPATIBILITY = 65535;

bool WifiLink_Ready();
u32 WifiLink_Level();
void WifiLink_SetLevel(u32 level);
// The capture adapter the access point bridges to.
int WifiLink_Adapter();
void WifiLink_SetAdapter(int index);
// The adapters' names; the count, or -1 when capture is not available.
int WifiLink_ListAdapters(std::vector<std::string>& names);
// Ad-hoc play over sockets.
void WifiLink_UseSockets();
// The address the sockets bind to and send to (by default the loopback network's).
void WifiLink_SetAddress(const std::string& address);
// The access point through the host's capture library (loaded once, kept until the shut-down).
void WifiLink_UseAccessPoint();
// The access point and no ad-hoc link (the runner's --wifi-mode ap).
void WifiLink_UseAccessPointOnly();
// Whether the access point has the capture library (after WifiLink_UseAccessPoint).
bool WifiLink_CaptureLibraryLoaded();
// A pause: the links stop until the game runs again.
void WifiLink_Stop();
