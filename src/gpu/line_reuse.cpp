// Composited lines shown again: a line whose inputs are proved unchanged since it was drawn into
// the screen buffer, and finished there at that frame's end, is left as it stands. The proof is the
// engine's registers before the line (compared byte for byte), the display memories' epoch (every
// store to palette, VRAM or OAM and every bank mapping sets mmu.displayMemoryWritten, which starts
// a new one) and the frame-wide settings checked at the frame's start; every other writer of the
// buffer forgets the lines.
#include "core/MMU.h"
#include "gpu/gpu.h"

#include <cstring>

namespace {
// DISPSTAT and VCOUNT (engine A's bytes 4-7) change every line and draw nothing.
template <u32 N> bool SameRegisters(const u8* a, const u8* b) {
    return std::memcmp(a, b, 4) == 0 && std::memcmp(a + 8, b + 8, N - 8) == 0;
}
} // namespace

// The 3D layer changes unseen by the 2D stores; a capture reads the line as composited, before the
// frame's end finishes it; mosaic keeps pixels from line to line; a forced blank line costs nothing.
bool GpuCore::DrawnLineShowable(const Engine2D& e) const {
    return frameLinesReusable && e.displayMode == 1 && !captureLatched && !e.latched.bgMosaicActive &&
           !DISPCNT_FORCED_BLANK.Get(e.dispCnt) &&
           !(e.EngineId() == 0 && DISPCNT_BG0_IS_3D.Get(e.dispCnt) && e.bgLayers[0].enabled);
}

bool GpuCore::ShowDrawnLine(Engine2D& e, DisplayScreen& screen, u32 line, DrawnLine*& record) {
    DrawnLine& d = drawnLines[screen.id][line];
    record = nullptr;
    if (!DrawnLineShowable(e)) {
        d.epoch = 0;
        return false;
    }
    u8* io = e.ioRegisters;
    if (d.epoch == drawEpoch && d.frame != drawFrame && d.engine == static_cast<u32>(e.EngineId()) &&
        SameRegisters<DRAWN_REGISTER_BYTES>(d.registers, io)) {
        // What drawing the line would leave: the reference points stepped as its layers step them.
        std::memcpy(io + Engine2D::AFFINE_BLOCK_OFFSET, d.affineAfter, Engine2D::AFFINE_BLOCK_BYTES);
        e.lineComposed = true;
        screen.lineReused[line] = 1;
        ++linesShownAgain;
        return true;
    }
    d.epoch = 0;
    d.engine = static_cast<u32>(e.EngineId());
    std::memcpy(d.registers, io, DRAWN_REGISTER_BYTES);
    record = &d;
    return false;
}

void GpuCore::FinishDrawnLine(DrawnLine& d, const Engine2D& e) const {
    std::memcpy(d.affineAfter, e.ioRegisters + Engine2D::AFFINE_BLOCK_OFFSET, Engine2D::AFFINE_BLOCK_BYTES);
    d.epoch = drawEpoch;
    d.frame = drawFrame;
}

// Line 0 of a drawn or skipped frame. Lines drawn but never finished (the frame cut short) are not
// what a finished frame leaves.
void GpuCore::BeginDrawnLines() {
    if (linesUnfinished) ForgetDrawnLines();
    linesUnfinished = false;
    linesIrregular = false;
    nextDrawnLine = 0;
    ++drawFrame;
    frameLinesReusable = lineReuseEnabled && pageCount == 1 && !HasScaledBuffer();
    for (DisplayScreen& s : screens)
        std::memset(s.lineReused, 0, sizeof s.lineReused);
}

// Before a line is drawn: a store since the last line starts a new epoch.
void GpuCore::NoteLineDrawn(u32 line) {
    if (mmu.displayMemoryWritten) {
        mmu.displayMemoryWritten = 0;
        ++drawEpoch;
    }
    linesIrregular |= line != nextDrawnLine;
    nextDrawnLine = line + 1;
    linesUnfinished = true;
}

// After the frame's end finished the lines: a frame whose lines came out of order (VCOUNT written)
// may have finished a line twice or not at all.
void GpuCore::FinishDrawnLines() {
    if (linesIrregular) ForgetDrawnLines();
    linesUnfinished = false;
}
