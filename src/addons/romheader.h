#pragma once
// The 0x200-byte cartridge header and the publisher (maker code) table.
#include "types.h"

#pragma pack(push, 1)
struct RomHeader {
    char gameTitle[12];        // 0x000
    char gameCode[4];          // 0x00C
    u16 makerCode;             // 0x010, two ASCII characters, first in the low byte
    u8 unitCode;               // 0x012: 0 NDS, 2 NDS+DSi, 3 DSi only
    u8 encryptionSeedSelect;   // 0x013
    u8 cardSize;               // 0x014: device capacity is 0x20000 << cardSize
    u8 reserved1[7];           // 0x015
    u8 dsiFlags;               // 0x01C
    u8 ndsRegion;              // 0x01D
    u8 romVersion;             // 0x01E
    u8 autostart;              // 0x01F
    u32 arm9RomOffset;         // 0x020
    u32 arm9EntryAddress;      // 0x024
    u32 arm9RamAddress;        // 0x028
    u32 arm9Size;              // 0x02C
    u32 arm7RomOffset;         // 0x030
    u32 arm7EntryAddress;      // 0x034
    u32 arm7RamAddress;        // 0x038
    u32 arm7Size;              // 0x03C
    u32 fntOffset;             // 0x040
    u32 fntSize;               // 0x044
    u32 fatOffset;             // 0x048
    u32 fatSize;               // 0x04C
    u32 arm9OverlayOffset;     // 0x050
    u32 arm9OverlaySize;       // 0x054
    u32 arm7OverlayOffset;     // 0x058
    u32 arm7OverlaySize;       // 0x05C
    u32 normalCardControl;     // 0x060
    u32 secureCardControl;     // 0x064
    u32 bannerOffset;          // 0x068
    u16 secureAreaCrc;         // 0x06C
    u16 secureTransferTimeout; // 0x06E
    u32 arm9AutoloadHook;      // 0x070
    u32 arm7AutoloadHook;      // 0x074
    u8 secureAreaDisable[8];   // 0x078
    u32 usedRomSize;           // 0x080
    u32 headerSize;            // 0x084
    u8 reserved2[0x38];        // 0x088
    u8 logo[156];              // 0x0C0
    u16 logoCrc;               // 0x15C
    u16 headerCrc;             // 0x15E
    u32 debugRomOffset;        // 0x160
    u32 debugSize;             // 0x164
    u32 debugRamAddress;       // 0x168
    u32 reserved3;             // 0x16C
    u8 reserved4[0x10];        // 0x170
    u32 dsiMbkWord0;           // 0x180: 0x8D898581 on DSi-enhanced cards
    u32 dsiMbkWord1;           // 0x184: 0x8C888480 on DSi-enhanced cards
    u8 reserved5[0x78];        // 0x188
};
#pragma pack(pop)
static_assert(sizeof(RomHeader) == 0x200, "cartridge header is 512 bytes");

constexpr u32 ROMHEADER_SIZE = 0x200;
constexpr u32 ROM_DSI_MBK_WORD0 = 0x8D898581;
constexpr u32 ROM_DSI_MBK_WORD1 = 0x8C888480;

// Copies the first 0x200 bytes of an image into a header record.
RomHeader RomHeader_FromBytes(const u8* bytes);

// Device capacity in bytes for a capacity byte, 64-bit so a corrupt byte cannot overflow.
u64 RomHeader_DeviceSize(u8 cardSize);

// Publisher name for a maker code (first character in the low byte), "Unknown" when not listed.
const char* LookupMakerName(u16 makerCode);
