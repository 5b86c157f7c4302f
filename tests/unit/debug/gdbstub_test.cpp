#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "debug/gdbstub.h"
#include "unit/debug/gdb_client.h"

namespace {
using support::Client;
constexpr u32 kBase = 0x02000000;

// A processor of registers and 64 KiB of memory at kBase; counts what the stub does to it.
struct FakeCpu {
    std::array<u32, 17> regs{};
    std::vector<u8> mem = std::vector<u8>(0x10000);
    int stalls = 0, unstalls = 0;
    void (*hook)(void*, u32, int) = nullptr;
    void* hookData = nullptr;

    u8& At(u32 a) { return mem[(a - kBase) & 0xFFFF]; }
    GdbCpuInterface Control() {
        GdbCpuInterface c;
        c.data = this;
        c.stall = [](void* d) { ++static_cast<FakeCpu*>(d)->stalls; };
        c.unstall = [](void* d) { ++static_cast<FakeCpu*>(d)->unstalls; };
        c.readRegister = [](void* d, u32 i) { return static_cast<FakeCpu*>(d)->regs[i]; };
        c.setRegister = [](void* d, u32 i, u32 v) { static_cast<FakeCpu*>(d)->regs[i] = v; };
        c.installPostExecHook = [](void* d, void (*h)(void*, u32, int), void* hd) {
            static_cast<FakeCpu*>(d)->hook = h;
            static_cast<FakeCpu*>(d)->hookData = hd;
        };
        c.removePostExecHook = [](void* d) { static_cast<FakeCpu*>(d)->hook = nullptr; };
        return c;
    }
    GdbMemoryInterface Memory() {
        GdbMemoryInterface m;
        m.data = this;
        m.read8 = [](void* d, u32 a) { return static_cast<FakeCpu*>(d)->At(a); };
        m.read16 = [](void* d, u32 a) {
            auto* c = static_cast<FakeCpu*>(d);
            return u16(c->At(a) | c->At(a + 1) << 8);
        };
        m.read32 = [](void* d, u32 a) {
            auto* c = static_cast<FakeCpu*>(d);
            return u32(c->At(a) | c->At(a + 1) << 8 | c->At(a + 2) << 16 | u32(c->At(a + 3)) << 24);
        };
        m.write8 = [](void* d, u32 a, u8 v) { static_cast<FakeCpu*>(d)->At(a) = v; };
        m.write16 = [](void* d, u32 a, u16 v) {
            static_cast<FakeCpu*>(d)->At(a) = u8(v);
            static_cast<FakeCpu*>(d)->At(a + 1) = u8(v >> 8);
        };
        m.write32 = [](void* d, u32 a, u32 v) {
            for (int i = 0; i < 4; ++i)
                static_cast<FakeCpu*>(d)->At(a + i) = u8(v >> (8 * i));
        };
        return m;
    }
};

struct StubFixture : ::testing::Test {
    FakeCpu cpu;
    GdbMemoryInterface own = cpu.Memory();
    GdbStub stub{cpu.Control(), cpu.Memory(), &own};
    std::string Ask(const std::string& packet) {
        std::string reply;
        stub.Handle(packet.c_str(), reply);
        return reply;
    }
};

TEST(GdbPacket, ReaderFramesChecksumsAndDropsOverlongText) {
    struct Case {
        std::string bytes;
        int result;
        bool sumOk;
    };
    const std::vector<Case> cases = {
        {"$?#3f", 2, true},
        {"$?#3F", 2, true},
        {"$?#3e", 2, false},
        {"$?#zz", 2, false},
        {"noise$g#67", 2, true},
        {"\x03", 3, true},
        {"$" + std::string(GdbStub::kPacketMax, 'a') + "#", 0, true},       // still waiting for the sum
        {"$" + std::string(GdbStub::kPacketMax + 1, 'a') + "#00", 0, true}, // dropped
    };
    for (const Case& c : cases) {
        GdbStub::Reader r;
        int last = 0;
        for (char b : c.bytes)
            last = std::max(last, GdbStub::Feed(r, u8(b)));
        EXPECT_EQ(last, c.result) << c.bytes.substr(0, 12);
        if (last == 2) {
            EXPECT_EQ(r.receivedSum == r.sum, c.sumOk) << c.bytes;
        }
    }
    EXPECT_EQ(GdbStub::Frame("S02"), "$S02#b5");
    EXPECT_EQ(GdbStub::Frame(""), "$#00");
}

TEST_F(StubFixture, PacketsAndTheirReplies) {
    for (int i = 0; i < 4; ++i)
        cpu.At(kBase + i) = u8(0x11 * (i + 1));
    cpu.regs[0] = 0x12345678;
    struct Case {
        const char* packet;
        const char* reply;
    };
    const std::vector<Case> cases = {
        {"?", "S02"},
        {"m2000000,4", "11223344"},
        {"m2000000", "E01"},
        {"m,4", "E01"},
        {"m2000000,3fe", nullptr}, // 1022 bytes do not fit the reply
        // Numbers past 32 bits and ranges past the top of memory are refused, not wrapped.
        {"m0,100000000", "E01"},
        {"m123456789,1", "E01"},
        {"m0000000002000000,4", "11223344"}, // leading zeros are no overflow
        {"mffffffff,2", "E01"},
        {"M123456789,1:00", "E02"},
        {"Mffffffff,2:0000", "E02"},
        {"Z0,123456789,4", "E01"},
        {"Z2,2000000,100000000", "E01"},
        {"M2000000,2:abcd", "OK"},
        {"m2000000,2", "abcd"},
        {"M2000000,2abcd", "E02"},
        {"M2000000,4:abcd", "E02"}, // data past the packet's end
        {"M2000000,1:zz", "E02"},
        // Registers outside the core ones and CPSR (25) are refused, not taken silently.
        {"P1a=01000000", "E01"},
        {"P10=01000000", "E01"}, // a floating-point register of the layout
        {"P100000000=00000000", "E01"},
        {"P19=3f000000", "OK"},
        {"P0=78563412", "OK"},
        {"P0", ""},
        {"P0=78", "E02"},
        {"G00", "E02"},
        {"Z5,2000000,4", ""},
        {"Z0,2000000", "E01"},
        {"z0,2000000,4", "OK"}, // removing what is not there
        {"qSupported:multiprocess+", ""},
        {"Hg0", ""},
        {"vMustReplyEmpty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(c.packet), c.reply ? c.reply : "E01") << c.packet;
    }
    EXPECT_EQ(cpu.regs[0], 0x12345678u);
    EXPECT_EQ(cpu.regs[16], 0x3Fu) << "CPSR written through register 25";
    EXPECT_EQ(Ask("m2000000,3fd").size(), 2 * 0x3fdu);
    const std::string g = Ask("g");
    ASSERT_EQ(g.size(), 336u);
    EXPECT_EQ(g.substr(0, 8), "78563412");
    EXPECT_EQ(g.substr(128, 200), std::string(200, '0'));
    std::string G = "G" + g;
    G.replace(1, 8, "efbeadde");
    EXPECT_EQ(Ask(G), "OK");
    EXPECT_EQ(cpu.regs[0], 0xdeadbeefu);
}

TEST_F(StubFixture, BreakpointsStopAndTheirRemovalLeavesTheTwin) {
    EXPECT_EQ(Ask("Z0,2000010,4"), "OK");
    EXPECT_EQ(Ask("Z1,2000010,4"), "OK");
    EXPECT_EQ(Ask("z0,2000010,4"), "OK");
    GdbMemoryInterface* w = stub.WatchMemory();
    w->prefetch32(w->data, kBase + 0x0C);
    EXPECT_EQ(cpu.stalls, 0);
    w->prefetch32(w->data, kBase + 0x10);
    EXPECT_EQ(cpu.stalls, 1);
    EXPECT_EQ(Ask("?"), "S05");
    EXPECT_EQ(Ask("z1,2000010,4"), "OK");
    w->prefetch16(w->data, kBase + 0x10);
    EXPECT_EQ(cpu.stalls, 1);
    for (u32 i = 0; i < GdbStub::kPoolSize; ++i)
        ASSERT_EQ(Ask("Z0,2000000,2"), "OK");
    EXPECT_EQ(Ask("Z2,2000000,2"), "E01");
}

TEST_F(StubFixture, WatchpointsMatchTheirRangeAndReadBeforeAccess) {
    GdbMemoryInterface* w = stub.WatchMemory();
    cpu.At(kBase + 0x20) = 0x5A;
    ASSERT_EQ(Ask("Z3,2000020,4"), "OK");
    ASSERT_EQ(Ask("Z4,2000020,4"), "OK");
    ASSERT_EQ(Ask("Z2,2000040,4"), "OK");
    struct Case {
        int kind; // 0 read8, 1 read32, 2 write8, 3 write16
        u32 address;
        const char* reply; // nullptr: no stop
    };
    const std::vector<Case> cases = {
        {1, kBase + 0x20, "T05rwatch:02000020;"},
        {2, kBase + 0x23, "T05awatch:02000023;"},
        {2, kBase + 0x42, "T05watch:02000042;"}, // a byte inside a word watch
        {3, kBase + 0x3F, "T05watch:02000040;"}, // a halfword straddling its start
        {2, kBase + 0x44, nullptr},
        {0, kBase + 0x1F, nullptr},
    };
    for (const Case& c : cases) {
        const int before = cpu.stalls;
        u32 value = 0;
        switch (c.kind) {
        case 0:
            value = w->read8(w->data, c.address);
            break;
        case 1:
            value = w->read32(w->data, c.address);
            break;
        case 2:
            w->write8(w->data, c.address, 1);
            break;
        default:
            w->write16(w->data, c.address, 0x0101);
            break;
        }
        if (c.kind == 1) {
            EXPECT_EQ(value & 0xFF, 0x5Au);
        }
        EXPECT_EQ(cpu.stalls - before, c.reply ? 1 : 0) << std::hex << c.address;
        if (c.reply) {
            EXPECT_EQ(Ask("?"), c.reply);
        }
    }
    // The debugger's own accesses go around the watches.
    EXPECT_EQ(Ask("m2000020,4"), "5a000001");
    const int before = cpu.stalls;
    EXPECT_EQ(Ask("M2000040,1:00"), "OK");
    EXPECT_EQ(cpu.stalls, before);
}

TEST_F(StubFixture, StepEndsAfterTheInstructionAtPcAndDetachResumes) {
    cpu.regs[15] = kBase + 8;
    std::string reply;
    EXPECT_FALSE(stub.Handle("s", reply));
    EXPECT_EQ(cpu.unstalls, 1);
    ASSERT_NE(cpu.hook, nullptr);
    cpu.hook(cpu.hookData, kBase + 0x100, 0); // an interrupt handler's instruction
    EXPECT_EQ(cpu.stalls, 0);
    cpu.hook(cpu.hookData, kBase + 8, 0);
    EXPECT_EQ(cpu.stalls, 1);
    EXPECT_EQ(cpu.hook, nullptr);
    EXPECT_EQ(Ask("?"), "S05");
    EXPECT_EQ(Ask("D"), "OK");
    EXPECT_EQ(cpu.unstalls, 2);
    EXPECT_TRUE(stub.running());
}

// Over loopback: acknowledgements, framing, a stop reported after continue, a second client.
TEST_F(StubFixture, LoopbackSessionAcknowledgesRepliesAndReportsStops) {
    ASSERT_TRUE(stub.Listen(0));
    Client c(stub.Port());
    ASSERT_GE(c.fd, 0);
    c.Send("$?#3f");
    EXPECT_EQ(c.Read(8), "+$S02#b5");
    c.Send("+$?#00");
    EXPECT_EQ(c.Read(1), "-");
    c.Send("$qSupported#37");
    EXPECT_EQ(c.Read(5), "+$#00");
    c.Send("+");
    // A second debugger is turned away; the first goes on.
    Client second(stub.Port());
    EXPECT_EQ(second.Read(1), "");
    c.Send("$c#63");
    EXPECT_EQ(c.Read(1), "+");
    // The acknowledgement goes out before the stub has handled the packet: wait for the resume.
    for (int i = 0; i < 200 && !stub.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(stub.running());
    c.Send("$?#3f"); // refused while running
    EXPECT_EQ(c.Read(1), "-");
    stub.RecordStop(GdbStub::STOP_WRITE, 0x02001234);
    EXPECT_EQ(c.Read(26), "$T05watch:02001234;#" + GdbStub::Frame("T05watch:02001234;").substr(20));
    c.Send("+");
    // Garbage does not stop the stub: a megabyte of it, then a good packet.
    c.Send(std::string(1 << 20, 'x'));
    c.Send(GdbStub::Frame("m2000000,1"));
    EXPECT_EQ(c.Read(7), "+" + GdbStub::Frame("00"));
}

// The detach's reply goes out, and is taken, before the processor runs on: a run that then ends
// shuts the stub down, which would cut off a reply still to be sent.
TEST_F(StubFixture, DetachResumesOnlyOnceItsReplyIsTaken) {
    ASSERT_TRUE(stub.Listen(0));
    Client c(stub.Port());
    ASSERT_GE(c.fd, 0);
    c.Send("$D#44");
    ASSERT_EQ(c.Read(7), "+$OK#9a");
    EXPECT_FALSE(stub.running());
    c.Send("+");
    for (int i = 0; i < 200 && !stub.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(stub.running());
}

// A debugger that takes a reply and never acknowledges it keeps the listener waiting, but not the
// shutdown: it returns (a wait without end would hang this test).
TEST_F(StubFixture, ShutdownReturnsWhileADebuggerWithholdsItsAcknowledgement) {
    ASSERT_TRUE(stub.Listen(0));
    Client c(stub.Port());
    ASSERT_GE(c.fd, 0);
    c.Send("$?#3f");
    ASSERT_EQ(c.Read(8), "+$S02#b5");
    stub.Shutdown();
    EXPECT_EQ(c.Read(1), "") << "the connection is closed";
}

// A debugger waiting on a continue hears how the run ended when the stub shuts down, in place of
// a closed connection; one that waits for nothing hears nothing but the close.
TEST_F(StubFixture, ShutdownTellsADebuggerWaitingOnAContinueHowTheRunEnded) {
    ASSERT_TRUE(stub.Listen(0));
    Client c(stub.Port());
    ASSERT_GE(c.fd, 0);
    c.Send("$c#63");
    ASSERT_EQ(c.Read(1), "+");
    for (int i = 0; i < 200 && !stub.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::thread end([this] { stub.Shutdown("X0f"); });
    EXPECT_EQ(c.Read(7), "$X0f#ee");
    c.Send("+");
    end.join();
    EXPECT_EQ(c.Read(1), "") << "the connection is closed";

    FakeCpu other;
    GdbMemoryInterface otherOwn = other.Memory();
    GdbStub idle(other.Control(), other.Memory(), &otherOwn);
    ASSERT_TRUE(idle.Listen(0));
    Client d(idle.Port());
    d.Send("$?#3f");
    ASSERT_EQ(d.Read(8), "+$S02#b5");
    d.Send("+");
    idle.Shutdown("W00");
    EXPECT_EQ(d.Read(1), "");
}

TEST(GdbStubListen, RefusesAnAddressThatIsNoIpv4Address) {
    FakeCpu cpu;
    GdbMemoryInterface own = cpu.Memory();
    GdbStub stub(cpu.Control(), cpu.Memory(), &own);
    std::string error;
    EXPECT_FALSE(stub.Listen(0, "localhost; rm -rf /", &error));
    EXPECT_NE(error.find("not an IPv4 address"), std::string::npos);
}

} // namespace
