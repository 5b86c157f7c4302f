// The slot-2 device table, its selection and the bus entry points of the memory map.
#include "addons/slot2.h"

#include <cstring>
#include <memory>

#include "addons/slot1.h"
#include "utils/emufile.h"
#include "utils/log.h"

// Keeps the table of slot-2 devices and routes bus accesses and savestates to the one in the slot.
// The selection is a table index; "Auto" is first turned into a concrete index, so slot2Device
// points at the resolved device. The selection and savestate functions build the table on first
// use, while the bus entry points only test the pointer. Creation connects nothing: Connect runs
// on a switch or at reset.
std::unique_ptr<Slot2Device> Slot2Device_CreateNone();
std::unique_ptr<Slot2Device> Slot2Device_CreateAuto();
std::unique_ptr<Slot2Device> Slot2Device_CreateCompactFlash();
std::unique_ptr<Slot2Device> Slot2Device_CreateRumblePak();
std::unique_ptr<Slot2Device> Slot2Device_CreateGbaCartridge();
std::unique_ptr<Slot2Device> Slot2Device_CreateGuitarGrip();
std::unique_ptr<Slot2Device> Slot2Device_CreateExpansionMemory();
std::unique_ptr<Slot2Device> Slot2Device_CreatePiano();
std::unique_ptr<Slot2Device> Slot2Device_CreatePaddle();
std::unique_ptr<Slot2Device> Slot2Device_CreatePassMe();
std::unique_ptr<Slot2Device> Slot2Device_CreateHcv1000();

std::string compactFlashSource;
u32 compactFlashMode = 2;
std::string gbaCartridgeRomPath;
std::string gbaCartridgeSavePath;

Slot2Device* slot2List[NDS_SLOT2_COUNT] = {};

namespace {
// The devices slot2List shows, owned here from creation to shutdown.
std::unique_ptr<Slot2Device> slot2Owners[NDS_SLOT2_COUNT];
// The unique_ptr keeps ownership; slot2List gets a plain pointer that stays valid until
// Slot2_Shutdown resets the owner.
void Own(u32 index, std::unique_ptr<Slot2Device> device) {
    slot2Owners[index] = std::move(device);
    slot2List[index] = slot2Owners[index].get();
}
} // namespace

Slot2Device* slot2Device = nullptr;
u32 slot2DeviceType = NDS_SLOT2_NONE;
u32 slot2AutoResolvedType = NDS_SLOT2_NONE;

namespace {
Slot2AccessCheck accessCheck = nullptr;
}

void Slot2_SetAccessCheck(Slot2AccessCheck check) {
    accessCheck = check;
}
bool Slot2_AccessAllowed(int procNum, int minTime, int phi) {
    return accessCheck ? accessCheck(procNum, minTime, phi) : true;
}

void Slot2_CreateDevices() {
    // A filled first entry means the table exists, so repeated calls end here. Slot2_Shutdown
    // nulls the entries, which lets a later call build it again.
    if (slot2List[0]) return;
    Own(NDS_SLOT2_NONE, Slot2Device_CreateNone());
    Own(NDS_SLOT2_AUTO, Slot2Device_CreateAuto());
    Own(NDS_SLOT2_CFLASH, Slot2Device_CreateCompactFlash());
    Own(NDS_SLOT2_RUMBLEPAK, Slot2Device_CreateRumblePak());
    Own(NDS_SLOT2_GBACART, Slot2Device_CreateGbaCartridge());
    Own(NDS_SLOT2_GUITARGRIP, Slot2Device_CreateGuitarGrip());
    Own(NDS_SLOT2_EXPMEMORY, Slot2Device_CreateExpansionMemory());
    Own(NDS_SLOT2_EASYPIANO, Slot2Device_CreatePiano());
    Own(NDS_SLOT2_PADDLE, Slot2Device_CreatePaddle());
    Own(NDS_SLOT2_PASSME, Slot2Device_CreatePassMe());
    Own(NDS_SLOT2_HCV1000, Slot2Device_CreateHcv1000());
    for (Slot2Device* d : slot2List)
        d->Init();
    slot2Device = slot2List[slot2DeviceType == NDS_SLOT2_AUTO ? slot2AutoResolvedType : slot2DeviceType];
}

u32 Slot2_AutoSelectType() {
    // Games that need an add-on are known by their game code; otherwise a configured GBA ROM
    // goes in, else the slot stays empty.
    const Slot1CardSource& src = Slot1_CardSource();
    // The game code is tested before the GBA ROM, so the browser gets its memory even with a ROM
    // configured. Only three letters are compared: "UBRP" and "UBRE" both match.
    if (src.header) {
        const char* code = reinterpret_cast<const char*>(src.header + 0x0C);
        if (std::memcmp(code, "UBR", 3) == 0) return NDS_SLOT2_EXPMEMORY; // the web browser
    }
    if (!gbaCartridgeRomPath.empty()) return NDS_SLOT2_GBACART;
    return NDS_SLOT2_NONE;
}

bool Slot2_SelectDevice(u32 index) {
    if (index >= NDS_SLOT2_COUNT) return false;
    Slot2_CreateDevices();
    if (index == slot2DeviceType) return false;
    // Resolved types are compared, so going from "Auto" resolved to the GBA cartridge to that
    // cartridge itself changes the selection without a disconnect and reconnect. The old type has
    // to be taken before slot2DeviceType is overwritten.
    const u32 oldResolved = slot2DeviceType == NDS_SLOT2_AUTO ? slot2AutoResolvedType : slot2DeviceType;
    const u32 newResolved = index == NDS_SLOT2_AUTO ? Slot2_AutoSelectType() : index;
    const bool same = oldResolved == newResolved;
    if (!same) slot2Device->Disconnect();
    slot2DeviceType = index;
    if (index == NDS_SLOT2_AUTO) slot2AutoResolvedType = newResolved;
    slot2Device = slot2List[newResolved];
    Log_Print("Slot 2: %s\n", slot2Device->Info()->name);
    if (!same) slot2Device->Connect();
    return true;
}

// When no id matches, index is left untouched; Slot2_ReadStateChunk relies on this for its
// fallback.
bool Slot2_TypeFromId(u8 id, u32& index) {
    Slot2_CreateDevices();
    for (u32 i = 0; i < NDS_SLOT2_COUNT; i++) {
        if (slot2List[i]->Info()->id == id) {
            index = i;
            return true;
        }
    }
    return false;
}

void Slot2_Shutdown() {
    for (Slot2Device* d : slot2List)
        if (d) d->Shutdown();
    for (u32 i = 0; i < NDS_SLOT2_COUNT; i++) {
        slot2List[i] = nullptr;
        slot2Owners[i].reset();
    }
    slot2Device = nullptr;
}

void Slot2_ReconnectAtReset() {
    Slot2_CreateDevices();
    // The outgoing device has to be disconnected before slot2Device is moved to a newly resolved
    // one. This runs even if the device stays the same, so Connect reads its settings afresh.
    slot2Device->Disconnect();
    if (slot2DeviceType == NDS_SLOT2_AUTO) {
        const u32 resolved = Slot2_AutoSelectType();
        if (resolved != slot2AutoResolvedType) {
            slot2AutoResolvedType = resolved;
            Log_Print("Slot 2: %s\n", slot2List[resolved]->Info()->name);
        }
    }
    slot2Device = slot2List[slot2DeviceType == NDS_SLOT2_AUTO ? slot2AutoResolvedType : slot2DeviceType];
    slot2Device->Connect();
}

u8 Slot2_ResolvedId() {
    Slot2_CreateDevices();
    return slot2Device->Info()->id;
}

u8 Slot2_Read8(int p, u32 a) {
    return slot2Device ? slot2Device->ReadByte(p, a) : 0xFF;
}
u16 Slot2_Read16(int p, u32 a) {
    return slot2Device ? slot2Device->ReadHalf(p, a) : 0xFFFF;
}
u32 Slot2_Read32(int p, u32 a) {
    return slot2Device ? slot2Device->ReadWord(p, a) : 0xFFFFFFFF;
}
void Slot2_Write8(int p, u32 a, u8 v) {
    if (slot2Device) slot2Device->WriteByte(p, a, v);
}
void Slot2_Write16(int p, u32 a, u16 v) {
    if (slot2Device) slot2Device->WriteHalf(p, a, v);
}

void Slot2_WriteStateChunk(EMUFILE& os) {
    Slot2_CreateDevices();
    EMUFILE_MEMORY ms;
    slot2Device->SaveState(ms);
    os.WriteU32(0);
    // A state saved under "Auto" names the concrete device, so loading it replaces the "Auto"
    // selection with that device.
    os.WriteU32(Slot2_ResolvedId());
    EMUFILE::WriteMemoryStream(os, ms);
}

bool Slot2_ReadStateChunk(EMUFILE& is) {
    Slot2_CreateDevices();
    u32 version = 0, id = 0;
    if (!is.ReadU32(version)) version = 0;
    if (!is.ReadU32(id)) id = 0;
    // "Auto" remains the choice for an unknown id or a version other than 0; a failed read of
    // either number counts as 0.
    u32 index = NDS_SLOT2_AUTO;
    if (version == 0) Slot2_TypeFromId(static_cast<u8>(id), index);
    Slot2_SelectDevice(index);
    EMUFILE_MEMORY ms;
    if (EMUFILE::ReadMemoryStream(is, ms)) {
        ms.Seek(0, SEEK_SET);
        slot2Device->LoadState(ms);
    }
    return true;
}
