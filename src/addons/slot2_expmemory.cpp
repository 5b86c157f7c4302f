// "Memory Expansion Pak": 8 MB of RAM at 0x09000000, writable after the unlock write of 1 to
// 0x08240000.
#include <vector>

#include "addons/slot2.h"
#include "utils/emufile.h"

namespace {
// Emulates a RAM pak whose contents can be read at any time but changed only while it is unlocked.
// Connect allocates the RAM and locks it, and Disconnect frees it, after which the RAM range reads
// as all ones. Bus accesses also have to pass Slot2_AccessAllowed, and word accesses are built
// from two halfword ones.
constexpr u32 RAM_BASE = 0x09000000;
constexpr u32 RAM_SIZE = 0x800000;

class Slot2ExpansionMemory final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"Memory Expansion Pak", "Memory Expansion Pak (8 MB)", 0x05};
        return &info;
    }
    void Connect() override {
        ram.assign(RAM_SIZE, 0xFF);
        unlocked = false;
    }
    void Disconnect() override { ram.clear(), ram.shrink_to_fit(); }
    void WriteByte(int p, u32 a, u8 v) override {
        if (InRam(a) && unlocked && Slot2_AccessAllowed(p, 0, -1)) ram[a - RAM_BASE] = v;
    }
    void WriteHalf(int p, u32 a, u16 v) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return;
        // Bit 0 decides, so writing 0 locks the RAM again. This address lies below RAM_BASE, and a
        // byte write to it has no effect.
        if (a == 0x08240000)
            unlocked = (v & 1) != 0;
        else if (InRam(a) && unlocked)
            WriteLE16(ram.data(), (a - RAM_BASE) & ~1u, v);
    }
    // A word write of 1 to 0x08240000 unlocks through its low half; the high half goes to
    // 0x08240002 and is ignored.
    void WriteWord(int p, u32 a, u32 v) override {
        WriteHalf(p, a, static_cast<u16>(v));
        WriteHalf(p, a + 2, static_cast<u16>(v >> 16));
    }
    u8 ReadByte(int p, u32 a) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFF;
        return InRam(a) ? ram[a - RAM_BASE] : 0xFF;
    }
    u16 ReadHalf(int p, u32 a) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFFFF;
        if (InRam(a)) return ReadLE16(ram.data(), (a - RAM_BASE) & ~1u);
        // Identification halfwords in the cartridge header area.
        if (a == 0x080000B0 || a == 0x080000B2) return 0xFFFF;
        // Together with the next halfword, a word read at 0x080000B4 gives 0x7FFF0000.
        if (a == 0x080000B4) return 0x0000;
        if (a == 0x080000B6) return 0x7FFF;
        return 0xFFFF;
    }
    u32 ReadWord(int p, u32 a) override { return ReadHalf(p, a) | (u32(ReadHalf(p, a + 2)) << 16); }
    void SaveState(EMUFILE& os) override {
        os.WriteU32(0);
        os.WriteBool32(unlocked);
        os.WriteU32(static_cast<u32>(ram.size()));
        if (!ram.empty()) os.Write(ram.data(), ram.size());
    }
    void LoadState(EMUFILE& is) override {
        u32 version = 0, size = 0;
        bool u = false;
        if (!is.ReadU32(version) || version != 0 || !is.ReadBool32(u) || !is.ReadU32(size)) return;
        if (size != RAM_SIZE) return;
        // Reading into a separate buffer leaves the current RAM and lock as they were if the state
        // is cut short.
        std::vector<u8> fresh(RAM_SIZE);
        if (is.Read(fresh.data(), RAM_SIZE) != RAM_SIZE) return;
        ram = std::move(fresh);
        unlocked = u;
    }

  private:
    // Covers 0x09000000 to 0x097FFFFF; the empty test keeps accesses off the freed buffer after
    // Disconnect.
    bool InRam(u32 a) const { return a >= RAM_BASE && a < RAM_BASE + RAM_SIZE && !ram.empty(); }
    std::vector<u8> ram;
    bool unlocked = false;
};
} // namespace

std::unique_ptr<Slot2Device> Slot2Device_CreateExpansionMemory() {
    return std::make_unique<Slot2ExpansionMemory>();
}
