// Save memory of the game card: the SPI command machine of EEPROM, FRAM and FLASH chips, and
// detection of the chip from the first commands a game sends.
#include "addons/backup.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "utils/emufile.h"
#include "utils/log.h"

// Plays the SPI chip that holds a game's save: SpiTransfer takes one byte at a time and SpiRelease
// ends the command. While the chip is unknown, memory commands are only collected and answered
// with 0xFF; the release then guesses the address width, sets the state to RUNNING and replays the
// collected bytes. Writes change the data vector at once, but the release is what marks them dirty
// and asks for a flush to disk. The vector's length, memorySize and dataLength have to stay equal,
// because accesses index the vector modulo memorySize.
const SaveTypeInfo saveTypes[SAVE_TYPE_COUNT] = {
    {"Autodetect", BACKUP_MEDIA_NONE, 0, 0},
    {"EEPROM 4kbit", BACKUP_MEDIA_EEPROM, 512, 1},
    {"EEPROM 64kbit", BACKUP_MEDIA_EEPROM, 8192, 2},
    {"EEPROM 512kbit", BACKUP_MEDIA_EEPROM, 65536, 2},
    {"FRAM 256kbit", BACKUP_MEDIA_FRAM, 32768, 2},
    {"FLASH 2Mbit", BACKUP_MEDIA_FLASH, 262144, 3},
    {"FLASH 4Mbit", BACKUP_MEDIA_FLASH, 524288, 3},
    {"FLASH 8Mbit", BACKUP_MEDIA_FLASH, 1048576, 3},
    {"FLASH 16Mbit", BACKUP_MEDIA_FLASH, 2097152, 3},
    {"FLASH 32Mbit", BACKUP_MEDIA_FLASH, 4194304, 3},
    {"FLASH 64Mbit", BACKUP_MEDIA_FLASH, 8388608, 3},
    {"FLASH 128Mbit", BACKUP_MEDIA_FLASH, 16777216, 3},
    {"FLASH 256Mbit", BACKUP_MEDIA_FLASH, 33554432, 3},
    {"FLASH 512Mbit", BACKUP_MEDIA_FLASH, 67108864, 3},
};

BackupSettings backupSettings;
BackupDevice backupDevice;

// Starts at row 1 so that size 0, which row 0 carries, gives -1 and not a width of 0. No size
// occurs twice in the table, so the first match is the only one.
int BackupDevice_AddressBytesForSize(u32 size) {
    for (int i = 1; i < SAVE_TYPE_COUNT; i++)
        if (saveTypes[i].size == size) return static_cast<int>(saveTypes[i].addressBytes);
    return -1;
}

namespace {
// Smallest save size of the given address width that holds addr.
u32 SizeForAddress(u32 addressBytes, u32 addr, u32 current) {
    // Relies on the EEPROM and FLASH rows of one width standing in ascending order, since the
    // first fit is returned. With width 3, address 0x40000 and a current size of 262144, the
    // 262144 row fails because the size must exceed the address, and 524288 is returned.
    for (int i = 1; i < SAVE_TYPE_COUNT; i++) {
        const SaveTypeInfo& t = saveTypes[i];
        if (t.addressBytes == addressBytes && t.size > addr && t.size >= current &&
            t.mediaType != BACKUP_MEDIA_FRAM)
            return t.size;
    }
    return current;
}

int RowForSize(u32 size, u32 addressBytes) {
    for (int i = 1; i < SAVE_TYPE_COUNT; i++)
        if (saveTypes[i].size == size && saveTypes[i].addressBytes == addressBytes) return i;
    return 0;
}
} // namespace

BackupDevice::BackupDevice() {
    Reset();
}

BackupDevice::~BackupDevice() {
    if (dirty && !batteryPath.empty() && !readOnly) Flush(true);
}

// Keeps the chip's size, width and detection state. The dirty flag survives too, so finished
// writes still reach the file.
void BackupDevice::Reset() {
    command = CMD_NONE;
    address = 0;
    addressPhase = 0;
    byteCount = 0;
    writeEnable = false;
    statusReg = 0;
    wroteSinceSelect = false;
    fastReadDummy = false;
    detectBytes.clear();
}

// Growing keeps the old bytes and appends 0xFF; shrinking cuts the tail off.
void BackupDevice::Resize(u32 newSize) {
    data.resize(newSize, FILL_BYTE);
    memorySize = newSize;
    dataLength = newSize;
}

void BackupDevice::SetType(u32 row) {
    Reset();
    // Cleared first, so that Resize fills the whole chip with 0xFF and keeps no bytes of the
    // previous one.
    data.clear();
    if (row == 0 || row >= static_cast<u32>(SAVE_TYPE_COUNT)) {
        typeRow = 0;
        sizeFromDetection = false;
        memorySize = 0;
        dataLength = 0;
        addressBytes = 0;
        isSized = false;
        state = State::DETECTING;
        return;
    }
    typeRow = row;
    sizeFromDetection = false;
    addressBytes = saveTypes[row].addressBytes;
    Resize(saveTypes[row].size);
    isSized = true;
    state = State::RUNNING;
}

bool BackupDevice::ForceAddressWidth(u32 bytes) {
    if (bytes < 1 || bytes > 3) return false;
    addressWidthForced = 1;
    if (state == State::RUNNING && addressBytes == bytes) return true;
    Reset();
    addressBytes = bytes;
    state = State::RUNNING;
    isSized = true;
    sizeFromDetection = true; // the size still follows the addresses the game uses
    // Memory whose size already belongs to the asked width is kept whole: 65536 bytes stay for
    // width 2. Otherwise the chip takes the width's starting size, so 8192 bytes asked for width 3
    // become 262144 with the old bytes in front, while width 1 cuts them to 512.
    const u32 initial = bytes == 1 ? 512u : bytes == 2 ? 8192u : 262144u;
    if (memorySize == 0 || BackupDevice_AddressBytesForSize(memorySize) != static_cast<int>(bytes))
        Resize(initial);
    typeRow = static_cast<u32>(RowForSize(memorySize, addressBytes));
    MarkDirty();
    return true;
}

void BackupDevice::SetData(const std::vector<u8>& bytes) {
    const u32 n = static_cast<u32>(std::min<size_t>(bytes.size(), BACKUP_MAX_SIZE));
    if (state == State::DETECTING || n > memorySize) {
        // Size the chip after the data: the smallest save size that holds it.
        u32 size = 0;
        for (int i = 1; i < SAVE_TYPE_COUNT && !size; i++)
            if (saveTypes[i].size >= n) size = saveTypes[i].size;
        const int ab = BackupDevice_AddressBytesForSize(size);
        addressBytes = ab > 0 ? static_cast<u32>(ab) : 3;
        typeRow = static_cast<u32>(RowForSize(size, addressBytes));
        state = State::RUNNING;
        isSized = true;
        data.assign(size, FILL_BYTE);
        memorySize = size;
        dataLength = size;
    }
    std::fill(data.begin(), data.end(), FILL_BYTE);
    std::copy(bytes.begin(), bytes.begin() + n, data.begin());
    MarkDirty();
}

// Results must be powers of two, because the write path builds its wrap mask from page - 1. The
// FRAM value is larger than the 32768-byte chip, so a write past the last byte continues at
// address 0 through the modulo.
u32 BackupDevice::PageSize() const {
    if (memorySize == 512) return 16;
    if (memorySize == 8192) return 32;
    if (typeRow == 4) return 0x10000; // FRAM writes run on without pages
    if (memorySize == 65536) return 128;
    return 256;
}

// Called when a command's address is complete, not for each data byte, so a long read that runs
// off the end wraps to 0 and does not grow the chip. With width 2 and 8192 bytes, address 0x2000
// grows it to 65536.
void BackupDevice::EnsureSize(u32 addr) {
    if (addr < memorySize) return;
    // Chips found by detection grow when a game reaches beyond the size first guessed.
    if (sizeFromDetection) {
        const u32 size = SizeForAddress(addressBytes, addr, memorySize);
        if (size > memorySize) Resize(size);
    }
}

void BackupDevice::MarkDirty() {
    dirty = true;
}

// byteCount tells what a byte means: the first is the command, then come addressBytes bytes of
// address, a fast read's dummy byte, and data.
u8 BackupDevice::SpiTransfer(u8 value) {
    byteCount++;
    if (byteCount == 1) {
        command = value;
        address = 0;
        switch (command) {
        // The latch is set by the command byte itself, also during detection, so a write replayed
        // after detection finds it set.
        case CMD_WREN:
            writeEnable = true;
            return 0xFF;
        case CMD_WRDI:
            writeEnable = false;
            return 0xFF;
        // These return before detectBytes is filled, so status polling teaches the detection
        // nothing, yet a status read is answered even while the chip is unknown.
        case CMD_RDSR:
        case CMD_WRSR:
        case CMD_NONE:
            return 0xFF;
        case CMD_POWERDOWN:
        case CMD_WAKE:
            return 0xFF;
        case CMD_CHIPERASE:
            if (state == State::RUNNING && writeEnable && memorySize > 0x10000 && addressBytes == 3) {
                std::fill(data.begin(), data.end(), FILL_BYTE);
                wroteSinceSelect = true;
            }
            return 0xFF;
        default:
            break;
        }
        if (state == State::DETECTING) {
            detectBytes.assign(1, value);
            return 0xFF;
        }
        if (addressBytes == 1) {
            // 4 kbit EEPROM: bit 3 of the read/write command is address bit 8.
            if ((command & 0xF7) == CMD_WRITE || (command & 0xF7) == CMD_READ) {
                // On this chip 0x0A and 0x0B are the upper-half forms of write and read, not page
                // write and fast read. Command 0x0B becomes 0x03 with address 0x100, and a
                // following address byte of 0x20 gives 0x120.
                address = (command & 0x08) ? 0x100 : 0;
                command &= 0xF7;
            }
        }
        addressPhase = addressBytes;
        return 0xFF;
    }

    switch (command) {
    case CMD_RDSR:
        // Bit 1 shows the write latch. WRSR's mask lets in neither that bit nor bit 0, the busy
        // flag, so a game that polls after a write finds the chip ready at once. A stored 0x0C
        // with the latch set reads as 0x0E.
        return static_cast<u8>(statusReg | (writeEnable ? 0x02 : 0x00));
    case CMD_WRSR:
        if (writeEnable) statusReg = value & 0x8C;
        return 0xFF;
    case CMD_RDID:
        if (state == State::DETECTING) break;
        if (addressBytes != 3) return 0xFF;
        switch (byteCount) {
        case 2:
            return 0x20;
        case 3:
            return 0x40;
        case 4: {
            // The third ID byte is a capacity code taken from the size's power of two: 262144 is
            // 2^18 and gives 0x10 + 2 = 0x12, and 8388608 is 2^23 and gives 0x17.
            u32 log2 = 0;
            while ((1u << log2) < memorySize)
                log2++;
            return static_cast<u8>(0x10 + (log2 >= 16 ? log2 - 16 : 0));
        }
        default:
            return 0xFF;
        }
    case CMD_WREN:
    case CMD_WRDI:
    case CMD_NONE:
    case CMD_POWERDOWN:
    case CMD_WAKE:
    case CMD_CHIPERASE:
        return 0xFF;
    default:
        break;
    }

    if (state == State::DETECTING) {
        if (detectBytes.size() < 64) detectBytes.push_back(value);
        return 0xFF;
    }

    if (addressPhase > 0) {
        // The 4 kbit chip's address bit 8 came with the command.
        address = addressBytes == 1 ? ((address & 0x100) | value) : ((address << 8) | value);
        // The address arrives high byte first, so 0x12 then 0x34 gives 0x1234. The chip has to
        // grow before the address is reduced modulo its size.
        if (--addressPhase == 0) {
            EnsureSize(address);
            if (command == CMD_PAGEERASE || command == CMD_SECTORERASE) {
                if (writeEnable && addressBytes == 3 && memorySize) {
                    const u32 span = command == CMD_PAGEERASE ? 256u : 0x10000u;
                    // Aligns down to the unit erased: a sector erase at 0x2ABCD clears 0x20000 to
                    // 0x2FFFF. It happens with the last address byte and needs no data byte.
                    const u32 start = (address % memorySize) & ~(span - 1);
                    std::fill(data.begin() + start, data.begin() + std::min(start + span, memorySize),
                              FILL_BYTE);
                    wroteSinceSelect = true;
                }
            }
            if (command == CMD_FASTREAD && addressBytes == 3) fastReadDummy = true;
        }
        return 0xFF;
    }
    if (fastReadDummy) {
        fastReadDummy = false;
        return 0xFF;
    }

    if (memorySize == 0) return 0xFF;
    switch (command) {
    case CMD_READ:
    case CMD_FASTREAD: {
        const u8 v = data[address % memorySize];
        address = (address + 1) % memorySize;
        return v;
    }
    case CMD_WRITE:
    case CMD_PAGEWRITE: {
        if (!writeEnable) return 0xFF;
        const u32 a = address % memorySize;
        // Programming 0x3C over 0xF0 leaves 0x30, so a game must erase to turn bits back to 1.
        // Page write and the EEPROM and FRAM writes store the value as it is.
        if (addressBytes == 3 && command == CMD_WRITE)
            data[a] &= value; // program only clears bits
        else
            data[a] = value;
        wroteSinceSelect = true;
        // Writes wrap within the current page.
        const u32 page = PageSize();
        // The upper address bits stay and only the offset advances: with 32-byte pages, 0x3F is
        // followed by 0x20, not 0x40.
        address = (address & ~(page - 1)) | ((address + 1) & (page - 1));
        return 0xFF;
    }
    default:
        return 0xFF;
    }
}

void BackupDevice::FinishDetection() {
    const u8 cmd = detectBytes.empty() ? 0 : detectBytes[0];
    // The count includes the command byte: 03 00 10 is three bytes and gives width 2, hence a
    // start with 8192 bytes.
    const u32 n = static_cast<u32>(detectBytes.size());
    u32 width = 0;
    if (cmd == CMD_RDID || cmd == CMD_PAGEERASE || cmd == CMD_SECTORERASE) {
        width = 3;
    } else if (n >= 2 && n <= 4) {
        // An address-only access: the bytes after the command are the address.
        width = n - 1;
    } else if (n > 4) {
        // Longer accesses: the game's own choice of command tells flash (fast read, page write)
        // from EEPROM; the 4 kbit EEPROM's odd commands carry address bit 8 and a 1-byte address.
        if (cmd == CMD_FASTREAD || cmd == CMD_PAGEWRITE)
            width = 3;
        else
            width = 2;
    }
    // A lone command byte tells nothing about the width, so the chip stays in DETECTING and the
    // next command is tried.
    if (width == 0) return; // nothing learnt yet
    addressBytes = width;
    // Must be set before the replay, or SpiTransfer would collect the bytes again and not carry
    // them out.
    state = State::RUNNING;
    isSized = true;
    sizeFromDetection = true;
    const u32 initial = width == 1 ? 512u : width == 2 ? 8192u : 262144u;
    Resize(std::max(initial, memorySize));
    typeRow = static_cast<u32>(RowForSize(memorySize, addressBytes));
    Log_Print("Backup memory: detected %u address byte(s), %u bytes\n", addressBytes, memorySize);

    // Replay the command against the chip now that its kind is known.
    const std::vector<u8> bytes = detectBytes;
    detectBytes.clear();
    const bool wasEnabled = writeEnable;
    command = CMD_NONE;
    byteCount = 0;
    writeEnable = wasEnabled;
    for (u8 b : bytes)
        SpiTransfer(b);
}

// Detection comes first because its replay can write; wroteSinceSelect is read after that and
// before it is cleared.
void BackupDevice::SpiRelease() {
    if (state == State::DETECTING && !detectBytes.empty()) FinishDetection();
    const bool wrote = wroteSinceSelect;
    if (command == CMD_WRITE || command == CMD_PAGEWRITE || command == CMD_PAGEERASE ||
        command == CMD_SECTORERASE || command == CMD_CHIPERASE || command == CMD_WRSR) {
        // The chip clears its write-enable latch when a write cycle ends.
        if (byteCount > 1) writeEnable = false;
    }
    command = CMD_NONE;
    address = 0;
    addressPhase = 0;
    byteCount = 0;
    wroteSinceSelect = false;
    fastReadDummy = false;
    detectBytes.clear();
    if (wrote) {
        MarkDirty();
        FlushIfDue();
    }
}

void BackupDevice::FlushIfDue() {
    if (!dirty) return;
    const s64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    if (now - lastFlushMs < 1000) return;
    // Set before the attempt, so that failing writes are also tried at most once a second on this
    // path.
    lastFlushMs = now;
    Flush();
}

// BackupDevice_LoadState reads these values back in the same order and widths, so both must change
// together, with a new version number.
void BackupDevice::SaveState(EMUFILE& os) {
    os.WriteU32(1);
    os.WriteU32(memorySize);
    os.WriteU32(addressBytes);
    os.WriteU32(typeRow);
    os.WriteU8(state == State::RUNNING ? 1 : 0);
    os.WriteU8(command);
    os.WriteU32(address);
    os.WriteU32(addressPhase);
    os.WriteU32(byteCount);
    os.WriteU8(writeEnable ? 1 : 0);
    os.WriteU8(statusReg);
    os.WriteU32(static_cast<u32>(data.size()));
    if (!data.empty()) os.Write(data.data(), data.size());
}

bool BackupDevice_LoadState(EMUFILE& is) {
    BackupDevice& d = backupDevice;
    // Everything is read into locals and checked first, so a false return leaves the device as it
    // was.
    u32 version = 0, memSize = 0, ab = 0, row = 0, addr = 0, phase = 0, count = 0, dataSize = 0;
    u8 running = 0, cmd = 0, we = 0, status = 0;
    if (!is.ReadU32(version) || version != 1) return false;
    bool ok = is.ReadU32(memSize) && is.ReadU32(ab) && is.ReadU32(row) && is.ReadU8(running) &&
              is.ReadU8(cmd) && is.ReadU32(addr) && is.ReadU32(phase) && is.ReadU32(count) && is.ReadU8(we) &&
              is.ReadU8(status) && is.ReadU32(dataSize);
    if (!ok) return false;
    // Sizes from the stream must describe a real chip and fit in what the stream still holds.
    const s64 remaining = is.Size() - is.Tell();
    if (dataSize != memSize || dataSize > BACKUP_MAX_SIZE || static_cast<s64>(dataSize) > remaining)
        return false;
    if (memSize != 0 && BackupDevice_AddressBytesForSize(memSize) < 0) return false;
    if (ab > 4 || row >= static_cast<u32>(SAVE_TYPE_COUNT) || phase > 4) return false;
    std::vector<u8> bytes(dataSize);
    if (dataSize && is.Read(bytes.data(), dataSize) != dataSize) return false;
    d.data = std::move(bytes);
    d.memorySize = memSize;
    d.dataLength = memSize;
    d.addressBytes = ab;
    d.typeRow = row;
    // A size of 0 means detection whatever the flag says, so a loaded state cannot be RUNNING
    // without memory.
    d.state = running && memSize ? BackupDevice::State::RUNNING : BackupDevice::State::DETECTING;
    d.isSized = d.state == BackupDevice::State::RUNNING;
    d.command = cmd;
    d.address = addr;
    d.addressPhase = phase;
    d.byteCount = count;
    d.writeEnable = we != 0;
    d.statusReg = status;
    d.detectBytes.clear();
    // A loaded state's save memory reaches the battery file only when the game writes again:
    // loading a state never replaces the save on disk by itself.
    d.dirty = false;
    return true;
}
