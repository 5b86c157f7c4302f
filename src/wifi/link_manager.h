#pragma once
// The wireless unit's owner: its state, the two host links (ad-hoc over UDP, the access point's
// adapter link over packet capture), the queue of received frames and the emulation level.
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "types.h"
#include "wifi/packet_capture.h"
#include "wifi/wifi_state.h"

class WorkerTask;

constexpr u32 WIFI_LEVEL_OFF = 0;
constexpr u32 WIFI_LEVEL_NORMAL = 10000;
constexpr u32 WIFI_LEVEL_COMPATIBILITY = 65535;

constexpr u32 WIFI_FRAME_MAX = 2346;
constexpr u32 WIFI_LINK_HEADER_SIZE = 16;
constexpr u32 WIFI_LINK_BUFFER_SIZE = 16384;
constexpr u32 WIFI_BATCH_BYTES = 37792;
constexpr u16 WIFI_ADHOC_PORT = 7000;

struct WifiRxRecord {
    u8 header[12];
    u8 frame[WIFI_FRAME_MAX];
    u16 delay;
};
static_assert(sizeof(WifiRxRecord) == 2360);

// Frames waiting for their air time hold at most what the console's receive buffer could: its
// whole 8 KiB of wireless RAM, each frame with its 12-byte header and padded to 4 bytes. As the
// hardware writes nothing past what the program has not read yet, a frame that does not fit is
// dropped and those before it stay.
constexpr u32 WIFI_RX_QUEUE_BYTES = 0x2000;
inline u32 Wifi_RxBufferBytes(const WifiRxRecord& r) {
    return (12u + (u32)(r.header[8] | r.header[9] << 8) + 3u) & ~3u;
}

struct WifiPacketBatch {
    u8 bytes[WIFI_BATCH_BYTES];
    u64 writeOffset;
    u64 count;
};

// Where the ad-hoc link listens and sends. Loopback unless the user picks a real network.
struct WifiAdhocSettings {
    std::string bindAddress = "127.255.255.255";
    std::string destinationAddress = "127.255.255.255";
    u16 port = WIFI_ADHOC_PORT;
};

class WifiLinkManager;

class WifiHostLink {
  public:
    enum Type : u32 { ADHOC = 0, SOFTAP = 1 };
    explicit WifiHostLink(Type type);
    virtual ~WifiHostLink();
    WifiHostLink(const WifiHostLink&) = delete;
    WifiHostLink& operator=(const WifiHostLink&) = delete;

    virtual bool Start(WifiLinkManager* manager) = 0;
    virtual void Stop() = 0;
    virtual int SendPacket(const u8* bytes, u32 length) = 0;
    virtual void ReceiveLoop() = 0;

    bool IsRunning();

  protected:
    bool StartWorker(WifiLinkManager* manager);
    // Clears the running flag and waits for the receive loop; true when it was running.
    bool StopWorker(void (*wake)(WifiHostLink*));
    bool Running();

    Type type;
    WifiLinkManager* manager = nullptr;
    std::unique_ptr<WorkerTask> task;
    std::mutex lock;
    bool running = false;
    std::unique_ptr<WifiPacketBatch> batch;
};

class WifiAdhocLink final : public WifiHostLink {
  public:
    WifiAdhocLink() : WifiHostLink(ADHOC) {}
    ~WifiAdhocLink() override { Stop(); }
    bool Start(WifiLinkManager* manager) override;
    void Stop() override;
    int SendPacket(const u8* bytes, u32 length) override;
    void ReceiveLoop() override;

    WifiAdhocSettings settings;

  private:
    int socketFd = -1;
    u32 destination = 0; // IPv4, host order
    u32 boundAddress = 0;
};

class WifiSoftApLink final : public WifiHostLink {
  public:
    WifiSoftApLink() : WifiHostLink(SOFTAP) {}
    ~WifiSoftApLink() override { Stop(); }
    bool Start(WifiLinkManager* manager) override;
    void Stop() override;
    int SendPacket(const u8* bytes, u32 length) override;
    void ReceiveLoop() override;

    PacketCaptureApi* api = &PacketCaptureApiMissing::instance;
    int adapterIndex = 0;

  private:
    void* handle = nullptr;
};

// A rejection that a peer repeats with every datagram: each kind said once, then counted per
// kind; the counts are said in one line at most once an interval, and at Flush (the links stop),
// however the kinds alternate. A datagram that is only counted takes no lock.
class WifiRejectionLog {
  public:
    enum Kind : int { TO_DS = 0, DS_TO_DS = 1 };
    void Note(Kind kind, std::chrono::steady_clock::time_point now);
    void Flush();
    std::chrono::steady_clock::duration interval = std::chrono::seconds(10);

  private:
    void SayLocked(Kind kind, std::chrono::steady_clock::time_point now);
    void SayCountsLocked();
    std::mutex lock;
    std::atomic<bool> said[2] = {false, false};
    std::atomic<u64> unsaid[2] = {0, 0};
    // When the next count may be said, steady clock ticks; 0 after a Flush.
    std::atomic<s64> nextLine{0};
};

class WifiLinkManager {
  public:
    WifiLinkManager();
    ~WifiLinkManager();
    WifiLinkManager(const WifiLinkManager&) = delete;
    WifiLinkManager& operator=(const WifiLinkManager&) = delete;

    WifiState state; // first: the saved part

    void SetPacketCaptureApi(PacketCaptureApi* api);
    PacketCaptureApi* GetPacketCaptureApi() const { return captureApi; }
    bool HasRealPacketCaptureApi() const {
        return captureApi && captureApi != &PacketCaptureApiMissing::instance;
    }
    void SetSocketsAvailable(bool available) { socketsAvailable = available; }
    // The front end chose the access point alone: no ad-hoc link is started, by choice.
    void SetAccessPointOnly(bool only) { accessPointOnly = only; }
    bool GetSocketsAvailable() const { return socketsAvailable; }
    void SetEmulationLevel(u32 level) { configuredLevel = level; }
    u32 GetEmulationLevel() const { return configuredLevel; }
    u32 GetActiveEmulationLevel() const { return activeLevel; }
    void SetBridgeAdapterIndex(int index) { bridgeAdapterIndex = index; }
    int GetBridgeAdapterIndex() const { return bridgeAdapterIndex; }
    WifiAdhocSettings& AdhocSettings() { return adhoc.settings; }

    // The event scheduler runs the microsecond step only while this holds.
    bool IsWirelessEnabled() const { return activeLevel != WIFI_LEVEL_OFF; }

    bool StartLinks();
    void StopLinks();
    void ClearRxQueue();
    size_t QueuedFrames();

    // The receive threads filter by copies of the MAC and BSSID registers, never the registers:
    // the emulation thread refreshes them after it writes those registers or the whole state.
    void PublishAddresses();
    // The copies, for a receive thread (takes the queue lock).
    void CopyAddresses(u8* mac, u8* bssid);

    // A link packet (header and frame) of size bytes: the frame when this unit takes it (out:
    // its receive header and the frame's length), else null. The caller holds the queue lock or
    // is the only thread.
    const u8* FilterIncoming(const u8* packet, u32 size, u8* rxHeader, u32* frameLength);
    // Walks a batch of link packets under the queue lock; captured frames get the access
    // point's sequence number and a frame check sequence.
    void QueueAdhocBatch(const WifiPacketBatch& batch);
    void QueueCapturedBatch(const WifiPacketBatch& batch);
    // Appends a ready record (the access point's replies), under the lock.
    void QueueRecord(const WifiRxRecord& record);
    // The same with the queue lock already held.
    void QueueRecordLocked(const WifiRxRecord& record) {
        const u32 bytes = Wifi_RxBufferBytes(record);
        if (queuedBytes + bytes > WIFI_RX_QUEUE_BYTES) return;
        queuedBytes += bytes;
        queue.push_back(record);
        queuedCount.store((u32)queue.size(), std::memory_order_release);
    }

    // Transmit side: the frame goes to the access point or out over the ad-hoc link.
    void SendFrame(const u8* txHeader, const u8* frame);

    // Receive side, emulation thread only.
    bool TakeQueuedRecord();
    WifiRxRecord currentRecord{};
    u64 receiveProgress = 0;

    u32 accessPointState = 0;
    u16 accessPointSequence = 0;
    std::mutex queueLock;
    // The published MAC and BSSID (register byte order), under queueLock.
    u8 rxMac[6] = {};
    u8 rxBssid[6] = {};

    WifiAdhocLink adhoc;
    WifiSoftApLink softAp;
    WifiRejectionLog rejections;

    // Scratch for outgoing link packets and Ethernet frames; kept for the manager's life, so a
    // transmission after StopLinks still has it.
    u8* LinkBuffer() { return linkBuffer.data(); }

  private:
    void QueueBatch(const WifiPacketBatch& batch, bool captured);

    u32 configuredLevel = WIFI_LEVEL_OFF;
    u32 activeLevel = WIFI_LEVEL_OFF;
    int bridgeAdapterIndex = 0;
    PacketCaptureApi* captureApi = &PacketCaptureApiMissing::instance;
    bool socketsAvailable = false;
    bool accessPointOnly = false;
    std::vector<u8> linkBuffer;
    std::deque<WifiRxRecord> queue;
    u32 queuedBytes = 0; // of the queue, as the receive buffer would hold them
    // The queue's length, readable without the lock: the microsecond step looks at it first.
    std::atomic<u32> queuedCount{0};

    friend class WifiSoftApLink;
};

extern WifiLinkManager* wifiLinkManager;
// The access point's client: the firmware's MAC address from the last StartLinks.
extern u8 wifiClientAddress[6];

void Wifi_SendPacket(const u8* txHeader, const u8* frame);
// The adapters' names for the front end's list; -1 when the library fails.
int Wifi_ListCaptureAdapters(std::vector<std::string>* list);
