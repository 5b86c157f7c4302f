/*
 * Produces the microphone channel one byte per call of Mic_Feed, from a loaded sample, a noise
 * loop, random bytes or captured sound. Captured sound takes two hops: the capture thread fills a
 * ring, then the emulation thread pumps whole blocks from it into two buffers that the feed reads.
 * WAV files are converted to the channel's format when loaded, so playback only indexes bytes.
 * Savestates carry the capture buffers and the positions, but not the sample list, the mode or the
 * selection.
 */
#include "host/microphone.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "utils/emufile.h"
#include "utils/files.h"

u32 micMode = MIC_MODE_INTERNAL_NOISE;
u8 micSampleSelection = 0;

namespace {

constexpr u8 INTERNAL_MIC_NOISE[32] = {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF5, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0x8E, 0xFF, 0xF4, 0xE1, 0xBF, 0x9A, 0x71, 0x58,
                                       0x5B, 0x5F, 0x62, 0xC2, 0x25, 0x05, 0x01, 0x01, 0x01, 0x01};
constexpr u32 CAPTURE_BYTES = MIC_CAPTURE_BLOCK;
// One sample file at most; a WAV cannot describe more in its 32-bit sizes anyway.
constexpr u64 MIC_FILE_MAX = 64ull << 20;

std::vector<std::vector<u8>> sampleList;
s32 samplePosition = 0;
s32 lastLevel = 0;
u8 captureBuffers[2][CAPTURE_BYTES];
// Counts half-samples, 0 to 8191: half of it indexes the capture buffer, and its low bit picks
// which part of the level Mic_Feed returns.
u16 readPosition = 0;
// They start opposite; the pump flips writeIndex after each block and the feed flips readIndex
// after each buffer, each at its own pace.
u8 writeIndex = 0, readIndex = 1;
bool movieActive = false;

// The capture ring: one producer (the capture thread) moves head, one consumer (the emulation
// thread) moves tail; both count bytes ever passed, so head - tail is the fill.
constexpr u32 RING_BYTES = 4 * CAPTURE_BYTES;
u8 ring[RING_BYTES];
// The counters may wrap: 2^32 is a multiple of RING_BYTES (16384), so both the remainder and head
// - tail stay right.
std::atomic<u32> ringHead{0}, ringTail{0};

u32 Le32(const u8* p) {
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}
u16 Le16(const u8* p) {
    return (u16)(p[0] | p[1] << 8);
}

void FillCapture() {
    std::memset(captureBuffers, 0x80, sizeof(captureBuffers));
    readPosition = 0;
    writeIndex = 0;
    readIndex = 1;
}

// Runs at static construction, because zero-initialised buffers would hold the lowest level, not
// silence.
struct CaptureInit {
    CaptureInit() { FillCapture(); }
} captureInit;

} // namespace

namespace {
struct WavFormat {
    u32 channels = 0, bits = 0, rate = 0;
    // Used as a divisor, so channels and bits must have passed the checks in Mic_ParseWav; 16-bit
    // stereo gives 4.
    u32 FrameBytes() const { return channels * bits / 8; }
};

// The bytes the microphone gets from a chunk of length bytes.
u64 ConvertedLength(size_t length, const WavFormat& f) {
    // A partial frame at the end is ignored. 44100 bytes of 8-bit mono at 22050 Hz give 44100 *
    // 16000 / 22050 = 32000 bytes.
    return (u64)(length / f.FrameBytes()) * MIC_CAPTURE_RATE / f.rate;
}

// One chunk's frames as the microphone takes them: 8-bit unsigned mono at MIC_CAPTURE_RATE,
// the channels mixed, linear between the source's frames.
std::vector<u8> ConvertForMicrophone(const u8* p, size_t length, const WavFormat& f) {
    const size_t frames = length / f.FrameBytes();
    // Averages a frame's channels on a signed 16-bit scale: an 8-bit 0x80 becomes 0 and 0xFF
    // becomes 32512.
    auto at = [&](size_t frame) {
        s32 sum = 0;
        for (u32 c = 0; c < f.channels; c++) {
            const u8* q = p + frame * f.FrameBytes() + c * (f.bits / 8);
            sum += f.bits == 8 ? (s32)(q[0] - 128) * 256 : (s32)(s16)(q[0] | q[1] << 8);
        }
        return sum / (s32)f.channels;
    };
    const u64 outCount = ConvertedLength(length, f);
    std::vector<u8> out((size_t)outCount);
    for (u64 i = 0; i < outCount; i++) {
        // The source position: frame k and frac/65536 of the way to the next.
        const u64 q = i * f.rate;
        // At 44100 Hz, i = 1 gives q = 44100, so k = 2 and frac = 12100 * 65536 / 16000 = 49561,
        // about three quarters of the way to frame 3.
        const size_t k = (size_t)(q / MIC_CAPTURE_RATE);
        const s32 frac = (s32)((q % MIC_CAPTURE_RATE) * 65536 / MIC_CAPTURE_RATE);
        // The last frame has no successor, so its level is held.
        const s32 a = at(k), b = k + 1 < frames ? at(k + 1) : a;
        // The product needs 64 bits: b - a can reach 65535 and frac nearly 65536.
        const s32 v = a + (s32)(((s64)(b - a) * frac) >> 16);
        // Back to unsigned: 0 becomes 0x80, -32768 becomes 0 and 32767 becomes 255.
        out[(size_t)i] = (u8)((v + 32768) >> 8);
    }
    return out;
}
} // namespace

// Walks the chunks twice, first for the format and then for the sound, so a data chunk standing
// before the format chunk is still converted.
bool Mic_ParseWav(const u8* data, size_t size, std::vector<std::vector<u8>>& samples, std::string& why) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || Le32(data + 4) == 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0) {
        why = "not a valid RIFF WAVE file";
        return false;
    }
    // The format chunk first, then every data chunk; sizes are checked against what is there.
    WavFormat format;
    bool formatSeen = false;
    for (size_t at = 12; at + 8 <= size;) {
        const u32 len = Le32(data + at + 4);
        if (std::memcmp(data + at, "fmt ", 4) == 0 && len >= 16) {
            if (at + 8 + 16 > size) break;
            const u8* f = data + at + 8;
            const u16 tag = Le16(f);
            // The extensible form names its sample format in a GUID whose first bytes give it.
            const bool extensiblePcm = tag == 0xFFFE && len >= 40 && at + 8 + 26 <= size && Le16(f + 24) == 1;
            format = {Le16(f + 2), Le16(f + 14), Le32(f + 4)};
            if ((tag != 1 && !extensiblePcm) || (format.channels != 1 && format.channels != 2) ||
                (format.bits != 8 && format.bits != 16) || format.rate == 0) {
                why = "not a valid RIFF WAVE file; must be PCM of 8 or 16 bits, mono or stereo";
                return false;
            }
            formatSeen = true;
            break;
        }
        // Compared by subtraction, which cannot wrap because the loop condition keeps at + 8
        // within size.
        if (len > size - at - 8) break;
        at += 8 + (size_t)len;
    }
    if (!formatSeen) {
        why = "not a valid RIFF WAVE file: no format chunk";
        return false;
    }
    size_t appended = 0;
    u64 total = 0;
    auto refuse = [&](const char* text) {
        why = text;
        // Removes only what this call appended; samples the caller already had stay.
        samples.resize(samples.size() - appended);
        return false;
    };
    for (size_t at = 12; at + 8 <= size;) {
        const u32 len = Le32(data + at + 4);
        const bool isData = std::memcmp(data + at, "data", 4) == 0;
        // An empty data chunk fails the whole file, while other empty chunks are stepped over.
        if (len > size - at - 8 || (isData && len == 0))
            return refuse("not a valid WAVE file: a chunk is cut short or empty");
        if (isData) {
            const u64 n = ConvertedLength(len, format);
            // Reached when len holds no whole frame, such as 3 bytes of 16-bit stereo, or when a
            // high source rate rounds the result down to nothing.
            if (n == 0) return refuse("not a valid WAVE file: a chunk is cut short or empty");
            // Counted before it is made: a very low rate would stretch a small file to gigabytes.
            total += n;
            // 64 MiB at 16000 bytes a second is about 4194 seconds, or 70 minutes.
            if (total > MIC_FILE_MAX) return refuse("not a usable WAVE file: more than an hour of sound");
            samples.push_back(ConvertForMicrophone(data + at + 8, len, format));
            appended++;
        }
        at += 8 + (size_t)len;
    }
    if (appended == 0) {
        why = "not a valid WAVE file: no sound data";
        return false;
    }
    return true;
}

// The old list is gone even when the load then fails.
bool Mic_LoadSamples(const std::string& path, std::string& why) {
    sampleList.clear();
    samplePosition = 0;
    micSampleSelection = 0;
    if (path.empty()) return true;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        why = "the sample file has no extension";
        return false;
    }
    auto loadOne = [&](const std::string& p) {
        std::vector<u8> bytes;
        if (!ReadFileToVector(p, bytes, MIC_FILE_MAX, &why)) return false;
        // Parsed into a local list first, so a file that fails adds nothing to sampleList.
        std::vector<std::vector<u8>> got;
        if (!Mic_ParseWav(bytes.data(), bytes.size(), got, why)) return false;
        for (auto& s : got)
            sampleList.push_back(std::move(s));
        return true;
    };
    if (dot >= 2 && path.compare(dot - 2, 2, "_0") == 0) {
        // For "a_0.wav" dot is 3 and base becomes "a_", to which each number is added.
        const std::string base = path.substr(0, dot - 1);
        for (int i = 0; i < 255; i++) {
            const std::string p = base + std::to_string(i) + ".wav";
            std::printf("Trying sample %s\n", p.c_str());
            // An unreadable or invalid file ends the series just as a missing one does; it is a
            // failure only for number 0. Otherwise why may hold text although the result is true.
            if (!loadOne(p)) return i > 0;
        }
        return true;
    }
    return loadOne(path);
}

const std::vector<std::vector<u8>>& Mic_Samples() {
    return sampleList;
}

// The selection is left as it was and may lie past the new list; Mic_Feed plays silence then.
void Mic_SetSamples(const std::vector<std::vector<u8>>& samples) {
    sampleList = samples;
    samplePosition = 0;
}

// Physical mode ignores held. In the other modes a non-empty sample list wins over the noise
// sources, whatever micMode says.
u8 Mic_Feed(bool held) {
    u32 v;
    if (micMode == MIC_MODE_PHYSICAL) {
        v = movieActive ? 0x80 : captureBuffers[readIndex & 1][readPosition / 2];
    } else if (!held) {
        // Letting go of the key rewinds, so the next press starts from the beginning.
        samplePosition = 0;
        v = 0x80;
    } else if (!sampleList.empty()) {
        // A selection past the list (a movie of another list) plays silence.
        const std::vector<u8>* s =
            micSampleSelection < sampleList.size() ? &sampleList[micSampleSelection] : nullptr;
        const s32 end = s ? (s32)(s->size() * 2) : 0;
        if (!s || samplePosition >= end) {
            v = 0x80;
        } else {
            const u8 b = (*s)[(size_t)samplePosition / 2];
            v = b == 0 ? 1 : b == 255 ? 254 : b;
            // The position then rests at end, so the message appears once and silence follows
            // until the key is released.
            if (++samplePosition == end) std::printf("Ended mic sample %u\n", micSampleSelection);
        }
    } else {
        // With an empty list, MIC_MODE_SAMPLES also lands on the random bytes.
        v = micMode == MIC_MODE_INTERNAL_NOISE ? INTERNAL_MIC_NOISE[samplePosition / 2]
                                               : (u32)(std::rand() & 0xFF);
        if (++samplePosition >= 64) samplePosition = 0;
    }
    lastLevel = (s32)v;
    // The level is spread over two bytes as v << 7, high byte first: 0x81 gives 0x40, then 0x80.
    const u8 out = (readPosition & 1) == 0 ? (u8)(v >> 1) : (u8)((v << 7) & 0xFF);
    // Advances in every mode, because its low bit picks the half for samples and noise too.
    if (++readPosition >= 2 * CAPTURE_BYTES) {
        readIndex ^= 1;
        readPosition = 0;
    }
    return out;
}

void Mic_Reset() {
    samplePosition = 0;
    if (micMode == MIC_MODE_PHYSICAL) FillCapture();
}

u8 Mic_SelectNextSample() {
    if (micSampleSelection != 255) {
        const size_t n = sampleList.size();
        // With three samples, 1 steps to 2, 2 stays, and an out-of-range 7 comes back to 2; an
        // empty list gives 0.
        micSampleSelection =
            (size_t)micSampleSelection + 1 < n ? (u8)(micSampleSelection + 1) : (u8)(n ? n - 1 : 0);
    }
    return micSampleSelection;
}

u8 Mic_SelectPreviousSample() {
    if (micSampleSelection > 0) micSampleSelection--;
    return micSampleSelection;
}

void Mic_PushCapture(const u8* data, size_t length) {
    const u32 head = ringHead.load(std::memory_order_relaxed);
    // Acquire pairs with the release in Mic_PumpCapture: space counted as free is no longer being
    // read. The head is this thread's own, so relaxed is enough there.
    const u32 tail = ringTail.load(std::memory_order_acquire);
    const u32 room = RING_BYTES - (head - tail);
    const u32 n = length < room ? (u32)length : room;
    const u32 at = head % RING_BYTES;
    // Splits a copy that crosses the ring's end: at = 16000 and n = 1000 put 384 bytes there and
    // 616 at the start.
    const u32 first = n < RING_BYTES - at ? n : RING_BYTES - at;
    std::memcpy(ring + at, data, first);
    std::memcpy(ring, data + first, n - first);
    // Stored after the copies, so the consumer never sees a count whose bytes are not yet written.
    ringHead.store(head + n, std::memory_order_release);
}

void Mic_PumpCapture() {
    const u32 head = ringHead.load(std::memory_order_acquire);
    u32 tail = ringTail.load(std::memory_order_relaxed);
    // Whole blocks only; a partial one stays in the ring for a later pump.
    u32 blocks = (head - tail) / CAPTURE_BYTES;
    // Older blocks than the newest two would only be overwritten at once.
    if (blocks > 2) {
        tail += (blocks - 2) * CAPTURE_BYTES;
        blocks = 2;
    }
    for (; blocks > 0; blocks--) {
        const u32 at = tail % RING_BYTES;
        // Mic_ResetCapture can leave the tail off a block boundary, so a block may straddle the
        // ring's end.
        const u32 first = CAPTURE_BYTES < RING_BYTES - at ? CAPTURE_BYTES : RING_BYTES - at;
        std::memcpy(captureBuffers[writeIndex], ring + at, first);
        std::memcpy(captureBuffers[writeIndex] + first, ring, CAPTURE_BYTES - first);
        writeIndex ^= 1;
        tail += CAPTURE_BYTES;
    }
    ringTail.store(tail, std::memory_order_release);
}

void Mic_ResetCapture() {
    FillCapture();
    // Empties the ring by moving the tail, since the head belongs to the capture thread. This is
    // therefore a consumer-side call.
    ringTail.store(ringHead.load(std::memory_order_acquire), std::memory_order_release);
}

void Mic_SetMovieActive(bool active) {
    movieActive = active;
}

// The field order must match LoadMicState, and the leading 1 is the version it tests.
void SaveMicState(EMUFILE& os) {
    os.WriteU32(1);
    os.Write(captureBuffers, sizeof(captureBuffers));
    os.WriteU16(readPosition);
    os.WriteU8(writeIndex);
    os.WriteU8(readIndex);
    os.WriteS32(samplePosition);
}

bool LoadMicState(EMUFILE& is, u32 size) {
    u32 version;
    if (!is.ReadU32(version)) return false;
    // Another version is skipped, not refused: 4 bytes are already read, so size - 4 remain. The
    // current state stays as it is.
    if (version != 1) return size < 4 || is.Seek((s64)size - 4, SEEK_CUR) == 0;
    u8 buffers[2][CAPTURE_BYTES];
    u16 pos;
    u8 w, r;
    s32 sp;
    // Each field only when it came whole; indexes and positions kept in range for the reads.
    if (is.Read(buffers, sizeof(buffers)) == sizeof(buffers))
        std::memcpy(captureBuffers, buffers, sizeof(buffers));
    if (is.ReadU16(pos)) readPosition = (u16)(pos % (2 * CAPTURE_BYTES));
    if (is.ReadU8(w)) writeIndex = w & 1;
    if (is.ReadU8(r)) readIndex = r & 1;
    if (is.ReadS32(sp)) samplePosition = sp < 0 ? 0 : sp;
    return true;
}
