/*
 * Gives each test a fresh WifiLinkManager behind the global wifiLinkManager, so that the
 * emulator's free functions act on state the test can inspect. Rd and Wr go through the emulated
 * bus and trigger its side effects, while S() and PutFrame reach the state behind it. Frame80211
 * builds the frames that tests send, queue or place in RAM, and Tick lets time pass. FakeCapture
 * takes the place of the packet-capture library: the link's receive thread calls it while the test
 * fills and reads its lists, which share one mutex.
 */
#pragma once
// A powered wireless unit with its own manager, and helpers to put frames into its RAM.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/irq.h"
#include "core/spi.h"
#include "utils/emufile.h"
#include "wifi/softap.h"
#include "wifi/wifi.h"
#include "wifi/wifi_savestate.h"

namespace wifitest {

constexpr u32 BASE = 0x04800000;
constexpr u32 REG = 0x04808000;

inline u16 Rd(u32 reg) {
    return Wifi_ReadIo16(REG + reg);
}
inline void Wr(u32 reg, u16 v) {
    Wifi_WriteIo16(REG + reg, v);
}

class WifiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Kept so that TearDown can put the outside manager back.
        previous = wifiLinkManager;
        manager = std::make_unique<WifiLinkManager>();
        wifiLinkManager = manager.get();
        spi.power.wirelessEnable = 1;
        // The interrupt state is global. Cleared here, a wireless interrupt seen by a test cannot
        // be left over from an earlier one.
        irq.iflags[1] = 0;
    }
    void TearDown() override {
        // The manager is destroyed while the global still points at it; the global is then
        // restored, so no pointer to the dead object remains.
        manager.reset();
        wifiLinkManager = previous;
    }
    WifiState& S() { return manager->state; }
    void SetMac(const u8* mac) {
        // The address goes in as three little-endian halfwords: 00 09 BF 12 34 56 is written as
        // 0x0900, 0x12BF, 0x5634. Using the registers lets their side effects reach the receive
        // filter.
        for (u32 i = 0; i < 6; i += 2)
            Wr(W_MACADDR_0 + i, ReadLE16(mac, i));
    }
    void SetBssid(const u8* bssid) {
        for (u32 i = 0; i < 6; i += 2)
            Wr(W_BSSID_0 + i, ReadLE16(bssid, i));
    }
    // A TX header and frame at RAM byte address; length counts the frame check sequence.
    void PutFrame(u32 address, const std::vector<u8>& frame, u16 length, u8 rate = 20) {
        // A cleared header starts with status 0, so that a test can see it become 1 once the frame
        // is sent. The length is independent of frame.size(), and address + 12 + frame.size() must
        // stay within the RAM.
        std::memset(S().ram + address, 0, 12);
        S().ram[address + 8] = rate;
        WriteLE16(S().ram, address + 10, length);
        std::memcpy(S().ram + address + 12, frame.data(), frame.size());
    }
    void Tick(u32 n) {
        for (u32 i = 0; i < n; i++)
            Wifi_UsecTick();
    }

    std::unique_ptr<WifiLinkManager> manager;
    WifiLinkManager* previous = nullptr;
};

// An 802.11 header: frame control, duration, three addresses, sequence control.
inline std::vector<u8> Frame80211(u16 fc, const u8* a1, const u8* a2, const u8* a3, u32 bodyBytes = 0) {
    // Duration, sequence control and body stay 0. The body begins at offset 24, where callers put
    // their own bytes.
    std::vector<u8> f(24 + bodyBytes, 0);
    WriteLE16(f.data(), 0, fc);
    std::memcpy(f.data() + 4, a1, 6);
    std::memcpy(f.data() + 10, a2, 6);
    std::memcpy(f.data() + 16, a3, 6);
    return f;
}

// Puts a 16-byte header in front of a frame. The length field is a parameter of its own, so a test
// can make it disagree with the real size.
inline std::vector<u8> LinkPacket(const std::vector<u8>& frame, u16 lengthField, bool twoMbit = true) {
    std::vector<u8> p(16 + frame.size(), 0);
    // Eight bytes: the seven letters and the terminating zero.
    std::memcpy(p.data(), "VEXLORA", 8);
    p[8] = 16;
    p[9] = twoMbit ? 0x80 : 0;
    WriteLE16(p.data(), 12, lengthField);
    std::memcpy(p.data() + 16, frame.data(), frame.size());
    return p;
}

// A packet-capture library of our own: two adapters, frames handed out on request.
class FakeCapture final : public PacketCaptureApi {
  public:
    PacketCaptureDevice second{nullptr, "eth1", ""};
    // The head of the device list, linked to second. The nodes are members of this object, so
    // pcap_freealldevs has nothing to free.
    PacketCaptureDevice first{&second, "eth0", "First adapter"};
    std::string opened;
    std::vector<std::vector<u8>> sent;
    std::vector<std::vector<u8>> toCapture;
    u32 wireExtra = 0;
    // Captured again on every dispatch (set before the link starts; read by its thread alone).
    std::vector<u8> everyDispatch;
    // Guards sent and toCapture, which the test and the link's thread both use.
    std::mutex lock;

    int pcap_findalldevs(PacketCaptureDevice** list, char*) override {
        *list = &first;
        return 0;
    }
    void pcap_freealldevs(PacketCaptureDevice*) override {}
    void* pcap_open_live(const char* device, int, int, int, char*) override {
        opened = device;
        // Any non-null pointer will do as the handle, because the other calls ignore it.
        return this;
    }
    void pcap_close(void*) override {}
    int pcap_setnonblock(void*, int, char*) override { return 0; }
    int pcap_sendpacket(void*, const u8* bytes, int length) override {
        std::lock_guard<std::mutex> g(lock);
        sent.emplace_back(bytes, bytes + length);
        return 0;
    }
    int pcap_dispatch(void*, int count, PacketCaptureCallback callback, u8* user) override {
        std::vector<std::vector<u8>> frames;
        {
            std::lock_guard<std::mutex> g(lock);
            // The frames are swapped out under the lock and delivered after its release, so a
            // callback never runs with the lock held.
            frames.swap(toCapture);
        }
        if (!everyDispatch.empty()) frames.push_back(everyDispatch);
        if (frames.empty()) {
            // A short pause keeps the receive loop from spinning when there is nothing to deliver.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        }
        int n = 0;
        for (const auto& f : frames) {
            if (n == count) break;
            // The first number is the captured size, the second the size on the wire, which
            // wireExtra can push beyond it.
            const PacketCaptureRecord r{(u32)f.size(), (u32)f.size() + wireExtra};
            callback(user, &r, f.data());
            n++;
        }
        return n;
    }
    void pcap_breakloop(void*) override {}
};

} // namespace wifitest
