// Retail game cards: ROM with save memory on the SPI bus ("Retail MC+ROM"), the NAND card, the
// retail card used for development images ("Retail DEBUG"), and "Retail (Auto)", which stands
// for the kind of card the loaded game came on.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "addons/backup.h"
#include "addons/nitrofs.h"
#include "addons/romreader.h"
#include "addons/slot1.h"
#include "addons/slot1_protocol.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/log.h"

namespace {

class Slot1RetailMcRom : public Slot1Device {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {"Retail MC+ROM", "Slot1 Retail MC+ROM (standard) card emulation",
                                             0x01};
        return &info;
    }
    void Connect() override {
        protocol.Reset();
        backupDevice.Reset();
        backupDevice.OpenForCurrentRom();
    }
    void WriteCommand(int, const u8* command) override { protocol.Command(command); }
    u32 ReadData(int) override { return protocol.ReadWord(); }
    void PostBoot(int) override { protocol.EnterMainMode(); }
    u8 AuxSpiTransfer(int, u8 value) override { return backupDevice.SpiTransfer(value); }
    void AuxSpiRelease(int) override { backupDevice.SpiRelease(); }
    void SaveState(EMUFILE& os) override { protocol.SaveState(os); }
    void LoadState(EMUFILE& is) override { protocol.LoadState(is); }

  protected:
    CardProtocol protocol;
};

// The NAND card answers the ROM protocol with the NAND flag in its chip ID; its save area is
// not reached through the SPI bus, so the save memory stays silent.
class Slot1RetailNand final : public Slot1RetailMcRom {
  public:
    Slot1RetailNand() { protocol.chipIdFlags = 0x08; }
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {"Retail NAND", "Slot1 Retail NAND card emulation", 0x02};
        return &info;
    }
    u8 AuxSpiTransfer(int, u8) override { return 0xFF; }
    void AuxSpiRelease(int) override {}
};

// "Retail DEBUG": a retail card for development images. It answers the retail protocol from
// the loaded image, except that the files of the image's file system are served from the folder
// of game files (slot1DebugFolder), laid out as an extraction of the image leaves them
// ("data/<folders>/<name>", "overlay/<name>"): a file changed there is what the game reads. Each
// file keeps its place and size in the image; a shorter host file reads 0xFF past its end, a
// longer one is cut to the size the image gives it. Files the folder does not hold come from
// the image.
class Slot1RetailDebug final : public Slot1RetailMcRom {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {"Retail DEBUG", "Slot1 Retail DEBUG card emulation", 0x04};
        return &info;
    }
    void Connect() override {
        Slot1RetailMcRom::Connect();
        LoadFolder();
        protocol.SetWordSource(served.empty() ? nullptr : &ServedWord, this);
    }
    void Disconnect() override {
        protocol.SetWordSource(nullptr, nullptr);
        served.clear();
    }

  private:
    struct ServedFile {
        u32 start, end; // image bytes [start, end)
        std::vector<u8> bytes;
    };

    void LoadFolder() {
        served.clear();
        const Slot1CardSource& src = Slot1_CardSource();
        if (slot1DebugFolder.empty() || !src.header || src.romPath.empty()) return;
        const RomFileReader* reader = RomFileReader_ChooseForPath(src.romPath.c_str());
        const RomReaderHandle handle = RomFileReader_OpenOwned(reader, src.romPath.c_str());
        if (!handle) return;
        {
            const NitroFsReader fs(reader, handle.get(), EndsWithDsGba(src.romPath) ? 512 : 0);
            for (u32 i = 0; fs.loaded && i < fs.fileCount; i++) {
                const NitroFsReader::File& f = fs.files[i];
                std::string rel;
                if (f.end <= f.start || !fs.RelativePath(static_cast<u16>(i), rel)) continue;
                std::vector<u8> bytes;
                std::string why;
                if (!ReadFileToVector(slot1DebugFolder + "/" + rel, bytes, FILE_READ_DEFAULT_MAX, &why))
                    continue;
                bytes.resize(std::min<size_t>(bytes.size(), f.end - f.start));
                served.push_back({f.start, f.end, std::move(bytes)});
            }
        }
        std::sort(served.begin(), served.end(),
                  [](const ServedFile& a, const ServedFile& b) { return a.start < b.start; });
        Log_Print("Retail DEBUG: %zu file(s) of the image served from %s\n", served.size(),
                  slot1DebugFolder.c_str());
    }

    static bool EndsWithDsGba(const std::string& path) {
        return path.size() >= 6 && strcasecmp(path.c_str() + path.size() - 6, "ds.gba") == 0;
    }

    const ServedFile* FileAt(u32 offset) const {
        auto it = std::upper_bound(served.begin(), served.end(), offset,
                                   [](u32 o, const ServedFile& f) { return o < f.start; });
        if (it == served.begin()) return nullptr;
        --it;
        return offset < it->end ? &*it : nullptr;
    }

    static u32 ServedWord(void* self, u32 offset) {
        const auto* d = static_cast<const Slot1RetailDebug*>(self);
        const Slot1CardSource& src = Slot1_CardSource();
        u32 word = src.readWord ? src.readWord(offset) : 0xFFFFFFFF;
        for (u32 i = 0; i < 4; i++) {
            const ServedFile* f = d->FileAt(offset + i);
            if (!f) continue;
            const u32 k = offset + i - f->start;
            const u32 b = k < f->bytes.size() ? f->bytes[k] : 0xFF;
            word = (word & ~(0xFFu << (8 * i))) | (b << (8 * i));
        }
        return word;
    }

    std::vector<ServedFile> served;
};

// Forwards everything to the concrete device the loaded game needs.
class Slot1RetailAuto final : public Slot1Device {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {"Retail (Auto)", "Slot1 Retail card emulation (autodetect)",
                                             0xFE};
        return &info;
    }
    void Connect() override {
        slot1AutoResolvedType = Resolve();
        Target()->Connect();
    }
    void Disconnect() override { Target()->Disconnect(); }
    void WriteCommand(int p, const u8* c) override { Target()->WriteCommand(p, c); }
    void WriteData(int p, u32 v) override { Target()->WriteData(p, v); }
    u32 ReadData(int p) override { return Target()->ReadData(p); }
    void PostBoot(int p) override { Target()->PostBoot(p); }
    u8 AuxSpiTransfer(int p, u8 v) override { return Target()->AuxSpiTransfer(p, v); }
    void AuxSpiRelease(int p) override { Target()->AuxSpiRelease(p); }
    void SaveState(EMUFILE& os) override { Target()->SaveState(os); }
    void LoadState(EMUFILE& is) override { Target()->LoadState(is); }

  private:
    static u32 Resolve() {
        // Games on NAND cards carry a game code starting with 'U' (WarioWare D.I.Y., Jam with
        // the Band); everything else is ROM plus SPI save memory.
        const Slot1CardSource& src = Slot1_CardSource();
        if (src.header && src.header[0x0C] == 'U') return NDS_SLOT1_RETAIL_NAND;
        return NDS_SLOT1_RETAIL_MCROM;
    }
    Slot1Device* Target() const { return slot1List[slot1AutoResolvedType]; }
};

} // namespace

std::unique_ptr<Slot1Device> Slot1Device_CreateRetailMcRom() {
    return std::make_unique<Slot1RetailMcRom>();
}
std::unique_ptr<Slot1Device> Slot1Device_CreateRetailNand() {
    return std::make_unique<Slot1RetailNand>();
}
std::unique_ptr<Slot1Device> Slot1Device_CreateRetailDebug() {
    return std::make_unique<Slot1RetailDebug>();
}
std::unique_ptr<Slot1Device> Slot1Device_CreateRetailAuto() {
    return std::make_unique<Slot1RetailAuto>();
}
