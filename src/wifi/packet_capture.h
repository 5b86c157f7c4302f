#pragma once
// The host packet-capture library as the access-point link uses it. The real one is libpcap,
// loaded at run time; without it the missing interface answers every call with a failure.
#include <memory>
#include "types.h"

constexpr u32 PCAP_ERROR_TEXT_SIZE = 256;

struct PacketCaptureDevice {
    PacketCaptureDevice* next;
    const char* name;
    const char* description; // may be null or empty
};

// What the library reports of one captured packet.
struct PacketCaptureRecord {
    u32 capturedLength; // bytes handed to the callback
    u32 wireLength;     // bytes the frame had on the wire (may be more)
};

using PacketCaptureCallback = void (*)(u8* user, const PacketCaptureRecord* record, const u8* bytes);

class PacketCaptureApi {
  public:
    virtual ~PacketCaptureApi() = default;
    virtual int pcap_findalldevs(PacketCaptureDevice** list, char* errorText) = 0;
    virtual void pcap_freealldevs(PacketCaptureDevice* list) = 0;
    virtual void* pcap_open_live(const char* device, int captureLength, int promiscuous, int timeoutMs,
                                 char* errorText) = 0;
    virtual void pcap_close(void* handle) = 0;
    virtual int pcap_setnonblock(void* handle, int nonblock, char* errorText) = 0;
    virtual int pcap_sendpacket(void* handle, const u8* bytes, int length) = 0;
    virtual int pcap_dispatch(void* handle, int count, PacketCaptureCallback callback, u8* user) = 0;
    virtual void pcap_breakloop(void* handle) = 0;
};

class PacketCaptureApiMissing final : public PacketCaptureApi {
  public:
    int pcap_findalldevs(PacketCaptureDevice** list, char* errorText) override;
    void pcap_freealldevs(PacketCaptureDevice*) override {}
    void* pcap_open_live(const char*, int, int, int, char* errorText) override;
    void pcap_close(void*) override {}
    int pcap_setnonblock(void*, int, char* errorText) override;
    int pcap_sendpacket(void*, const u8*, int) override { return -1; }
    int pcap_dispatch(void*, int, PacketCaptureCallback, u8*) override { return -1; }
    void pcap_breakloop(void*) override {}

    static PacketCaptureApiMissing instance;
};

// libpcap through dlopen; null when the library or one of its eight functions is missing.
std::unique_ptr<PacketCaptureApi> PacketCapture_LoadLibrary();
