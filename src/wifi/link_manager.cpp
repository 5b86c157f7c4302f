// The link manager: levels and settings, start and stop of the links, the received-frame queue
// and the filter that decides which link packets this unit takes.
#include "wifi/link_manager.h"
#include "utils/checksum.h"

#include <cstdio>
#include <cstring>
#include <string>
#include "firmware/flash.h"
#include "wifi/softap.h"
#include "wifi/wifi_timing.h"

WifiLinkManager* wifiLinkManager = nullptr;
u8 wifiClientAddress[6] = {0x00, 0x09, 0xBF, 0x12, 0x34, 0x56};

namespace {

constexpr char LINK_TAG[8] = {'V', 'E', 'X', 'L', 'O', 'R', 'A', 0};
constexpr u8 BROADCAST[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool Equal6(const u8* a, const u8* b) {
    return std::memcmp(a, b, 6) == 0;
}

void Register6(const WifiState& s, u32 r, u8* out) {
    for (u32 i = 0; i < 3; i++)
        WriteLE16(out, i * 2, s.regs[r / 2 + i]);
}

} // namespace

constexpr const char* REJECTION_TEXTS[2] = {"WIFI: Rejecting data packet with frame control STA-to-DS.",
                                            "WIFI: Rejecting data packet with frame control DS-to-DS."};

void WifiRejectionLog::Note(Kind kind, std::chrono::steady_clock::time_point now) {
    unsaid[kind].fetch_add(1, std::memory_order_relaxed);
    if (said[kind].load(std::memory_order_relaxed) &&
        now.time_since_epoch().count() < nextLine.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> guard(lock);
    SayLocked(kind, now);
}

void WifiRejectionLog::SayLocked(Kind kind, std::chrono::steady_clock::time_point now) {
    if (!said[kind].load(std::memory_order_relaxed)) {
        said[kind].store(true, std::memory_order_relaxed);
        unsaid[kind].fetch_sub(1, std::memory_order_relaxed);
        std::printf("%s\n", REJECTION_TEXTS[kind]);
    } else {
        if (now.time_since_epoch().count() < nextLine.load(std::memory_order_relaxed)) return;
        SayCountsLocked();
    }
    nextLine.store((now + interval).time_since_epoch().count(), std::memory_order_relaxed);
}

void WifiRejectionLog::Flush() {
    std::lock_guard<std::mutex> guard(lock);
    SayCountsLocked();
    for (int k = 0; k < 2; k++)
        said[k].store(false, std::memory_order_relaxed);
    nextLine.store(0, std::memory_order_relaxed);
}

// One line for both kinds: "(came N more times)" after each kind that came again.
void WifiRejectionLog::SayCountsLocked() {
    const u64 counts[2] = {unsaid[0].exchange(0, std::memory_order_relaxed),
                           unsaid[1].exchange(0, std::memory_order_relaxed)};
    const auto more = [](u64 n) {
        return " (came " + std::to_string(n) + " more time" + (n == 1 ? ")" : "s)");
    };
    if (counts[0] && counts[1])
        std::printf("WIFI: Rejecting data packets with frame control STA-to-DS%s and DS-to-DS%s.\n",
                    more(counts[0]).c_str(), more(counts[1]).c_str());
    else if (counts[0] || counts[1])
        std::printf("%s%s\n", REJECTION_TEXTS[counts[0] ? 0 : 1], more(counts[0] + counts[1]).c_str());
}

WifiLinkManager::WifiLinkManager() : linkBuffer(WIFI_LINK_BUFFER_SIZE) {
    Wifi_ResetState(this);
}

WifiLinkManager::~WifiLinkManager() {
    adhoc.Stop();
    softAp.Stop();
    rejections.Flush();
}

void WifiLinkManager::SetPacketCaptureApi(PacketCaptureApi* api) {
    captureApi = api ? api : &PacketCaptureApiMissing::instance;
}

bool WifiLinkManager::StartLinks() {
    adhoc.Stop();
    softAp.Stop();
    state.usecCounter = 0;
    ClearRxQueue();
    std::memcpy(wifiClientAddress, firmwareFlash.image + 0x36, 6);
    const u8* a = wifiClientAddress;
    std::printf("WIFI: MAC Address = %02X:%02X:%02X:%02X:%02X:%02X\n", a[0], a[1], a[2], a[3], a[4], a[5]);
    {
        std::lock_guard<std::mutex> guard(queueLock);
        accessPointState = 0;
        accessPointSequence = 0;
    }
    softAp.api = captureApi;
    softAp.adapterIndex = bridgeAdapterIndex;
    if (configuredLevel != WIFI_LEVEL_OFF) {
        if (socketsAvailable)
            adhoc.Start(this);
        else if (accessPointOnly)
            std::printf("WIFI: Ad-hoc mode is not started: this session links only through the access "
                        "point.\n");
        else
            std::printf(
                "WIFI: Ad-hoc mode requires sockets, but sockets are not supported on this system.\n");
        if (HasRealPacketCaptureApi())
            softAp.Start(this);
        else
            std::printf(
                "WIFI: Infrastructure mode requires libpcap for full functionality,\n      but libpcap is "
                "not available on this system. Network functions\n      will be disabled for this "
                "session.\n");
    } else {
        std::printf("WIFI: Emulation level is OFF.\n");
    }
    activeLevel = configuredLevel;
    return true;
}

void WifiLinkManager::StopLinks() {
    adhoc.Stop();
    softAp.Stop();
    ClearRxQueue();
    rejections.Flush();
}

void WifiLinkManager::ClearRxQueue() {
    std::lock_guard<std::mutex> guard(queueLock);
    queue.clear();
    queuedBytes = 0;
    queuedCount.store(0, std::memory_order_release);
    receiveProgress = 0;
}

size_t WifiLinkManager::QueuedFrames() {
    std::lock_guard<std::mutex> guard(queueLock);
    return queue.size();
}

bool WifiLinkManager::TakeQueuedRecord() {
    if (queuedCount.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> guard(queueLock);
    if (queue.empty()) return false;
    currentRecord = queue.front();
    queue.pop_front();
    queuedBytes -= Wifi_RxBufferBytes(currentRecord);
    queuedCount.store((u32)queue.size(), std::memory_order_release);
    return true;
}

void WifiLinkManager::PublishAddresses() {
    std::lock_guard<std::mutex> guard(queueLock);
    Register6(state, W_MACADDR_0, rxMac);
    Register6(state, W_BSSID_0, rxBssid);
}

void WifiLinkManager::CopyAddresses(u8* mac, u8* bssid) {
    std::lock_guard<std::mutex> guard(queueLock);
    std::memcpy(mac, rxMac, 6);
    std::memcpy(bssid, rxBssid, 6);
}

void WifiLinkManager::QueueRecord(const WifiRxRecord& record) {
    std::lock_guard<std::mutex> guard(queueLock);
    QueueRecordLocked(record);
}

void WifiLinkManager::SendFrame(const u8* txHeader, const u8* frame) {
    if (WifiSoftAp_HandleOutgoing(*this, txHeader, frame)) return;
    const u32 length = ReadLE16(txHeader, 10);
    if (length + WIFI_LINK_HEADER_SIZE > linkBuffer.size()) return;
    u8* out = linkBuffer.data();
    std::memcpy(out, LINK_TAG, 8);
    out[8] = WIFI_LINK_HEADER_SIZE;
    out[9] = txHeader[8] == 20 ? 0x80 : 0x00;
    WriteLE16(out, 10, 0);
    WriteLE16(out, 12, (u16)length);
    WriteLE16(out, 14, 0);
    std::memcpy(out + WIFI_LINK_HEADER_SIZE, frame, length);
    adhoc.SendPacket(out, length + WIFI_LINK_HEADER_SIZE);
}

void Wifi_SendPacket(const u8* txHeader, const u8* frame) {
    if (wifiLinkManager) wifiLinkManager->SendFrame(txHeader, frame);
}

const u8* WifiLinkManager::FilterIncoming(const u8* packet, u32 size, u8* rxHeader, u32* frameLength) {
    std::memset(rxHeader, 0, 12);
    if (size < WIFI_LINK_HEADER_SIZE || std::memcmp(packet, LINK_TAG, 8) != 0 ||
        packet[8] != WIFI_LINK_HEADER_SIZE)
        return nullptr;
    // The header's length is the sender's word; only the bytes that arrived count.
    const u32 length = ReadLE16(packet, 12);
    if (length > size - WIFI_LINK_HEADER_SIZE || length > WIFI_FRAME_MAX) return nullptr;
    const bool twoMbit = (packet[9] & 0x80) != 0;
    const u8* frame = packet + WIFI_LINK_HEADER_SIZE;
    if (length < 10) return nullptr;
    const u16 fc = ReadLE16(frame, 0);
    const u32 type = (fc >> 2) & 3;
    const u32 subtype = (fc >> 4) & 0xF;
    // Every address that the checks below or the receive header read must have arrived.
    const u32 needed = type == 1 ? (subtype == 12 || subtype == 13 ? 10u : 16u) : 24u;
    if (length < needed) return nullptr;

    const u8* mac = rxMac;
    const u8* bssid = rxBssid;
    const u8* a1 = frame + 4;
    const u8* a2 = frame + 10;
    const u8* a3 = frame + 16;
    bool accept = false;
    const u8* source = nullptr;
    switch (type) {
    case 0:
        accept = subtype == 8 || Equal6(a1, mac) || (Equal6(a1, BROADCAST) && Equal6(a3, bssid));
        source = a2;
        break;
    case 1:
        if (subtype == 10) {
            accept = Equal6(a1, bssid);
            source = a2;
        } else if (subtype == 11) {
            accept = Equal6(a1, mac);
            source = a2;
        } else if (subtype == 12 || subtype == 13) {
            accept = Equal6(a1, mac);
        } else if (subtype >= 14) {
            accept = Equal6(a1, mac) || (Equal6(a1, BROADCAST) && Equal6(a2, bssid));
        }
        break;
    case 2:
        switch ((fc >> 8) & 3) {
        case 0:
            accept = Equal6(a1, mac) || (Equal6(a1, BROADCAST) && Equal6(a3, bssid));
            source = a2;
            break;
        case 1:
            rejections.Note(WifiRejectionLog::TO_DS, std::chrono::steady_clock::now());
            break;
        case 2:
            accept = Equal6(a1, mac) || (Equal6(a1, BROADCAST) && Equal6(a2, bssid));
            source = a3;
            break;
        default:
            rejections.Note(WifiRejectionLog::DS_TO_DS, std::chrono::steady_clock::now());
            break;
        }
        break;
    default:
        break;
    }
    if (!accept || (source && Equal6(source, mac))) return nullptr;
    Wifi_MakeRxHeader(rxBssid, rxHeader, frame, twoMbit, (u16)length);
    *frameLength = length;
    return frame;
}

void WifiLinkManager::QueueBatch(const WifiPacketBatch& batch, bool captured) {
    std::lock_guard<std::mutex> guard(queueLock);
    u64 offset = 0;
    const u64 end = batch.writeOffset < WIFI_BATCH_BYTES ? batch.writeOffset : WIFI_BATCH_BYTES;
    for (u64 n = 0; n < batch.count && offset + WIFI_LINK_HEADER_SIZE <= end; n++) {
        const u8* packet = batch.bytes + offset;
        const u32 size = (u32)(end - offset);
        const u32 step = WIFI_LINK_HEADER_SIZE + ReadLE16(packet, 12);
        WifiRxRecord rec{};
        u32 length = 0;
        const u8* frame = FilterIncoming(packet, step < size ? step : size, rec.header, &length);
        offset += step;
        if (!frame) continue;
        // A captured frame gets its check sequence appended: it must still fit the record.
        if (captured && length + 4 > WIFI_FRAME_MAX) continue;
        std::memcpy(rec.frame, frame, length);
        if (captured) {
            if (length >= 24)
                WriteLE16(rec.frame, 22, (u16)((accessPointSequence << 4) | (ReadLE16(rec.frame, 22) & 0xF)));
            accessPointSequence++;
            WriteLE32(rec.frame, length, Crc32(rec.frame, length));
            WriteLE16(rec.header, 8, (u16)(length + 4));
        }
        QueueRecordLocked(rec);
    }
}

void WifiLinkManager::QueueAdhocBatch(const WifiPacketBatch& batch) {
    QueueBatch(batch, false);
}

void WifiLinkManager::QueueCapturedBatch(const WifiPacketBatch& batch) {
    QueueBatch(batch, true);
}

int Wifi_ListCaptureAdapters(std::vector<std::string>* list) {
    if (!list || !wifiLinkManager) return -1;
    PacketCaptureApi* api = wifiLinkManager->GetPacketCaptureApi();
    PacketCaptureDevice* devices = nullptr;
    char error[PCAP_ERROR_TEXT_SIZE] = {};
    const int result = api->pcap_findalldevs(&devices, error);
    if (result == -1) return -1;
    if (!devices) return result;
    for (PacketCaptureDevice* d = devices; d; d = d->next)
        list->push_back(d->description && *d->description ? d->description : (d->name ? d->name : ""));
    api->pcap_freealldevs(devices);
    return (int)list->size();
}
