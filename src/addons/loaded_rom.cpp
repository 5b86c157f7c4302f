// The opened game image: read through a ROM reader, header, secure area and banner kept,
// the header validated and logged, serial, chip ID and CRC derived.
#include "addons/loaded_rom.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "addons/backup.h"
#include "addons/dldi/dldi.h"
#include "addons/romdb.h"
#include "addons/slot1.h"
#include "addons/slot2.h"
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/machine.h"
#include "core/settings.h"
#include "host/host_interface.h"
#include "utils/log.h"
#include "utils/paths.h"

// Opens a cartridge image and answers reads from it for the rest of the core. OpenRomImage picks
// the path and the .ds.gba mode; LoadedRom::Open then reads the header through a chosen reader,
// works out the device size and mask, and either streams the file or switches to a reader over a
// copy in memory. The global loadedRom and the file-local readerBase and openTooShort carry the
// state between these steps, so ReadAt, ReadRomWordPadded and Rom_ComputeCrc work on the image
// opened last. The functions that take a header pointer use those bytes alone and need no open
// image.
LoadedRom loadedRom;
std::string romLoadError;
std::vector<std::string> runInputFiles;

std::vector<std::string> LoadedRom_RunInputs() {
    std::vector<std::string> inputs = {loadedRom.fileName, loadedRom.physicalName};
    inputs.insert(inputs.end(), runInputFiles.begin(), runInputFiles.end());
    return inputs;
}

namespace {

constexpr u32 STANDARD_LOGO_WORD0 = 0x51AEFF24;
constexpr u32 STANDARD_LOGO_WORD1 = 0x699AA221;
constexpr u32 DS_GBA_PREFIX = 512;
constexpr u8 MAX_CAPACITY = 14; // 0x20000 << 14 = 2 GB, the largest size a u32 holds

// Base of image offsets in the reader: the .ds.gba prefix unless the image was preloaded
// (the buffer starts behind the prefix).
u32 readerBase = 0;
// The last Open found a file shorter than a card header.
bool openTooShort = false;

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// Resets only what depends on the open file; header, serial, paths and database result stay. The
// handle is closed before imageBytes is released, because the reader of a preloaded image was
// given a pointer to that buffer.
void CloseReaderOnly(LoadedRom& rom) {
    if (rom.reader && rom.handle) rom.reader->Close(rom.handle);
    rom.handle = nullptr;
    rom.reader = nullptr;
    rom.imageBytes.reset();
    rom.image = nullptr;
    rom.size = 0;
    rom.deviceSize = 0;
    rom.mask = 0;
    rom.crc32 = 0;
    rom.headerCrcComplement = 0;
    rom.readFailed = false;
    readerBase = 0;
}

// Offsets count from the image's byte 0, and the sum with readerBase is made in 64 bits so it
// cannot wrap. Returns the bytes read, 0 when nothing is open or the seek fails, so callers
// compare the result with count.
u32 ReadAt(u32 offset, void* dst, u32 count) {
    const LoadedRom& rom = loadedRom;
    if (!rom.reader || !rom.handle) return 0;
    if (rom.reader->Seek(rom.handle, (s64)readerBase + offset, 0) != 0) return 0;
    return rom.reader->Read(rom.handle, dst, count);
}

} // namespace

u64 Rom_DeviceSize(u8 capacity) {
    // The clamp keeps the shift defined for any byte: 0x20000 << 40 still fits 64 bits. Capacity
    // 10 gives 0x8000000, which is 128 MB.
    const u64 size = (u64)0x20000 << (capacity > 40 ? 40 : capacity);
    return size;
}

u32 Rom_ChipId(u8 capacity, bool homebrew) {
    if (homebrew) return 0xC2;
    // The capacity is turned into megabytes, and that number less one goes above the low byte
    // 0xC2. Capacity 7 gives 0x80 << 7 = 16384, / 1024 = 16, so the ID is 0xFC2, the same as
    // ROM_DEFAULT_CHIP_ID.
    const u64 mb = ((u64)0x80 << (capacity > 40 ? 40 : capacity)) / 1024;
    return (u32)(0xC2 | ((mb - 1) << 8));
}

bool Rom_IsHomebrew(const u8* h) {
    if (std::memcmp(h + HDR_GAME_CODE, "####", 4) == 0) return true;
    // A low ARM9 offset is not enough alone: if either of the two logo words matches the standard
    // one, the image is not taken for homebrew.
    return ReadLE32(h, HDR_ARM9_ROM_OFFSET) < 0x4000 && ReadLE32(h, HDR_LOGO) != STANDARD_LOGO_WORD0 &&
           ReadLE32(h, HDR_LOGO + 4) != STANDARD_LOGO_WORD1;
}

bool Rom_BinariesInsideFile(const u8* h, u64 fileSize, std::string& why) {
    static const struct {
        const char* name;
        u32 offsetField, sizeField;
    } BINARIES[] = {{"ARM9", HDR_ARM9_ROM_OFFSET, HDR_ARM9_SIZE},
                    {"ARM7", HDR_ARM7_ROM_OFFSET, HDR_ARM7_SIZE}};
    for (const auto& b : BINARIES) {
        const u32 offset = ReadLE32(h, b.offsetField), size = ReadLE32(h, b.sizeField);
        // Added in 64 bits, since 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass. A
        // binary that ends exactly at the end of the file is accepted.
        if ((u64)offset + size <= fileSize) continue;
        char text[160];
        std::snprintf(text, sizeof(text),
                      "is cut off: its %s binary (0x%X bytes at 0x%X) reaches past the end of the file "
                      "(0x%llX bytes)",
                      b.name, size, offset, (unsigned long long)fileSize);
        why = text;
        return false;
    }
    return true;
}

int Rom_ValidateHeader(const u8* h) {
    if (h[HDR_UNIT_CODE] > 3) {
        Log_Print("ROM Validation: Invalid ROM type detected.\n");
        return -1;
    }
    // Images whose ARM9 binary starts below 0x4000 skip the text checks below; only their unit
    // code is tested.
    if (ReadLE32(h, HDR_ARM9_ROM_OFFSET) < 0x4000) return 0;
    // Zero is accepted because short titles are padded with it. The parameter is unsigned, so
    // bytes from 0x80 up compare as large values and are refused.
    auto valid = [](u8 c) { return c == 0 || (c >= 0x20 && c <= 0x7E); };
    for (int i = 0; i < 12; i++)
        if (!valid(h[HDR_TITLE + i])) {
            Log_Print("ROM Validation: Invalid character detected in ROM Title.\n");
            Log_Print("                charIndex = %d, charValue = %d\n", i, (int)(s8)h[HDR_TITLE + i]);
            return -1;
        }
    for (int i = 0; i < 4; i++)
        if (!valid(h[HDR_GAME_CODE + i])) {
            Log_Print("ROM Validation: Invalid character detected in ROM Game Code.\n");
            Log_Print("                charIndex = %d, charValue = %d\n", i, (int)(s8)h[HDR_GAME_CODE + i]);
            return -1;
        }
    return 0;
}

const char* Rom_RegionName(char letter) {
    switch (letter) {
    case 'J':
        return "JPN";
    case 'P':
        return "EUR";
    case 'F':
        return "FRA";
    case 'S':
        return "ESP";
    case 'E':
        return "USA";
    case 'O':
        return "INT";
    case 'D':
        return "NOE";
    case 'I':
        return "ITA";
    case 'R':
        return "RUS";
    case 'K':
        return "KOR";
    case 'H':
        return "HOL";
    case 'X':
    case 'V':
    case 'W':
        return "EUU";
    case 'U':
        return "AUS";
    case 'C':
        return "CHN";
    default:
        return "???";
    }
}

const char* Rom_MakerName(u16 makerCode) {
    return LookupMakerName(makerCode);
}

std::string Rom_BuildSerial(const u8* h, bool isDsiEnhanced) {
    if (Rom_IsHomebrew(h)) return "Homebrew";
    std::string s = isDsiEnhanced ? "TWL-" : "NTR-";
    for (int i = 0; i < 4; i++)
        s += (char)h[HDR_GAME_CODE + i];
    s += '-';
    s += Rom_RegionName((char)h[HDR_GAME_CODE + 3]);
    return s;
}

// Bytes past the end read as 0xFF. In an image of 0x1002 bytes, a read at 0x1000 takes two bytes
// from the file and has 0xFFFF in its upper half.
u32 ReadRomWordPadded(u32 offset) {
    LoadedRom& rom = loadedRom;
    u8 b[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    if (rom.image) {
        for (u32 i = 0; i < 4; i++)
            if ((u64)offset + i < rom.size) b[i] = rom.image[offset + i];
        return ReadLE32(b, 0);
    }
    if (offset < rom.size) {
        const u32 want = rom.size - offset < 4 ? rom.size - offset : 4;
        // A short read drops all four bytes, including those that did arrive, so no half-read word
        // is returned. readFailed then stays set until the image is closed.
        if (ReadAt(offset, b, want) != want) {
            rom.readFailed = true;
            for (u8& x : b)
                x = 0xFF;
        }
    }
    return ReadLE32(b, 0);
}

bool LoadedRom::Open(const char* path, bool dsGba) {
    CloseRomImage();
    // Cleared before the first early return, because OpenRomImage uses it to choose the error
    // text.
    openTooShort = false;
    if (!path) return false;
    const RomFileReader* r = RomFileReader_ChooseForPath(path);
    void* h = r->Open(path);
    if (!h) return false;
    reader = r;
    handle = h;
    isDsGba = dsGba;
    startOffset = dsGba ? DS_GBA_PREFIX : 0;
    // Must be set before the first ReadAt, or the header would be read from the prefix of a
    // .ds.gba file.
    readerBase = startOffset;
    const u32 total = r->Size(h);
    size = total > startOffset ? total - startOffset : 0;
    // Said apart from a read that fails: the file is there and readable, only too short.
    openTooShort = size < ROM_HEADER_SIZE;
    if (openTooShort || ReadAt(0, &header, ROM_HEADER_SIZE) != ROM_HEADER_SIZE) {
        CloseReaderOnly(*this);
        return false;
    }

    u64 dev = Rom_DeviceSize(header.cardSize);
    if (dev < size) {
        userMessages->warning("The ROM header is invalid.\nThe device size has been increased to allow for "
                              "the provided file size.\n");
        // Finds the smallest capacity that holds the file and stores it in the header copy. An 80
        // MB file marked with capacity 9 (64 MB) is raised to 10 (128 MB).
        for (u8 c = header.cardSize; c <= MAX_CAPACITY; c++)
            if (Rom_DeviceSize(c) >= size) {
                header.cardSize = c;
                dev = Rom_DeviceSize(c);
                break;
            }
    }
    deviceSize = dev > 0x80000000ull ? 0x80000000u : (u32)dev;
    // The mask is the next power of two less one, so 128 MB gives 0x7FFFFFF. pow2 is 64 bits wide,
    // as the loop must be able to reach 0x80000000 without wrapping.
    u64 pow2 = 1;
    while (pow2 < deviceSize)
        pow2 <<= 1;
    mask = (u32)(pow2 - 1);

    // Cleared first, because the read is skipped for .ds.gba images and its count is not checked;
    // nothing of the previous image may remain.
    std::memset(secureArea, 0, sizeof(secureArea));
    if (!dsGba) ReadAt(0x4000, secureArea, ROM_SECURE_AREA_SIZE);

    isHomebrew = Rom_IsHomebrew(HeaderBytes());
    if (isHomebrew || coreSettings.preloadRom) {
        // With nothrow, a failed allocation gives null and Open returns false instead of throwing.
        std::unique_ptr<u8[]> buf(new (std::nothrow) u8[size ? size : 1]);
        if (!buf || ReadAt(0, buf.get(), size) != size) {
            CloseReaderOnly(*this);
            return false;
        }
        reader->Close(handle);
        reader = RomFileReader_UseMemoryBuffer(buf.get(), size);
        handle = reader->Open(path);
        image = buf.get();
        // Moving the unique_ptr does not move the array, so image and the reader's pointer stay
        // valid. From here imageBytes owns the buffer.
        imageBytes = std::move(buf);
        // startOffset still holds 512 for a .ds.gba image, so code that seeks in the reader needs
        // Rom_ReaderBase instead.
        readerBase = 0;
        if (!handle) {
            CloseReaderOnly(*this);
            return false;
        }
    }

    isDsiEnhanced =
        ReadRomWordPadded(0x180) == ROM_DSI_MBK_WORD0 && ReadRomWordPadded(0x184) == ROM_DSI_MBK_WORD1;
    std::memset(banner, 0, sizeof(banner));
    // A version-1 banner (icon and six titles) is the shortest; later versions add titles.
    if (header.bannerOffset != 0 && (u64)header.bannerOffset + ROM_BANNER_MIN_SIZE <= size)
        ReadAt(header.bannerOffset, banner, (u32)std::min<u64>(ROM_BANNER_SIZE, size - header.bannerOffset));
    return true;
}

void CloseRomImage() {
    Machine_RunStopStep();
    CloseReaderOnly(loadedRom);
}

// Returns 1, or -1 with the reason in romLoadError. Archives are opened by the logical path; other
// files use the physical name when one is given.
int OpenRomImage(const char* fileName, const char* physicalName, const char* logicalName) {
    const std::string path = (logicalName && *logicalName) ? logicalName : fileName;
    pathSettings.SetRomPath(path);
    bool ok;
    if (EndsWithNoCase(path, ".zip") || EndsWithNoCase(path, ".gz"))
        ok = loadedRom.Open(path.c_str(), false);
    else if (EndsWithNoCase(path, "ds.gba"))
        ok = loadedRom.Open((physicalName && *physicalName) ? physicalName : path.c_str(), true);
    else
        ok = loadedRom.Open((physicalName && *physicalName) ? physicalName : path.c_str(), false);
    if (!ok) {
        romLoadError = openTooShort                            ? "is too short to hold a game card header"
                       : RomFileReader_LastOpenError().empty() ? "cannot be read"
                                                               : RomFileReader_LastOpenError();
        return -1;
    }
    if (loadedRom.size < ROM_MIN_SIZE) {
        romLoadError = "is too short to hold a game card header";
        return -1;
    }
    return 1;
}

u32 Rom_ReaderBase() {
    return readerBase;
}

// Reads through ReadAt in blocks of 0x1000 bytes, so it works for streamed and preloaded images
// alike. The header's value comes from the first block, and only if that block brought the full
// 0x200 bytes.
void Rom_ComputeCrc() {
    LoadedRom& rom = loadedRom;
    std::vector<u8> block(0x1000);
    uLong crc = crc32(0L, Z_NULL, 0);
    bool first = true;
    for (u32 off = 0; off < rom.size;) {
        const u32 n = rom.size - off < 0x1000 ? rom.size - off : 0x1000;
        const u32 got = ReadAt(off, block.data(), n);
        // Ends the loop when the reader gives nothing more; the CRC then covers just the bytes
        // read so far. A shorter block does not end it, since off moves by got.
        if (got == 0) break;
        if (first && got >= ROM_HEADER_SIZE)
            rom.headerCrcComplement = ~(u32)crc32(crc32(0L, Z_NULL, 0), block.data(), ROM_HEADER_SIZE);
        first = false;
        crc = crc32(crc, block.data(), got);
        off += got;
    }
    rom.crc32 = (u32)crc;
}
