// "Sega Card Reader" (HCV-1000): a barcode reader; status at 0x0A000000 (bit 7 clear while a
// card is scanned), the 16-byte card id at 0x0A000010.
#include <cstring>

#include "addons/slot2.h"
#include "addons/slot2_controllers.h"

namespace slot2input {
// Sixteen bytes with no terminating NUL; '_' fills the places that no card text covers.
char hcvCardId[16] = {'_', '_', '_', '_', '_', '_', '_', '_', '_', '_', '_', '_', '_', '_', '_', '_'};
bool hcvScanning = false;
} // namespace slot2input

namespace {
class Slot2Hcv1000 final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"Sega Card Reader", "Sega Card Reader (HCV-1000)", 0x09};
        return &info;
    }
    // In the ROM region even bytes read 0xFF and odd ones 0xFD, which agrees with the
    // little-endian halfword 0xFDFF that ReadHalf returns there.
    u8 ReadByte(int p, u32 addr) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFF;
        if (addr == 0x0A000000) return slot2input::hcvScanning ? 0x00 : 0x80;
        if (addr >= 0x0A000010 && addr < 0x0A000020)
            return static_cast<u8>(slot2input::hcvCardId[addr - 0x0A000010]);
        return addr < 0x0A000000 ? ((addr & 1) ? 0xFD : 0xFF) : 0xFF;
    }
    u16 ReadHalf(int p, u32 addr) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFFFF;
        if (addr < 0x0A000000) return 0xFDFF; // the pattern games recognise
        // Built from two byte reads, low address first: the status halfword is 0xFF80 when idle
        // and 0xFF00 during a scan, and an id starting "AB" reads 0x4241.
        return static_cast<u16>(ReadByte(p, addr) | (ReadByte(p, addr + 1) << 8));
    }
    u32 ReadWord(int p, u32 addr) override { return ReadHalf(p, addr) | (u32(ReadHalf(p, addr + 2)) << 16); }
};
} // namespace

// Null or empty text gives sixteen underscores, longer text is cut at 16 characters, and "AB12" is
// followed by twelve underscores.
void Slot2_SetHcvCardId(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    for (size_t i = 0; i < 16; i++)
        slot2input::hcvCardId[i] = i < n ? text[i] : '_';
}

void HCV1000_SetScanning(bool scanning) {
    slot2input::hcvScanning = scanning;
}

std::unique_ptr<Slot2Device> Slot2Device_CreateHcv1000() {
    return std::make_unique<Slot2Hcv1000>();
}
