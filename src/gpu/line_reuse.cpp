// Composited lines shown again: a line whose inputs are proved unchanged since it was drawn into
// the screen buffer, and finished there at that frame's end, is left as it stands. The proof is the
// engine's registers before the line (compared byte for byte), the display memories' epoch (every
// store to palette, VRAM or OAM and every bank mapping sets mmu.displayMemoryWritten, which starts
// a new one) and the frame-wide settings checked at the frame's start; every other writer of the
// buffer forgets the lines.
#include "core/MMU.h"
#include "gpu/gpu.h"

#include <cstring>
#include <emmintrin.h>

namespace {
// The engine's registers as a line read them, 16 bytes a step. DISPSTAT and VCOUNT (engine A's
// bytes 4-7) change every line and draw nothing.
template <u32 N> bool SameRegisters(const u8* a, const u8* b) {
    static_assert(N % 16 == 0);
    auto load = [](const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    __m128i diff = _mm_and_si128(_mm_xor_si128(load(a), load(b)), _mm_set_epi32(-1, -1, 0, -1));
    for (u32 k = 16; k < N; k += 16)
        diff = _mm_or_si128(diff, _mm_xor_si128(load(a + k), load(b + k)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xFFFF;
}
} // namespace

// The 3D layer changes unseen by the 2D stores; a capture reads the line as composited, before the
// frame's end finishes it; mosaic keeps pixels from line to line; a forced blank line costs nothing.
bool GpuCore::DrawnLineShowable(const Engine2D& e) const {
    return e.displayMode == 1 && !captureLatched && !e.latched.bgMosaicActive &&
           !DISPCNT_FORCED_BLANK.Get(e.dispCnt) &&
           !(e.EngineId() == 0 && DISPCNT_BG0_IS_3D.Get(e.dispCnt) && e.bgLayers[0].enabled);
}

// The rest of DrawnLineMatches.
bool GpuCore::DrawnFromRegisters(const Engine2D& e, const DrawnLine& d) const {
    return DrawnLineShowable(e) && SameRegisters<DRAWN_REGISTER_BYTES>(d.registers, e.ioRegisters);
}

// The rest of BeginDrawnLineRecord.
GpuCore::DrawnLine* GpuCore::RecordDrawnLine(const Engine2D& e, DrawnLine& d) {
    if (!DrawnLineShowable(e)) return nullptr;
    d.engine = static_cast<u32>(e.EngineId());
    std::memcpy(d.registers, e.ioRegisters, DRAWN_REGISTER_BYTES);
    return &d;
}

void GpuCore::FinishDrawnLine(DrawnLine& d, const Engine2D& e) {
    std::memcpy(d.affineAfter, e.ioRegisters + Engine2D::AFFINE_BLOCK_OFFSET, Engine2D::AFFINE_BLOCK_BYTES);
    (&drawnEpochs[0][0])[&d - &drawnLines[0][0]] = drawEpoch;
    d.frame = drawFrame;
    ++linesRecordedThisFrame;
}

// Line 0 of a drawn or skipped frame. Lines drawn but never finished (the frame cut short) are not
// what a finished frame leaves.
void GpuCore::BeginDrawnLines() {
    if (linesUnfinished) ForgetDrawnLines();
    NoteDisplayMemoryStores();
    // A frame after one that stored to the display memories keeps no records: their epoch ended
    // with that store (and a program that stores every frame has every line drawn anyway).
    frameKeepsRecords =
        lineReuseEnabled && pageCount == 1 && !HasScaledBuffer() && drawEpoch == frameStartEpoch;
    // The lines this frame draws keep their records as they stand: none may match again.
    if (!frameKeepsRecords) ForgetDrawnLines();
    repeatsLastFrame = frameKeepsRecords && !linesIrregular && !displayRegistersWritten &&
                       linesShownThisFrame + linesRecordedThisFrame == 2 * GPU_SCREEN_HEIGHT;
    frameRepeats = false;
    displayRegistersWritten = 0;
    linesRecordedThisFrame = 0;
    frameStartEpoch = drawEpoch;
    linesUnfinished = false;
    linesIrregular = false;
    nextDrawnLine = 0;
    ++drawFrame;
    linesShownThisFrame = 0;
    for (DisplayScreen& s : screens)
        std::memset(s.lineReused, 0, sizeof s.lineReused);
}

// After the frame's end finished the lines: a frame whose lines came out of order (VCOUNT written)
// may have finished a line twice or not at all.
void GpuCore::FinishDrawnLines() {
    if (linesIrregular) ForgetDrawnLines();
    linesUnfinished = false;
}
