// Plain-file, gzip and in-memory readers of game images.
#include "addons/romreader.h"

#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "utils/files.h"

namespace {

std::string lastOpenError;

// ---- standard file reader ----

void* Std_Open(const char* path) {
    lastOpenError.clear();
    if (!path) return nullptr;
    return OpenRegularFile(path, ROM_IMAGE_MAX_SIZE, lastOpenError);
}

void Std_Close(void* h) {
    if (h) std::fclose(static_cast<FILE*>(h));
}

u32 Std_Size(void* h) {
    FILE* fp = static_cast<FILE*>(h);
    const long pos = std::ftell(fp);
    std::fseek(fp, 0, SEEK_END);
    const long size = std::ftell(fp);
    std::fseek(fp, pos, SEEK_SET);
    if (size < 0) return 0;
    // Open refused anything above the largest card.
    return static_cast<u32>(size);
}

int Std_Seek(void* h, s64 offset, int whence) {
    return fseeko(static_cast<FILE*>(h), static_cast<off_t>(offset), whence);
}

u32 Std_Read(void* h, void* buf, u32 count) {
    return static_cast<u32>(std::fread(buf, 1, count, static_cast<FILE*>(h)));
}

u32 NoWrite(void*, const void*, u32) {
    return 0;
}

// ---- gzip reader ----
// zlib seeks forward by decompressing and backwards by rewinding; the size is found once by
// decompressing the whole stream, since the gzip trailer only holds it modulo 4 GB.

struct GzipHandle {
    gzFile file;
    u32 size;
};

void* Gz_Open(const char* path) {
    lastOpenError.clear();
    if (!path) return nullptr;
    FILE* fp = OpenRegularFile(path, ROM_IMAGE_MAX_SIZE, lastOpenError);
    if (!fp) return nullptr;
    const int fd = dup(fileno(fp));
    std::fclose(fp);
    gzFile f = fd >= 0 ? gzdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        lastOpenError = "cannot be opened";
        return nullptr;
    }
    u64 total = 0;
    // On the heap: as a thread-local it would put 64 KB into every thread's static TLS, more
    // than the small stacks of some library threads hold (their creation then fails).
    std::vector<u8> scratch(64 * 1024);
    for (;;) {
        const int n = gzread(f, scratch.data(), static_cast<unsigned>(scratch.size()));
        if (n < 0) {
            lastOpenError = "is not a valid gzip file";
            gzclose(f);
            return nullptr;
        }
        if (n == 0) break;
        total += static_cast<u64>(n);
        if (total > ROM_IMAGE_MAX_SIZE) {
            lastOpenError = "unpacks to more than the largest game card";
            gzclose(f);
            return nullptr;
        }
    }
    // gzread ends a cut-off stream as if it were complete; only the error state tells.
    int err = Z_OK;
    gzerror(f, &err);
    if (err != Z_OK) {
        lastOpenError = "is a damaged or truncated gzip file";
        gzclose(f);
        return nullptr;
    }
    gzrewind(f);
    // The record goes to the caller as the opaque handle; Gz_Close takes it back.
    return std::make_unique<GzipHandle>(GzipHandle{f, static_cast<u32>(total)}).release();
}

void Gz_Close(void* h) {
    const std::unique_ptr<GzipHandle> gh(static_cast<GzipHandle*>(h));
    if (gh) gzclose(gh->file);
}

u32 Gz_Size(void* h) {
    return static_cast<GzipHandle*>(h)->size;
}

int Gz_Seek(void* h, s64 offset, int whence) {
    auto* gh = static_cast<GzipHandle*>(h);
    s64 target = offset;
    if (whence == SEEK_CUR)
        target += gztell(gh->file);
    else if (whence == SEEK_END)
        target += gh->size;
    if (target < 0) return -1;
    return gzseek(gh->file, static_cast<z_off_t>(target), SEEK_SET) < 0 ? -1 : 0;
}

u32 Gz_Read(void* h, void* buf, u32 count) {
    auto* gh = static_cast<GzipHandle*>(h);
    u32 done = 0;
    u8* out = static_cast<u8*>(buf);
    while (done < count) {
        const unsigned chunk = (count - done) > 0x40000000u ? 0x40000000u : (count - done);
        const int n = gzread(gh->file, out + done, chunk);
        if (n <= 0) break;
        done += static_cast<u32>(n);
    }
    return done;
}

// ---- memory reader ----

struct MemHandle {
    const u8* data;
    u32 size;
    u32 pos;
};

const u8* memPendingBuffer = nullptr;
u32 memPendingSize = 0;

void* Mem_Open(const char*) {
    if (!memPendingBuffer && memPendingSize) return nullptr;
    return std::make_unique<MemHandle>(MemHandle{memPendingBuffer, memPendingSize, 0}).release();
}

void Mem_Close(void* h) {
    const std::unique_ptr<MemHandle> owned(static_cast<MemHandle*>(h));
}

u32 Mem_Size(void* h) {
    return static_cast<MemHandle*>(h)->size;
}

int Mem_Seek(void* h, s64 offset, int whence) {
    auto* mh = static_cast<MemHandle*>(h);
    s64 target = offset;
    if (whence == SEEK_CUR)
        target += mh->pos;
    else if (whence == SEEK_END)
        target += mh->size;
    if (target < 0) return -1;
    // Past the end is allowed, as with files; reads there return nothing.
    mh->pos = target > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(target);
    return 0;
}

u32 Mem_Read(void* h, void* buf, u32 count) {
    auto* mh = static_cast<MemHandle*>(h);
    if (mh->pos >= mh->size) return 0;
    const u32 n = (mh->size - mh->pos) < count ? (mh->size - mh->pos) : count;
    std::memcpy(buf, mh->data + mh->pos, n);
    mh->pos += n;
    return n;
}

u32 Mem_Write(void* h, const void* buf, u32 count) {
    // The buffer belongs to the ROM loader, which patches it in place (DLDI); the reader only reads.
    (void)h, (void)buf, (void)count;
    return 0;
}

} // namespace

const RomFileReader StdRomReader = {
    ROMREADER_STANDARD, "Standard ROM Reader", Std_Open, Std_Close, Std_Size, Std_Seek, Std_Read, NoWrite};
const RomFileReader GzipRomReader = {ROMREADER_GZIP, "Gzip ROM Reader", Gz_Open, Gz_Close,
                                     Gz_Size,        Gz_Seek,           Gz_Read, NoWrite};
const RomFileReader MemRomReader = {
    ROMREADER_MEMORY, "Memory ROM Reader", Mem_Open, Mem_Close, Mem_Size, Mem_Seek, Mem_Read, Mem_Write};

const RomFileReader* RomFileReader_ChooseForPath(const char* path) {
    if (path) {
        const size_t len = std::strlen(path);
        if (len >= 3 && strcasecmp(path + len - 3, ".gz") == 0) return &GzipRomReader;
    }
    return &StdRomReader;
}

const std::string& RomFileReader_LastOpenError() {
    return lastOpenError;
}

const RomFileReader* RomFileReader_UseMemoryBuffer(const void* buffer, u32 size) {
    memPendingBuffer = static_cast<const u8*>(buffer);
    memPendingSize = buffer ? size : 0;
    return &MemRomReader;
}
