/*
 * Makes the decisions behind the save-size, save import and export, and slot device dialogs, with
 * no window involved. For a slot, a working copy is tested by a PageReady function that tells
 * whether OK may be pressed, then an Apply function moves the chosen device's part into the INI
 * file and the slot devices. Slot 2 has a check in between that can still refuse the files, and it
 * runs before the first change. The CompactFlash and GBA helpers need only a Slot2Files, so they
 * work without a dialog.
 */
#include "frontend/qt/dialogs/device_logic.h"
#include "frontend/qt/ini_settings.h"

#include <sys/stat.h>

#include <cstdio>

#include "frontend/qt/ini_file.h"
#include "frontend/qt/ini_keys.h"
#include "system/media.h"
#include "system/slot_devices.h"
#include "utils/paths.h"

const char* Slot1_DeviceName(u32 index) {
    return SlotDevices_Slot1Name(index);
}
const char* Slot2_DeviceName(u32 index) {
    return SlotDevices_Slot2Name(index);
}

namespace {
constexpr u32 ACTION_REPLAY_HEADER = 500;

// Folds only the ASCII capitals of s, not those of tail, so tail must be given in lower case or it
// can never match.
bool EndsWithNoCase(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++) {
        char a = s[s.size() - n + i], b = tail[i];
        if (a >= 'A' && a <= 'Z') a = (char)(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}
} // namespace

// Row 0 is left out and the first match wins, so where rows share a size the lowest index is
// returned. Row 1 gives 0 and row 12 gives 11.
int SaveSize_IndexForSize(u32 size) {
    for (int row = 1; row <= 12; row++)
        if (saveTypes[row].size == size) return row - 1;
    return SAVE_SIZE_NONE;
}

SaveSizeView SaveSize_Describe(const SaveSizeInputs& in) {
    SaveSizeView v;
    if (in.dbFound) {
        // Types from 13 to 0xFD match no branch: the name stays empty and the choice stays
        // disabled.
        if (in.dbType == 0xFF)
            v.database = "Unknown";
        else if (in.dbType == 0xFE)
            v.database = "None";
        else if (in.dbType <= 12)
            v.database = saveTypes[in.dbType + 1].name;
        v.databaseEnabled = in.dbType <= 12;
    }
    const int cur = SaveSize_IndexForSize(in.currentSize);
    v.current = cur == SAVE_SIZE_NONE ? "NA" : saveTypes[cur + 1].name;
    char text[96];
    if (in.importedSize != 0) {
        v.importedIndex = SaveSize_IndexForSize(in.importedSize);
        if (v.importedIndex != SAVE_SIZE_NONE) {
            // Bytes to kilobits: 8192 bytes give 8192 * 8 / 1024 = 64, shown as "64 Kbit - 8192
            // bytes". 1048576 bytes give 8192, which is not below 1024 and so becomes "8 Mbit".
            const u32 kbit = in.importedSize * 8 / 1024;
            char sizeText[32];
            if (kbit < 1024)
                std::snprintf(sizeText, sizeof(sizeText), "%u Kbit", kbit);
            else
                std::snprintf(sizeText, sizeof(sizeText), "%u Mbit", kbit / 1024);
            std::snprintf(text, sizeof(text), "%s - %u bytes", sizeText, in.importedSize);
            v.importedEnabled = true;
        } else {
            std::snprintf(text, sizeof(text), "%u bytes - ERROR", in.importedSize);
        }
        v.file = text;
    } else {
        v.file = "ERROR";
    }
    return v;
}

// Turns the checked choice into a result. A current size that fits no row comes back as
// SAVE_SIZE_NONE, a real answer, while the other three choices report a failed condition as
// SAVE_SIZE_STAY.
int SaveSize_Decide(const SaveSizeInputs& in, SaveSizeChoice choice, int manualIndex) {
    switch (choice) {
    case SAVE_SIZE_CURRENT:
        return SaveSize_IndexForSize(in.currentSize);
    case SAVE_SIZE_IMPORTED: {
        // Size 0 stands for an unreadable file and is kept away from the lookup, where a row of
        // size 0 would match it.
        const int i = in.importedSize ? SaveSize_IndexForSize(in.importedSize) : SAVE_SIZE_NONE;
        return i == SAVE_SIZE_NONE ? SAVE_SIZE_STAY : i;
    }
    case SAVE_SIZE_DATABASE:
        return in.dbFound && in.dbType <= 12 ? in.dbType : SAVE_SIZE_STAY;
    case SAVE_SIZE_MANUAL:
        return manualIndex >= 0 && manualIndex <= 12 ? manualIndex : SAVE_SIZE_STAY;
    }
    return SAVE_SIZE_STAY;
}

// The tests go from existence to type to size, and the first failure gives the reason. stat()
// follows symbolic links, so a link to a regular file is accepted.
std::string SaveImport_Refusal(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "the file cannot be read";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_size == 0) return "the file is empty";
    // These two extensions need at least one byte beyond the header: 500 bytes are refused, 501
    // pass.
    const bool ar = EndsWithNoCase(path, ".duc") || EndsWithNoCase(path, ".dss");
    if (ar && (u64)st.st_size <= ACTION_REPLAY_HEADER)
        return "an Action Replay save holds a 500-byte header and data after it";
    if ((u64)st.st_size > (u64)BACKUP_MAX_SIZE + ACTION_REPLAY_HEADER + 4096)
        return "it is larger than any save memory (64 MB)";
    return {};
}

SaveExportKind SaveExport_Kind(const std::string& name, bool noGbaFilter) {
    if (name.size() < 4) return SAVE_EXPORT_REFUSED;
    // Any case of the extension: "GAME.SAV" is a save file too.
    if (!EndsWithNoCase(name, ".sav")) return SAVE_EXPORT_REFUSED;
    return noGbaFilter ? SAVE_EXPORT_PADDED : SAVE_EXPORT_RAW;
}

// An empty folder stays empty, because adding the slash would turn "no folder" into the root
// directory.
std::string FolderWithSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + '/';
}

bool Slot1Dialog_PageReady(const Slot1Working& w) {
    // Every page is ready once it shows; R4 and DEBUG keep OK off after a cancelled pick while
    // their folder is empty.
    if (w.selection == NDS_SLOT1_R4) return w.useRomFolder || !w.fatFolder.empty();
    return true;
}

// An index outside the device list changes nothing. The chosen device's folders are set first and
// the device is selected last, so the selection comes after its settings are in place.
void Slot1Dialog_Apply(DialogHost& host, const Slot1Working& w) {
    if (w.selection >= NDS_SLOT1_COUNT) return;
    IniFile& ini = host.Ini();
    if (w.selection == NDS_SLOT1_R4) {
        ini.Set(Setting::SLOT1_FAT_PATH_TYPE, w.useRomFolder);
        SlotDevices_SetFatFolder(w.useRomFolder, w.fatFolder);
        // With the ROM's folder in use the stored path is left alone, so an earlier folder choice
        // remains in the INI file.
        if (!w.useRomFolder) ini.Set(Setting::SLOT1_FAT_PATH, w.fatFolder);
    }
    if (w.selection == NDS_SLOT1_RETAIL_DEBUG && !w.gameFolder.empty()) {
        pathSettings.SetPathString(PathSettings::Slot1D, w.gameFolder);
        SlotDevices_SetDebugFolder(w.gameFolder);
        ini.Set(Setting::PATH_SETTING, w.gameFolder, PathSettings::KindIniKey(PathSettings::Slot1D));
    }
    // What gets stored is the value SelectSlot1Device returns, not the index that was asked for.
    ini.Set(Setting::SLOT1_ID, host.SelectSlot1Device(w.selection));
}

void ReadSlot2FilesIni(const IniFile& ini, Slot2Files& f) {
    // Read as a signed 64-bit value so that the range test sees negative numbers before the cast;
    // -1 and 3 both become 2.
    const s64 mode = ini.Get(Setting::CFLASH_FILE_MODE);
    f.cfMode = mode >= 0 && mode <= 2 ? (u32)mode : 2;
    f.cfFolder = ini.Get(Setting::CFLASH_PATH);
    f.cfImage = ini.Get(Setting::CFLASH_FILENAME);
    f.gbaRom = ini.Get(Setting::GBA_GAME_FILENAME);
    f.barcode = ini.Get(Setting::HCV_BARCODE).substr(0, 16);
}

void ApplyCompactFlashSettings(const Slot2Files& f) {
    SlotDevices_SetCompactFlash(f.cfMode, f.cfMode == 0   ? f.cfFolder
                                          : f.cfMode == 1 ? f.cfImage
                                                          : std::string());
}

// Derives the save file from the ROM name: "/roms/game.gba" gives "/roms/game.sav". A dot counts
// only after the last slash, so "/roms/a.b/game" (dot at 7, slash at 9) has no extension and gives
// "/roms/a.b/game.sav".
void ApplyGbaCartridgeSettings(const Slot2Files& f) {
    const size_t dot = f.gbaRom.rfind('.');
    const size_t slash = f.gbaRom.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    SlotDevices_SetGbaCartridge(f.gbaRom, f.gbaRom.empty()
                                              ? std::string()
                                              : (hasExtension ? f.gbaRom.substr(0, dot) : f.gbaRom) + ".sav");
}

// Looks only for empty names, which is cheap enough to repeat on each edit; the contents of the
// files are left to Slot2Dialog_Check.
bool Slot2Dialog_PageReady(const Slot2Working& w) {
    switch (w.device) {
    case NDS_SLOT2_CFLASH:
        return w.files.cfMode == 2 ||
               (w.files.cfMode == 0 ? !w.files.cfFolder.empty() : !w.files.cfImage.empty());
    case NDS_SLOT2_GBACART:
        return !w.files.gbaRom.empty();
    default:
        return true;
    }
}

FieldError Slot2Dialog_Check(const Slot2Working& w) {
    std::string why;
    if (w.device == NDS_SLOT2_GBACART && !Media_CheckGbaRom(w.files.gbaRom, why))
        return {SLOT2_FIELD_GBA, "Cannot use " + w.files.gbaRom + ": it " + why};
    if (w.device == NDS_SLOT2_CFLASH && w.files.cfMode == 1 &&
        !Media_CheckCompactFlashImage(w.files.cfImage, why))
        return {SLOT2_FIELD_CF_IMAGE, "Cannot use " + w.files.cfImage + ": it " + why};
    return {};
}

// Copies only the chosen device's fields from the working copy, so edits made on another device's
// page are dropped. A refusal returns before the live settings, the INI file or the device are
// touched.
FieldError Slot2Dialog_Apply(DialogHost& host, const Slot2Working& w, Slot2Files& files, Slot2PadKeys& keys) {
    if (FieldError e = Slot2Dialog_Check(w)) return e;
    IniFile& ini = host.Ini();
    // Several keys follow; with automatic saving off they reach the disk together in the one
    // Save() at the end. There must be no return between here and SetAutoSave(true), or saving
    // would stay off.
    ini.SetAutoSave(false);
    switch (w.device) {
    case NDS_SLOT2_CFLASH:
        files.cfMode = w.files.cfMode;
        files.cfImage = w.files.cfImage;
        files.cfFolder = w.files.cfFolder;
        ini.Set(Setting::CFLASH_FILE_MODE, files.cfMode);
        ini.Set(Setting::CFLASH_PATH, files.cfFolder);
        ini.Set(Setting::CFLASH_FILENAME, files.cfImage);
        ApplyCompactFlashSettings(files);
        break;
    case NDS_SLOT2_GBACART:
        files.gbaRom = w.files.gbaRom;
        ini.Set(Setting::GBA_GAME_FILENAME, files.gbaRom);
        ApplyGbaCartridgeSettings(files);
        break;
    case NDS_SLOT2_GUITARGRIP:
        keys.guitar = w.keys.guitar;
        ini.Set(Setting::GUITAR_GRIP_KEY, KeyToIni(keys.guitar.green), "green");
        ini.Set(Setting::GUITAR_GRIP_KEY, KeyToIni(keys.guitar.red), "red");
        ini.Set(Setting::GUITAR_GRIP_KEY, KeyToIni(keys.guitar.yellow), "yellow");
        ini.Set(Setting::GUITAR_GRIP_KEY, KeyToIni(keys.guitar.blue), "blue");
        break;
    case NDS_SLOT2_EASYPIANO:
        keys.piano = w.keys.piano;
        for (int i = 0; i < 13; i++)
            ini.Set(Setting::PIANO_KEY, KeyToIni(keys.piano.keys[i]), PIANO_INI_KEYS[i]);
        break;
    case NDS_SLOT2_PADDLE:
        keys.paddle = w.keys.paddle;
        ini.Set(Setting::PADDLE_KEY, KeyToIni(keys.paddle.dec), "DEC");
        ini.Set(Setting::PADDLE_KEY, KeyToIni(keys.paddle.inc), "INC");
        break;
    case NDS_SLOT2_HCV1000:
        keys.cardReader = w.keys.cardReader;
        files.barcode = w.files.barcode.substr(0, 16);
        SlotDevices_SetCardId(files.barcode);
        ini.Set(Setting::HCV_BARCODE, files.barcode);
        ini.Set(Setting::HCV_SCAN_KEY, KeyToIni(keys.cardReader.scan));
        break;
    default:
        break;
    }
    ini.Set(Setting::SLOT2_ID, host.SelectSlot2Device(w.device));
    ini.SetAutoSave(true);
    ini.Save();
    // Runs after the new keys have been copied into keys, so it works on the new assignment.
    keys.EnableFor(w.device);
    return {};
}
