#pragma once
// The add-on devices of slot 2 (the GBA slot) and the table that selects one of them.
#include <memory>
#include <string>
#include <vector>

#include "addons/slot_types.h"
#include "types.h"

class EMUFILE;

struct Slot2DeviceInfo {
    const char* name;
    const char* description;
    u8 id;
};

// Operations in the order of their slots; save (12) and load (13) stay in place because
// savestates reach them by number. Bus operations cover 0x08000000-0x0AFFFFFF.
class Slot2Device {
  public:
    virtual ~Slot2Device() = default;                                                                    // 0
    virtual const Slot2DeviceInfo* Info() const = 0;                                                     // 1
    virtual bool Init() { return true; }                                                                 // 2
    virtual void Connect() {}                                                                            // 3
    virtual void Disconnect() {}                                                                         // 4
    virtual void Shutdown() {}                                                                           // 5
    virtual void WriteByte(int procNum, u32 addr, u8 value) { (void)procNum, (void)addr, (void)value; }  // 6
    virtual void WriteHalf(int procNum, u32 addr, u16 value) { (void)procNum, (void)addr, (void)value; } // 7
    virtual void WriteWord(int procNum, u32 addr, u32 value) { (void)procNum, (void)addr, (void)value; } // 8
    virtual u8 ReadByte(int procNum, u32 addr) {
        (void)procNum, (void)addr;
        return 0xFF;
    } // 9
    virtual u16 ReadHalf(int procNum, u32 addr) {
        (void)procNum, (void)addr;
        return 0xFFFF;
    } // 10
    virtual u32 ReadWord(int procNum, u32 addr) {
        (void)procNum, (void)addr;
        return 0xFFFFFFFF;
    }                                                 // 11
    virtual void SaveState(EMUFILE& os) { (void)os; } // 12
    virtual void LoadState(EMUFILE& is) { (void)is; } // 13
};

// Settings read when a device connects.
extern std::string compactFlashSource; // folder (mode 0) or image file (mode 1)
extern u32 compactFlashMode;           // 0 folder -> FAT image, 1 image file, 2 none
extern std::string gbaCartridgeRomPath;
extern std::string gbaCartridgeSavePath; // ROM path without extension + ".sav" when empty
// A GBA cartridge save the game wrote this run that did not reach the disk (a write failed, its
// file was refused when the cartridge connected, or its ".bak" could not be made), the last such
// save and why; empty why: none. Kept until cleared.
struct Slot2SaveLost {
    std::string path, why;
};
const Slot2SaveLost& Slot2_GbaSaveLost();
void Slot2_ClearGbaSaveLost();
// The save the cartridge keeps for the ROM at rom (gbaCartridgeSavePath, else beside the ROM);
// empty when no ROM is named.
std::string Slot2_GbaSavePath(const std::string& rom);

// Checks of the files the devices are given, before they connect: false with why ("does not
// exist", "is not a GBA ROM image (...)", ...). A GBA ROM carries the fixed byte 0x96 at 0xB2
// and the complement check of its header at 0xBD; a CompactFlash image is a regular file the
// card can write, whose first sector ends in 55 AA.
bool Slot2_CheckGbaRomHeader(const u8* data, size_t size, std::string& why);
bool Slot2_CheckGbaRomFile(const std::string& path, std::string& why);
bool Slot2_CheckCompactFlashSector0(const u8* data, size_t size, std::string& why);
bool Slot2_CheckCompactFlashImage(const std::string& path, std::string& why);

extern Slot2Device* slot2List[NDS_SLOT2_COUNT];
extern Slot2Device* slot2Device;  // the current device, never null between creation and shutdown
extern u32 slot2DeviceType;       // the selected table index (may be NDS_SLOT2_AUTO)
extern u32 slot2AutoResolvedType; // what "Auto" resolved to

void Slot2_CreateDevices();
// Index 1 ("Auto") resolves through Slot2_AutoSelectType. False and no change when the index
// is unchanged or above 10. Prints "Slot 2: %s\n" with the new device's name.
bool Slot2_SelectDevice(u32 index);
bool Slot2_TypeFromId(u8 id, u32& index);
u32 Slot2_AutoSelectType();
// Runs every device's shutdown operation and deletes the devices (memory release); the
// selection is kept for the next Slot2_CreateDevices.
void Slot2_Shutdown();
// At reset: disconnects the current device and connects the one the selection stands for now,
// "Auto" resolved again for the loaded game (as slot 1 resolves at each connect).
void Slot2_ReconnectAtReset();
u8 Slot2_ResolvedId();

// Bus entry points for the memory map (0x08000000-0x0AFFFFFF); all ones before creation.
u8 Slot2_Read8(int procNum, u32 addr);
u16 Slot2_Read16(int procNum, u32 addr);
u32 Slot2_Read32(int procNum, u32 addr);
void Slot2_Write8(int procNum, u32 addr, u8 value);
void Slot2_Write16(int procNum, u32 addr, u16 value);

// The bus-ownership and access-time test the devices make before answering (EXMEMCNT of the
// console core). Until the core installs its test every access is answered.
using Slot2AccessCheck = bool (*)(int procNum, int minTime, int phi);
void Slot2_SetAccessCheck(Slot2AccessCheck check);
bool Slot2_AccessAllowed(int procNum, int minTime, int phi);

// Inputs of the controller add-ons (true = pressed).
void GuitarGrip_SetKeys(bool green, bool red, bool yellow, bool blue);
// Piano keys, bit n pressed: 0 C, 1 C#, 2 D, 3 D#, 4 E, 5 F, 6 F#, 7 G, 8 G#, 9 A, 10 A#, 11 B, 12 high C.
void Piano_SetKeys(u16 pressedMask);
void Paddle_SetValue(u16 value);
u16 Paddle_GetValue(); // "_PDL" of the system chunk
void Paddle_AddDelta(s16 delta);
void Slot2_SetHcvCardId(const char* text);
void HCV1000_SetScanning(bool scanning);
// Called with true when the Rumble Pak motor starts and false when it stops.
void Slot2_SetRumbleCallback(void (*callback)(bool on));

// Savestate chunk 150: u32 version 0, u32 device id (the resolved device for "Auto"), u32 n,
// n bytes of the device's own state. Reading switches as Slot2_SelectDevice does and always
// succeeds.
void Slot2_WriteStateChunk(EMUFILE& os);
bool Slot2_ReadStateChunk(EMUFILE& is);
