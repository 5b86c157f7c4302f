#pragma once
// The game-card devices of slot 1 and the table that selects one of them.
#include <memory>
#include <string>

#include "addons/slot_types.h"
#include "types.h"

class EMUFILE;

struct Slot1DeviceInfo {
    const char* name;
    const char* description;
    u8 id;
};

// Operations in the order of their slots; save (12) and load (13) stay in place because
// savestates reach them by number.
class Slot1Device {
  public:
    virtual ~Slot1Device() = default;                // 0
    virtual const Slot1DeviceInfo* Info() const = 0; // 1
    virtual bool Init() { return true; }             // 2
    virtual void Connect() {}                        // 3: after becoming current
    virtual void Disconnect() {}                     // 4: before being replaced
    virtual void Shutdown() {}                       // 5: at memory release
    // 6: the 8-byte command as written to REG_CARD_COMMAND of procNum; starts the response.
    virtual void WriteCommand(int procNum, const u8* command) { (void)procNum, (void)command; }
    // 7: a word written to the data port REG_CARD_DATA.
    virtual void WriteData(int procNum, u32 value) { (void)procNum, (void)value; }
    // 8: the next word of the response.
    virtual u32 ReadData(int procNum) {
        (void)procNum;
        return 0xFFFFFFFF;
    }
    // 9: once per processor after a direct boot (ARM9 first).
    virtual void PostBoot(int procNum) { (void)procNum; }
    // 10: one byte on the save-memory SPI bus; returns the chip's reply.
    virtual u8 AuxSpiTransfer(int procNum, u8 value) {
        (void)procNum, (void)value;
        return 0xFF;
    }
    // 11: the chip select was released: the save-memory command ends.
    virtual void AuxSpiRelease(int procNum) { (void)procNum; }
    virtual void SaveState(EMUFILE& os) { (void)os; } // 12
    virtual void LoadState(EMUFILE& is) { (void)is; } // 13
};

// What the slot-1 devices read the inserted cartridge image through. The ROM loader fills it
// after an image is opened (readWord is its padded word read: bytes past the end read 0xFF).
struct Slot1CardSource {
    u32 (*readWord)(u32 offset) = nullptr;
    const u8* header = nullptr; // the 0x200-byte header, or nullptr when no image is loaded
    u32 size = 0;               // image size in bytes
    u32 chipId = 0x00000FC2;
    bool isHomebrew = false;
    std::string romPath; // host path of the image (the R4 may build its FAT from its folder)
};

void Slot1_SetCardSource(const Slot1CardSource& source);
const Slot1CardSource& Slot1_CardSource();

// Settings of the R4 flash card: the host folder of its FAT image, or the ROM's own folder.
extern std::string fatImageSourceFolder;
extern u8 fatImageUsesRomFolder;
// Folder served by "Retail DEBUG" (the Slot1D path kind); empty serves the ROM image only.
extern std::string slot1DebugFolder;

extern Slot1Device* slot1List[NDS_SLOT1_COUNT];
extern Slot1Device* slot1Device;  // the current device, never null between creation and shutdown
extern u32 slot1DeviceType;       // its table index
extern u32 slot1AutoResolvedType; // what "Retail (Auto)" stands for (index 3 or 4)

// Creates the six devices; later calls do nothing until Slot1_Shutdown deleted them.
void Slot1_CreateDevices();
// Disconnects the old device and connects the new one when index differs; false when the
// index is unchanged or above 5.
bool Slot1_SelectDevice(u32 index);
// Sets index to the device whose info id is id; leaves it and returns false when none has it.
bool Slot1_TypeFromId(u8 id, u32& index);
// Runs every device's shutdown operation and deletes the devices (memory release); the
// selection is kept for the next Slot1_CreateDevices.
void Slot1_Shutdown();
// The concrete device the current selection stands for ("Retail (Auto)" resolved).
Slot1Device* Slot1_ResolvedDevice();
u8 Slot1_ResolvedId();

// Savestate chunk 140: u32 version 1, u32 device id (the resolved device for "Retail (Auto)"),
// u32 n, n bytes of the device's own state. Reading selects the named device ("Retail (Auto)"
// when no device has the id) and always succeeds.
void Slot1_WriteStateChunk(EMUFILE& os);
bool Slot1_ReadStateChunk(EMUFILE& is);
