#pragma once
// The game card's save memory: the SPI command machine of EEPROM, FRAM and FLASH chips,
// the save type and its data, and the ".vlv" save file beside it.
#include <memory>
#include <string>
#include <vector>

#include "addons/save_types.h"
#include "types.h"

class EMUFILE;

// The footer marker that ends every ".vlv" file.
constexpr char BACKUP_COOKIE[] = "|-VEXLORA SAVE-|";
constexpr u32 BACKUP_COOKIE_LEN = 16;
constexpr u32 BACKUP_FOOTER_SIZE = 4 * 6 + BACKUP_COOKIE_LEN; // 5 values, version, cookie

enum BackupMediaType : u8 {
    BACKUP_MEDIA_NONE = 0,
    BACKUP_MEDIA_EEPROM = 1,
    BACKUP_MEDIA_FRAM = 2,
    BACKUP_MEDIA_FLASH = 3,
};

// Address bytes of a save memory of that size, or -1 when size is not a save size.
int BackupDevice_AddressBytesForSize(u32 size);

// How the save type is chosen when a game is loaded.
struct BackupSettings {
    u32 autoDetectMethod = 0; // ini "General" "autoDetectMethod": 0 internal, 1 ROM database
    u32 selectedType = 0;     // save-type row chosen by the user or the database (0 = detect)
    // The user's own choice, which each load starts from: the database's type for one game
    // must not become the next game's (its save would be cut to a foreign size).
    u32 chosenType = 0;
};
extern BackupSettings backupSettings;

class BackupDevice final {
  public:
    BackupDevice();
    ~BackupDevice();
    BackupDevice(const BackupDevice&) = delete;
    BackupDevice& operator=(const BackupDevice&) = delete;

    // Opens the battery file of a game (e.g. "<battery folder>/<rom>.vlv"). A missing file is
    // created at the first write; an unreadable or foreign file is reported and left untouched
    // (nothing is written this run). Applies backupSettings.selectedType.
    void Open(const std::string& batteryPath);
    // Opens the battery file of the game now loaded (the Battery folder, the ROM's name,
    // ".vlv") unless it is already open; the card devices call it when they connect.
    void OpenForCurrentRom();
    // Writes pending data and forgets the file.
    void Close();
    // Clears the command state (reset, movie start); the data stays.
    void Reset();
    // Starts with blank memory of a given save-type row (1-13) or autodetection (0).
    void SetType(u32 typeRow);
    // The user's choice of address width (1-3) for a game the detection gets wrong: ends
    // detection with that width and keeps it. False for another width.
    bool ForceAddressWidth(u32 bytes);

    // SPI bus: one byte in, the reply out; release ends the command.
    u8 SpiTransfer(u8 value);
    void SpiRelease();

    // Movies keep the save memory in memory only: the battery file is neither read nor written
    // (resets keep the data) until EndMemoryOnly, after which the next card connection opens the
    // file again. What the game wrote before goes to the file first. LoadMemoryOnly takes a
    // ".vlv" image and is false, with the device as it was, for anything else; StartMemoryOnly
    // keeps the data or starts blank.
    bool LoadMemoryOnly(EMUFILE& image);
    void StartMemoryOnly(bool keepData);
    void EndMemoryOnly() { memoryOnly = false; }
    bool IsMemoryOnly() const { return memoryOnly; }

    // Writes the data to the battery file now if it changed (atomic; keeps ".vlv.bak"). last:
    // the file is let go after this write (the run's end, a movie taking the save), so that a
    // failure is said as the loss it then is, not as a write to come.
    bool Flush(bool last = false);
    // Writes changed data when the last write to disk is at least a second old. The chip calls
    // it at the end of each write command; the frame loop may call it too, so a burst of writes
    // costs one file write and none stays in memory for long.
    void FlushIfDue();

    // Savestate part of chunk 61.
    void SaveState(EMUFILE& os);

    // Reads the footer of the current stream into the five footer values.
    // 0 ok, -1 no cookie (or not a valid footer), -2 another version.
    int ReadFooterSize();

    // The ".vlv" format over any stream.
    bool LoadFromStream(EMUFILE& is); // validates the footer; false leaves the device as it was
    void SaveToStream(EMUFILE& os) const;

    // Import/export through the name in importExportName.
    bool ImportFile(u32 size); // ".vlv", ".duc"/".dss", the "...SavDataFile" format or raw
    u32 ImportSizeOfFile();    // 0 when the file cannot be read or is invalid
    bool ExportRaw();          // data padded with the fill byte to the padded size
    bool ExportRawPadded(const std::string& path); // raw, padded with 0xFF to at least 512 KB

    // Raw memory access (tests, tools, cheats).
    const std::vector<u8>& Data() const { return data; }
    void SetData(const std::vector<u8>& bytes); // also sizes the chip when detecting
    u32 AddressBytes() const { return addressBytes; }
    bool IsDetecting() const { return state == State::DETECTING; }
    bool IsReadOnly() const { return readOnly; }
    const std::string& BatteryPath() const { return batteryPath; }
    // The game saved something this run that could not be written (and is lost once the
    // program ends): the last write failed, or the save file was refused when opened.
    bool SaveLost() const { return saveLost; }
    // The file and why, while SaveLost() (also after Close).
    const std::string& SaveLostPath() const { return lostPath; }
    const std::string& SaveLostReason() const { return lostReason; }

    // Fields other subsystems read or replace (movies swap the stream for a memory stream).
    std::unique_ptr<EMUFILE> stream; // the stream ReadFooterSize reads
    bool isSized = false;            // the chip's size is known
    u32 addressBytes = 0;            // current address width, 0 while detecting
    u32 addressWidthForced = 0;      // set with the address-width command of the front end
    u32 dataLength = 0;              // bytes of save data

    // Footer values.
    u32 footerDataSize = 0;
    u32 footerPaddedSize = 0;
    u32 footerType = 0;
    u32 footerAddressBytes = 0;
    u32 footerMemorySize = 0;

    char importExportName[260] = {};

    static constexpr u8 FILL_BYTE = 0xFF;

  private:
    enum class State : u8 { DETECTING, RUNNING };
    enum : u8 {
        CMD_NONE = 0x00,
        CMD_WRSR = 0x01,
        CMD_WRITE = 0x02, // EEPROM write / FLASH page program
        CMD_READ = 0x03,
        CMD_WRDI = 0x04,
        CMD_RDSR = 0x05,
        CMD_WREN = 0x06,
        CMD_PAGEWRITE = 0x0A,
        CMD_FASTREAD = 0x0B,
        CMD_RDID = 0x9F,
        CMD_PAGEERASE = 0xDB,
        CMD_SECTORERASE = 0xD8,
        CMD_CHIPERASE = 0xC7,
        CMD_POWERDOWN = 0xB9,
        CMD_WAKE = 0xAB,
    };

    void Resize(u32 newSize);
    void EnsureSize(u32 addr);
    void FinishDetection();
    void MarkDirty();
    u32 PageSize() const;
    bool LoadRawBytes(const std::vector<u8>& bytes, u32 size);
    std::vector<u8> BuildFile() const;

    std::vector<u8> data;
    u32 memorySize = 0; // chip size in bytes (0 while detecting)
    u32 typeRow = 0;    // save-type row, 0 while detecting
    State state = State::DETECTING;

    // Command machine.
    u8 command = CMD_NONE;
    u32 address = 0;
    u32 addressPhase = 0; // address bytes still to come
    u32 byteCount = 0;    // bytes since chip select
    bool writeEnable = false;
    u8 statusReg = 0;
    bool wroteSinceSelect = false;
    bool fastReadDummy = false;     // a fast read's dummy byte comes next
    bool sizeFromDetection = false; // the chip grows when a game reaches past the guess
    s64 lastFlushMs = -1000000;
    std::vector<u8> detectBytes; // bytes of the command seen while detecting

    // File.
    std::string batteryPath;
    bool readOnly = false;
    bool dirty = false;
    bool backupMade = false;
    bool backupRefused = false; // the ".bak" could not be made: the save is kept as it was
    bool reportedWriteFailure = false;
    bool saveLost = false;
    std::string lostPath, lostReason;
    bool memoryOnly = false;
    std::string unplacedRom; // the game whose save has no folder: what it writes is lost

    void DetachFile();

    friend bool BackupDevice_LoadState(EMUFILE& is);
    friend struct BackupDeviceTestAccess;
};

// The save memory of the inserted game card (one per console).
extern BackupDevice backupDevice;

// Reads the device's part of chunk 61 into backupDevice.
bool BackupDevice_LoadState(EMUFILE& is);
