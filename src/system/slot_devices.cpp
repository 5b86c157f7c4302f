/*
 * Carries a front end's device choices to the slot-1 and slot-2 code: setters store paths and
 * modes in shared settings, getters read them back, and a selection is forwarded by table index.
 * Look-ups by index go through Slot1Info and Slot2Info, whose null for an index past the table or
 * an empty entry becomes "" for texts and 0 for ids.
 */
#include "system/slot_devices.h"

#include "addons/slot1.h"
#include "addons/slot2.h"
#include "utils/paths.h"

namespace {
const Slot1DeviceInfo* Slot1Info(u32 index) {
    Slot1_CreateDevices();
    // The range test comes first, so an index past the end never reads the list.
    return index < NDS_SLOT1_COUNT && slot1List[index] ? slot1List[index]->Info() : nullptr;
}
const Slot2DeviceInfo* Slot2Info(u32 index) {
    Slot2_CreateDevices();
    return index < NDS_SLOT2_COUNT && slot2List[index] ? slot2List[index]->Info() : nullptr;
}
} // namespace

const char* SlotDevices_Slot1Name(u32 index) {
    const Slot1DeviceInfo* i = Slot1Info(index);
    return i ? i->name : "";
}

const char* SlotDevices_Slot1Description(u32 index) {
    const Slot1DeviceInfo* i = Slot1Info(index);
    return i ? i->description : "";
}

const char* SlotDevices_Slot2Name(u32 index) {
    const Slot2DeviceInfo* i = Slot2Info(index);
    return i ? i->name : "";
}

const char* SlotDevices_Slot2Description(u32 index) {
    const Slot2DeviceInfo* i = Slot2Info(index);
    return i ? i->description : "";
}

// The devices read their files again at each reset, by which time a script may have changed the
// working folder: every path is made absolute when it is taken.

void SlotDevices_SetFatFolder(bool useRomFolder, const std::string& folder) {
    fatImageUsesRomFolder = useRomFolder ? 1 : 0;
    // With the ROM folder in use the argument is ignored and the earlier source kept, so clearing
    // the flag later brings that folder back.
    if (!useRomFolder) fatImageSourceFolder = Path_MakeAbsolute(folder);
}

void SlotDevices_SetDebugFolder(const std::string& folder) {
    slot1DebugFolder = Path_MakeAbsolute(folder);
}

void SlotDevices_SetCompactFlash(u32 mode, const std::string& source) {
    compactFlashMode = mode;
    compactFlashSource = Path_MakeAbsolute(source);
}

void SlotDevices_SetGbaCartridge(const std::string& romPath, const std::string& savePath) {
    gbaCartridgeRomPath = Path_MakeAbsolute(romPath);
    gbaCartridgeSavePath = Path_MakeAbsolute(savePath);
}

void SlotDevices_SetCardId(const std::string& text) {
    Slot2_SetHcvCardId(text.c_str());
}

u8 SlotDevices_SelectSlot1(u32 index) {
    Slot1_SelectDevice(index);
    // The id is that of the index asked for, not read back from slot1DeviceType.
    const Slot1DeviceInfo* i = Slot1Info(index);
    return i ? i->id : 0;
}

u8 SlotDevices_SelectSlot2(u32 index) {
    Slot2_SelectDevice(index);
    const Slot2DeviceInfo* i = Slot2Info(index);
    return i ? i->id : 0;
}

bool SlotDevices_Slot1FromId(u8 id, u32& index) {
    return Slot1_TypeFromId(id, index);
}

u32 SlotDevices_Slot1Chosen() {
    return slot1DeviceType;
}

u32 SlotDevices_Slot2Chosen() {
    return slot2DeviceType;
}

// Differs from SlotDevices_Slot2Chosen only while the choice is NDS_SLOT2_AUTO.
u32 SlotDevices_Slot2InUse() {
    return slot2DeviceType == NDS_SLOT2_AUTO ? slot2AutoResolvedType : slot2DeviceType;
}

void SlotDevices_SetFatSource(const std::string& folder) {
    fatImageSourceFolder = Path_MakeAbsolute(folder);
}

void SlotDevices_UseGameFolderForFat(bool useGameFolder) {
    fatImageUsesRomFolder = useGameFolder ? 1 : 0;
}

// A reference to the live setting: a later change of folder shows through it, so copy the string
// to keep the old value.
const std::string& SlotDevices_FatSource() {
    return fatImageSourceFolder;
}

bool SlotDevices_FatFromGameFolder() {
    return fatImageUsesRomFolder != 0;
}

bool SlotDevices_Slot2FromId(u8 id, u32& index) {
    return Slot2_TypeFromId(id, index);
}
