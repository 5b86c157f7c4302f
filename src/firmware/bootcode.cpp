// Boot code of an external firmware: the streams are KEY1-encrypted (keyed by the firmware
// identifier) and LZ77-packed; a patched firmware carries a second, plain boot header.
#include "firmware/bootcode.h"

#include <cstring>
#include "addons/cardcipher.h"
#include "core/MMU.h"
#include "firmware/flash.h"
#include "firmware/image.h"
#include "firmware/user_settings.h"
#include "utils/log.h"

#define FW_LOG(...) Log_Message(LOG_CHANNEL_CORE, "firmware", __LINE__, __VA_ARGS__)

namespace {

// The arm9Rom and arm7Rom fields are byte offsets into the firmware image; the Ram fields are
// addresses in each processor's memory.
struct BootLayout {
    u32 arm9Rom, arm9Ram, arm7Rom, arm7Ram;
    u32 arm9Gui, arm7Wifi, dataGfx, firmwareSize;
};

// The halfword at 0x14 packs four 3-bit shifts, one for each boot offset or address, below a 4-bit
// size. A shift of 0 means units of 4 bytes: the value 0x100 gives offset 0x400, and with shift 1
// it gives 0x800.
BootLayout DeriveLayout(const u8* h) {
    const u32 s = ReadLE16(h, 0x14);
    BootLayout l{};
    l.arm9Rom = (u32)ReadLE16(h, 0x0C) << ((s & 7) + 2);
    // The RAM fields count downwards from a fixed end: 0x100 with shift 0 gives 0x02800000 - 0x400
    // = 0x027FFC00.
    l.arm9Ram = 0x02800000u - ((u32)ReadLE16(h, 0x0E) << (((s >> 3) & 7) + 2));
    l.arm7Rom = (u32)ReadLE16(h, 0x10) << (((s >> 6) & 7) + 2);
    l.arm7Ram = 0x03810000u - ((u32)ReadLE16(h, 0x12) << (((s >> 9) & 7) + 2));
    l.arm9Gui = ReadLE16(h, 0x00) * 8u;
    l.arm7Wifi = ReadLE16(h, 0x02) * 8u;
    l.dataGfx = ReadLE16(h, 0x16) * 8u;
    // The top four bits count units of 128 KiB, so 2 means 262144 bytes.
    l.firmwareSize = (s >> 12) << 17;
    return l;
}

// The stream's bytes in order; with a key every 8-byte block is decrypted before use. A read
// past the image ends the stream as broken.
class StreamReader {
  public:
    // Keeps only the pointers, so the image and the key must outlive the reader.
    StreamReader(const u8* image, u32 size, u32 start, const KeyOneState* key)
        : image(image), size(size), start(start), key(key) {}

    bool Next(u8& out) {
        if (key) {
            // Blocks are counted from the stream's start, not from the image's: position 10 lies
            // in the block at start + 8, as its byte 2.
            const u64 blockStart = (u64)start + (pos & ~7ull);
            if ((pos & 7) == 0 || !haveBlock) {
                // The 64-bit sum cannot wrap for a large start. The whole block must lie in the
                // image, even if only its first byte is wanted.
                if (blockStart + 8 > size) return false;
                std::memcpy(block, image + blockStart, 8);
                // Works on the copy, so the image itself stays encrypted.
                KeyOneCipher_Decrypt64(*key, block);
                haveBlock = true;
            }
            out = block[pos & 7];
        } else {
            if ((u64)start + pos >= size) return false;
            out = image[start + pos];
        }
        pos++;
        return true;
    }

  private:
    const u8* image;
    u32 size;
    u32 start;
    const KeyOneState* key;
    u64 pos = 0;
    u8 block[8] = {};
    bool haveBlock = false;
};

// The low byte of the 4-byte head is dropped and the upper 24 bits are the unpacked size:
// 0x00012310 gives 0x123. The output pointer is set only on success; on failure it keeps what it
// held.
u32 Unpack(StreamReader& in, std::unique_ptr<u8[]>& out) {
    u8 head[4];
    for (u8& b : head)
        if (!in.Next(b)) return 0;
    const u32 size = ReadLE32(head, 0) >> 8;
    if (size == 0) return 0;
    std::unique_ptr<u8[]> buf(new u8[size]);
    std::memset(buf.get(), 0xFF, size);
    u32 written = 0;
    while (written < size) {
        u8 flags;
        if (!in.Next(flags)) return 0;
        for (int bit = 7; bit >= 0 && written < size; bit--) {
            u8 b1;
            if (!in.Next(b1)) return 0;
            // Flag bits are used from the highest down; a clear bit means one literal byte, a set
            // bit a two-byte reference.
            if (!(flags & (1u << bit))) {
                buf[written++] = b1;
                continue;
            }
            u8 b2;
            if (!in.Next(b2)) return 0;
            // Lengths run from 3 to 18 and distances from 1 to 4096. Bytes 0x52 and 0x10 mean 8
            // bytes from 0x211 = 529 back.
            const u32 length = (b1 >> 4) + 3u;
            const u32 distance = ((((u32)b1 & 0x0F) << 8) | b2) + 1u;
            if (distance > written) return 0; // reference before the start of the output
            // Must go byte by byte: source and target may overlap, and distance 1 repeats the last
            // byte. The size check stops a final reference that would run past the buffer.
            for (u32 i = 0; i < length && written < size; i++, written++)
                buf[written] = buf[written - distance];
        }
    }
    out = std::move(buf);
    return size;
}

// Copies whole words only, through the processor's own memory map: a size of 10 writes 8 bytes.
void CopyToArm9(u32 address, const u8* code, u32 size) {
    for (u32 i = 0; i + 4 <= size; i += 4)
        Mmu_Write32_Arm9(address + i, ReadLE32(code, i));
}

void CopyToArm7(u32 address, const u8* code, u32 size) {
    for (u32 i = 0; i + 4 <= size; i += 4)
        Mmu_Write32_Arm7(address + i, ReadLE32(code, i));
}

} // namespace

// The key state is static and rebuilt on each call from the identifier at 0x08, so calls must not
// overlap. A failed key setup returns 0, just as a broken stream does.
u32 Firmware_DecryptDecompress(const u8* image, u32 imageSize, u32 offset, std::unique_ptr<u8[]>& out) {
    static KeyOneState key;
    if (!KeyOneCipher_InitKeycode(key, ReadLE32(image, 0x08), 2, 12)) return 0;
    StreamReader in(image, imageSize, offset, &key);
    return Unpack(in, out);
}

u32 Firmware_Decompress(const u8* image, u32 imageSize, u32 offset, std::unique_ptr<u8[]>& out) {
    // A null key makes the reader pass bytes through undecrypted.
    StreamReader in(image, imageSize, offset, nullptr);
    return Unpack(in, out);
}

// Both streams are unpacked and checked before anything reaches RAM, so a failure up to the CRC
// test leaves RAM, header and flash image as they were.
bool Firmware_LoadBootCode(FirmwareInfo* info) {
    if (!info) return false;
    if (firmwareFlash.size == FIRMWARE_SIZE_4MBIT) {
        FW_LOG("ERROR: 32Mbit (512Kb) firmware not supported\n");
        return false;
    }
    // All edits go to a working copy, which replaces the flash image only at the very end.
    std::unique_ptr<u8[]> work(new u8[FIRMWARE_SIZE]);
    std::memcpy(work.get(), firmwareFlash.image, FIRMWARE_SIZE);
    static const u8 CLEARED_DATE[8] = {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    std::memcpy(work.get() + 0x18, CLEARED_DATE, 8);

    {
        // The key table comes from the user's ARM7 BIOS; without it nothing can be decrypted.
        static KeyOneState probe;
        // Tested separately because the unpacker's 0 could not tell a missing key table from a
        // broken stream.
        if (!KeyOneCipher_InitKeycode(probe, ReadLE32(work.get(), 0x08), 2, 12)) {
            FW_LOG("Firmware: ERROR: no KEY1 key table (it comes from the ARM7 BIOS image)\n");
            return false;
        }
    }
    const BootLayout l = DeriveLayout(info->header);
    std::unique_ptr<u8[]> arm9, arm7;
    const u32 arm9Size = Firmware_DecryptDecompress(work.get(), FIRMWARE_SIZE, l.arm9Rom, arm9);
    if (arm9Size == 0) {
        FW_LOG("Firmware: ERROR: the ARM9 boot code could not be unpacked\n");
        return false;
    }
    const u32 arm7Size = Firmware_DecryptDecompress(work.get(), FIRMWARE_SIZE, l.arm7Rom, arm7);
    if (arm7Size == 0) {
        FW_LOG("Firmware: ERROR: the ARM7 boot code could not be unpacked\n");
        return false;
    }
    // The checksum covers the unpacked bytes, ARM9 code first, not the packed streams.
    const u16 crc = Firmware_Crc16(arm9.get(), arm9Size, arm7.get(), arm7Size);
    const u16 headerCrc = ReadLE16(info->header, 0x06);
    if (crc != headerCrc) {
        FW_LOG("Firmware: ERROR: the boot code CRC16 (0x%04X) doesn't match the value in the firmware header "
               "(0x%04X)",
               crc, headerCrc);
        return false;
    }
    CopyToArm9(l.arm9Ram, arm9.get(), arm9Size);
    CopyToArm7(l.arm7Ram, arm7.get(), arm7Size);

    FW_LOG("Firmware:\n");
    FW_LOG("- path: %s\n", info->path.c_str());
    FW_LOG("- size: %i bytes (%i Mbit)\n", (int)firmwareFlash.size, (int)(firmwareFlash.size >> 13));
    FW_LOG("- CRC : 0x%04X\n", headerCrc);
    FW_LOG("- header: \n");
    FW_LOG("   * size firmware %i\n", (int)l.firmwareSize);
    FW_LOG("   * ARM9 boot code address:     0x%08X\n", l.arm9Rom);
    FW_LOG("   * ARM9 boot code RAM address: 0x%08X\n", l.arm9Ram);
    FW_LOG("   * ARM9 unpacked size:         0x%08X (%i) bytes\n", arm9Size, (int)arm9Size);
    FW_LOG("   * ARM9 GUI code address:      0x%08X\n", l.arm9Gui);
    FW_LOG("\n");
    FW_LOG("   * ARM7 boot code address:     0x%08X\n", l.arm7Rom);
    FW_LOG("   * ARM7 boot code RAM address: 0x%08X\n", l.arm7Ram);
    FW_LOG("   * ARM7 WiFi code address:     0x%08X\n", l.arm7Wifi);
    FW_LOG("   * ARM7 unpacked size:         0x%08X (%i) bytes\n", arm7Size, (int)arm7Size);
    FW_LOG("\n");
    FW_LOG("   * Data/GFX address:           0x%08X\n", l.dataGfx);

    const u8 patchMark = work[0x17C];
    if (patchMark != 0xFF) {
        // 0xFF means no second header; marks 0 and 1 select the one at 0x3FC80, other values the
        // one at 0x3F680.
        const u32 second = patchMark <= 1 ? 0x3FC80u : 0x3F680u;
        // The caller's header is replaced as well, so after loading it describes the second boot
        // code.
        std::memcpy(info->header, work.get() + second, FIRMWARE_HEADER_SIZE);
        const BootLayout p = DeriveLayout(info->header);
        std::unique_ptr<u8[]> p9, p7;
        const u32 p9Size = Firmware_Decompress(work.get(), FIRMWARE_SIZE, p.arm9Rom, p9);
        if (p9Size == 0) return false;
        const u32 p7Size = Firmware_Decompress(work.get(), FIRMWARE_SIZE, p.arm7Rom, p7);
        if (p7Size == 0) return false;
        // Written after the ordinary boot code, so this code wins wherever the two overlap in RAM.
        CopyToArm9(p.arm9Ram, p9.get(), p9Size);
        CopyToArm7(p.arm7Ram, p7.get(), p7Size);
        FW_LOG("\nFlashme:\n");
        FW_LOG("- header: \n");
        FW_LOG("   * ARM9 boot code address:     0x%08X\n", p.arm9Rom);
        FW_LOG("   * ARM9 boot code RAM address: 0x%08X\n", p.arm9Ram);
        FW_LOG("   * ARM9 unpacked size:         0x%08X (%i) bytes\n", p9Size, (int)p9Size);
        FW_LOG("\n");
        FW_LOG("   * ARM7 boot code address:     0x%08X\n", p.arm7Rom);
        FW_LOG("   * ARM7 boot code RAM address: 0x%08X\n", p.arm7Ram);
        FW_LOG("   * ARM7 unpacked size:         0x%08X (%i) bytes\n", p7Size, (int)p7Size);
    }
    std::memcpy(firmwareFlash.image, work.get(), FIRMWARE_SIZE);
    return true;
}
