// The built-in access point: answers management frames, bridges data frames to Ethernet and
// captured Ethernet frames back to data frames.
#include "wifi/softap.h"
#include "utils/checksum.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include "wifi/link_manager.h"
#include "wifi/wifi_timing.h"

namespace {

constexpr u8 BROADCAST[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr u8 LLC_SNAP[6] = {0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00};
constexpr u8 RATES[4] = {0x01, 0x02, 0x82, 0x84};
constexpr u8 LINK_TAG[8] = {'V', 'E', 'X', 'L', 'O', 'R', 'A', 0};

constexpr u32 SUBTYPE_ASSOC_REQUEST = 0;
constexpr u32 SUBTYPE_PROBE_REQUEST = 4;
constexpr u32 SUBTYPE_DISASSOC = 10;
constexpr u32 SUBTYPE_AUTH = 11;
constexpr u32 SUBTYPE_DEAUTH = 12;

struct Writer {
    u8* out;
    u32 at = 0;
    void Bytes(const void* p, u32 n) {
        std::memcpy(out + at, p, n);
        at += n;
    }
    void U16(u16 v) {
        WriteLE16(out, at, v);
        at += 2;
    }
    void U64(u64 v) {
        WriteLE64(out, at, v);
        at += 8;
    }
    void Header(u16 fc, const u8* a1, u16 sequence) {
        U16(fc);
        U16(0);
        Bytes(a1, 6);
        Bytes(SOFTAP_ADDRESS, 6);
        Bytes(SOFTAP_ADDRESS, 6);
        U16((u16)(sequence << 4));
    }
    // Probe response and beacon: timestamp, interval, capability, rates and channel.
    void BeaconBody(u64 timestamp) {
        U64(timestamp);
        U16(0x0080);
        U16(0x0021);
        Bytes(RATES, 4);
        const u8 ds[3] = {0x03, 0x01, 0x06};
        Bytes(ds, 3);
    }
    void Ssid() {
        const u8 head[2] = {0x00, 0x06};
        Bytes(head, 2);
        Bytes("SoftAP", 6);
    }
};

bool Equal6(const u8* a, const u8* b) {
    return std::memcmp(a, b, 6) == 0;
}

// Caller holds the queue lock.
void QueueReplyLocked(WifiLinkManager& m, const u8* frame, u32 length, u16 headerLength) {
    WifiRxRecord rec{};
    std::memcpy(rec.frame, frame, length);
    Wifi_MakeRxHeader(m.rxBssid, rec.header, rec.frame, true, headerLength);
    m.QueueRecordLocked(rec);
    m.accessPointSequence++;
}

} // namespace

u32 WifiSoftAp_MakeManagementReply(u8* out, u32 subtype, u16 sequence, u64 timestamp) {
    Writer w{out};
    switch (subtype) {
    case SUBTYPE_ASSOC_REQUEST: {
        w.Header(0x0010, wifiClientAddress, sequence);
        w.U16(0x0021);
        w.U16(0);
        w.U16(0xC001);
        w.Bytes(RATES, 4);
        break;
    }
    case SUBTYPE_PROBE_REQUEST: {
        w.Header(0x0050, wifiClientAddress, sequence);
        w.BeaconBody(timestamp);
        w.Ssid();
        break;
    }
    case SUBTYPE_AUTH: {
        w.Header(0x00B0, wifiClientAddress, sequence);
        w.U16(0);
        w.U16(2);
        w.U16(0);
        break;
    }
    default:
        return 0;
    }
    return w.at;
}

u32 WifiSoftAp_MakeBeacon(u8* out, u16 sequence, u64 timestamp) {
    Writer w{out};
    w.Header(0x0080, BROADCAST, sequence);
    w.BeaconBody(timestamp);
    const u8 tim[6] = {0x05, 0x04, 0x02, 0x01, 0x00, 0x00};
    w.Bytes(tim, 6);
    w.Ssid();
    return w.at;
}

u32 WifiSoftAp_MakeAck(u8* out, const u8* dataFrame, u32 sentLength) {
    const bool durationWanted = (ReadLE16(dataFrame, 0) & 0x0400) != 0;
    WriteLE16(out, 0, 0x00D4);
    WriteLE16(out, 2, (u16)(durationWanted ? sentLength * 4 : 0));
    std::memcpy(out + 4, dataFrame + 10, 6);
    WriteLE32(out, 10, Crc32(out, 10));
    return 14;
}

u32 WifiSoftAp_FrameToEthernet(u8* out, const u8* frame, u32 length) {
    std::memcpy(out, frame + 16, 6);
    std::memcpy(out + 6, frame + 10, 6);
    std::memcpy(out + 12, frame + 30, 2);
    std::memcpy(out + 14, frame + 32, length - 36);
    return length - 22;
}

u32 WifiSoftAp_EthernetToFrame(u8* out, const u8* ethernet, u32 length) {
    WriteLE16(out, 0, 0x0208);
    WriteLE16(out, 2, 0);
    std::memcpy(out + 4, ethernet, 6);
    std::memcpy(out + 10, SOFTAP_ADDRESS, 6);
    std::memcpy(out + 16, ethernet + 6, 6);
    WriteLE16(out, 22, 0);
    std::memcpy(out + 24, LLC_SNAP, 6);
    std::memcpy(out + 30, ethernet + 12, 2);
    std::memcpy(out + 32, ethernet + 14, length - 14);
    return length + 18;
}

bool WifiSoftAp_HandleOutgoing(WifiLinkManager& m, const u8* txHeader, const u8* frame) {
    const u32 length = ReadLE16(txHeader, 10);
    if (length < 10) return false;
    const u16 fc = ReadLE16(frame, 0);
    const u32 type = (fc >> 2) & 3;
    const u32 subtype = (fc >> 4) & 0xF;
    if (type == 0) {
        if (length < 24) return false;
        const u8* a3 = frame + 16;
        if (!Equal6(a3, SOFTAP_ADDRESS) && !(Equal6(a3, BROADCAST) && subtype == SUBTYPE_PROBE_REQUEST))
            return false;
        const u16 reason = length >= 26 ? ReadLE16(frame, 24) : 0;
        std::lock_guard<std::mutex> guard(m.queueLock);
        u8 reply[64];
        u32 replyLength = 0;
        switch (subtype) {
        case SUBTYPE_ASSOC_REQUEST:
            if (m.accessPointState == 1) {
                replyLength = WifiSoftAp_MakeManagementReply(reply, subtype, m.accessPointSequence, 0);
                m.accessPointState = 2;
                std::printf("WIFI: SoftAP connected!\n");
            }
            break;
        case SUBTYPE_PROBE_REQUEST:
            replyLength =
                WifiSoftAp_MakeManagementReply(reply, subtype, m.accessPointSequence, m.state.usecCounter);
            break;
        case SUBTYPE_DISASSOC:
            m.accessPointState = 1;
            if (reason != 0) std::printf("WIFI: SoftAP disassocation error. ReasonCode=%d\n", reason);
            break;
        case SUBTYPE_AUTH:
            replyLength = WifiSoftAp_MakeManagementReply(reply, subtype, m.accessPointSequence, 0);
            m.accessPointState = 1;
            break;
        case SUBTYPE_DEAUTH:
            m.accessPointState = 0;
            std::printf("WIFI: SoftAP disconnected. ReasonCode=%d\n", reason);
            break;
        default:
            break;
        }
        if (replyLength) QueueReplyLocked(m, reply, replyLength, (u16)replyLength);
        return true;
    }
    if (type == 1) return subtype >= 10 && Equal6(frame + 4, SOFTAP_ADDRESS);
    if (type != 2) return false;
    if (((fc >> 8) & 3) != 1 || length < 24 || !Equal6(frame + 4, SOFTAP_ADDRESS) || m.accessPointState != 2)
        return false;
    if (length < 36 || std::memcmp(frame + 24, LLC_SNAP, 6) != 0) return true;
    u8* ethernet = m.LinkBuffer();
    const u32 ethernetLength = WifiSoftAp_FrameToEthernet(ethernet, frame, length);
    if (m.softAp.SendPacket(ethernet, ethernetLength) == 0) return true;
    u8 ack[14];
    WifiSoftAp_MakeAck(ack, frame, ethernetLength);
    std::lock_guard<std::mutex> guard(m.queueLock);
    QueueReplyLocked(m, ack, sizeof(ack), 10);
    return true;
}

void WifiSoftAp_QueueBeacon(WifiLinkManager& m, u64 counter) {
    if ((counter & 0x1FFFF) != 0) return;
    std::lock_guard<std::mutex> guard(m.queueLock);
    u8 beacon[64];
    const u32 length = WifiSoftAp_MakeBeacon(beacon, m.accessPointSequence, counter);
    QueueReplyLocked(m, beacon, length, (u16)length);
}

void WifiSoftAp_CaptureCallback(u8* user, const PacketCaptureRecord* record, const u8* bytes) {
    auto* context = reinterpret_cast<WifiCaptureContext*>(user);
    if (!context || !context->batch || !context->mac || !context->bssid || !record || !bytes) return;
    // Only the captured bytes exist, whatever length the frame had on the wire.
    const u32 n = record->capturedLength;
    if (n <= 14) return;
    const u8* mac = context->mac;
    const u8* bssid = context->bssid;
    const bool forUs = Equal6(bytes, mac) || (Equal6(bytes, BROADCAST) && Equal6(bssid, SOFTAP_ADDRESS));
    if (!forUs || Equal6(bytes + 6, mac)) return;
    const u32 rounded = (n + 21) & ~3u;
    WifiPacketBatch& batch = *context->batch;
    // With its check sequence the frame must fit a receive record, and it must fit the batch.
    if (rounded + 4 > WIFI_FRAME_MAX ||
        batch.writeOffset + WIFI_LINK_HEADER_SIZE + rounded > WIFI_BATCH_BYTES)
        return;
    u8* out = batch.bytes + batch.writeOffset;
    std::memcpy(out, LINK_TAG, 8);
    out[8] = WIFI_LINK_HEADER_SIZE;
    out[9] = 0x80;
    WriteLE16(out, 10, 0);
    WriteLE16(out, 12, (u16)rounded);
    WriteLE16(out, 14, 0);
    const u32 frameLength = WifiSoftAp_EthernetToFrame(out + WIFI_LINK_HEADER_SIZE, bytes, n);
    std::memset(out + WIFI_LINK_HEADER_SIZE + frameLength, 0, rounded - frameLength);
    batch.writeOffset += WIFI_LINK_HEADER_SIZE + rounded;
    batch.count++;
}
