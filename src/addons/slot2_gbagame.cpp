// "GBA Cartridge": a GBA ROM image in the ROM region and its battery RAM (the ".sav" file
// beside it) in the SRAM region 0x0A000000-0x0A00FFFF.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "addons/loaded_rom.h"
#include "addons/slot2.h"
#include "host/host_interface.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/log.h"

namespace {
constexpr u32 ROM_MAX = 32 * 1024 * 1024;
constexpr u32 SRAM_SIZE = 0x10000;
constexpr u32 SAVE_READ_MAX = 1024 * 1024; // larger cartridge saves keep their first 64 KB

std::string DefaultSavePath(const std::string& rom) {
    std::filesystem::path p(rom);
    p.replace_extension(".sav");
    return p.string();
}

constexpr u32 GBA_HEADER_SIZE = 0xC0;

} // namespace

std::string Slot2_GbaSavePath(const std::string& rom) {
    if (rom.empty()) return std::string();
    return gbaCartridgeSavePath.empty() ? DefaultSavePath(rom) : gbaCartridgeSavePath;
}

bool Slot2_CheckGbaRomHeader(const u8* data, size_t size, std::string& why) {
    if (size < GBA_HEADER_SIZE) {
        why = "is not a GBA ROM image (shorter than its header)";
        return false;
    }
    u8 complement = 0;
    for (u32 i = 0xA0; i <= 0xBC; i++)
        complement = static_cast<u8>(complement - data[i]);
    complement = static_cast<u8>(complement - 0x19);
    if (data[0xB2] != 0x96 || data[0xBD] != complement) {
        why = "is not a GBA ROM image (its header check fails)";
        return false;
    }
    return true;
}

bool Slot2_CheckGbaRomFile(const std::string& path, std::string& why) {
    FILE* f = OpenRegularFile(path, ROM_MAX, why);
    if (!f) return false;
    u8 header[GBA_HEADER_SIZE];
    const size_t n = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    return Slot2_CheckGbaRomHeader(header, n, why);
}

namespace {

Slot2SaveLost gbaSaveLost;

class Slot2GbaCartridge final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"GBA Cartridge",
                                             "GBA cartridge (ROM image and its .sav battery RAM)", 0x01};
        return &info;
    }
    void Connect() override {
        rom.clear();
        sram.assign(SRAM_SIZE, 0xFF);
        beyond.clear();
        dirty = false;
        savePath.clear();
        refusedWhy.clear();
        if (gbaCartridgeRomPath.empty()) return;
        std::string why;
        if (!ReadFileToVector(gbaCartridgeRomPath, rom, ROM_MAX, &why)) {
            Log_Print("GBA cartridge: cannot read %s: %s\n", gbaCartridgeRomPath.c_str(), why.c_str());
            rom.clear();
            return;
        }
        const std::string path = Slot2_GbaSavePath(gbaCartridgeRomPath);
        // A ROM named "x.sav" would be replaced by its own save, an input of the run destroyed;
        // the ".bak" is a new file in place of what stands there, a link not followed.
        if (const char* input = InputAt(path, SameFile))
            return Refuse(path, std::string("is the file of ") + input);
        if (const char* input = InputAt(path + ".bak", SameEntry))
            return Refuse(path + ".bak", std::string("is the file of ") + input);
        std::vector<u8> save;
        if (ReadFileToVector(path, save, SAVE_READ_MAX, &why)) {
            const size_t kept = std::min<size_t>(save.size(), SRAM_SIZE);
            std::copy(save.begin(), save.begin() + kept, sram.begin());
            // A larger cartridge's save keeps what lies past the 64 KiB the game reaches.
            beyond.assign(save.begin() + kept, save.end());
        } else if (why != "does not exist") {
            return Refuse(path, why);
        }
        savePath = path;
    }
    void Disconnect() override { WriteSave(); }
    void Shutdown() override { WriteSave(); }

    u8 ReadByte(int p, u32 a) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFF;
        if (a >= 0x0A000000) return sram[(a - 0x0A000000) & (SRAM_SIZE - 1)];
        return RomByte(a - 0x08000000);
    }
    u16 ReadHalf(int p, u32 a) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFFFF;
        // The SRAM bus is 8 bits wide: wider reads repeat the byte.
        if (a >= 0x0A000000) return static_cast<u16>(ReadByte(p, a) * 0x0101);
        const u32 o = (a - 0x08000000) & ~1u;
        return static_cast<u16>(RomByte(o) | (RomByte(o + 1) << 8));
    }
    u32 ReadWord(int p, u32 a) override {
        if (a >= 0x0A000000) return ReadByte(p, a) * 0x01010101u;
        return ReadHalf(p, a) | (u32(ReadHalf(p, a + 2)) << 16);
    }
    void WriteByte(int p, u32 a, u8 v) override {
        if (a < 0x0A000000 || !Slot2_AccessAllowed(p, 0, -1)) return;
        sram[(a - 0x0A000000) & (SRAM_SIZE - 1)] = v;
        dirty = true;
    }
    void WriteHalf(int p, u32 a, u16 v) override { WriteByte(p, a, static_cast<u8>(v)); }
    void WriteWord(int p, u32 a, u32 v) override { WriteByte(p, a, static_cast<u8>(v)); }

    void SaveState(EMUFILE& os) override {
        os.WriteU32(0);
        os.Write(sram.data(), sram.size());
    }
    void LoadState(EMUFILE& is) override {
        u32 version = 0;
        if (!is.ReadU32(version) || version != 0) return;
        std::vector<u8> fresh(SRAM_SIZE);
        if (is.Read(fresh.data(), SRAM_SIZE) != SRAM_SIZE) return;
        // What the game wrote before the load is saved; the state's memory reaches the file only
        // when the game writes again, so a load never replaces the save on disk by itself.
        WriteSave();
        sram = std::move(fresh);
    }

  private:
    u8 RomByte(u32 o) const {
        // Open bus past the image shows the halfword address.
        if (o < rom.size()) return rom[o];
        const u16 bus = static_cast<u16>(o >> 1);
        return static_cast<u8>((o & 1) ? bus >> 8 : bus);
    }
    // The save is neither read nor written; said once, not at every reset.
    void Refuse(const std::string& file, const std::string& why) {
        if (refusedPath != file)
            userMessages->error("The GBA cartridge save \"%s\" %s; it is left as it is, and the game's saves "
                                "are not kept this run.",
                                file.c_str(), why.c_str());
        refusedPath = file;
        refusedWhy = "it " + why;
    }
    // The input of the run at path ("the GBA cartridge ROM", ...) by same(path, input), or nullptr.
    static const char* InputAt(const std::string& path,
                               bool (*same)(const std::string&, const std::string&)) {
        if (same(path, gbaCartridgeRomPath)) return "the GBA cartridge ROM";
        if (same(path, loadedRom.fileName) || same(path, loadedRom.physicalName)) return "the game image";
        for (const std::string& input : runInputFiles)
            if (same(path, input)) return "a file the run reads";
        return nullptr;
    }
    void WriteSave() {
        if (!dirty || sram.empty()) return;
        if (savePath.empty()) {
            // The game saved, but its file was refused when the cartridge connected.
            if (!refusedWhy.empty()) gbaSaveLost = {refusedPath, refusedWhy};
            return;
        }
        std::string why;
        // The save as it was before this run stays beside the new one (a reset connects again);
        // without that copy the save is not replaced at all this run.
        const bool replaceable = CanReplaceFile(savePath, why);
        if (replaceable && backedUp != savePath && backupRefused != savePath) {
            std::vector<std::string> inputs = LoadedRom_RunInputs();
            inputs.push_back(gbaCartridgeRomPath);
            if (KeepBackupCopy(savePath, SAVE_READ_MAX, inputs, why)) {
                backedUp = savePath;
            } else {
                backupRefused = savePath;
                backupWhy = "its copy \"" + savePath + ".bak\" cannot be made: " + why;
                userMessages->error(
                    "The GBA cartridge save \"%s\" is kept as it was and the game's saves are not "
                    "written this run: its copy \"%s.bak\" cannot be made (%s).",
                    savePath.c_str(), savePath.c_str(), why.c_str());
            }
        }
        if (backupRefused == savePath) {
            gbaSaveLost = {savePath, backupWhy};
            return;
        }
        std::vector<u8> file = sram;
        file.insert(file.end(), beyond.begin(), beyond.end());
        if (replaceable && WriteFileAtomic(savePath, file, why)) {
            dirty = false;
            return;
        }
        // Lost for good: a reset or a state load replaces the SRAM before the next write.
        gbaSaveLost = {savePath, why};
        userMessages->error("The GBA cartridge save \"%s\" could not be written (%s).", savePath.c_str(),
                            why.c_str());
    }

    std::vector<u8> rom;
    std::vector<u8> sram;
    std::vector<u8> beyond;    // the save file's bytes past the 64 KiB of SRAM
    std::string savePath;      // empty: the save is not read or written
    std::string backedUp;      // the save whose ".bak" this run made
    std::string backupRefused; // the save whose ".bak" could not be made: kept as it was
    std::string backupWhy;
    std::string refusedPath; // the save last refused, reported once
    std::string refusedWhy;  // why the save of this connection was refused
    bool dirty = false;
};
} // namespace

const Slot2SaveLost& Slot2_GbaSaveLost() {
    return gbaSaveLost;
}

void Slot2_ClearGbaSaveLost() {
    gbaSaveLost = {};
}

std::unique_ptr<Slot2Device> Slot2Device_CreateGbaCartridge() {
    return std::make_unique<Slot2GbaCartridge>();
}
