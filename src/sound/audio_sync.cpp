// The ping-pong and adaptive-rate synchronisers, and the choice of synchroniser by method.
#include "sound/audio_sync.h"

#include <algorithm>
#include <cstdlib>

std::unique_ptr<AudioSynchronizer> AudioSynchronizer_Create(int method) {
    switch (method) {
    case SYNCH_METHOD_PINGPONG:
        return std::make_unique<PingPongSynchronizer>();
    case SYNCH_METHOD_ADAPTIVE:
        return std::make_unique<AdaptiveRateSynchronizer>();
    case SYNCH_METHOD_TIMESTRETCH:
        return std::make_unique<TimeStretchSynchronizer>();
    default:
        return nullptr;
    }
}

void PingPongSynchronizer::pushSamples(const StereoFrame16* frames, u32 n) {
    queue.insert(queue.end(), frames, frames + n);
}

namespace {

// Folds an index into a window of n, forwards then backwards.
s32 PingPong(s32 x, s32 n) {
    // One period is a pass forwards and one back, with both end frames doubled: for n = 4, indices
    // 0 to 7 give 0 1 2 3 3 2 1 0. The remainder of a negative x is negative, so -1 becomes 7 and
    // folds to 0.
    const s32 period = 2 * n;
    s32 r = x % period;
    if (r < 0) r += period;
    return r < n ? r : period - r - 1;
}

s32 FrameDiff(const StereoFrame16& a, const StereoFrame16& b) {
    return std::abs(a.left - b.left) + std::abs(a.right - b.right);
}

} // namespace

s32 PingPongSynchronizer::pullSamples(StereoFrame16* buffer, u32 wantedCount) {
    // Both counts are rounded down to even; an odd last frame stays queued for a later pull.
    const s32 queued = (s32)(queue.size() & ~(size_t)1);
    const s32 a = (s32)(std::min<u32>(wantedCount, 0x7FFFFFFE) & ~1u);
    // Returning 0 lets the queue build up. More than 512 frames also keeps the two 128-frame
    // searches below from meeting, so the window is never empty.
    if (queued <= 512 || a <= 0) return 0;
    const StereoFrame16* q = queue.data();

    if (queued <= 900 && a <= 2 * queued) {
        const s32 k = std::min(a, queued);
        std::copy(q, q + k, buffer);
        queue.erase(queue.begin(), queue.begin() + k);
        return k;
    }

    if (a <= queued) {
        // Too much queued: crossfade the whole queue into a frames.
        buffer[0] = q[0];
        // The weight moves from the queue's head to its tail. With 1000 queued and a = 736, frame
        // 368 is half q[368] and half q[632], and the last frame leans almost wholly on q[999], so
        // the next pull follows on smoothly.
        for (s32 i = 1; i < a; i++) {
            const s32 j = i + queued - a;
            buffer[i].left = (s16)(((s64)q[i].left * (a - i) + (s64)q[j].left * i) / a);
            buffer[i].right = (s16)(((s64)q[i].right * (a - i) + (s64)q[j].right * i) / a);
        }
        queue.erase(queue.begin(), queue.begin() + queued);
        return a;
    }

    // Too little queued: play a window back and forth, joined where neighbours differ least.
    s32 bestStart = 0, bestDiff = 99999999;
    for (s32 i = 0; i < 128; i += 2) {
        const s32 d = FrameDiff(q[i], q[i + 1]);
        if (d < bestDiff) {
            bestDiff = d;
            bestStart = i;
        }
    }
    s32 bestEnd = queued;
    bestDiff = 99999999;
    // Searches back from the end; bestEnd is one past the chosen frame, so the window's last frame
    // is q[i].
    for (s32 i = queued - 3; i > queued - 131; i -= 2) {
        const s32 d = FrameDiff(q[i], q[i + 1]);
        if (d < bestDiff) {
            bestDiff = d;
            bestEnd = i + 1;
        }
    }
    const s32 extra = queued - bestEnd;
    const s32 w = bestEnd - bestStart;
    s32 size = w;
    // Grows by whole return trips, so the window still ends on its last frame. With w = 600, 100
    // frames before and after it and a = 2000, size goes from 600 to 1800 and the total is exactly
    // 2000.
    while (size + 2 * w + bestStart + extra <= a)
        size += 2 * w;

    StereoFrame16* out = buffer;
    out = std::copy(q, q + bestStart, out);
    const StereoFrame16* win = q + bestStart;
    const s32 available = (s32)queue.size() - bestStart;
    auto at = [&](s32 index) { return win[std::clamp(index, 0, available - 1)]; };

    const s32 midX = size >> 1;
    const s32 midY = w >> 1;
    s32 off = w / 2;
    s32 prev = 999999;
    for (;;) {
        const s32 v = std::abs(PingPong(midX - off, w) - midY) - off;
        if (prev != 999999 && (((v > 0) != (prev > 0)) || ((v < 0) != (prev < 0)))) {
            if ((v + prev) & 1) off += 1;
            break;
        }
        prev = v;
        if (--off < 0) {
            off = 0;
            break;
        }
    }
    const s32 leftX = midX - off;
    const s32 rightX = midX + off;
    const s32 leftY = PingPong(leftX, w);
    const s32 rightY = (w - 1) - PingPong(size - 1 - rightX + 2 * w, w);
    for (s32 x = 0; x < leftX; x++)
        *out++ = at(PingPong(x, w));
    s32 y = leftY;
    s32 step = leftY < midY ? 1 : -1;
    for (s32 x = leftX; x < midX; x++, y += step)
        *out++ = at(y);
    step = rightY > midY ? 1 : -1;
    for (s32 x = midX; x < rightX; x++, y += step)
        *out++ = at(y);
    // Folds from the far end, so x = size - 1 gives w - 1 and the frames after the window follow
    // without a jump.
    for (s32 x = rightX; x < size; x++)
        *out++ = at((w - 1) - PingPong(size - 1 - x + 2 * w, w));
    for (s32 x = 0; x < extra; x++)
        *out++ = at(w + x);
    // The three parts add up to queued, however often the window was repeated.
    queue.erase(queue.begin(), queue.begin() + bestStart + w + extra);
    return size + bestStart + extra;
}

StereoFrame16 RateAdjuster::Next() {
    history.push_back(queued);
    historySum += queued;
    // The rate stays 1 until more than 80000 lengths are recorded. The running sum then gives the
    // average without a rescan: 1400 against a target of 600 gives 1 + 800 / 80000 = 1.01.
    if (history.size() > historyLength) {
        historySum -= history.front();
        history.pop_front();
        const s64 average = historySum / (s64)historyLength;
        if (average > target)
            rate = 1.0f + (float)(average - target) / (float)historyLength;
        else if (average < target)
            rate = 1.0f - (float)(target - average) / (float)historyLength;
        else
            rate = 1.0f;
    }
    if (queued == 0) return StereoFrame16{0, 0};
    cursor += rate;
    // Takes as many frames as the cursor has passed: at a rate above 1 a frame is sometimes
    // skipped, below 1 one is sometimes repeated.
    while (cursor > 1.0f) {
        cursor -= 1.0f;
        if (queued) {
            current = queue.front();
            queue.pop_front();
            queued--;
        }
    }
    return current;
}

void AdaptiveRateSynchronizer::pushSamples(const StereoFrame16* frames, u32 n) {
    for (u32 i = 0; i < n; i++)
        adjuster.Push(frames[i]);
}

s32 AdaptiveRateSynchronizer::pullSamples(StereoFrame16* buffer, u32 n) {
    if (!started) {
        // The pull that first sees more than 200 frames still returns 0; output begins with the
        // next one.
        if (adjuster.Queued() > 200) started = true;
        return 0;
    }
    s32 written = 0;
    for (u32 i = 0; i < n; i++) {
        if (adjuster.Queued() == 0) {
            // Once drained, output waits for more than 200 frames again instead of stuttering on
            // each small push.
            started = false;
            break;
        }
        buffer[written++] = adjuster.Next();
    }
    return written;
}
