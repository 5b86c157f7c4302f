// The time-stretching synchroniser: packets of 512 frames pass through SoundTouch, whose tempo
// a small controller steers from the fill level of a ring buffer that the host output reads.
#include <SoundTouch.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "sound/audio_sync.h"
#include "sound/timestretch.h"

// Can be called again, as it releases the old buffers first. If one allocation fails, all are
// released, so no half-built set remains.
bool TimeStretchBuffer::Init() {
    Release();
    readPosition = writePosition = buffered = 0;
    frozen = false;
    fillPosition = 0;
    ring.reset(new (std::nothrow) StereoFrame32[SIZE]());
    packet.reset(new (std::nothrow) StereoFrame32[PACKET]());
    floats.reset(new (std::nothrow) float[PACKET * 2]());
    stretcher.reset(new (std::nothrow) soundtouch::SoundTouch());
    if (!ring || !packet || !floats || !stretcher) {
        std::printf("Out of memory error occurred while initializing SPU2.\n");
        Release();
        return false;
    }
    InitStretcher();
    return true;
}

void TimeStretchBuffer::InitStretcher() {
    stretcher->setSampleRate(44100);
    stretcher->setChannels(2);
    stretcher->setSetting(SETTING_USE_QUICKSEEK, 0);
    stretcher->setSetting(SETTING_USE_AA_FILTER, 0);
    ResetController();
}

// Puts the controller at normal speed. The ring and its positions are not touched.
void TimeStretchBuffer::ResetController() {
    stretcher->setTempo(1.0);
    emergencyAdjust = 1.0f;
    tempo = 1.0f;
    lastFullness = 0.0f;
    smoothedAdjust = 0.0f;
    freezeCountdown = 16;
    predicted = 0;
}

void TimeStretchBuffer::Release() {
    stretcher.reset();
    ring.reset();
    packet.reset();
    floats.reset();
}

void TimeStretchBuffer::Enqueue(StereoFrame16 f) {
    // The 16-bit values are widened without scaling.
    packet[fillPosition] = StereoFrame32{f.left, f.right};
    if (++fillPosition == PACKET) {
        fillPosition = 0;
        StretchPacket();
    }
}

void TimeStretchBuffer::StretchPacket() {
    // The output expected from this packet: 256 frames at tempo 2. SoundTouch can hold input back
    // for a while, and without this estimate the ring would look emptier than it soon will be.
    predicted += (s32)(512.0f / tempo);
    // The same factor is undone after stretching, so a sample of 16384 comes back at its own
    // level.
    const float toFloat = 1.0f / 2147483648.0f;
    for (s32 i = 0; i < PACKET; i++) {
        floats[2 * i] = (float)packet[i].left * toFloat;
        floats[2 * i + 1] = (float)packet[i].right * toFloat;
    }
    stretcher->putSamples(floats.get(), PACKET);
    bool received = false;
    for (;;) {
        // The float and packet buffers are reused for the output, as putSamples has already taken
        // the input. One packet in may give none or several blocks out.
        const s32 count = (s32)stretcher->receiveSamples(floats.get(), PACKET);
        if (count == 0) break;
        received = true;
        for (s32 i = 0; i < count; i++) {
            packet[i].left = (s32)(floats[2 * i] * 2147483648.0f);
            packet[i].right = (s32)(floats[2 * i + 1] * 2147483648.0f);
        }
        AppendSamples(count);
    }
    UpdateTempo();
    if (received && ++reportCounter > 300) {
        const s32 total = stretchedPackets + normalPackets;
        std::printf(" * SPU2 > Timestretch Stats > %d%% of packets stretched.\n",
                    total ? stretchedPackets * 100 / total : 0);
        stretchedPackets = normalPackets = reportCounter = 0;
    }
}

void TimeStretchBuffer::AppendSamples(s32 n) {
    // Real output has arrived, so the estimate is dropped.
    predicted = 0;
    // With no room left, the oldest 1024 frames are thrown away and the tempo is raised, which
    // makes later packets shorter.
    if (SIZE - buffered < n) {
        emergencyAdjust *= 1.12f;
        tempo = std::fmin(tempo * 1.4f, 7.5f);
        stretcher->setTempo(tempo);
        readPosition = (readPosition + 1024) % SIZE;
        buffered -= 1024;
        std::printf(" * SPU2 > Overrun Compensation (%d packets tossed)\n", 1024 / PACKET);
        lastFullness = 0.0f;
    }
    buffered += n;
    for (s32 i = 0; i < n; i++) {
        ring[writePosition] = packet[i];
        writePosition = (writePosition + 1) % SIZE;
    }
}

void TimeStretchBuffer::ReadFrames(StereoFrame16* out, s32 k) {
    for (s32 i = 0; i < k; i++) {
        out[i] = StereoFrame16{(s16)ring[readPosition].left, (s16)ring[readPosition].right};
        readPosition = (readPosition + 1) % SIZE;
    }
    buffered -= k;
}

// Writes at most one packet and leaves the rest of out untouched, so the caller must pass zeroed
// frames to get silence there.
void TimeStretchBuffer::ReadPacket(StereoFrame16* out) {
    if (frozen) {
        // After an underrun nothing is handed out until about a tenth of the ring is filled;
        // otherwise playback would break up again at once.
        const s32 need = AlignToPacket((s32)(SIZE * 0.1));
        if (buffered < need) return;
        frozen = false;
        std::printf(" * SPU2 > Underrun compensation (%d packets buffered)\n", need / PACKET);
        lastFullness = 0.0f;
        ReadFrames(out, PACKET);
        return;
    }
    // Hands out what is left and lowers the tempo, so that later packets yield more frames.
    if (buffered < PACKET) {
        frozen = true;
        emergencyAdjust *= 0.88f;
        tempo = std::fmax(tempo * 0.7f, 0.1f);
        stretcher->setTempo(tempo);
        ReadFrames(out, buffered);
        return;
    }
    ReadFrames(out, PACKET);
}

void TimeStretchBuffer::UpdateTempo() {
    // With the countdown at 16, the first 15 calls after a reset return here.
    if (--freezeCountdown > 0) return;
    const s32 half = SIZE / 2;
    // -1 is an empty ring, 0 half full and 1 full.
    const float fullness = ((float)(buffered + predicted) - half) / half;
    const float change = fullness - lastFullness;
    float dyn = change * 0.75f;
    // A level already moving back to the middle needs no extra push.
    if (fullness * dyn < 0) dyn = 0;
    // Written as "not inside" so that a value that is not a number counts as outside.
    const bool outside = !(emergencyAdjust >= 0.965f && emergencyAdjust <= 1.06f) ||
                         !(change >= -0.38f && change <= 0.54f) ||
                         !(fullness >= -0.32f && fullness <= 0.39f) || !(tempo >= 0.89f && tempo <= 1.19f);
    float adjust = 0.0f;
    if (outside) {
        // The cube keeps the sign and grows quickly: fullness 0.5 gives about 0.227, and -0.5
        // gives -0.227.
        const double t = fullness * 2.99;
        adjust = (float)(t * t * (t * 0.068));
    }
    smoothedAdjust = smoothedAdjust * 0.25f + adjust * 0.75f;
    lastFullness = fullness;
    const float e = emergencyAdjust;
    const float newE = e + (smoothedAdjust + dyn) * e * 0.03f;
    const float newTempo = smoothedAdjust * e + newE;
    // Close to normal speed the tempo returns to exactly 1 in two steps: 1.4 first becomes 1.2,
    // and a later call that lands here again sets 1.
    if (newTempo >= 0.97f && newTempo <= 1.045f) {
        if (e != 1.0f) {
            emergencyAdjust = 1.0f;
            tempo = (tempo + 1.0f) * 0.5f;
            stretcher->setTempo(tempo);
        } else {
            if (tempo != 1.0f) {
                tempo = 1.0f;
                stretcher->setTempo(tempo);
            }
            normalPackets++;
        }
        return;
    }
    emergencyAdjust = std::fmin(std::fmax(newE, 0.15f), 7.5f);
    // The comparison is arranged so that not-a-number also ends at 0.1.
    tempo = newTempo >= 0.1f ? std::fmin(newTempo, 10.0f) : 0.1f;
    stretcher->setTempo(tempo);
    stretchedPackets++;
}

void TimeStretchBuffer::ResetTempo() {
    // Discards the samples inside SoundTouch; frames already in the ring are still played.
    stretcher->clear();
    ResetController();
}

TimeStretchBuffer::~TimeStretchBuffer() = default;

TimeStretchSynchronizer::TimeStretchSynchronizer() : buffer(new TimeStretchBuffer()) {
    // A failed Init is not reported here. Ready() tells, pushSamples then drops its frames and
    // pullSamples delivers silence.
    buffer->Init();
}

TimeStretchSynchronizer::~TimeStretchSynchronizer() = default;

bool TimeStretchSynchronizer::Ready() const {
    return buffer->Ready();
}

void TimeStretchSynchronizer::pushSamples(const StereoFrame16* frames, u32 n) {
    if (!buffer->Ready()) return;
    for (u32 i = 0; i < n; i++)
        buffer->Enqueue(frames[i]);
}

// Always delivers n frames. The queue keeps what remains of a packet, so n need not be a multiple
// of the packet size.
s32 TimeStretchSynchronizer::pullSamples(StereoFrame16* out, u32 n) {
    for (u32 i = 0; i < n; i++) {
        // Left and right are queued and taken in pairs, so one check per frame is enough.
        if (queue.empty()) {
            StereoFrame16 p[TimeStretchBuffer::PACKET] = {};
            if (buffer->Ready()) buffer->ReadPacket(p);
            for (const StereoFrame16& f : p) {
                queue.push_back(f.left);
                queue.push_back(f.right);
            }
        }
        out[i].left = queue.front();
        queue.pop_front();
        out[i].right = queue.front();
        queue.pop_front();
    }
    return (s32)n;
}
