/*
 * Writes 16-bit stereo samples to a WAV file through one shared recorder state. Opening writes a
 * 44-byte header with both size fields zero, writing appends samples and counts their bytes, and
 * closing seeks back to fill in the sizes. The first failure sets a flag that makes later writes
 * do nothing until the next successful open.
 */
#include "sound/wav_recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host_interface.h"
#include "utils/files.h"

namespace {

struct WavRecorder {
    int mode = WAV_SOURCE_CORE;
    FILE* file = nullptr;
    u64 dataBytes = 0;
    bool failed = false;
} recorder;

// The size fields are 32 bits: a recording stops growing where they end.
constexpr u64 WAV_MAX_DATA = 0xFFFFFFFFull - WAV_HEADER_SIZE - 3;

void Fail(const char* what) {
    // Only the first failure of a recording is printed; opening the next one clears the flag.
    if (!recorder.failed)
        std::fprintf(stderr, "WAV recording: %s (%s)\n", what,
                     errno ? std::strerror(errno) : "no space left");
    recorder.failed = true;
}

bool WriteAll(const void* data, size_t bytes) {
    // Cleared so that Fail cannot report an errno left over from an earlier call.
    errno = 0;
    if (std::fwrite(data, 1, bytes, recorder.file) == bytes) return true;
    Fail("the file could not be written");
    return false;
}

} // namespace

bool wavRecorderOpen = false;

bool WavRecorder_Open(const char* path, int mode, std::string* why) {
    WavRecorder_Close();
    std::string reason;
    FILE* f = OpenOutputFile(path, reason);
    if (!f) {
        if (why) *why = reason;
        return false;
    }
    recorder.file = f;
    wavRecorderOpen = true;
    recorder.failed = false;
    recorder.dataBytes = 0;
    u8 riff[12], fmt[24], data[8];
    std::memcpy(riff, "RIFF\0\0\0\0WAVE", 12);
    std::memcpy(fmt, "fmt ", 4);
    WriteLE32(fmt, 4, 16);
    WriteLE16(fmt, 8, 1);      // PCM
    WriteLE16(fmt, 10, 2);     // channels
    WriteLE32(fmt, 12, 44100); // samples per second
    WriteLE32(fmt, 16, 44100 * 4);
    WriteLE16(fmt, 20, 4); // bytes per stereo sample
    WriteLE16(fmt, 22, 16);
    std::memcpy(data, "data\0\0\0\0", 8);
    // Stops at the first part that fails; the recording still counts as open, and closing it then
    // returns false.
    WriteAll(riff, sizeof(riff)) && WriteAll(fmt, sizeof(fmt)) && WriteAll(data, sizeof(data));
    recorder.mode = mode == -1 ? WAV_SOURCE_CORE : mode;
    hostInterface->ShowMessageLine("WAV recording started.");
    return true;
}

bool WavRecorder_Close() {
    // With nothing open this repeats the last recording's result, so Open can call it
    // unconditionally.
    if (!recorder.file) return !recorder.failed;
    // The sizes come from what was written, not from the file position, so a short write
    // earlier still leaves a header that matches the samples kept.
    const u32 data = (u32)recorder.dataBytes;
    u8 field[4];
    errno = 0;
    // The RIFF size leaves out its own first 8 bytes: 1000 stereo samples give 4000 data bytes, so
    // 4036 here and 4000 at offset 40.
    WriteLE32(field, 0, data + WAV_HEADER_SIZE - 8);
    if (std::fseek(recorder.file, 4, SEEK_SET) != 0 || std::fwrite(field, 1, 4, recorder.file) != 4)
        Fail("the header could not be finished");
    WriteLE32(field, 0, data);
    if (std::fseek(recorder.file, 40, SEEK_SET) != 0 || std::fwrite(field, 1, 4, recorder.file) != 4)
        Fail("the header could not be finished");
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    if (std::fclose(recorder.file) != 0) Fail("the file could not be closed");
    recorder.file = nullptr;
    wavRecorderOpen = false;
    return !recorder.failed;
}

bool WavRecorder_WriteFailed() {
    return recorder.failed;
}

void WavRecorder_Write(const s16* samples, u32 count, int mode) {
    if (!recorder.file || mode != recorder.mode || recorder.failed || count == 0) return;
    u64 bytes = (u64)count * 4;
    // A block that would pass the limit is dropped whole, not cut to fit.
    if (recorder.dataBytes + bytes > WAV_MAX_DATA) {
        Fail("the recording reached the largest size a WAV file can describe");
        return;
    }
    errno = 0;
    const size_t written = std::fwrite(samples, 1, (size_t)bytes, recorder.file);
    // Only whole stereo samples count.
    recorder.dataBytes += written & ~(size_t)3;
    if (written != bytes) {
        Fail("the file could not be written");
        if (written & 3) std::fseek(recorder.file, (long)(WAV_HEADER_SIZE + recorder.dataBytes), SEEK_SET);
    }
}
