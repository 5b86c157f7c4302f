/*
 * Turns typed reads and writes into little-endian bytes on one of two backings, a byte vector in
 * memory or a C library file. The base class builds its integers, doubles and length-prefixed
 * blocks on the virtual Read and Write, so a new backing gets them by supplying those primitives.
 * Errors collect in a shared fail flag that stays set until it is cleared or, for a host file,
 * until the next open. A caller can therefore issue a run of writes and check once at the end. The
 * memory stream keeps its position and length as signed 32-bit values, which caps it at INT32_MAX
 * bytes.
 */
#include "utils/emufile.h"

#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "utils/files.h"

// ---- EMUFILE ----

int EMUFILE::PrintFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = PrintFormattedV(format, args);
    va_end(args);
    return n;
}

// Keeps the newline and splits a line that does not fit: with size 4, "abcd\n" comes back as "abc"
// and then "d\n". A size of 1 leaves no room for a byte, so the result is null even when data
// remains.
char* EMUFILE::ReadLine(char* buffer, int size) {
    if (!buffer || size <= 0) return nullptr;
    int i = 0;
    while (i < size - 1) {
        const int c = GetChar();
        if (c == EOF) break;
        buffer[i++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[i] = '\0';
    return i == 0 ? nullptr : buffer;
}

void EMUFILE::WriteU16(u16 v) {
    u8 b[2];
    WriteLE16(b, 0, v);
    Write(b, 2);
}
void EMUFILE::WriteU32(u32 v) {
    u8 b[4];
    WriteLE32(b, 0, v);
    Write(b, 4);
}
void EMUFILE::WriteU64(u64 v) {
    u8 b[8];
    WriteLE64(b, 0, v);
    Write(b, 8);
}
// Copies the bit pattern through an integer, so the byte order matches the other writers and every
// value, NaN included, survives unchanged.
void EMUFILE::WriteDouble(double v) {
    u64 bits;
    std::memcpy(&bits, &v, 8);
    WriteU64(bits);
}
void EMUFILE::WriteBuffer(const std::vector<u8>& data) {
    if (!data.empty()) Write(data.data(), data.size());
}

bool EMUFILE::ReadU8(u8& v) {
    u8 b;
    if (Read(&b, 1) != 1) return false;
    v = b;
    return true;
}
// Reads into a local buffer first, which is what leaves v alone on a short read. The bytes that
// were there are still consumed: with one byte left, the position moves to the end and the fail
// flag is set.
bool EMUFILE::ReadU16(u16& v) {
    u8 b[2];
    if (Read(b, 2) != 2) return false;
    v = ReadLE16(b, 0);
    return true;
}
bool EMUFILE::ReadU32(u32& v) {
    u8 b[4];
    if (Read(b, 4) != 4) return false;
    v = ReadLE32(b, 0);
    return true;
}
bool EMUFILE::ReadU64(u64& v) {
    u8 b[8];
    if (Read(b, 8) != 8) return false;
    v = ReadLE64(b, 0);
    return true;
}
bool EMUFILE::ReadS16(s16& v) {
    u16 t;
    if (!ReadU16(t)) return false;
    v = static_cast<s16>(t);
    return true;
}
bool EMUFILE::ReadS32(s32& v) {
    u32 t;
    if (!ReadU32(t)) return false;
    v = static_cast<s32>(t);
    return true;
}
// Takes four bytes, and any nonzero value counts as true.
bool EMUFILE::ReadBool32(bool& v) {
    u32 t;
    if (!ReadU32(t)) return false;
    v = t != 0;
    return true;
}
bool EMUFILE::ReadDouble(double& v) {
    u64 t;
    if (!ReadU64(t)) return false;
    std::memcpy(&v, &t, 8);
    return true;
}

bool EMUFILE::ReadMemoryStream(EMUFILE& is, EMUFILE_MEMORY& os) {
    u32 length;
    if (!is.ReadU32(length)) return false;
    // A corrupt length must not make us allocate gigabytes: it can never exceed what is left.
    const s64 here = is.Tell();
    // Both positions are checked before the subtraction, as Tell and Size give -1 on failure and a
    // negative difference would turn into a huge unsigned limit. With here 4 and size 10, a length
    // of 6 passes and 7 is refused.
    const s64 size = is.Size();
    if (here < 0 || size < here || static_cast<u64>(length) > static_cast<u64>(size - here) ||
        length > INT32_MAX) {
        is.SetFail();
        return false;
    }
    // Emptied only once the length is accepted, so a refused length leaves the target's old
    // content in place.
    os.Truncate(0);
    os.Seek(0, SEEK_SET);
    if (length == 0) return true;
    std::vector<u8> temp(length);
    if (is.Read(temp.data(), length) != length) return false;
    os.Write(temp.data(), length);
    // Back to the start, so that the caller reads the block from its first byte.
    os.Seek(0, SEEK_SET);
    return !os.Fail();
}

// Stores the whole content whatever the position of ms, which does not move. Three bytes of data
// become 03 00 00 00 and then the three bytes.
void EMUFILE::WriteMemoryStream(EMUFILE& os, EMUFILE_MEMORY& ms) {
    const u32 length = static_cast<u32>(ms.Size());
    os.WriteU32(length);
    if (length) os.Write(ms.Data(), length);
}

// ---- EMUFILE_MEMORY ----

EMUFILE_MEMORY::EMUFILE_MEMORY() : ownedVec(std::make_unique<std::vector<u8>>()), vec(ownedVec.get()) {
    vec->reserve(1024);
}

// The preallocated bytes are content, not just capacity: the stream starts as that many zeros with
// the position at 0. After preallocating 16 and writing 4 bytes, Size() is still 16.
EMUFILE_MEMORY::EMUFILE_MEMORY(s32 preallocate)
    : ownedVec(std::make_unique<std::vector<u8>>()), vec(ownedVec.get()) {
    if (preallocate > 0) {
        vec->resize(static_cast<size_t>(preallocate));
        len = preallocate;
    }
}

// The vector must not be null and must outlive the stream. Its length is taken here once, so
// resizing it from outside later goes unnoticed by the stream.
EMUFILE_MEMORY::EMUFILE_MEMORY(std::vector<u8>* underlying) : vec(underlying) {
    len = underlying->size() > INT32_MAX ? INT32_MAX : static_cast<s32>(underlying->size());
}

EMUFILE_MEMORY::EMUFILE_MEMORY(const void* data, s32 size)
    : ownedVec(std::make_unique<std::vector<u8>>()), vec(ownedVec.get()) {
    if (data && size > 0) {
        vec->assign(static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
        len = size;
    }
}

EMUFILE_MEMORY::~EMUFILE_MEMORY() = default;

bool EMUFILE_MEMORY::Reserve(s64 size) {
    if (size < 0 || size > INT32_MAX) return false;
    if (static_cast<size_t>(size) > vec->size()) {
        try {
            vec->resize(static_cast<size_t>(size));
        } catch (...) {
            return false;
        }
    }
    return true;
}

// The result is an independent copy positioned at 0; later writes to either stream do not show in
// the other.
std::unique_ptr<EMUFILE_MEMORY> EMUFILE_MEMORY::MemWrap() {
    return std::make_unique<EMUFILE_MEMORY>(len ? vec->data() : nullptr, len);
}

int EMUFILE_MEMORY::PrintFormattedV(const char* format, va_list args) {
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // real formatting.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        failbit = true;
        return n;
    }
    // One byte more for the terminator vsnprintf adds; it is not written to the stream.
    std::vector<char> text(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    Write(text.data(), static_cast<size_t>(n));
    return n;
}

int EMUFILE_MEMORY::GetChar() {
    if (pos >= len) {
        failbit = true;
        return EOF;
    }
    // The byte is unsigned, so 0xFF comes back as 255 and cannot be mistaken for EOF.
    return (*vec)[pos++];
}

int EMUFILE_MEMORY::PutChar(int c) {
    const u8 b = static_cast<u8>(c);
    Write(&b, 1);
    return failbit ? EOF : b;
}

size_t EMUFILE_MEMORY::Read(void* buffer, size_t bytes) {
    // A short read delivers what there is: at position 8 of 10, asking for 5 copies 2, moves to 10
    // and sets the fail flag.
    size_t avail = pos < len ? static_cast<size_t>(len - pos) : 0;
    size_t n = bytes < avail ? bytes : avail;
    if (n) std::memcpy(buffer, vec->data() + pos, n);
    pos += static_cast<s32>(n);
    if (n < bytes) failbit = true;
    return n;
}

void EMUFILE_MEMORY::Write(const void* buffer, size_t bytes) {
    if (bytes == 0) return;
    const s64 end = static_cast<s64>(pos) + static_cast<s64>(bytes);
    // Space is secured before anything is copied, so a refused write leaves content and position
    // as they were.
    if (bytes > INT32_MAX || !Reserve(end)) {
        failbit = true;
        return;
    }
    std::memcpy(vec->data() + pos, buffer, bytes);
    pos = static_cast<s32>(end);
    if (pos > len) len = pos;
}

// A refused seek returns -1 and leaves both the position and the fail flag alone. On 10 bytes,
// SEEK_END with offset 5 gives target 15 and adds five zero bytes.
int EMUFILE_MEMORY::Seek(s64 offset, int origin) {
    s64 target;
    switch (origin) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = pos + offset;
        break;
    case SEEK_END:
        target = len + offset;
        break;
    default:
        return -1;
    }
    if (target < 0 || target > INT32_MAX) return -1;
    // Seeking past the end grows the stream, so a later write lands where it was asked to.
    if (target > len) {
        if (!Reserve(target)) return -1;
        len = static_cast<s32>(target);
    }
    pos = static_cast<s32>(target);
    return 0;
}

void EMUFILE_MEMORY::Truncate(s64 length) {
    if (length < 0 || length > INT32_MAX) {
        failbit = true;
        return;
    }
    vec->resize(static_cast<size_t>(length));
    len = static_cast<s32>(length);
    // Keeps the position within the data after a cut.
    if (pos > len) pos = len;
}

// ---- EMUFILE_HOSTFILE ----

bool EMUFILE_HOSTFILE::Open(const std::string& filePath, const char* openMode) {
    // Closing can set the fail flag, which is reset below; call Close and check Fail first when
    // the outcome of the previous file matters.
    Close();
    path = filePath;
    mode = openMode ? openMode : "";
    failbit = false;
    if (!openMode || filePath.empty()) {
        failbit = true;
        return false;
    }
    fp = std::fopen(filePath.c_str(), openMode);
    if (!fp) failbit = true;
    return fp != nullptr;
}

bool EMUFILE_HOSTFILE::OpenForReading(const std::string& filePath, u64 maxSize, std::string& why) {
    Close();
    path = filePath;
    mode = "rb";
    fp = OpenRegularFile(filePath, maxSize, why);
    failbit = fp == nullptr;
    return fp != nullptr;
}

void EMUFILE_HOSTFILE::Close() {
    if (fp) {
        // Buffered bytes may reach the disk only now, so a failed close can mean lost data.
        if (std::fclose(fp) != 0) failbit = true;
        fp = nullptr;
    }
}

std::unique_ptr<EMUFILE_MEMORY> EMUFILE_HOSTFILE::MemWrap() {
    if (!fp) return nullptr;
    const s64 here = Tell();
    const s64 size = Size();
    if (size < 0 || size > INT32_MAX) return nullptr;
    std::vector<u8> data(static_cast<size_t>(size));
    Seek(0, SEEK_SET);
    // Calls fread directly, so a short result gives null without touching this stream's fail flag.
    const size_t got = size ? std::fread(data.data(), 1, data.size(), fp) : 0;
    Seek(here, SEEK_SET);
    if (got != data.size()) return nullptr;
    return std::make_unique<EMUFILE_MEMORY>(data.data(), static_cast<s32>(data.size()));
}

bool EMUFILE_HOSTFILE::IsEof() {
    // True only after a read has run into the end, whereas the memory stream reports it as soon as
    // the last byte is consumed.
    return !fp || std::feof(fp) != 0;
}

int EMUFILE_HOSTFILE::PrintFormattedV(const char* format, va_list args) {
    if (!fp) {
        failbit = true;
        return -1;
    }
    const int n = std::vfprintf(fp, format, args);
    if (n < 0) failbit = true;
    return n;
}

int EMUFILE_HOSTFILE::GetChar() {
    if (!fp) return EOF;
    return std::fgetc(fp);
}

int EMUFILE_HOSTFILE::PutChar(int c) {
    if (!fp) {
        failbit = true;
        return EOF;
    }
    const int r = std::fputc(c, fp);
    if (r == EOF) failbit = true;
    return r;
}

char* EMUFILE_HOSTFILE::ReadLine(char* buffer, int size) {
    if (!fp || !buffer || size <= 0) return nullptr;
    return std::fgets(buffer, size, fp);
}

size_t EMUFILE_HOSTFILE::Read(void* buffer, size_t bytes) {
    if (!fp) {
        failbit = true;
        return 0;
    }
    const size_t n = bytes ? std::fread(buffer, 1, bytes, fp) : 0;
    if (n < bytes) failbit = true;
    return n;
}

// Success means the C library took the bytes; a full disk may show only at Flush or Close. On a
// file opened for update, C requires a Seek between reading and writing.
void EMUFILE_HOSTFILE::Write(const void* buffer, size_t bytes) {
    if (!fp) {
        failbit = true;
        return;
    }
    if (bytes == 0) return;
    if (std::fwrite(buffer, 1, bytes, fp) != bytes) failbit = true;
}

int EMUFILE_HOSTFILE::Seek(s64 offset, int origin) {
    if (!fp) return -1;
    return fseeko(fp, static_cast<off_t>(offset), origin);
}

s64 EMUFILE_HOSTFILE::Tell() {
    if (!fp) return -1;
    return static_cast<s64>(ftello(fp));
}

// Measures by seeking to the end and back. A successful seek clears the end-of-file state, so
// IsEof turns false after this call.
s64 EMUFILE_HOSTFILE::Size() {
    if (!fp) return -1;
    const off_t here = ftello(fp);
    if (fseeko(fp, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(fp);
    fseeko(fp, here, SEEK_SET);
    return static_cast<s64>(size);
}

void EMUFILE_HOSTFILE::Flush() {
    if (fp && std::fflush(fp) != 0) failbit = true;
}

void EMUFILE_HOSTFILE::Truncate(s64 length) {
    if (!fp || length < 0) {
        failbit = true;
        return;
    }
    // Pushes buffered writes out first; ftruncate works on the descriptor, and bytes still in the
    // buffer would land after the cut.
    std::fflush(fp);
    if (ftruncate(fileno(fp), static_cast<off_t>(length)) != 0) failbit = true;
}
