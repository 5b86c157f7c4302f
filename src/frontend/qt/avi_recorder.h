#pragma once
// AVI recording of both screens and the sound through FFmpeg: lossless FFV1 video at the
// console's frame rate (33513982 / 560190) and 16-bit stereo PCM at 44100 Hz.
//
// The emulation thread only copies each frame's picture and sound into a slot of a pool; a
// writer thread converts, encodes and writes the queued slots in order, so the emulation never
// waits for the disk unless the whole pool (up to 180 frames) is queued. A file that could pass
// the part limit (2 GB) ends, and the recording goes on in NAME_part2.EXT, NAME_part3.EXT, ...
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "types.h"

class FramePages;
struct AviPart;

class AviRecorder {
  public:
    AviRecorder();
    ~AviRecorder(); // finishes the file
    AviRecorder(const AviRecorder&) = delete;
    AviRecorder& operator=(const AviRecorder&) = delete;

    // The picture size of one screen; empty on success, else the reason.
    std::string Open(const std::string& path, u32 width, u32 height);
    // Why path cannot hold a recording (empty when it can): an AVI file is written over at its
    // start when it ends and goes on past 2 GB in files named after it, so it is a file (no
    // device, folder or pipe) whose name has an extension.
    static std::string CheckPath(const std::string& path);
    // False once a write failed (the file is then closed) or before Open.
    bool IsOpen() const { return open && !failed.load(std::memory_order_acquire); }
    // Before the frame: takes the next free slot (waits only while every slot is queued).
    void BeginFrame();
    // During the frame: the sound of the frame; what does not fit the frame's slot is dropped.
    void AddAudio(const s16* samples, u32 sampleFrames);
    // After the frame: the newest picture and the frame's sound go to the writer.
    void AddFrame(FramePages& pages);
    // The frame's picture, both screens (upper first) of width x height each; a picture of
    // another size than the file's is left out. EndFrame then hands the frame to the writer.
    void AddPicture(const void* pixels, u32 width, u32 height, bool rgba8888);
    void EndFrame();
    // Writes what is queued and finishes the file.
    void Close();
    // The reason the last write failed (empty while none did).
    std::string FailureReason();

    // Bytes of sound one frame's slot holds (two frames' worth at the nominal rate).
    static constexpr u32 AUDIO_SLOT_BYTES = 5880;
    u32 AudioBytesThisFrame() const { return pool.empty() ? audioBytes : pool[current].audioBytes; }
    // A part ends before its size could pass this.
    static constexpr u64 PART_LIMIT = 0x7FFFFFFF;
    // For tests: a smaller limit, set before Open.
    void SetPartLimit(u64 bytes) { partLimit = bytes; }
    // Slots of a pool for frames of slotBytes (picture and sound): 1.5 GiB worth, 1 to 180.
    static u32 SlotCount(u64 slotBytes);
    // The file of part n (0 first): NAME.EXT, then NAME_part2.EXT for n = 1, and so on.
    static std::string PartName(const std::string& base, const std::string& extension, u32 part);
    // Files begun so far (the current one included).
    u32 PartsBegun() const { return partIndex + 1; }

  private:
    struct Slot {
        std::unique_ptr<u8[]> video; // both screens as published, 2 or 4 bytes a pixel
        bool hasPicture = false;
        bool rgba8888 = false;
        u32 audioBytes = 0;
        u8 audio[AUDIO_SLOT_BYTES];
    };
    void WriterLoop();
    bool WriteSlot(Slot& slot);
    void Abort(const std::string& why);

    std::unique_ptr<AviPart> part;
    std::string base, extension;
    u32 partIndex = 0;
    u64 partLimit = PART_LIMIT;
    u64 frameEstimate = 0;
    u32 width = 0, height = 0; // both screens
    bool open = false;

    std::vector<Slot> pool;
    u32 current = 0; // the slot the running frame fills
    u32 head = 0;    // the oldest queued slot
    u32 queued = 0;
    bool stopping = false;
    std::mutex lock; // the queue only; files are written outside it
    std::condition_variable queuedSignal, freeSignal;
    std::thread writer;
    std::atomic<bool> failed{false};
    std::string failure;
    u32 audioBytes = 0; // the sound of frames before Open
};
