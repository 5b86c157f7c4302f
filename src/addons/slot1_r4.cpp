// "R4": a flash card whose SD card is a FAT image of a host folder. Besides the retail commands
// it answers the sector commands of its DLDI driver:
//   B0 status word, B9 aaaaaaaa read 512 bytes at byte address a, BB aaaaaaaa write 512 bytes
//   (128 data-port writes), BC write status (0 = done).
#include <filesystem>
#include <memory>

#include "addons/backup.h"
#include "addons/slot1.h"
#include "addons/slot1_protocol.h"
#include "host/host_interface.h"
#include "utils/emufile.h"
#include "utils/fatimage.h"
#include "utils/log.h"

namespace {

// Answers the four sector commands from a FAT image and hands other commands to the retail
// protocol. WriteCommand records the kind of exchange in reply, which steers ReadData and
// WriteData until the next command. Sector reads and writes share one 512-byte buffer, so starting
// one overwrites what the other left there. The image lives from Connect to Disconnect; without it
// the card still answers, with a different status word, zero-filled sectors and discarded writes.
class Slot1R4 final : public Slot1Device {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {
            "R4", "Slot1 R4 flash card emulation (FAT image of a host folder)", 0x03};
        return &info;
    }

    void Connect() override {
        protocol.Reset();
        backupDevice.Reset();
        backupDevice.OpenForCurrentRom();
        // The image is built here alone, so a changed folder setting takes effect at the next
        // Connect.
        BuildImage();
    }
    void Disconnect() override { image.reset(); }

    void WriteCommand(int, const u8* cmd) override {
        // The byte address comes most significant byte first: B9 00 00 12 00 means 0x1200, the
        // start of sector 9.
        const u32 addr = (u32(cmd[1]) << 24) | (u32(cmd[2]) << 16) | (u32(cmd[3]) << 8) | cmd[4];
        // A new command abandons a partly received sector: after 100 of its 128 words, nothing of
        // it has reached the image.
        writeCount = 0;
        switch (cmd[0]) {
        case 0xB0:
            reply = R4Reply::STATUS;
            return;
        case 0xB9:
            reply = R4Reply::SECTOR;
            LoadSector(addr);
            return;
        case 0xBB:
            reply = R4Reply::WRITE;
            writeAddress = addr;
            return;
        case 0xBC:
            reply = R4Reply::WRITESTATUS;
            return;
        default:
            reply = R4Reply::PROTOCOL;
            protocol.Command(cmd);
            return;
        }
    }

    u32 ReadData(int) override {
        switch (reply) {
        case R4Reply::STATUS:
            return image ? 0x000001F4 : 0x000001F2;
        case R4Reply::SECTOR: {
            const u32 v = ReadLE32(sector, sectorPos);
            // After the word at 0x1FC the position returns to 0, so reading on repeats the same
            // sector.
            sectorPos = (sectorPos + 4) & 0x1FF;
            return v;
        }
        case R4Reply::WRITESTATUS:
            return 0;
        case R4Reply::WRITE:
            return 0;
        case R4Reply::PROTOCOL:
            return protocol.ReadWord();
        }
        return 0xFFFFFFFF;
    }

    void WriteData(int, u32 value) override {
        if (reply != R4Reply::WRITE) return;
        WriteLE32(sector, (writeCount * 4) & 0x1FF, value);
        // Data reaches the image in whole sectors, once 128 words of 4 bytes have filled the
        // buffer.
        if (++writeCount == 128) {
            if (image) image->Write(writeAddress, sector, 512);
            writeCount = 0;
            // Further words after one BB command go to the next sector, for example 0x1400 after
            // 0x1200.
            writeAddress += 512;
        }
    }

    void PostBoot(int) override { protocol.EnterMainMode(); }
    u8 AuxSpiTransfer(int, u8 value) override { return backupDevice.SpiTransfer(value); }
    void AuxSpiRelease(int) override { backupDevice.SpiRelease(); }

    // The FAT image is not part of the state; after a load, sector commands work on the image that
    // is present then.
    void SaveState(EMUFILE& os) override {
        os.WriteU32(0);
        os.WriteU8(static_cast<u8>(reply));
        os.WriteU32(writeAddress);
        os.WriteU32(writeCount);
        os.WriteU32(sectorPos);
        os.Write(sector, sizeof(sector));
        protocol.SaveState(os);
    }
    void LoadState(EMUFILE& is) override {
        u32 version = 0;
        // A different version returns before anything is changed, the nested protocol included.
        if (!is.ReadU32(version) || version != 0) return;
        u8 r = 0;
        is.ReadU8(r);
        reply = r <= static_cast<u8>(R4Reply::PROTOCOL) ? static_cast<R4Reply>(r) : R4Reply::PROTOCOL;
        is.ReadU32(writeAddress);
        is.ReadU32(writeCount);
        is.ReadU32(sectorPos);
        // WriteData tests for exactly 128, so a stored count of 200 is reduced to 72 to keep that
        // test reachable.
        writeCount &= 127;
        // This also aligns the position to a word: 0x1FE becomes 0x1FC, the last word of the
        // buffer.
        sectorPos &= 0x1FC;
        is.Read(sector, sizeof(sector));
        protocol.LoadState(is);
    }

  private:
    // Savestates store these by number, and LoadState uses PROTOCOL as the upper limit, so the
    // order matters and PROTOCOL has to stay last.
    enum class R4Reply : u8 { STATUS, SECTOR, WRITE, WRITESTATUS, PROTOCOL };

    void LoadSector(u32 addr) {
        sectorPos = 0;
        if (image)
            image->Read(addr, sector, 512);
        else
            std::fill(std::begin(sector), std::end(sector), 0);
    }

    void BuildImage() {
        std::string folder = fatImageSourceFolder;
        // The ROM's folder overrides the configured one. With no ROM path the folder is empty and
        // no image is built.
        if (fatImageUsesRomFolder) {
            const std::string& rom = Slot1_CardSource().romPath;
            folder = rom.empty() ? std::string() : std::filesystem::path(rom).parent_path().string();
        }
        // Dropped before the early return, so that an image of an earlier folder does not stay in
        // use.
        image.reset();
        if (folder.empty()) return;
        // Built apart and moved in on success, so a non-null image means a completed build, which
        // the status word relies on.
        auto fresh = std::make_unique<FatImage>();
        if (FatImage::BuildFromDirectory(fresh.get(), folder)) {
            image = std::move(fresh);
            Log_Print("R4: FAT image of %s built (%llu bytes)\n", folder.c_str(),
                      static_cast<unsigned long long>(image->Size()));
        } else {
            userMessages->warning(
                "R4: no FAT image could be built from the folder \"%s\" (missing, unreadable, or "
                "too large for a 2 GB card).",
                folder.c_str());
        }
    }

    CardProtocol protocol;
    std::unique_ptr<FatImage> image;
    R4Reply reply = R4Reply::PROTOCOL;
    u8 sector[512] = {};
    u32 sectorPos = 0;
    u32 writeAddress = 0;
    u32 writeCount = 0;
};

} // namespace

std::unique_ptr<Slot1Device> Slot1Device_CreateR4() {
    return std::make_unique<Slot1R4>();
}
