// The slot-1 device table and its selection.
#include "addons/slot1.h"

#include <memory>

#include "utils/emufile.h"
#include "utils/log.h"

// Builds a fixed table of card devices, keeps one of them current and saves or restores the choice
// in savestates. Selection, id lookup and the savestate functions create the table on demand, so
// they also work after a shutdown, which keeps the selected index. slot1DeviceType and slot1Device
// describe the same choice and have to change together, as Slot1_SelectDevice does between
// Disconnect and Connect.
std::unique_ptr<Slot1Device> Slot1Device_CreateNone();
std::unique_ptr<Slot1Device> Slot1Device_CreateRetailAuto();
std::unique_ptr<Slot1Device> Slot1Device_CreateR4();
std::unique_ptr<Slot1Device> Slot1Device_CreateRetailNand();
std::unique_ptr<Slot1Device> Slot1Device_CreateRetailMcRom();
std::unique_ptr<Slot1Device> Slot1Device_CreateRetailDebug();

std::string fatImageSourceFolder;
u8 fatImageUsesRomFolder = 0;
std::string slot1DebugFolder;

Slot1Device* slot1List[NDS_SLOT1_COUNT] = {};

namespace {
// The devices slot1List shows, owned here from creation to shutdown.
std::unique_ptr<Slot1Device> slot1Owners[NDS_SLOT1_COUNT];
// The list entry is a borrowed pointer, valid until the owner at the same index is reset.
void Own(u32 index, std::unique_ptr<Slot1Device> device) {
    slot1Owners[index] = std::move(device);
    slot1List[index] = slot1Owners[index].get();
}
} // namespace

Slot1Device* slot1Device = nullptr;
u32 slot1DeviceType = NDS_SLOT1_RETAIL_AUTO;
u32 slot1AutoResolvedType = NDS_SLOT1_RETAIL_MCROM;

namespace {
Slot1CardSource cardSource;
}

void Slot1_SetCardSource(const Slot1CardSource& source) {
    cardSource = source;
}
const Slot1CardSource& Slot1_CardSource() {
    return cardSource;
}

void Slot1_CreateDevices() {
    // Entry 0 stands for the whole table, because shutdown clears all entries together.
    if (slot1List[0]) return;
    Own(NDS_SLOT1_NONE, Slot1Device_CreateNone());
    Own(NDS_SLOT1_RETAIL_AUTO, Slot1Device_CreateRetailAuto());
    Own(NDS_SLOT1_R4, Slot1Device_CreateR4());
    Own(NDS_SLOT1_RETAIL_NAND, Slot1Device_CreateRetailNand());
    Own(NDS_SLOT1_RETAIL_MCROM, Slot1Device_CreateRetailMcRom());
    Own(NDS_SLOT1_RETAIL_DEBUG, Slot1Device_CreateRetailDebug());
    // There is no null check here, so a new table index needs its own Own call above.
    for (Slot1Device* d : slot1List)
        d->Init();
    // Creation runs Init but not Connect, even for the device that becomes current.
    slot1Device = slot1List[slot1DeviceType];
}

bool Slot1_SelectDevice(u32 index) {
    if (index >= NDS_SLOT1_COUNT) return false;
    Slot1_CreateDevices();
    // Choosing the current index again does not reconnect the device, so it cannot serve as a card
    // reset.
    if (index == slot1DeviceType) return false;
    slot1Device->Disconnect();
    slot1DeviceType = index;
    slot1Device = slot1List[index];
    slot1Device->Connect();
    Log_Print("Slot 1: %s\n", slot1Device->Info()->name);
    return true;
}

bool Slot1_TypeFromId(u8 id, u32& index) {
    Slot1_CreateDevices();
    for (u32 i = 0; i < NDS_SLOT1_COUNT; i++) {
        if (slot1List[i]->Info()->id == id) {
            index = i;
            return true;
        }
    }
    return false;
}

void Slot1_Shutdown() {
    // The null test lets shutdown run before creation or twice in a row.
    for (Slot1Device* d : slot1List)
        if (d) d->Shutdown();
    for (u32 i = 0; i < NDS_SLOT1_COUNT; i++) {
        slot1List[i] = nullptr;
        slot1Owners[i].reset();
    }
    slot1Device = nullptr;
}

Slot1Device* Slot1_ResolvedDevice() {
    Slot1_CreateDevices();
    if (slot1DeviceType == NDS_SLOT1_RETAIL_AUTO) return slot1List[slot1AutoResolvedType];
    return slot1Device;
}

u8 Slot1_ResolvedId() {
    return Slot1_ResolvedDevice()->Info()->id;
}

void Slot1_WriteStateChunk(EMUFILE& os) {
    Slot1_CreateDevices();
    EMUFILE_MEMORY ms;
    slot1Device->SaveState(ms);
    os.WriteU32(1);
    // Under "Retail (Auto)" this is the concrete device's id, so loading the state selects that
    // device instead of Auto.
    os.WriteU32(Slot1_ResolvedId());
    EMUFILE::WriteMemoryStream(os, ms);
}

bool Slot1_ReadStateChunk(EMUFILE& is) {
    Slot1_CreateDevices();
    u32 version = 0, id = 0;
    if (!is.ReadU32(version)) version = 0;
    if (!is.ReadU32(id)) id = 0;
    // This default survives a version of 0 or an unknown id, since Slot1_TypeFromId writes index
    // just on a match.
    u32 index = NDS_SLOT1_RETAIL_AUTO;
    if (version >= 1) Slot1_TypeFromId(static_cast<u8>(id), index);
    Slot1_SelectDevice(index);
    EMUFILE_MEMORY ms;
    if (EMUFILE::ReadMemoryStream(is, ms)) {
        ms.Seek(0, SEEK_SET);
        slot1Device->LoadState(ms);
    }
    return true;
}
