// The packet-capture library: the missing stand-in and libpcap opened at run time. Only the
// library's documented binary interface is declared here.
#include "wifi/packet_capture.h"

#include <dlfcn.h>
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

PacketCaptureApiMissing PacketCaptureApiMissing::instance;

namespace {

constexpr char MISSING_TEXT[] = "libpcap is not available";

// Accepts a null buffer; otherwise the buffer must hold PCAP_ERROR_TEXT_SIZE bytes.
void SetError(char* errorText) {
    if (errorText) std::snprintf(errorText, PCAP_ERROR_TEXT_SIZE, "%s", MISSING_TEXT);
}

// libpcap's device node and packet header, as its interface documents them.
struct PcapIf {
    // These fields must keep libpcap's order, as the nodes are read in the library's own memory.
    // Its node has further members behind them, so never allocate, copy or index one as an array.
    PcapIf* next;
    char* name;
    char* description;
};
struct PcapPacketHeader {
    // Not read here, but it places caplen and len at the right offsets.
    timeval ts;
    u32 caplen;
    u32 len;
};
using PcapHandler = void (*)(u8* user, const PcapPacketHeader* header, const u8* bytes);

struct PcapFunctions {
    int (*findalldevs)(PcapIf**, char*);
    void (*freealldevs)(PcapIf*);
    void* (*open_live)(const char*, int, int, int, char*);
    void (*close)(void*);
    int (*setnonblock)(void*, int, char*);
    int (*sendpacket)(void*, const u8*, int);
    int (*dispatch)(void*, int, PcapHandler, u8*);
    void (*breakloop)(void*);
};

// Our device list mirrors libpcap's, so the library's own list is freed at once.
struct DeviceList {
    // The nodes point at each other and into texts, so neither vector may change once the list is
    // handed out.
    std::vector<PacketCaptureDevice> nodes;
    std::vector<std::string> texts;
};

class LibPcapApi final : public PacketCaptureApi {
  public:
    LibPcapApi(void* library, const PcapFunctions& f) : library(library), f(f) {}
    // The pointers in f lead into the library, so no call may be running or follow once it is
    // closed.
    ~LibPcapApi() override { dlclose(library); }

    int pcap_findalldevs(PacketCaptureDevice** list, char* errorText) override {
        PcapIf* devices = nullptr;
        const int result = f.findalldevs(&devices, errorText);
        *list = nullptr;
        // No devices is not an error: the result is then 0 with a null list, so callers check
        // both.
        if (result == -1 || !devices) return result;
        auto copy = std::make_unique<DeviceList>();
        for (PcapIf* d = devices; d; d = d->next) {
            copy->texts.push_back(d->name ? d->name : "");
            copy->texts.push_back(d->description ? d->description : "");
        }
        f.freealldevs(devices);
        // Nodes are linked only after the last text is in, because a growing vector moves its
        // strings and would leave c_str() pointers dangling. Each device has two texts: device 1
        // uses texts[2] and texts[3].
        copy->nodes.resize(copy->texts.size() / 2);
        for (size_t i = 0; i < copy->nodes.size(); i++)
            copy->nodes[i] = {i + 1 < copy->nodes.size() ? &copy->nodes[i + 1] : nullptr,
                              copy->texts[2 * i].c_str(), copy->texts[2 * i + 1].c_str()};
        *list = copy->nodes.data();
        // Only the unique_ptr moves; the DeviceList stays at its address, so the pointer just
        // given out remains valid.
        lists.push_back(std::move(copy));
        return result;
    }
    // A list is known by the address of its first node; null or a foreign pointer frees nothing.
    void pcap_freealldevs(PacketCaptureDevice* list) override {
        for (size_t i = 0; i < lists.size(); i++)
            if (lists[i]->nodes.data() == list) {
                lists.erase(lists.begin() + (long)i);
                return;
            }
    }
    void* pcap_open_live(const char* device, int captureLength, int promiscuous, int timeoutMs,
                         char* errorText) override {
        return f.open_live(device, captureLength, promiscuous, timeoutMs, errorText);
    }
    void pcap_close(void* handle) override { f.close(handle); }
    int pcap_setnonblock(void* handle, int nonblock, char* errorText) override {
        return f.setnonblock(handle, nonblock, errorText);
    }
    int pcap_sendpacket(void* handle, const u8* bytes, int length) override {
        return f.sendpacket(handle, bytes, length);
    }
    int pcap_dispatch(void* handle, int count, PacketCaptureCallback callback, u8* user) override {
        // May live on the stack, since pcap_dispatch makes its callbacks before it returns.
        Trampoline t{callback, user};
        return f.dispatch(handle, count, &Trampoline::Call, reinterpret_cast<u8*>(&t));
    }
    void pcap_breakloop(void* handle) override { f.breakloop(handle); }

  private:
    struct Trampoline {
        PacketCaptureCallback callback;
        u8* user;
        static void Call(u8* self, const PcapPacketHeader* header, const u8* bytes) {
            auto* t = reinterpret_cast<Trampoline*>(self);
            if (!header) return;
            const PacketCaptureRecord record{header->caplen, header->len};
            t->callback(t->user, &record, bytes);
        }
    };

    void* library;
    PcapFunctions f;
    std::vector<std::unique_ptr<DeviceList>> lists;
};

} // namespace

int PacketCaptureApiMissing::pcap_findalldevs(PacketCaptureDevice** list, char* errorText) {
    if (list) *list = nullptr;
    SetError(errorText);
    return -1;
}

void* PacketCaptureApiMissing::pcap_open_live(const char*, int, int, int, char* errorText) {
    SetError(errorText);
    return nullptr;
}

int PacketCaptureApiMissing::pcap_setnonblock(void*, int, char* errorText) {
    SetError(errorText);
    return -1;
}

std::unique_ptr<PacketCaptureApi> PacketCapture_LoadLibrary() {
    void* library = nullptr;
    // RTLD_NOW makes unresolved symbols fail here, where the next name can be tried, and not at a
    // later call.
    for (const char* name : {"libpcap.so", "libpcap.so.1", "libpcap.so.0.8"})
        if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!library) return nullptr;
    PcapFunctions f{};
    bool ok = true;
    // One missing symbol leaves ok false for good, so a single check after the last bind is
    // enough.
    auto bind = [&](auto& fn, const char* symbol) {
        void* p = dlsym(library, symbol);
        ok = ok && p;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    bind(f.findalldevs, "pcap_findalldevs");
    bind(f.freealldevs, "pcap_freealldevs");
    bind(f.open_live, "pcap_open_live");
    bind(f.close, "pcap_close");
    bind(f.setnonblock, "pcap_setnonblock");
    bind(f.sendpacket, "pcap_sendpacket");
    bind(f.dispatch, "pcap_dispatch");
    bind(f.breakloop, "pcap_breakloop");
    // No LibPcapApi owns the library yet, so it is closed by hand.
    if (!ok) {
        dlclose(library);
        return nullptr;
    }
    return std::make_unique<LibPcapApi>(library, f);
}
