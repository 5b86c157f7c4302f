#pragma once
// The loaded cartridge image and what is derived from it; ReadRomWordPadded is the one way
// the rest of the core reads the image.
#include <memory>
#include <string>
#include <vector>
#include "addons/romheader.h"
#include "addons/romreader.h"
#include "types.h"

constexpr u32 ROM_HEADER_SIZE = 0x200;
constexpr u32 ROM_MIN_SIZE = 352;
constexpr u32 ROM_SECURE_AREA_SIZE = 0x4000;
constexpr u32 ROM_BANNER_SIZE = 0xA00;
constexpr u32 ROM_BANNER_MIN_SIZE = 0x840;
constexpr u32 ROM_DEFAULT_CHIP_ID = 0x00000FC2;

struct LoadedRom {
    const RomFileReader* reader = nullptr;
    void* handle = nullptr;
    u8* image = nullptr; // whole image when preloaded (imageBytes holds it)
    std::unique_ptr<u8[]> imageBytes;
    u32 size = 0;
    u32 deviceSize = 0;
    u32 mask = 0;
    u32 crc32 = 0;
    u32 headerCrcComplement = 0;
    u32 chipId = ROM_DEFAULT_CHIP_ID;
    std::string serial;
    char internalName[13] = {};
    u32 startOffset = 0;
    bool isDsiEnhanced = false;
    bool isDsGba = false;
    bool isHomebrew = false;
    RomHeader header{};
    const u8* HeaderBytes() const { return reinterpret_cast<const u8*>(&header); }
    u8* HeaderBytes() { return reinterpret_cast<u8*>(&header); }
    u8 secureArea[ROM_SECURE_AREA_SIZE] = {};
    u8 banner[ROM_BANNER_SIZE] = {};

    // Path arguments of the last load, so that a reset can reload the image.
    std::string fileName;
    std::string physicalName;
    std::string logicalName;
    bool hasPaths = false;

    // Database result.
    bool dbFound = false;
    bool dbBySerial = false;
    bool dbByCrc = false;
    char dbSerial[5] = {};
    u8 dbSaveType = 0xFF;
    u32 dbCrc = 0;

    // A streamed image gave fewer bytes than it held when opened (the file was cut short or
    // its disk went away); the bytes missing read as 0xFF. Cleared when an image is opened.
    bool readFailed = false;

    bool Open(const char* path, bool isDsGba);
    bool IsOpen() const { return handle != nullptr; }
};

extern LoadedRom loadedRom;

// The files the run reads besides the game image (BIOS, firmware, movie, databases, slot-2
// files, ...): no save and no save's ".bak" is written in the place of one.
extern std::vector<std::string> runInputFiles;
// The game image's names and runInputFiles.
std::vector<std::string> LoadedRom_RunInputs();

// Header field offsets.
enum : u32 {
    HDR_TITLE = 0x00,
    HDR_GAME_CODE = 0x0C,
    HDR_MAKER_CODE = 0x10,
    HDR_UNIT_CODE = 0x12,
    HDR_CAPACITY = 0x14,
    HDR_ARM9_ROM_OFFSET = 0x20,
    HDR_ARM9_ENTRY = 0x24,
    HDR_ARM9_RAM_ADDRESS = 0x28,
    HDR_ARM9_SIZE = 0x2C,
    HDR_ARM7_ROM_OFFSET = 0x30,
    HDR_ARM7_ENTRY = 0x34,
    HDR_ARM7_RAM_ADDRESS = 0x38,
    HDR_ARM7_SIZE = 0x3C,
    HDR_BANNER_OFFSET = 0x68,
    HDR_SECURE_CHECKSUM = 0x6C,
    HDR_LOGO = 0xC0,
    HDR_LOGO_CHECKSUM = 0x15C,
    HDR_HEADER_CHECKSUM = 0x15E,
};

int OpenRomImage(const char* fileName, const char* physicalName, const char* logicalName);
void CloseRomImage();
u32 ReadRomWordPadded(u32 offset);
// Where the image's byte 0 lies in loadedRom.reader: the .ds.gba prefix, unless the image was
// preloaded (the buffer starts behind the prefix).
u32 Rom_ReaderBase();

bool Rom_IsHomebrew(const u8* header);
// 0 when valid; else -1 after printing the reason.
int Rom_ValidateHeader(const u8* header);
// A binary reaching past the end of the file would boot whatever lies behind it: the image is
// cut off (false, with the reason in why). Trimmed images, whose binaries are whole, pass.
bool Rom_BinariesInsideFile(const u8* header, u64 fileSize, std::string& why);
std::string Rom_BuildSerial(const u8* header, bool isDsiEnhanced);
const char* Rom_RegionName(char letter);
const char* Rom_MakerName(u16 makerCode);
// Cartridge chip ID for a capacity byte (clamped), or 0xC2 for homebrew.
u32 Rom_ChipId(u8 capacity, bool homebrew);
// Device size for a capacity byte, computed in 64 bits and clamped to the 32-bit range.
u64 Rom_DeviceSize(u8 capacity);
// The image's CRC-32 and the complement of its header's.
void Rom_ComputeCrc();

// Why the last LoadRom refused its image, worded to follow the file's name ("is a folder, not a
// file", "is cut off: ..."); empty after a successful load.
extern std::string romLoadError;
