#include "system/slot_devices.h"

#include "addons/slot1.h"
#include "addons/slot2.h"

namespace {
const Slot1DeviceInfo* Slot1Info(u32 index) {
    Slot1_CreateDevices();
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

void SlotDevices_SetFatFolder(bool useRomFolder, const std::string& folder) {
    fatImageUsesRomFolder = useRomFolder ? 1 : 0;
    if (!useRomFolder) fatImageSourceFolder = folder;
}

void SlotDevices_SetDebugFolder(const std::string& folder) {
    slot1DebugFolder = folder;
}

void SlotDevices_SetCompactFlash(u32 mode, const std::string& source) {
    compactFlashMode = mode;
    compactFlashSource = source;
}

void SlotDevices_SetGbaCartridge(const std::string& romPath, const std::string& savePath) {
    gbaCartridgeRomPath = romPath;
    gbaCartridgeSavePath = savePath;
}

void SlotDevices_SetCardId(const std::string& text) {
    Slot2_SetHcvCardId(text.c_str());
}
