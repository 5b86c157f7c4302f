/*
 * Passes a front end's wireless settings on to the one wifiLinkManager and reads them back from
 * it. While that pointer is null the setters do nothing and the getters answer with level off,
 * adapter 0 or false. Listing the adapters is the exception: it asks the capture code directly and
 * does not look at the manager.
 */
#include "system/wifi_link.h"

#include <memory>

#include "wifi/link_manager.h"
#include "wifi/packet_capture.h"

// Levels pass between front end and manager unconverted, so both sets of constants must hold the
// same numbers.
static_assert(WIFI_LINK_OFF == WIFI_LEVEL_OFF && WIFI_LINK_NORMAL == WIFI_LEVEL_NORMAL &&
                  WIFI_LINK_COMPATIBILITY == WIFI_LEVEL_COMPATIBILITY,
              "the levels a front end names are the wireless unit's");

bool WifiLink_Ready() {
    return wifiLinkManager != nullptr;
}

u32 WifiLink_Level() {
    return wifiLinkManager ? wifiLinkManager->GetEmulationLevel() : WIFI_LEVEL_OFF;
}

void WifiLink_SetLevel(u32 level) {
    if (wifiLinkManager) wifiLinkManager->SetEmulationLevel(level);
}

int WifiLink_Adapter() {
    return wifiLinkManager ? wifiLinkManager->GetBridgeAdapterIndex() : 0;
}

void WifiLink_SetAdapter(int index) {
    if (wifiLinkManager) wifiLinkManager->SetBridgeAdapterIndex(index);
}

int WifiLink_ListAdapters(std::vector<std::string>& names) {
    return Wifi_ListCaptureAdapters(&names);
}

void WifiLink_UseSockets() {
    if (wifiLinkManager) wifiLinkManager->SetSocketsAvailable(true);
}

void WifiLink_SetAddress(const std::string& address) {
    if (!wifiLinkManager) return;
    wifiLinkManager->AdhocSettings().bindAddress = address;
    wifiLinkManager->AdhocSettings().destinationAddress = address;
}

void WifiLink_UseAccessPoint() {
    if (!wifiLinkManager) return;
    // Kept for the run: the links hold the interface until the shutdown.
    static std::unique_ptr<PacketCaptureApi> pcap = PacketCapture_LoadLibrary();
    // The manager gets a bare pointer while the static keeps ownership; a second call hands over
    // the same object without loading again.
    wifiLinkManager->SetPacketCaptureApi(pcap.get());
}

void WifiLink_UseAccessPointOnly() {
    if (!wifiLinkManager) return;
    WifiLink_UseAccessPoint();
    // Overrides an earlier WifiLink_UseSockets.
    wifiLinkManager->SetSocketsAvailable(false);
    wifiLinkManager->SetAccessPointOnly(true);
}

bool WifiLink_CaptureLibraryLoaded() {
    return wifiLinkManager && wifiLinkManager->HasRealPacketCaptureApi();
}

void WifiLink_Stop() {
    if (wifiLinkManager) wifiLinkManager->StopLinks();
}
