#pragma once
// The save-memory import and export, the save-size choice, and the slot-1 and slot-2 device
// dialogs without their windows.
#include <string>
#include "frontend/qt/dialogs/settings_logic.h"
#include "frontend/qt/slot2_pads.h"

// Save-size dialog: result 0-12 the save-type row k + 1, 14 Cancel, 255 no type fits.
constexpr int SAVE_SIZE_CANCEL = 14, SAVE_SIZE_NONE = 255, SAVE_SIZE_STAY = -1;
enum SaveSizeChoice : int { SAVE_SIZE_CURRENT = 0, SAVE_SIZE_IMPORTED, SAVE_SIZE_DATABASE, SAVE_SIZE_MANUAL };
struct SaveSizeInputs {
    u32 currentSize = 0;  // bytes of the save memory now
    int currentIndex = 0; // the list's selection at opening (row - 1)
    bool dbFound = false; // the game is in the ROM database
    u8 dbType = 0xFF;     // 0xFF undetermined, 0xFE no save memory, else row - 1
    u32 importedSize = 0; // of the chosen file; 0 when it cannot be read
};
struct SaveSizeView {
    std::string current;  // the row name of the current size, or "NA"
    std::string database; // "Unknown", "None", the row name, or empty (not in the database)
    bool databaseEnabled = false;
    std::string file; // "%s - %i bytes", "%i bytes - ERROR" or "ERROR"
    bool importedEnabled = false;
    int importedIndex = SAVE_SIZE_NONE;
};
// Index (row - 1) of the first row among 1-12 of that size, or SAVE_SIZE_NONE.
int SaveSize_IndexForSize(u32 size);
SaveSizeView SaveSize_Describe(const SaveSizeInputs& in);
// What OK does with the checked choice: a result, or SAVE_SIZE_STAY when its condition fails.
int SaveSize_Decide(const SaveSizeInputs& in, SaveSizeChoice choice, int manualIndex);
// Why a file cannot be imported (empty when it can be read as a save of some kind).
std::string SaveImport_Refusal(const std::string& path);

// Export: the raw form for ".sav", the padded form when the No$GBA filter was chosen; anything
// else (a short name, another extension, ".SAV") is refused.
enum SaveExportKind { SAVE_EXPORT_REFUSED, SAVE_EXPORT_RAW, SAVE_EXPORT_PADDED };
SaveExportKind SaveExport_Kind(const std::string& name, bool noGbaFilter);

// The devices' own names, in the order of the slot lists (the dialogs' choices).
const char* Slot1_DeviceName(u32 index);
const char* Slot2_DeviceName(u32 index);
// A chosen folder ends in '/'.
std::string FolderWithSlash(const std::string& folder);

struct Slot1Working {
    u32 selection = 1;
    std::string fatFolder;
    bool useRomFolder = false;
    std::string gameFolder;
};
// OK is enabled for "None" or once the device's page is ready (R4: a folder or the ROM's).
bool Slot1Dialog_PageReady(const Slot1Working& w);
// The settings of the chosen device, the switch and "Slot1" "id".
void Slot1Dialog_Apply(DialogHost& host, const Slot1Working& w);

// The files and texts of slot 2 the dialog edits (also read at start-up).
struct Slot2Files {
    u32 cfMode = 2; // 0 folder, 1 image file, 2 the loaded ROM's folder
    std::string cfImage, cfFolder, gbaRom, barcode;
};
void ReadSlot2FilesIni(const IniFile& ini, Slot2Files& f);
// The flash card's and the GBA cartridge's files into the devices' settings.
void ApplyCompactFlashSettings(const Slot2Files& f);
void ApplyGbaCartridgeSettings(const Slot2Files& f);

struct Slot2Working {
    u32 device = 0;
    Slot2Files files;
    Slot2PadKeys keys;
};
bool Slot2Dialog_PageReady(const Slot2Working& w);
constexpr int SLOT2_FIELD_GBA = 1, SLOT2_FIELD_CF_IMAGE = 2;
// The GBA ROM and the flash card image are checked before anything changes.
FieldError Slot2Dialog_Check(const Slot2Working& w);
FieldError Slot2Dialog_Apply(DialogHost& host, const Slot2Working& w, Slot2Files& files, Slot2PadKeys& keys);
