// Retail game-card protocol.
#include "addons/slot1_protocol.h"

#include <cstring>

#include "addons/romheader.h"
#include "addons/slot1.h"
#include "utils/emufile.h"

namespace {
// Plays the card's side of the bus as a state machine: Command decodes eight bytes under the
// current mode and sets a reply kind and position, then ReadWord streams that reply word by word.
// Command 3C leads from raw to KEY1 mode and KEY1 command A on to main mode, while a direct boot
// jumps there through EnterMainMode. The encrypted secure area is built on first use and kept
// until a reset or a state load.
u32 DeviceMask(const Slot1CardSource& src) {
    // With no header the mask is 0, so any B7 read address becomes 0 and is then redirected to
    // 0x8000.
    if (!src.header) return 0;
    const u64 size = RomHeader_DeviceSize(src.header[0x14]);
    // A 128 MB device (0x08000000 bytes) gives the mask 0x07FFFFFF, so higher addresses wrap
    // around.
    return static_cast<u32>((size > 0x100000000ull ? 0x100000000ull : size) - 1);
}
} // namespace

// The word source and chipIdFlags stay as they are, since they belong to the owning device and not
// to the card session.
void CardProtocol::Reset() {
    mode = Mode::RAW;
    reply = Reply::NONE;
    address = 0;
    blockBase = 0;
    key1Ready = false;
    secureReady = false;
    std::memset(lastCommand, 0, sizeof(lastCommand));
}

void CardProtocol::EnterMainMode() {
    mode = Mode::MAIN;
    reply = Reply::NONE;
}

u32 CardProtocol::ChipId() const {
    // Flags of 0x08 turn a chip ID of 0x00000FC2 into 0x08000FC2.
    return Slot1_CardSource().chipId | (chipIdFlags << 24);
}

u32 CardProtocol::RomWord(u32 offset) const {
    // An installed source takes precedence even when no image is loaded.
    if (wordSource) return wordSource(wordSourceContext, offset);
    const Slot1CardSource& src = Slot1_CardSource();
    if (!src.readWord) return 0xFFFFFFFF;
    return src.readWord(offset);
}

void CardProtocol::PrepareSecureArea() {
    // The card holds the secure area KEY1-encrypted; most images are stored decrypted, so the
    // encrypted form is made here for a boot through the firmware.
    for (u32 i = 0; i < 0x4000; i += 4)
        WriteLE32(secureArea, i, RomWord(0x4000 + i));
    const Slot1CardSource& src = Slot1_CardSource();
    // Encryption works in place on the copy, so the image itself stays as stored. Without a header
    // the words remain as read.
    if (src.header) SecureAreaTool_EncryptRom(RomHeader_FromBytes(src.header), secureArea);
    secureReady = true;
}

bool CardProtocol::Command(const u8* cmd) {
    std::memcpy(lastCommand, cmd, 8);
    if (mode == Mode::KEY1) {
        // KEY1 commands travel first byte first, as the most significant byte of the block.
        u32 hi = (u32(cmd[0]) << 24) | (u32(cmd[1]) << 16) | (u32(cmd[2]) << 8) | cmd[3];
        u32 lo = (u32(cmd[4]) << 24) | (u32(cmd[5]) << 16) | (u32(cmd[6]) << 8) | cmd[7];
        if (key1Ready) KeyOneCipher_Decrypt64(key1, lo, hi);
        const u8 plain[8] = {u8(hi >> 24), u8(hi >> 16), u8(hi >> 8), u8(hi),
                             u8(lo >> 24), u8(lo >> 16), u8(lo >> 8), u8(lo)};
        std::memcpy(lastCommand, plain, 8);
        switch (plain[0] >> 4) {
        case 0x4:
            reply = Reply::ZEROS;
            return true; // KEY2 on
        case 0x1:
            reply = Reply::CHIPID;
            return true;
        case 0x2: {
            // The block number is spread over three bytes: plain bytes 20 00 50 give block 5,
            // hence blockBase 0x5000.
            const u32 block = ((u32(plain[0]) & 0xF) << 12) | (u32(plain[1]) << 4) | (plain[2] >> 4);
            if (!secureReady) PrepareSecureArea();
            blockBase = (block & 7) << 12;
            address = 0;
            // Blocks 0 to 3 lie below the secure area and have no data in the buffer, so they
            // answer zeros.
            reply = (blockBase >= 0x4000) ? Reply::SECURE : Reply::ZEROS;
            return true;
        }
        case 0x6:
            reply = Reply::ZEROS;
            return true; // KEY2 off
        case 0xA:
            mode = Mode::MAIN;
            reply = Reply::ZEROS;
            return true;
        default:
            reply = Reply::ZEROS;
            return true;
        }
    }
    if (mode == Mode::RAW) {
        switch (cmd[0]) {
        case 0x9F:
            reply = Reply::HIGHZ;
            return true;
        case 0x00:
            reply = Reply::HEADER;
            address = 0;
            return true;
        case 0x90:
            reply = Reply::CHIPID;
            return true;
        case 0x3C: {
            const Slot1CardSource& src = Slot1_CardSource();
            const u32 gameCode = src.header ? ReadLE32(src.header, 0x0C) : 0;
            // The game code from the header seeds the key. If this fails, later KEY1 commands are
            // decoded without decryption.
            key1Ready = KeyOneCipher_InitKeycode(key1, gameCode, 2, 8);
            mode = Mode::KEY1;
            reply = Reply::HIGHZ;
            return true;
        }
        default:
            break;
        }
    }
    // Main data mode; its commands also work in raw mode on the cards this emulates.
    switch (cmd[0]) {
    case 0xB7: {
        u32 addr = (u32(cmd[1]) << 24) | (u32(cmd[2]) << 16) | (u32(cmd[3]) << 8) | cmd[4];
        addr &= DeviceMask(Slot1_CardSource());
        // The header and secure area cannot be read in main mode: address 0x1234 becomes 0x8034,
        // keeping just the offset within 512 bytes.
        if (addr < 0x8000) addr = 0x8000 + (addr & 0x1FF);
        // The split lets ReadWord wrap the low part alone: 0x00345678 becomes base 0x00345000 and
        // address 0x678.
        blockBase = addr & ~0xFFFu;
        address = addr & 0xFFF;
        reply = Reply::DATA;
        return true;
    }
    case 0xB8:
        reply = Reply::CHIPID;
        return true;
    case 0x9F:
        reply = Reply::HIGHZ;
        return true;
    default:
        reply = Reply::ZEROS;
        // The reply is already set to zeros, so a device that ignores the result still reads
        // defined data.
        return false;
    }
}

u32 CardProtocol::ReadWord() {
    switch (reply) {
    case Reply::HIGHZ:
        return 0xFFFFFFFF;
    case Reply::CHIPID:
        return ChipId();
    case Reply::HEADER: {
        const u32 v = RomWord(address & 0xFFF);
        address = (address + 4) & 0xFFF;
        return v;
    }
    case Reply::SECURE: {
        // The buffer starts at card address 0x4000, so base 0x5000 with address 0x10 reads buffer
        // offset 0x1010.
        const u32 off = blockBase - 0x4000 + address;
        address = (address + 4) & 0xFFF;
        return ReadLE32(secureArea, off);
    }
    case Reply::DATA: {
        // The stream wraps within the current 4 KB block.
        const u32 v = RomWord(blockBase + address);
        address = (address + 4) & 0xFFF;
        return v;
    }
    case Reply::ZEROS:
        return 0;
    case Reply::NONE:
        break;
    }
    return 0xFFFFFFFF;
}

// The key state and the secure area are left out because LoadState can derive them from the
// inserted card.
void CardProtocol::SaveState(EMUFILE& os) const {
    os.WriteU32(1);
    os.WriteU8(static_cast<u8>(mode));
    os.WriteU8(static_cast<u8>(reply));
    os.WriteU32(address);
    os.WriteU32(blockBase);
    os.Write(lastCommand, 8);
}

void CardProtocol::LoadState(EMUFILE& is) {
    u32 version = 0;
    // An unknown version leaves the current protocol state untouched.
    if (!is.ReadU32(version) || version != 1) return;
    u8 m = 0, r = 0;
    is.ReadU8(m);
    is.ReadU8(r);
    is.ReadU32(address);
    is.ReadU32(blockBase);
    is.Read(lastCommand, 8);
    // Values from the file are kept inside what the stream functions can index.
    mode = m <= 2 ? static_cast<Mode>(m) : Mode::MAIN;
    reply = r <= static_cast<u8>(Reply::ZEROS) ? static_cast<Reply>(r) : Reply::NONE;
    address &= 0xFFF;
    blockBase &= ~0xFFFu;
    if (mode == Mode::KEY1) {
        const Slot1CardSource& src = Slot1_CardSource();
        // Same arguments as for command 3C, so KEY1 commands after the load decrypt as they did
        // before the save.
        key1Ready = KeyOneCipher_InitKeycode(key1, src.header ? ReadLE32(src.header, 0x0C) : 0, 2, 8);
    }
    secureReady = false;
    if (reply == Reply::SECURE) {
        // ReadWord does not check secureReady, so a state saved in the middle of a secure read
        // needs the buffer filled now.
        PrepareSecureArea();
        // Any other base would make ReadWord index outside the 16 KB buffer.
        if (blockBase < 0x4000 || blockBase >= 0x8000) reply = Reply::ZEROS;
    }
}
