// "MPCF Flash Card Device": a CompactFlash adapter with an ATA register file in the ROM region;
// its card is a FAT image built from a folder (mode 0) or an image file (mode 1).
#include <cstdio>
#include <memory>

#include "addons/slot2.h"
#include "host/host_interface.h"
#include "utils/emufile.h"
#include "utils/fatimage.h"
#include "utils/files.h"
#include "utils/log.h"

// The size test comes first so that a short read never indexes past the data. The reason is worded
// to follow a file name, and it is set only on failure.
bool Slot2_CheckCompactFlashSector0(const u8* data, size_t size, std::string& why) {
    if (size < 512 || data[510] != 0x55 || data[511] != 0xAA) {
        why = "is not a disk image (its first sector does not end in 55 AA)";
        return false;
    }
    return true;
}

// Checks the content first and write access second, so a file that is no disk image is reported as
// such even when it is also read-only. A file shorter than one sector fails through the byte count
// handed to the sector check.
bool Slot2_CheckCompactFlashImage(const std::string& path, std::string& why) {
    // The card writes into its image: a file opened for reading alone would leave the slot empty.
    FILE* f = OpenRegularFile(path, ~0ull, why);
    if (!f) return false;
    u8 sector[512];
    const size_t n = std::fread(sector, 1, sizeof sector, f);
    std::fclose(f);
    if (!Slot2_CheckCompactFlashSector0(sector, n, why)) return false;
    if (CheckWritableTarget(path, why)) return true;
    // Wraps the reason CheckWritableTarget left in the same string.
    why = "cannot be written by the card (" + why + ")";
    return false;
}

namespace {
enum : u32 {
    REG_DATA = 0x09000000,
    REG_ERROR = 0x09020000,
    REG_COUNT = 0x09040000,
    REG_LBA0 = 0x09060000,
    REG_LBA1 = 0x09080000,
    REG_LBA2 = 0x090A0000,
    REG_LBA3 = 0x090C0000,
    REG_STATUS = 0x090E0000, // read status, write command
    REG_ALTSTATUS = 0x098C0000,
};
// The status is 0x50 at rest and 0x58 (ST_READY | ST_DRQ) while a transfer is going on.
enum : u8 { ST_READY = 0x50, ST_DRQ = 0x08, CMD_READ = 0x20, CMD_WRITE = 0x30 };

// A transfer starts with the sector count and the four LBA registers, then the command; after that
// the data port moves 256 halfwords per sector. The device steps to the next sector itself, so a
// count of 2 takes 512 halfword accesses with no second command.
class Slot2CompactFlash final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"MPCF Flash Card Device",
                                             "MPCF Flash Card Device (CompactFlash FAT image)", 0x04};
        return &info;
    }
    // The old image goes first, so a failed or disabled setup leaves an empty slot. The new one is
    // built aside and kept only if it succeeds; mode 2 or an empty source gives no card and no
    // warning.
    void Connect() override {
        image.reset();
        ResetRegs();
        if (compactFlashMode == 2 || compactFlashSource.empty()) return;
        auto fresh = std::make_unique<FatImage>();
        const bool ok = compactFlashMode == 0 ? FatImage::BuildFromDirectory(fresh.get(), compactFlashSource)
                                              : fresh->OpenFile(compactFlashSource);
        if (ok)
            image = std::move(fresh);
        else
            userMessages->warning("MPCF: \"%s\" cannot be used as the CompactFlash card.",
                                  compactFlashSource.c_str());
    }
    void Disconnect() override { image.reset(); }

    u16 ReadHalf(int p, u32 a) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFFFF;
        switch (a) {
        case REG_DATA:
            return ReadDataPort();
        case REG_STATUS:
        case REG_ALTSTATUS:
            // Without a card the status shows neither ready nor data request.
            return image ? status : 0x00;
        case REG_COUNT:
            return count;
        case REG_LBA0:
            return static_cast<u8>(lba);
        case REG_LBA1:
            return static_cast<u8>(lba >> 8);
        case REG_LBA2:
            return static_cast<u8>(lba >> 16);
        case REG_LBA3:
            // Only bits 24 to 27 of the address are stored here, and the upper nibble reads as
            // 0xE: an lba of 0x01234567 gives 0xE1.
            return static_cast<u8>(0xE0 | ((lba >> 24) & 0x0F));
        case REG_ERROR:
            return 0;
        default:
            return 0xFFFF;
        }
    }
    u8 ReadByte(int p, u32 a) override { return static_cast<u8>(ReadHalf(p, a & ~1u) >> ((a & 1) * 8)); }
    // The data port advances on each access, so a word is two reads of the same address, low half
    // first. The other registers are 16 bits wide and leave the upper half high.
    u32 ReadWord(int p, u32 a) override {
        if (a == REG_DATA) {
            const u32 lo = ReadHalf(p, a);
            return lo | (u32(ReadHalf(p, a)) << 16);
        }
        return ReadHalf(p, a) | 0xFFFF0000u;
    }
    void WriteHalf(int p, u32 a, u16 v) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return;
        switch (a) {
        case REG_DATA:
            WriteDataPort(v);
            break;
        case REG_COUNT:
            count = static_cast<u8>(v);
            break;
        case REG_LBA0:
            lba = (lba & ~0xFFu) | (v & 0xFF);
            break;
        case REG_LBA1:
            lba = (lba & ~0xFF00u) | ((v & 0xFF) << 8);
            break;
        case REG_LBA2:
            lba = (lba & ~0xFF0000u) | ((v & 0xFF) << 16);
            break;
        case REG_LBA3:
            // The upper nibble of the written byte is dropped, which keeps lba within 28 bits.
            lba = (lba & 0x00FFFFFFu) | ((v & 0x0F) << 24);
            break;
        case REG_STATUS:
            Command(static_cast<u8>(v));
            break;
        default:
            break;
        }
    }
    void WriteByte(int p, u32 a, u8 v) override { WriteHalf(p, a & ~1u, v); }
    void WriteWord(int p, u32 a, u32 v) override {
        WriteHalf(p, a, static_cast<u16>(v));
        // The high half goes to the same address as the next halfword of the sector; for other
        // registers it is ignored.
        if (a == REG_DATA) WriteHalf(p, a, static_cast<u16>(v >> 16));
    }

  private:
    void ResetRegs() {
        status = ST_READY;
        count = 0;
        lba = 0;
        mode = 0;
        sectorsLeft = 0;
        pos = 0;
    }
    void Command(u8 cmd) {
        if (!image) return;
        // As in ATA, a count of 0 asks for 256 sectors.
        sectorsLeft = count ? count : 256;
        pos = 0;
        if (cmd == CMD_READ) {
            mode = CMD_READ;
            // The first sector is loaded before the status reports data, since ReadDataPort only
            // takes from the buffer.
            image->Read(static_cast<u64>(lba) * 512, buffer, 512);
            status = ST_READY | ST_DRQ;
        } else if (cmd == CMD_WRITE) {
            mode = CMD_WRITE;
            status = ST_READY | ST_DRQ;
        } else {
            // An unknown command ends a running transfer and reports ready.
            mode = 0;
            status = ST_READY;
        }
    }
    // Hands out the buffer a halfword at a time and refills it as soon as the last one is taken,
    // so the next read already finds the following sector. After the final sector mode is 0 and
    // reads give 0xFFFF.
    u16 ReadDataPort() {
        if (mode != CMD_READ) return 0xFFFF;
        const u16 v = ReadLE16(buffer, pos);
        pos += 2;
        if (pos == 512) {
            pos = 0;
            lba++;
            if (--sectorsLeft == 0)
                mode = 0, status = ST_READY;
            else
                image->Read(static_cast<u64>(lba) * 512, buffer, 512);
        }
        return v;
    }
    // Data reaches the image only when a full 512 bytes have been collected. A new command sets
    // pos back to 0, so an unfinished sector is dropped.
    void WriteDataPort(u16 v) {
        if (mode != CMD_WRITE) return;
        WriteLE16(buffer, pos, v);
        pos += 2;
        if (pos == 512) {
            image->Write(static_cast<u64>(lba) * 512, buffer, 512);
            pos = 0;
            lba++;
            if (--sectorsLeft == 0) mode = 0, status = ST_READY;
        }
    }

    std::unique_ptr<FatImage> image;
    // One sector, shared by reads and writes; mode tells which direction owns it.
    u8 buffer[512] = {};
    u32 lba = 0;
    // Wider than count because it must hold 256.
    u32 sectorsLeft = 0;
    // Byte offset into the buffer, even and below 512 between accesses.
    u32 pos = 0;
    u8 count = 0;
    u8 status = ST_READY;
    // CMD_READ or CMD_WRITE during a transfer, otherwise 0.
    u8 mode = 0;
};
} // namespace

std::unique_ptr<Slot2Device> Slot2Device_CreateCompactFlash() {
    return std::make_unique<Slot2CompactFlash>();
}
