// The ".vlv" save file and the imports and exports of foreign save formats.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "addons/backup.h"
#include "addons/loaded_rom.h"
#include "host/host_interface.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/log.h"
#include "utils/paths.h"

namespace {
// Moves the save between the device's memory and disk. Open reads the battery file through
// LoadFromStream, and a file that can be neither loaded nor imported sets readOnly, which blocks
// later writes. Flush turns dirty data into a file image with BuildFile and replaces the file
// atomically, after keeping a copy of the old one. Imports unpack a foreign file to plain bytes,
// hand them to LoadRawBytes and flush, while movies detach the device from its file. Pending data
// has to be flushed before batteryPath is changed or cleared, so Open, Close and the movie calls
// start with that step.
constexpr u32 ACTION_REPLAY_HEADER = 500;
constexpr char SAVDATA_MAGIC[] = "NocashGbaBackupMediaSavDataFile";
constexpr u32 SAVDATA_MAGIC_LEN = 31;
constexpr u32 SAVDATA_DATA_OFFSET = 0x4C;
constexpr u32 PADDED_EXPORT_MIN = 512 * 1024;
// Saves and their imports hold at most the largest chip, a footer or a foreign header.
constexpr u64 SAVE_FILE_READ_MAX = BACKUP_MAX_SIZE + 4096;

bool EndsWithNoCase(const std::string& s, const char* ext) {
    const size_t n = std::strlen(ext);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, ext) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Six little-endian values in file order; with the 16-byte cookie behind them they make up the
// last 40 bytes of the file.
struct Footer {
    u32 dataSize, paddedSize, type, addressBytes, memorySize, version;
};

// 0 ok, -1 no cookie or values that do not describe a save in a file of that size, -2 version.
int ParseFooter(const u8* bytes, u64 fileSize, Footer& f) {
    // Looks only at the last 40 bytes, so a caller may pass the footer alone with its own length,
    // as ReadFooterSize does. The values are not judged here; FooterIsSane has to follow.
    if (fileSize < BACKUP_FOOTER_SIZE) return -1;
    const u8* tail = bytes + fileSize - BACKUP_FOOTER_SIZE;
    if (std::memcmp(tail + 24, BACKUP_COOKIE, BACKUP_COOKIE_LEN) != 0) return -1;
    f.dataSize = ReadLE32(tail, 0);
    f.paddedSize = ReadLE32(tail, 4);
    f.type = ReadLE32(tail, 8);
    f.addressBytes = ReadLE32(tail, 12);
    f.memorySize = ReadLE32(tail, 16);
    f.version = ReadLE32(tail, 20);
    if (f.version != 0) return -2;
    return 0;
}

// The footer's values must describe a real chip and match the file's length.
bool FooterIsSane(const Footer& f, u64 fileSize) {
    if (f.paddedSize > BACKUP_MAX_SIZE || f.memorySize > BACKUP_MAX_SIZE) return false;
    // The sum is made in 64 bits so that a huge value cannot wrap round to the right length. An
    // 8192-byte save makes a file of 8232 bytes.
    if (static_cast<u64>(f.paddedSize) + BACKUP_FOOTER_SIZE != fileSize) return false;
    if (f.dataSize > f.paddedSize || f.type >= static_cast<u32>(SAVE_TYPE_COUNT)) return false;
    // An image made before the chip was known has no data and still counts as valid; loading it
    // starts detection.
    if (f.memorySize == 0) return f.paddedSize == 0;
    const int ab = BackupDevice_AddressBytesForSize(f.memorySize);
    return ab > 0 && static_cast<u32>(ab) == f.addressBytes && f.paddedSize <= f.memorySize;
}

// "NocashGbaBackupMediaSavDataFile" save: the marker, then at 0x40 "SRAM", u32 method (0 raw, 1 packed), u32
// size, data.
bool DecodeSavDataFile(const std::vector<u8>& in, std::vector<u8>& out) {
    // From here on the input holds at least 0x4C bytes, which keeps the fixed reads and the
    // subtraction below in range.
    if (in.size() < SAVDATA_DATA_OFFSET || std::memcmp(in.data(), SAVDATA_MAGIC, SAVDATA_MAGIC_LEN) != 0)
        return false;
    if (std::memcmp(in.data() + 0x40, "SRAM", 4) != 0) return false;
    const u32 method = ReadLE32(in.data(), 0x44);
    const u32 size = ReadLE32(in.data(), 0x48);
    if (size == 0 || size > BACKUP_MAX_SIZE) return false;
    if (method == 0) {
        if (in.size() - SAVDATA_DATA_OFFSET < size) return false;
        out.assign(in.begin() + SAVDATA_DATA_OFFSET, in.begin() + SAVDATA_DATA_OFFSET + size);
        return true;
    }
    if (method != 1) return false;
    // Packed: after the size a u32 packed length, then runs: 0 ends, 1-0x7F copy n bytes,
    // 0x80 u16 count + byte fill, 0x81-0xFF fill (n - 0x80) copies of the next byte.
    size_t i = SAVDATA_DATA_OFFSET + 4;
    out.clear();
    out.reserve(size);
    // Stopping once enough bytes are out bounds the output, since one run adds at most 65535
    // bytes.
    while (i < in.size() && out.size() < size) {
        const u8 c = in[i++];
        if (c == 0) break;
        if (c < 0x80) {
            if (in.size() - i < c) return false;
            out.insert(out.end(), in.begin() + i, in.begin() + i + c);
            i += c;
        } else {
            // The bytes 83 FF give three bytes of 0xFF; 80 00 02 FF takes its count from the two
            // bytes after 80, low byte first, and gives 512.
            u32 count = c - 0x80u;
            if (c == 0x80) {
                if (in.size() - i < 2) return false;
                count = ReadLE16(in.data(), static_cast<u32>(i));
                i += 2;
            }
            if (i >= in.size()) return false;
            out.insert(out.end(), count, in[i++]);
        }
    }
    // A stream that ends early is refused; a last run that overshot is cut back to size.
    if (out.size() < size) return false;
    out.resize(size);
    return true;
}
} // namespace

std::vector<u8> BackupDevice::BuildFile() const {
    std::vector<u8> out(data);
    out.resize(data.size() + BACKUP_FOOTER_SIZE);
    u8* f = out.data() + data.size();
    // Data size and padded size are equal because no padding is added. The version written below
    // must stay the one ParseFooter accepts, or the program would refuse its own files.
    WriteLE32(f, 0, static_cast<u32>(data.size()));
    WriteLE32(f, 4, static_cast<u32>(data.size()));
    WriteLE32(f, 8, typeRow);
    WriteLE32(f, 12, addressBytes);
    WriteLE32(f, 16, memorySize);
    WriteLE32(f, 20, 0);
    std::memcpy(f + 24, BACKUP_COOKIE, BACKUP_COOKIE_LEN);
    return out;
}

void BackupDevice::SaveToStream(EMUFILE& os) const {
    const std::vector<u8> file = BuildFile();
    os.Write(file.data(), file.size());
}

bool BackupDevice::LoadFromStream(EMUFILE& is) {
    const s64 size = is.Size();
    if (size < static_cast<s64>(BACKUP_FOOTER_SIZE) ||
        size > static_cast<s64>(BACKUP_MAX_SIZE + BACKUP_FOOTER_SIZE))
        return false;
    std::vector<u8> bytes(static_cast<size_t>(size));
    is.Seek(0, SEEK_SET);
    if (is.Read(bytes.data(), bytes.size()) != bytes.size()) return false;
    Footer f;
    if (ParseFooter(bytes.data(), bytes.size(), f) != 0 || !FooterIsSane(f, bytes.size())) return false;
    // The checks are done, and from here on the device is replaced. The dirty flag is left alone,
    // so the caller decides whether the new data needs writing.
    Reset();
    data.assign(bytes.begin(), bytes.begin() + f.paddedSize);
    data.resize(f.memorySize, FILL_BYTE);
    memorySize = f.memorySize;
    dataLength = f.memorySize;
    addressBytes = f.addressBytes;
    // A footer with type 0 still gets a row, looked up from its size and width, because PageSize
    // knows FRAM by its row.
    typeRow = f.type ? f.type : static_cast<u32>(std::max(0, [&] {
        for (int i = 1; i < SAVE_TYPE_COUNT; i++)
            if (saveTypes[i].size == f.memorySize && saveTypes[i].addressBytes == f.addressBytes) return i;
        return 0;
    }()));
    state = memorySize ? State::RUNNING : State::DETECTING;
    isSized = memorySize != 0;
    sizeFromDetection = false;
    footerDataSize = f.dataSize;
    footerPaddedSize = f.paddedSize;
    footerType = f.type;
    footerAddressBytes = f.addressBytes;
    footerMemorySize = f.memorySize;
    return true;
}

// Moves the stream's position but leaves the save data alone; the footer fields change only when 0
// is returned.
int BackupDevice::ReadFooterSize() {
    if (!stream) return -1;
    const s64 size = stream->Size();
    if (size < static_cast<s64>(BACKUP_FOOTER_SIZE)) return -1;
    u8 tail[BACKUP_FOOTER_SIZE];
    stream->Seek(size - BACKUP_FOOTER_SIZE, SEEK_SET);
    if (stream->Read(tail, sizeof(tail)) != sizeof(tail)) return -1;
    Footer f;
    const int r = ParseFooter(tail, sizeof(tail), f);
    if (r != 0) return r;
    if (!FooterIsSane(f, static_cast<u64>(size))) return -1;
    footerDataSize = f.dataSize;
    footerPaddedSize = f.paddedSize;
    footerType = f.type;
    footerAddressBytes = f.addressBytes;
    footerMemorySize = f.memorySize;
    return 0;
}

void BackupDevice::Open(const std::string& path) {
    // Writes the previous game's pending data while batteryPath and readOnly still describe that
    // game.
    Close();
    unplacedRom.clear();
    batteryPath = path;
    readOnly = false;
    backupMade = false;
    backupRefused = false;
    reportedWriteFailure = false;
    saveLost = false;
    dirty = false;
    SetType(backupSettings.selectedType);

    if (!FileExists(path)) return; // created at the first write
    std::vector<u8> bytes;
    std::string why;
    if (!ReadFileToVector(path, bytes, SAVE_FILE_READ_MAX, &why)) {
        // The file exists but its content is unknown, so replacing it could destroy a save; the
        // game runs on memory that is not written.
        readOnly = true;
        userMessages->warning("Could not get read/write access to the battery save file! The file is \"%s\" "
                              "(%s). Nothing will be saved this run.",
                              path.c_str(), why.c_str());
        return;
    }
    EMUFILE_MEMORY ms(bytes.data(), static_cast<s32>(std::min<size_t>(bytes.size(), 0x7FFFFFFF)));
    if (LoadFromStream(ms)) {
        Log_Print("Loaded save memory: %u bytes, %u address byte(s)\n", memorySize, addressBytes);
        return;
    }
    // Not one of ours: it stays untouched unless the user lets it be imported as raw data
    // (the original is then kept as ".vlv.bak" by the first write).
    const bool rawSized = BackupDevice_AddressBytesForSize(static_cast<u32>(bytes.size())) > 0;
    // Only a file exactly as long as a chip is offered for import: 8192 bytes are, while 10000
    // bytes are refused without a question.
    if (rawSized &&
        userMessages->confirm("The save file \"%s\" is not in this program's format. Import it as raw "
                              "save data? The original is kept as \"%s.bak\".",
                              path.c_str(), path.c_str())) {
        LoadRawBytes(bytes, static_cast<u32>(bytes.size()));
        dirty = true;
        return;
    }
    readOnly = true;
    userMessages->warning("The save file \"%s\" is damaged or not a save file of this program; it is left as "
                          "it is and nothing will "
                          "be saved this run.",
                          path.c_str());
}

void BackupDevice::OpenForCurrentRom() {
    if (memoryOnly || pathSettings.GetRomPath().empty()) return;
    const std::string path = pathSettings.GetPathForRom(PathSettings::Battery, SAVE_FILE_EXTENSION);
    if (path.empty()) {
        // No folder for saves (no home folder): the game's saves stay in memory (a reset keeps
        // them) and count as lost.
        if (!unplacedRom.empty() && unplacedRom == pathSettings.GetRomPath()) return;
        // Close runs before unplacedRom changes, so unsaved data of the previous game is judged by
        // that game's own situation.
        Close();
        SetType(backupSettings.selectedType);
        unplacedRom = pathSettings.GetRomPath();
        return;
    }
    // A card that reconnects with the same file keeps its memory, which may be newer than the
    // file.
    if (path == batteryPath) return;
    Open(path);
}

// Drops the dirty flag, so callers flush first. The empty batteryPath also makes OpenForCurrentRom
// open the file again once memoryOnly is off.
void BackupDevice::DetachFile() {
    unplacedRom.clear();
    batteryPath.clear();
    dirty = false;
    readOnly = false;
    memoryOnly = true;
}

bool BackupDevice::LoadMemoryOnly(EMUFILE& image) {
    // The pending save goes to its file before the image overwrites the memory. If the image is
    // then refused, the battery file stays attached.
    if (dirty) Flush(true);
    if (!LoadFromStream(image)) return false;
    DetachFile();
    return true;
}

void BackupDevice::StartMemoryOnly(bool keepData) {
    if (dirty) Flush(true);
    DetachFile();
    if (!keepData) SetType(backupSettings.selectedType);
}

// Lets go of the file only; the data and the chip's type stay, and so does the record of a lost
// save.
void BackupDevice::Close() {
    if (dirty) Flush(true);
    batteryPath.clear();
    dirty = false;
    readOnly = false;
}

bool BackupDevice::Flush(bool last) {
    if (!dirty) return true;
    // Returning false here leaves dirty set. A missing path counts as a loss only when unplacedRom
    // names a game whose save has no folder; a device without a file is otherwise just not
    // written.
    if (batteryPath.empty() || readOnly || memorySize == 0) {
        if (!unplacedRom.empty() && memorySize != 0) {
            saveLost = true;
            lostPath.clear();
            lostReason = "there is no folder to keep it in: " + Path_NoUserFoldersReason();
        }
        // The game saved, but the file was refused at the start: what it wrote is lost.
        if (readOnly && memorySize != 0) {
            saveLost = true;
            lostPath = batteryPath;
            lostReason = "the file was refused when the game started";
        }
        return false;
    }
    // The save as it was when the game started stays beside the new one; without that copy
    // the save is not replaced at all this run.
    std::string why;
    const bool replaceable = CanReplaceFile(batteryPath, why);
    // Open clears both flags, so after a success or a refusal no further copy is tried until a
    // file is opened again, and a refusal is reported once.
    if (replaceable && !backupMade && !backupRefused) {
        backupMade = KeepBackupCopy(batteryPath, SAVE_FILE_READ_MAX, LoadedRom_RunInputs(), why);
        if (!backupMade) {
            backupRefused = true;
            lostPath = batteryPath;
            lostReason = "its copy \"" + batteryPath + ".bak\" cannot be made: " + why;
            userMessages->error("The save file \"%s\" is kept as it was and the game's saves are not written "
                                "this run: its copy \"%s.bak\" cannot be made (%s).",
                                batteryPath.c_str(), batteryPath.c_str(), why.c_str());
        }
    }
    if (backupRefused) {
        saveLost = true;
        return false;
    }
    // dirty stays set on failure, which is what makes the next due flush try again.
    if (!replaceable || !WriteFileAtomic(batteryPath, BuildFile(), why)) {
        saveLost = true;
        lostPath = batteryPath;
        lostReason = why;
        if (last) {
            userMessages->error("The save file \"%s\" could not be written (%s): what the game saved this "
                                "run is lost.",
                                batteryPath.c_str(), why.c_str());
        } else if (!reportedWriteFailure) {
            // Retries can fail again and again, so this message comes once until a write succeeds;
            // a last write reports its failure regardless.
            reportedWriteFailure = true;
            userMessages->error(
                "The save file \"%s\" could not be written (%s). The game's save is kept in memory "
                "and will be written again at the next save.",
                batteryPath.c_str(), why.c_str());
        }
        return false;
    }
    saveLost = false;
    reportedWriteFailure = false;
    dirty = false;
    return true;
}

bool BackupDevice::LoadRawBytes(const std::vector<u8>& bytes, u32 size) {
    // Size 0 asks for the first row that holds the bytes. If none does, size stays 0, the width
    // lookup fails and the device is unchanged.
    if (size == 0) {
        for (int i = 1; i < SAVE_TYPE_COUNT && !size; i++)
            if (saveTypes[i].size >= bytes.size()) size = saveTypes[i].size;
    }
    const int ab = BackupDevice_AddressBytesForSize(size);
    if (ab < 0) return false;
    Reset();
    addressBytes = static_cast<u32>(ab);
    typeRow = 0;
    for (int i = 1; i < SAVE_TYPE_COUNT; i++)
        if (saveTypes[i].size == size) {
            typeRow = static_cast<u32>(i);
            break;
        }
    data.assign(size, FILL_BYTE);
    // Bytes beyond the chip are cut and missing ones stay 0xFF: 600 bytes loaded with size 512
    // lose 88, and with size 0 they land in an 8192-byte chip.
    std::copy(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), size), data.begin());
    memorySize = size;
    dataLength = size;
    state = State::RUNNING;
    isSized = true;
    sizeFromDetection = false;
    MarkDirty();
    return true;
}

// Goes by extension first, then by marker, then by footer, and takes the rest as raw. A ".duc"
// file of 8692 bytes gives 8192, while a ".vlv" file gives its chip size and not its file length.
u32 BackupDevice::ImportSizeOfFile() {
    const std::string name = importExportName;
    std::vector<u8> bytes;
    if (name.empty() || !ReadFileToVector(name, bytes, SAVE_FILE_READ_MAX)) return 0;
    if (EndsWithNoCase(name, ".duc") || EndsWithNoCase(name, ".dss"))
        return bytes.size() > ACTION_REPLAY_HEADER ? static_cast<u32>(bytes.size() - ACTION_REPLAY_HEADER)
                                                   : 0;
    std::vector<u8> decoded;
    if (DecodeSavDataFile(bytes, decoded)) return static_cast<u32>(decoded.size());
    Footer f;
    if (ParseFooter(bytes.data(), bytes.size(), f) == 0 && FooterIsSane(f, bytes.size())) return f.memorySize;
    return bytes.size() > BACKUP_MAX_SIZE ? 0 : static_cast<u32>(bytes.size());
}

bool BackupDevice::ImportFile(u32 size) {
    const std::string name = importExportName;
    if (readOnly) {
        // The game's own save file could not be read as a save; it stays as it is.
        userMessages->error(
            "Nothing was imported: the save file \"%s\" is kept untouched because it could not be "
            "read as a save file of this program.",
            batteryPath.c_str());
        return false;
    }
    std::vector<u8> bytes;
    if (name.empty() || !ReadFileToVector(name, bytes, SAVE_FILE_READ_MAX)) return false;
    if (size != 0 && BackupDevice_AddressBytesForSize(size) < 0) return false;

    std::vector<u8> payload;
    if (EndsWithNoCase(name, ".vlv")) {
        EMUFILE_MEMORY ms(bytes.data(), static_cast<s32>(std::min<size_t>(bytes.size(), 0x7FFFFFFF)));
        // A separate device takes the file, so a bad one cannot disturb the running game's data.
        // It has no battery path, so its destructor writes nothing.
        BackupDevice parsed;
        if (!parsed.LoadFromStream(ms)) return false;
        payload = parsed.data;
        if (size == 0) size = parsed.memorySize;
    } else if (EndsWithNoCase(name, ".duc") || EndsWithNoCase(name, ".dss")) {
        // Action Replay saves: a 500-byte header, then the data. Shorter files are not saves.
        if (bytes.size() <= ACTION_REPLAY_HEADER) return false;
        payload.assign(bytes.begin() + ACTION_REPLAY_HEADER, bytes.end());
    } else if (bytes.size() >= SAVDATA_MAGIC_LEN &&
               std::memcmp(bytes.data(), SAVDATA_MAGIC, SAVDATA_MAGIC_LEN) == 0) {
        // A file with the marker that cannot be unpacked fails here; taking it as raw would put
        // its header into the save.
        if (!DecodeSavDataFile(bytes, payload)) return false;
    } else {
        if (bytes.empty() || bytes.size() > BACKUP_MAX_SIZE) return false;
        payload = std::move(bytes);
    }
    if (payload.size() > BACKUP_MAX_SIZE) return false;
    if (!LoadRawBytes(payload, size)) return false;
    Flush(); // a failed write reports itself and is retried at the next save
    return true;
}

bool BackupDevice::ExportRaw() {
    const std::string name = importExportName;
    if (name.empty()) return false;
    std::vector<u8> out(data);
    // The copy is already memorySize long, so it grows only when the last accepted footer named a
    // larger padded size.
    const u32 padded = std::max<u32>(footerPaddedSize, memorySize);
    if (out.size() < padded) out.resize(padded, FILL_BYTE);
    std::string why;
    return WriteFileAtomic(name, out, why);
}

bool BackupDevice::ExportRawPadded(const std::string& path) {
    if (path.empty()) return false;
    // Works on a copy, so the device keeps its size. An 8192-byte save is written as 524288 bytes,
    // and one of 1048576 bytes is not cut.
    std::vector<u8> out(data);
    if (out.size() < PADDED_EXPORT_MIN) out.resize(PADDED_EXPORT_MIN, 0xFF);
    std::string why;
    return WriteFileAtomic(path, out, why);
}
