// The wireless state in savestates: a version and the 9256 bytes of the state.
#include "wifi/wifi_savestate.h"
#include <cstring>
#include <memory>
#include "utils/emufile.h"
#include "wifi/link_manager.h"

void Wifi_SaveState(EMUFILE& os) {
    os.WriteU32(1);
    os.Write(&wifiLinkManager->state, sizeof(WifiState));
}

bool Wifi_LoadState(EMUFILE& is, u32 size) {
    u32 version = 0;
    if (size != 4 + sizeof(WifiState) || !is.ReadU32(version) || version != 1) return false;
    auto loaded = std::make_unique<WifiState>();
    if (is.Read(loaded.get(), sizeof(WifiState)) != sizeof(WifiState)) return false;
    // A slot outside 0, 2 and 3 would make the transmit step loop for ever; counts past the
    // wireless RAM would send from outside it.
    if (loaded->currentTxSlot != 0 && loaded->currentTxSlot != 2 && loaded->currentTxSlot != 3) return false;
    for (const WifiTxSlotRecord& slot : loaded->txSlots)
        if (slot.length > WIFI_RAM_SIZE || slot.remaining > WIFI_RAM_SIZE + 12) return false;
    std::memcpy(&wifiLinkManager->state, loaded.get(), sizeof(WifiState));
    wifiLinkManager->PublishAddresses();
    return true;
}
