// Random bytes as ad-hoc link packets (one datagram and a batch), as a captured Ethernet frame
// and as a frame the console transmits to the access point or the link.
#include <cstring>
#include <memory>

#include "core/spi.h"
#include "wifi/softap.h"
#include "wifi/wifi.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    static const std::unique_ptr<WifiLinkManager> manager = [] {
        auto m = std::make_unique<WifiLinkManager>();
        wifiLinkManager = m.get();
        spi.power.wirelessEnable = 1;
        return m;
    }();
    if (size > WIFI_LINK_BUFFER_SIZE) return 0;
    // Some inputs take the unit's own addresses from their first bytes, so filters can match.
    if (size >= 12 && (data[0] & 1)) {
        for (u32 i = 0; i < 6; i += 2) {
            WifiReg(manager->state, W_MACADDR_0 + i) = ReadLE16(data, i);
            WifiReg(manager->state, W_BSSID_0 + i) = ReadLE16(data, 6 + i);
        }
        manager->PublishAddresses();
    }
    u8 header[12];
    u32 length = 0;
    (void)manager->FilterIncoming(data, (u32)size, header, &length);

    auto batch = std::make_unique<WifiPacketBatch>();
    std::memcpy(batch->bytes, data, size);
    batch->writeOffset = size;
    batch->count = size ? data[size - 1] : 0;
    manager->QueueAdhocBatch(*batch);
    manager->QueueCapturedBatch(*batch);

    batch->writeOffset = size % 64;
    batch->count = 0;
    WifiCaptureContext context{batch.get(), manager->rxMac, manager->rxBssid};
    const PacketCaptureRecord record{(u32)size, (u32)size + 100};
    WifiSoftAp_CaptureCallback(reinterpret_cast<u8*>(&context), &record, data);

    // As a transmitted frame: the slot start bounds the length by the wireless RAM.
    if (size >= 2) {
        u8 tx[12] = {};
        const u16 frameLength = (u16)(ReadLE16(data, 0) % (WIFI_RAM_SIZE - 12 - 4));
        WriteLE16(tx, 10, frameLength);
        std::unique_ptr<u8[]> frame(new u8[WIFI_RAM_SIZE]());
        std::memcpy(frame.get(), data + 2, size - 2);
        manager->accessPointState = size % 3;
        manager->SendFrame(tx, frame.get());
    }
    manager->ClearRxQueue();
    return 0;
}
