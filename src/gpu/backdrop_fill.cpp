// The backdrop-fill worker: fills the screen's scaled lines with the backdrop ahead of the emulation
// thread in frames that show nothing but the backdrop under a scaled layer (a 3D picture over an
// empty 2D scene at a large multiplier fills megabytes a frame otherwise).
#include "gpu/engine2d.h"
#include "gpu/gpu.h"
#include "utils/threads.h"

#include <immintrin.h>

#include <cstring>
#include <thread>

namespace {
constexpr u32 STOP_REQUEST = 0x80;

// Streaming stores: the lines go to memory, not into this worker's cache, from which the emulation
// thread would have to take them back.
// `bytes` is a multiple of the pixel size, 2 or 4; the lines start 16-byte aligned in practice.
void StreamFill(u8* dst, u64 bytes, u32 pixel, __m128i v) {
    u64 i = 0;
    for (; i < bytes && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; i += pixel)
        std::memcpy(dst + i, &v, pixel);
    if ((reinterpret_cast<uintptr_t>(dst + i) & 15) == 0)
        for (; i + 16 <= bytes; i += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), v);
    for (; i < bytes; i += pixel)
        std::memcpy(dst + i, &v, pixel);
}

void* BackdropFillTaskProc(void* param) {
    Engine2D& e = *static_cast<Engine2D*>(param);
    for (u32 line = e.backdropFillProgress.load(std::memory_order_relaxed); line < GPU_SCREEN_HEIGHT;
         ++line) {
        const ScaledLineInfo& info = e.backdropFillLines[line];
        u8* dst = e.backdropFillBase + info.scaledPixelOffset * e.backdropFillPixelBytes;
        const __m128i v = e.backdropFillPixelBytes == 2
                              ? _mm_set1_epi16(static_cast<short>(e.backdropFillColor16))
                              : _mm_set1_epi32(static_cast<int>(e.backdropFillColor32));
        StreamFill(dst, info.scaledPixelCount * e.backdropFillPixelBytes, e.backdropFillPixelBytes, v);
        _mm_sfence(); // the streamed line is visible before the count that hands it over
        e.backdropFillProgress.fetch_add(1, std::memory_order_release);
        if (e.backdropFillControl.load(std::memory_order_acquire) & STOP_REQUEST) break;
    }
    e.backdropFillControl.fetch_and(~STOP_REQUEST, std::memory_order_acq_rel);
    return nullptr;
}
} // namespace

void Engine2D::StartBackdropFill(const LineCompositeState& s) {
    StopBackdropFill();
    if (!backdropFillAllowed || !gpuCore || !screenScaledBuffer || Threads_HostProcessorCount() < 2) return;
    if (!backdropFillTask) {
        backdropFillTask = WorkerTask::Create();
        if (!backdropFillTask) return;
    }
    backdropFillTask->Start();
    if (!backdropFillTask->IsStarted()) return;
    backdropFillProgress.store(0, std::memory_order_relaxed);
    backdropFillControl.store(0, std::memory_order_relaxed);
    backdropFillColor16 = s.backdropColor16;
    backdropFillColor32 = s.backdropColor32;
    backdropFillBase = screenScaledBuffer;
    backdropFillPixelBytes = gpuCore->outputFormat == PIXEL_FORMAT_RGBA5551 ? 2 : 4;
    backdropFillLines = gpuCore->scaledLineInfo;
    if (backdropFillTask->Execute(BackdropFillTaskProc, this)) backdropFillActive = 1;
}

void Engine2D::StopBackdropFill() {
    if (!backdropFillActive) return;
    backdropFillControl.fetch_or(STOP_REQUEST, std::memory_order_acq_rel);
    backdropFillTask->Finish();
    backdropFillActive = 0;
    backdropFillControl.store(0, std::memory_order_relaxed);
}

void Engine2D::WaitBackdropFill(u32 line) const {
    for (u32 spins = 0; backdropFillProgress.load(std::memory_order_acquire) <= line; ++spins) {
        if (spins < 256)
            _mm_pause();
        else
            std::this_thread::yield(); // the worker may be waiting for a processor
    }
}

const void* Engine2D::BackdropFillLine(u32 line) const {
    if (!backdropFillActive) return nullptr;
    return backdropFillBase + backdropFillLines[line].scaledPixelOffset * backdropFillPixelBytes;
}
