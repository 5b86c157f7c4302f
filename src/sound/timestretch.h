#pragma once
// State of the time-stretching synchroniser: the ring the host output reads, the packet being
// filled, the stretcher and the tempo controller.
#include <memory>

#include "sound/audio_sync.h"

namespace soundtouch {
class SoundTouch;
}

struct StereoFrame32 {
    s32 left;
    s32 right;
};

struct TimeStretchBuffer {
    static constexpr s32 SIZE = 14336;
    static constexpr s32 PACKET = 512;

    // False (after its message) when an allocation failed; the synchroniser then plays silence.
    bool Init();
    void InitStretcher();
    void Release();
    bool Ready() const { return stretcher != nullptr; }
    void Enqueue(StereoFrame16 f);
    void StretchPacket();
    void AppendSamples(s32 n);
    void ReadPacket(StereoFrame16* out);
    void UpdateTempo();
    void ResetTempo();
    float Fullness() const { return ((float)(buffered + predicted) - SIZE / 2) / (SIZE / 2); }
    void AddPrediction(s32 n) { predicted += n; }
    static s32 AlignToPacket(s32 x) { return (x + PACKET - 1) & ~(PACKET - 1); }

    std::unique_ptr<StereoFrame32[]> ring;
    s32 readPosition = 0;
    s32 writePosition = 0;
    s32 buffered = 0;
    s32 predicted = 0;
    bool frozen = false;
    std::unique_ptr<StereoFrame32[]> packet;
    std::unique_ptr<float[]> floats;
    s32 fillPosition = 0;
    std::unique_ptr<soundtouch::SoundTouch> stretcher;
    float emergencyAdjust = 1.0f;
    float tempo = 1.0f;
    float lastFullness = 0.0f;
    float smoothedAdjust = 0.0f;
    s32 freezeCountdown = 16;
    s32 stretchedPackets = 0;
    s32 normalPackets = 0;
    s32 reportCounter = 0;

    ~TimeStretchBuffer();

  private:
    void ReadFrames(StereoFrame16* out, s32 k);
    // Tempo 1.0 and the controller as at its start.
    void ResetController();
};
