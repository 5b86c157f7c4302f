#pragma once
// AVI recording of both screens and the sound through FFmpeg: lossless FFV1 video at the
// console's frame rate (33513982 / 560190) and 16-bit stereo PCM at 44100 Hz.
#include <string>
#include <vector>
#include "types.h"

class FramePages;
struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;

class AviRecorder {
  public:
    AviRecorder() = default;
    ~AviRecorder(); // finishes the file
    AviRecorder(const AviRecorder&) = delete;
    AviRecorder& operator=(const AviRecorder&) = delete;

    // The picture size of one screen; empty on success, else the reason.
    std::string Open(const std::string& path, u32 width, u32 height);
    bool IsOpen() const { return format != nullptr; }
    void BeginFrame() { audioBytes = 0; }
    // During the frame: the sound of the frame; what does not fit the frame's slot is dropped.
    void AddAudio(const s16* samples, u32 sampleFrames);
    // After the frame: the newest picture and the frame's sound.
    void AddFrame(FramePages& pages);
    void Close();

    // Bytes of sound one frame's slot holds (two frames' worth at the nominal rate).
    static constexpr u32 AUDIO_SLOT_BYTES = 5880;
    u32 AudioBytesThisFrame() const { return audioBytes; }

  private:
    bool WriteVideo();
    bool WriteAudio();
    bool Drain(AVCodecContext* codec, AVStream* stream);
    void Fail();

    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    u32 width = 0, height = 0;
    s64 videoPts = 0, audioPts = 0;
    u8 audioSlot[AUDIO_SLOT_BYTES] = {};
    u32 audioBytes = 0;
    bool headerWritten = false;
};
