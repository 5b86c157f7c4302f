// Random bytes as a debugger's stream to the stub's packet reader and handler, on a fake processor
// whose memory covers every address: bad checksums, overlong packets, short G/M data, huge m.
#include <array>
#include <cstring>
#include <string>
#include "debug/gdbstub.h"

namespace {
std::array<u8, 0x10000> g_mem;
std::array<u32, 17> g_regs;
void* g_hookData;

GdbCpuInterface Control() {
    GdbCpuInterface c;
    c.stall = [](void*) {};
    c.unstall = [](void*) {};
    c.readRegister = [](void*, u32 i) { return g_regs.at(i); };
    c.setRegister = [](void*, u32 i, u32 v) { g_regs.at(i) = v; };
    c.installPostExecHook = [](void*, void (*)(void*, u32, int), void* d) { g_hookData = d; };
    c.removePostExecHook = [](void*) {};
    return c;
}
GdbMemoryInterface Memory() {
    GdbMemoryInterface m;
    m.read8 = [](void*, u32 a) { return g_mem[a & 0xFFFF]; };
    m.read16 = [](void*, u32 a) { return u16(g_mem[a & 0xFFFF]); };
    m.read32 = [](void*, u32 a) { return u32(g_mem[a & 0xFFFF]); };
    m.write8 = [](void*, u32 a, u8 v) { g_mem[a & 0xFFFF] = v; };
    m.write16 = [](void*, u32 a, u16 v) { g_mem[a & 0xFFFF] = u8(v); };
    m.write32 = [](void*, u32 a, u32 v) { g_mem[a & 0xFFFF] = u8(v); };
    return m;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    GdbMemoryInterface own = Memory();
    GdbStub stub(Control(), Memory(), &own);
    GdbStub::Reader reader;
    std::string reply;
    for (size_t i = 0; i < size; ++i) {
        const int r = GdbStub::Feed(reader, data[i]);
        if (r == 2) {
            if (std::strlen(reader.text) > GdbStub::kPacketMax) __builtin_trap();
            if (stub.Handle(reader.text, reply) && reply.size() > GdbStub::kReplyMax) __builtin_trap();
            // Exercise the emulation side against whatever the packets set.
            GdbMemoryInterface* w = stub.WatchMemory();
            w->prefetch32(w->data, 0x02000000);
            w->write8(w->data, u32(i), 0);
            w->read32(w->data, u32(i));
        }
    }
    return 0;
}
