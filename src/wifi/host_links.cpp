// The two host links: ad-hoc frames as UDP datagrams (POSIX sockets), access-point traffic as
// Ethernet frames on a host adapter (packet capture). Each receives on its own worker thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include "utils/threads.h"
#include "wifi/link_manager.h"
#include "wifi/softap.h"

namespace {

constexpr int ADHOC_WAIT_MS = 250;
constexpr u32 ADHOC_MIN_DATAGRAM = 31; // a link header and the smallest frame worth reading

void* RunReceiveLoop(void* param) {
    static_cast<WifiHostLink*>(param)->ReceiveLoop();
    return nullptr;
}

bool ParseAddress(const std::string& text, u32& out) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    out = ntohl(a.s_addr);
    return true;
}

bool IsLoopback(u32 address) {
    return (address >> 24) == 127;
}

} // namespace

WifiHostLink::WifiHostLink(Type t) : type(t) {}

WifiHostLink::~WifiHostLink() = default;

bool WifiHostLink::IsRunning() {
    return Running();
}

bool WifiHostLink::Running() {
    std::lock_guard<std::mutex> guard(lock);
    return running;
}

bool WifiHostLink::StartWorker(WifiLinkManager* m) {
    manager = m;
    batch = std::make_unique<WifiPacketBatch>();
    std::memset(batch.get(), 0, sizeof(WifiPacketBatch));
    if (!task) task = WorkerTask::Create();
    task->Start();
    {
        std::lock_guard<std::mutex> guard(lock);
        running = true;
    }
    if (!task->Execute(RunReceiveLoop, this)) {
        std::lock_guard<std::mutex> guard(lock);
        running = false;
        return false;
    }
    return true;
}

bool WifiHostLink::StopWorker(void (*wake)(WifiHostLink*)) {
    bool wasRunning;
    {
        std::lock_guard<std::mutex> guard(lock);
        wasRunning = running;
        running = false;
    }
    if (wasRunning && task) {
        if (wake) wake(this);
        task->Finish();
        task->Shutdown();
    }
    return wasRunning;
}

bool WifiAdhocLink::Start(WifiLinkManager* m) {
    Stop();
    if (!ParseAddress(settings.bindAddress, boundAddress) ||
        !ParseAddress(settings.destinationAddress, destination)) {
        std::printf("WIFI: Ad-hoc: Invalid link address.\n");
        return false;
    }
    socketFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socketFd < 0) {
        std::printf("WIFI: Ad-hoc: Failed to create the socket.\n");
        return false;
    }
    auto fail = [&](const char* message) {
        ::close(socketFd);
        socketFd = -1;
        std::printf("%s", message);
        return false;
    };
    const int one = 1;
    if (::setsockopt(socketFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0)
        return fail("WIFI: Ad-hoc: Failed set socket option SO_REUSEADDR.\n");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(settings.port);
    local.sin_addr.s_addr = htonl(boundAddress);
    if (::bind(socketFd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
        return fail("WIFI: Ad-hoc: Failed to bind the socket.\n");
    if (::setsockopt(socketFd, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one)) != 0)
        return fail("WIFI: Ad-hoc: Failed to enable broadcast mode.\n");
    if (!StartWorker(m)) return fail("WIFI: Ad-hoc: Failed to start the receive thread.\n");
    std::printf("WIFI: Ad-hoc: Initialization successful.\n");
    return true;
}

void WifiAdhocLink::Stop() {
    StopWorker(nullptr);
    if (socketFd >= 0) ::close(socketFd);
    socketFd = -1;
    batch.reset();
    manager = nullptr;
}

int WifiAdhocLink::SendPacket(const u8* bytes, u32 length) {
    if (!bytes || length == 0 || socketFd < 0) return 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(settings.port);
    to.sin_addr.s_addr = htonl(destination);
    return (int)::sendto(socketFd, bytes, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

void WifiAdhocLink::ReceiveLoop() {
    static_assert(WIFI_LINK_BUFFER_SIZE <= WIFI_BATCH_BYTES);
    while (Running()) {
        batch->writeOffset = 0;
        batch->count = 0;
        pollfd p{socketFd, POLLIN, 0};
        if (::poll(&p, 1, ADHOC_WAIT_MS) <= 0 || !(p.revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t got = ::recvfrom(socketFd, batch->bytes, WIFI_LINK_BUFFER_SIZE, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < (ssize_t)ADHOC_MIN_DATAGRAM) continue;
        // A link kept on loopback takes nothing from outside it; every link takes only its own port.
        const u32 sender = ntohl(from.sin_addr.s_addr);
        if (from.sin_family != AF_INET || ntohs(from.sin_port) != settings.port) continue;
        if (IsLoopback(boundAddress) && !IsLoopback(sender)) continue;
        batch->writeOffset = (u64)got;
        batch->count = 1;
        manager->QueueAdhocBatch(*batch);
    }
}

bool WifiSoftApLink::Start(WifiLinkManager* m) {
    Stop();
    if (api == &PacketCaptureApiMissing::instance) {
        std::printf("WIFI: SoftAP: No libpcap interface has been set.\n");
        return false;
    }
    char error[PCAP_ERROR_TEXT_SIZE] = {};
    PacketCaptureDevice* devices = nullptr;
    if (api->pcap_findalldevs(&devices, error) == -1 || !devices) {
        std::printf("WIFI: SoftAP: Failed to find any network adapter: %s\n", error);
        return false;
    }
    PacketCaptureDevice* device = devices;
    for (int i = 0; device && i < adapterIndex; i++)
        device = device->next;
    if (!device || adapterIndex < 0) {
        std::printf("WIFI: SoftAP: Failed to open device %d: there are fewer adapters.\n", adapterIndex);
    } else {
        const char* description =
            device->description && *device->description ? device->description : device->name;
        handle = api->pcap_open_live(device->name, 65535, 1, 1, error);
        if (handle)
            std::printf("WIFI: SoftAP: Device %s successfully opened.\n", description);
        else
            std::printf("WIFI: SoftAP: Failed to open device %s: %s\n", description, error);
    }
    api->pcap_freealldevs(devices);
    if (!handle) return false;
    if (!StartWorker(m)) {
        api->pcap_close(handle);
        handle = nullptr;
        return false;
    }
    return true;
}

void WifiSoftApLink::Stop() {
    if (handle) {
        StopWorker([](WifiHostLink* link) {
            auto* self = static_cast<WifiSoftApLink*>(link);
            self->api->pcap_breakloop(self->handle);
        });
        api->pcap_close(handle);
        handle = nullptr;
    }
    batch.reset();
    manager = nullptr;
}

int WifiSoftApLink::SendPacket(const u8* bytes, u32 length) {
    if (!handle || !bytes || length == 0) return 0;
    return api->pcap_sendpacket(handle, bytes, (int)length) == 0 ? (int)length : 0;
}

void WifiSoftApLink::ReceiveLoop() {
    while (Running()) {
        batch->writeOffset = 0;
        batch->count = 0;
        u8 mac[6], bssid[6];
        manager->CopyAddresses(mac, bssid);
        WifiCaptureContext context{batch.get(), mac, bssid};
        if (api->pcap_dispatch(handle, 8, WifiSoftAp_CaptureCallback, reinterpret_cast<u8*>(&context)) > 0)
            manager->QueueCapturedBatch(*batch);
        else
            batch->count = 0;
    }
}
