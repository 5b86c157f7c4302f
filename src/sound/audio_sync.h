#pragma once
// Synchronisers between the emulated sound, produced line by line, and the host output, which
// takes samples at its own pace (synch mode 1). Counts are in stereo frames.
#include <deque>
#include <memory>
#include <vector>

#include "types.h"

struct StereoFrame16 {
    s16 left;
    s16 right;
};
static_assert(sizeof(StereoFrame16) == 4, "frames are packed s16 pairs");

class AudioSynchronizer {
  public:
    virtual ~AudioSynchronizer() = default;
    // Queues n frames; never blocks or drops.
    virtual void pushSamples(const StereoFrame16* frames, u32 n) = 0;
    // Writes at most n frames and returns how many.
    virtual s32 pullSamples(StereoFrame16* buffer, u32 n) = 0;
};

enum SynchMethod : int { SYNCH_METHOD_PINGPONG = 0, SYNCH_METHOD_ADAPTIVE = 1, SYNCH_METHOD_TIMESTRETCH = 2 };

// Null for a method outside 0-2.
std::unique_ptr<AudioSynchronizer> AudioSynchronizer_Create(int method);

// Plays the queue straight while it is moderate, crossfades it shorter when too much is queued
// and plays a window of it back and forth when too little is.
class PingPongSynchronizer final : public AudioSynchronizer {
  public:
    void pushSamples(const StereoFrame16* frames, u32 n) override;
    s32 pullSamples(StereoFrame16* buffer, u32 n) override;
    size_t Queued() const { return queue.size(); }

  private:
    std::vector<StereoFrame16> queue;
};

// Resamples the queue with a read rate that follows the average queue length to its target.
class RateAdjuster {
  public:
    void Push(StereoFrame16 f) {
        queue.push_back(f);
        queued++;
    }
    s32 Queued() const { return queued; }
    StereoFrame16 Next();
    float Rate() const { return rate; }

  private:
    float rate = 1.0f;
    float cursor = 0.0f;
    s32 target = 600;
    std::deque<StereoFrame16> queue;
    s32 queued = 0;
    StereoFrame16 current{0, 0};
    std::deque<s32> history;
    s64 historySum = 0;
    u32 historyLength = 80000;
};

class AdaptiveRateSynchronizer final : public AudioSynchronizer {
  public:
    void pushSamples(const StereoFrame16* frames, u32 n) override;
    s32 pullSamples(StereoFrame16* buffer, u32 n) override;
    const RateAdjuster& Adjuster() const { return adjuster; }

  private:
    bool started = false;
    RateAdjuster adjuster;
};

struct TimeStretchBuffer;

// Changes the tempo without the pitch, so that the sound follows the emulation's speed.
class TimeStretchSynchronizer final : public AudioSynchronizer {
  public:
    TimeStretchSynchronizer();
    ~TimeStretchSynchronizer() override;
    void pushSamples(const StereoFrame16* frames, u32 n) override;
    s32 pullSamples(StereoFrame16* buffer, u32 n) override;
    // False when the stretcher or its buffers could not be made; the synchroniser then
    // plays silence.
    bool Ready() const;
    TimeStretchBuffer& Buffer() { return *buffer; }

  private:
    std::unique_ptr<TimeStretchBuffer> buffer;
    std::deque<s16> queue;
};
