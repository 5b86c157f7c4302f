#pragma once
// The slot devices as a front end's dialogs list and set them up: the slot-1 and slot-2 device
// tables (NDS_SLOT1_*, NDS_SLOT2_*), the save memory types (saveTypes) and the files and folders
// the devices read. A device chosen takes its files at the next reset.
#include <string>

#include "addons/save_types.h"
#include "addons/slot_types.h"

// A device's name and description ("" past the table).
const char* SlotDevices_Slot1Name(u32 index);
const char* SlotDevices_Slot1Description(u32 index);
const char* SlotDevices_Slot2Name(u32 index);
const char* SlotDevices_Slot2Description(u32 index);

// A device chosen (index as in the table), its id as the ini keeps it; the caller holds the
// emulation lock. The device chosen now and, for slot 2's "Auto", the one it stands for.
u8 SlotDevices_SelectSlot1(u32 index);
u8 SlotDevices_SelectSlot2(u32 index);
bool SlotDevices_Slot1FromId(u8 id, u32& index);
bool SlotDevices_Slot2FromId(u8 id, u32& index);
u32 SlotDevices_Slot1Chosen();
u32 SlotDevices_Slot2Chosen();
u32 SlotDevices_Slot2InUse();

// The R4's FAT image: made from the game's folder, or from the folder given.
void SlotDevices_SetFatFolder(bool useRomFolder, const std::string& folder);
// The debug card's game folder.
void SlotDevices_SetDebugFolder(const std::string& folder);
// The folder the R4's FAT image is made from, and whether the game's folder stands for it.
void SlotDevices_SetFatSource(const std::string& folder);
void SlotDevices_UseGameFolderForFat(bool useGameFolder);
const std::string& SlotDevices_FatSource();
bool SlotDevices_FatFromGameFolder();
// The CompactFlash card: mode 0 a folder made into a FAT image, 1 an image file, 2 none.
void SlotDevices_SetCompactFlash(u32 mode, const std::string& source);
// The GBA cartridge's ROM and the save file beside it.
void SlotDevices_SetGbaCartridge(const std::string& romPath, const std::string& savePath);
// The card the HCV-1000 scans (up to 16 characters).
void SlotDevices_SetCardId(const std::string& text);
