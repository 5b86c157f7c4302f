// Display capture, the main-memory display FIFO and the scaled VRAM lines.
#include "core/MMU.h"
#include "core/jitclear.h"
#include "gpu/capture_blend.h"
#include "gpu/color_tables.h"
#include "gpu/display_fifo.h"
#include "gpu/gpu.h"
#include "gpu/line_copy.h"
#include "gpu/line_expand.h"
#include "gpu/line_expand_variants.h"
#include "gpu/line_widen.h"
#include "gpu/render3d.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {
constexpr u32 CAPTURE_HEIGHTS[4] = {128, 64, 128, 192};
constexpr u16 CAPTURE_OPAQUE = 0x8000;
} // namespace

void GpuCore::ReadDisplayFifoLine(u16* dst) {
    u32 words[GPU_SCREEN_WIDTH / 2];
    DispFifoRecvLine(words);
    for (u32 i = 0; i < GPU_SCREEN_WIDTH / 2; ++i) {
        dst[2 * i] = static_cast<u16>(words[i]);
        dst[2 * i + 1] = static_cast<u16>(words[i] >> 16);
    }
}

namespace {
// One 3D frame pixel as a 15-bit colour, bit 15 where something was drawn.
u16 Capture3DPixel(u32 p, u32 drop) {
    u32 c = 0;
    for (u32 ch = 0; ch < 3; ++ch)
        c |= (((p >> (8 * ch)) & 0xFF) >> drop & 0x1F) << (5 * ch);
    return static_cast<u16>(c | ((p >> 24) ? 0x8000 : 0));
}
u32 Frame3DDrop(const Renderer3DView& r) {
    return r.outputFormat == PIXEL_FORMAT_RGBA8888 ? 3 : 1;
}

// Rows of one line in a scaled copy, taken from a line of `srcRows` rows: a line with more rows
// (heights that do not divide evenly) repeats its source's last row.
void CopyRows16(u16* dst, u64 dstRows, const u16* src, u64 srcRows, u64 width) {
    for (u64 r = 0; r < dstRows; ++r)
        std::memcpy(dst + r * width, src + std::min(r, srcRows - 1) * width, width * 2);
}
} // namespace

// One line of the 3D frame as 15-bit colours, bit 15 where something was drawn: the renderer's
// native-size frame, else (a renderer that draws only scaled) the first scaled pixel of each
// native pixel.
void GpuCore::Capture3DLine(u32 line, u16* dst) {
    Renderer3DView* r = renderer3DView;
    if (r && r->renderStarted) {
        r->WaitForFrame();
        r->FlushFrame(true, false);
        r->renderStarted = false;
        eventHandler->On3DRenderFinished();
    }
    const u32* native = r ? r->GetNativeReadBuffer32() : nullptr;
    const u32* frame = native ? native : r ? r->GetReadBuffer32() : nullptr;
    if (!frame) {
        std::memset(dst, 0, 512);
        return;
    }
    const u64 w = native ? GPU_SCREEN_WIDTH : r->width;
    const u64 row = native ? line : (line * r->height) / GPU_SCREEN_HEIGHT;
    const u32 drop = Frame3DDrop(*r);
    for (u32 x = 0; x < GPU_SCREEN_WIDTH; ++x)
        dst[x] = Capture3DPixel(frame[row * w + (x * w) / GPU_SCREEN_WIDTH], drop);
}

// Source A at the scaled resolution: a 3D frame of the scaled size or a promoted line give their
// own pixels, anything else is the native line widened.
void GpuCore::CaptureScaledSourceA(u32 line, const u16* native, u16* dst) {
    MainEngine2D& e = mainEngine;
    const ScaledLineInfo& info = scaledLineInfo[line];
    const u64 w = info.scaledWidth, n = info.scaledPixelCount;
    if (DISPCAPCNT_SOURCE_A_3D.Get(e.captureControl)) {
        Renderer3DView* r = renderer3DView;
        const u32* frame = r ? r->GetReadBuffer32() : nullptr;
        if (frame && r->width == w && r->height == scaledHeight) {
            const u32 drop = Frame3DDrop(*r);
            frame += info.scaledPixelOffset;
            for (u64 i = 0; i < n; ++i)
                dst[i] = Capture3DPixel(frame[i], drop);
            return;
        }
    } else if (!e.lineIsNative[line]) {
        const void* src = e.lineStates[line].scaledColorLine;
        if (outputFormat == PIXEL_FORMAT_RGBA5551)
            std::memcpy(dst, src, n * 2);
        else
            ConvertColor6665To5551(static_cast<const u32*>(src), dst, static_cast<u32>(n));
        CopyOrMask16(dst, dst, n * 2, CAPTURE_OPAQUE);
        return;
    }
    WidenLine16Rows(dst, native, w, info.scaledLineCount);
}

// Source B at the scaled resolution: a VRAM line still holding a scaled capture gives its scaled
// copy, anything else (other VRAM lines, the FIFO) is the native line widened.
void GpuCore::CaptureScaledSourceB(u32 line, const u16* native, u32 vramBank, u32 vramLine, bool fromVram,
                                   u16* dst) {
    MainEngine2D& e = mainEngine;
    const ScaledLineInfo& info = scaledLineInfo[line];
    const u64 w = info.scaledWidth;
    if (fromVram && !e.vramLineIsNative[vramBank][vramLine]) {
        const ScaledLineInfo& src = scaledLineInfo[vramLine];
        const u8* copy = e.scaledVramBanks[vramBank].data();
        CopyRows16(dst, info.scaledLineCount, reinterpret_cast<const u16*>(copy) + src.scaledPixelOffset,
                   src.scaledLineCount, w);
        return;
    }
    WidenLine16Rows(dst, native, w, info.scaledLineCount);
}

namespace {
// A native line (bit 15: drawn) over the scaled rows of `info` in RGBA8888, alpha 0xFF where drawn.
void WidenNativeTo8888(const u16* native, u32* dst, const ScaledLineInfo& info) {
    alignas(16) u32 wide[256];
    ConvertColor5551To8888(native, wide, 256);
    WidenLine32(dst, wide, info.scaledWidth, info.scaledLineCount);
}
} // namespace

// RGBA8888 output: source A at the scaled resolution in 32 bits, alpha 0xFF where drawn (bit 15).
void GpuCore::CaptureScaledSourceA32(u32 line, const u16* native, u32* dst) {
    MainEngine2D& e = mainEngine;
    const ScaledLineInfo& info = scaledLineInfo[line];
    const u64 w = info.scaledWidth, n = info.scaledPixelCount;
    if (DISPCAPCNT_SOURCE_A_3D.Get(e.captureControl)) {
        Renderer3DView* r = renderer3DView;
        const u32* frame = r ? r->GetReadBuffer32() : nullptr;
        if (frame && r->width == w && r->height == scaledHeight && r->outputFormat == PIXEL_FORMAT_RGBA8888) {
            frame += info.scaledPixelOffset;
            for (u64 i = 0; i < n; ++i)
                dst[i] = (frame[i] >> 24) ? frame[i] | 0xFF000000u : frame[i] & 0x00FFFFFFu;
            return;
        }
    } else if (!e.lineIsNative[line]) {
        const u32* src = static_cast<const u32*>(e.lineStates[line].scaledColorLine);
        for (u64 i = 0; i < n; ++i)
            dst[i] = src[i] | 0xFF000000u;
        return;
    }
    WidenNativeTo8888(native, dst, info);
}

// RGBA8888 output: source B at the scaled resolution in 32 bits.
void GpuCore::CaptureScaledSourceB32(u32 line, const u16* native, u32 vramBank, u32 vramLine, bool fromVram,
                                     u32* dst) {
    MainEngine2D& e = mainEngine;
    const ScaledLineInfo& info = scaledLineInfo[line];
    const u64 w = info.scaledWidth;
    if (fromVram && !e.vramLineIsNative[vramBank][vramLine]) {
        const ScaledLineInfo& src = scaledLineInfo[vramLine];
        const u32* rows =
            reinterpret_cast<const u32*>(e.scaledVramBanks[vramBank].data()) + src.scaledPixelOffset;
        for (u64 r = 0; r < info.scaledLineCount; ++r)
            std::memcpy(dst + r * w, rows + std::min(r, src.scaledLineCount - 1) * w, w * 4);
        return;
    }
    WidenNativeTo8888(native, dst, info);
}

// The captured line at the scaled resolution into the bank's scaled copy, in the copy's layout
// (RGBA8888 for that output, else RGBA5551). A 128-pixel capture fills the half of the VRAM line
// it was written to (from native column `firstColumn`) with the first columns of the line.
void GpuCore::WriteScaledCapture(u32 line, const void* captured, u32 bank, u32 vramLine, u32 firstColumn,
                                 u32 columns) {
    MainEngine2D& e = mainEngine;
    const ScaledLineInfo& from = scaledLineInfo[line];
    const ScaledLineInfo& to = scaledLineInfo[vramLine];
    const u64 pixel = outputFormat == PIXEL_FORMAT_RGBA8888 ? 4 : 2;
    const u64 rowBytes = to.scaledWidth * pixel;
    const u64 start = ScaledPixelIndexTable[firstColumn];
    const u64 end =
        firstColumn + columns >= 256 ? to.scaledWidth : ScaledPixelIndexTable[firstColumn + columns];
    u8* copy = e.scaledVramBanks[bank].data() + to.scaledPixelOffset * pixel + start * pixel;
    const u8* src = static_cast<const u8*>(captured);
    for (u64 r = 0; r < to.scaledLineCount; ++r)
        std::memcpy(copy + r * rowBytes, src + std::min(r, from.scaledLineCount - 1) * rowBytes,
                    (end - start) * pixel);
}

// A VRAM line written since its capture: its native pixels widened into the scaled copy.
void GpuCore::WidenVramLineToScaled(u32 bank, u32 line) {
    std::vector<u8>& copy = mainEngine.scaledVramBanks[bank];
    if (copy.empty()) return;
    const ScaledLineInfo& info = scaledLineInfo[line];
    alignas(16) u16 native[256];
    std::memcpy(native, mmu.vram + bank * VRAM_BANK_SIZE_ABCD + line * 512, 512);
    if (outputFormat == PIXEL_FORMAT_RGBA8888) {
        alignas(16) u32 wide[256];
        ConvertColor5551To8888(native, wide, 256);
        WidenLine32(reinterpret_cast<u32*>(copy.data()) + info.scaledPixelOffset, wide, info.scaledWidth,
                    info.scaledLineCount);
    } else {
        WidenLine16Rows(reinterpret_cast<u16*>(copy.data()) + info.scaledPixelOffset, native,
                        info.scaledWidth, info.scaledLineCount);
    }
}

// VRAM display of a line that holds a scaled capture: the scaled copy goes to the screen.
bool GpuCore::ShowCapturedVramLine(u32 bank, u32 line, DisplayScreen& screen) {
    MainEngine2D& e = mainEngine;
    if (bank >= 4 || !screen.scaledBuffer || e.scaledVramBanks[bank].empty()) return false;
    e.HasVramLineChangedSinceCapture(bank, line);
    if (e.vramLineIsNative[bank][line]) return false;
    const ScaledLineInfo& info = scaledLineInfo[line];
    const u32 n = static_cast<u32>(info.scaledPixelCount);
    const u8* copy = e.scaledVramBanks[bank].data();
    u8* dst = static_cast<u8*>(screen.scaledBuffer) + info.scaledPixelOffset * PixelBytes();
    if (outputFormat == PIXEL_FORMAT_RGBA8888) {
        const u32* src = reinterpret_cast<const u32*>(copy) + info.scaledPixelOffset;
        u32* out = reinterpret_cast<u32*>(dst);
        for (u32 i = 0; i < n; ++i)
            out[i] = src[i] | 0xFF000000u;
        return true;
    }
    const u16* src = reinterpret_cast<const u16*>(copy) + info.scaledPixelOffset;
    if (outputFormat == PIXEL_FORMAT_RGBA6665)
        ConvertColor5551To6665Opaque(src, reinterpret_cast<u32*>(dst), n);
    else
        CopyOrMask16(dst, src, static_cast<u64>(n) * 2, CAPTURE_OPAQUE);
    return true;
}

void GpuCore::CaptureLine(u32 line) {
    MainEngine2D& e = mainEngine;
    const u32 cnt = e.captureControl;
    const u32 size = DISPCAPCNT_SIZE.Get(cnt);
    if (line >= CAPTURE_HEIGHTS[size]) return;
    const u32 width = size == 0 ? 128 : 256;
    const u32 source = DISPCAPCNT_SOURCE.Get(cnt);

    // Source A: the engine's composed picture (composited here when it is not on screen) or 3D.
    alignas(16) u16 srcA[256];
    if (source != 1) {
        if (DISPCAPCNT_SOURCE_A_3D.Get(cnt)) {
            Capture3DLine(line, srcA);
        } else {
            LineCompositeState& st = e.lineStates[line];
            // A promoted line whose native picture was composed on its own gives that picture.
            bool nativeCopy = st.displayMode == 1 && screens[MainEngineScreen()].nativeLineComposed[line];
            if (st.displayMode == 1 && DISPCNT_FORCED_BLANK.Get(e.dispCnt)) {
                // Forced blank shows white and composes nothing: the line record may never
                // have been filled, or hold another frame's line.
                std::fill_n(st.nativeColorLine = e.nativeWorkLine, 256, static_cast<u16>(0xFFFF));
                e.lineIsNative[line] = 1;
            } else if (st.displayMode != 1) {
                e.screenNativeBuffer = nullptr;
                e.BeginLine(line);
                u8 affine[Engine2D::AFFINE_BLOCK_BYTES];
                std::memcpy(affine, e.ioRegisters + Engine2D::AFFINE_BLOCK_OFFSET, sizeof affine);
                e.ComposeLine(st, outputFormat);
                if (!e.lineIsNative[line]) nativeCopy = ComposeNativeCopy(e, st, affine, e.nativeWorkLine);
            }
            if (e.lineIsNative[line] || nativeCopy) {
                for (u32 x = 0; x < 256; ++x)
                    srcA[x] = st.nativeColorLine[x] | 0x8000;
            } else {
                // Promoted (3D or 32-bit layers): the first scaled pixel of each native pixel.
                for (u32 x = 0; x < 256; ++x) {
                    const u32 i = ScaledPixelIndexTable[x];
                    if (outputFormat == PIXEL_FORMAT_RGBA5551) {
                        srcA[x] = static_cast<const u16*>(st.scaledColorLine)[i];
                        continue;
                    }
                    const u32 p = static_cast<const u32*>(st.scaledColorLine)[i];
                    if (outputFormat == PIXEL_FORMAT_RGBA6665)
                        ConvertColor6665To5551(&p, srcA + x, 1);
                    else
                        ConvertColor8888To5551(&p, srcA + x, 1);
                }
                for (u16& p : srcA)
                    p |= 0x8000;
            }
        }
    }
    // Source B: a VRAM bank line (the read offset is ignored in VRAM display mode) or the FIFO.
    alignas(16) u16 srcB[256];
    bool bFromVram = false;
    u32 bLine = 0;
    if (source != 0) {
        if (DISPCAPCNT_SOURCE_B_FIFO.Get(cnt) && e.displayMode == 3) {
            // The FIFO line already went to the screen.
            std::memcpy(srcB, screens[MainEngineScreen()].nativeBuffer16 + line * 256, 512);
        } else if (DISPCAPCNT_SOURCE_B_FIFO.Get(cnt)) {
            ReadDisplayFifoLine(srcB);
            for (u16& p : srcB)
                p |= 0x8000;
        } else {
            const u32 readOffset = e.displayMode == 2 ? 0 : DISPCAPCNT_READ_OFFSET.Get(cnt) * 0x8000;
            const u32 at = (readOffset + line * 512) & 0x1FFFF;
            std::memcpy(srcB, mmu.vram + e.vramBlock * VRAM_BANK_SIZE_ABCD + at, 512);
            bFromVram = true;
            bLine = at >> 9;
            e.HasVramLineChangedSinceCapture(e.vramBlock, bLine);
        }
    }

    const u32 bank = DISPCAPCNT_WRITE_BLOCK.Get(cnt);
    const u32 writeAt = (DISPCAPCNT_WRITE_OFFSET.Get(cnt) * 0x8000 + line * width * 2) & 0x1FFFF;
    const u32 vramLine = writeAt >> 9;
    // Captures are kept at the scaled resolution too; a 128-pixel line fills half a VRAM line.
    const bool scaled = !e.scaledVramBanks[bank].empty();
    const u32 firstColumn = (writeAt >> 1) & 0xFF;
    if (scaled && width < 256 && e.vramLineIsNative[bank][vramLine]) {
        // The line's other half keeps what VRAM holds now.
        WidenVramLineToScaled(bank, vramLine);
        CopyBlock512(e.captureSnapshot[bank].data() + vramLine * 512,
                     mmu.vram + bank * VRAM_BANK_SIZE_ABCD + vramLine * 512);
    }
    // The scaled line in the output's pixel size: sources, the blend of both, then VRAM's copy.
    const auto captureScaled = [&](auto* a, auto* b, auto* out, auto sourceA, auto sourceB, auto blend) {
        const u32 n = static_cast<u32>(scaledLineInfo[line].scaledPixelCount);
        if (source != 1) (this->*sourceA)(line, srcA, a);
        if (source != 0) (this->*sourceB)(line, srcB, e.vramBlock, bLine, bFromVram, b);
        const void* captured = source == 0 ? a : b;
        if (source >= 2) {
            blend(a, b, out, e.captureEva, e.captureEvb, n);
            captured = out;
        }
        WriteScaledCapture(line, captured, bank, vramLine, firstColumn, width);
    };
    if (scaled && outputFormat == PIXEL_FORMAT_RGBA8888)
        captureScaled(e.scaledCaptureA32.data(), e.scaledCaptureB32.data(), e.scaledCaptureOut32.data(),
                      &GpuCore::CaptureScaledSourceA32, &GpuCore::CaptureScaledSourceB32,
                      BlendCaptureLine32_8888);
    else if (scaled)
        captureScaled(e.scaledCaptureA.data(), e.scaledCaptureB.data(), e.scaledCaptureOut.data(),
                      &GpuCore::CaptureScaledSourceA, &GpuCore::CaptureScaledSourceB,
                      BlendCaptureLine16_5551);

    u16 out[256];
    switch (source) {
    case 0:
        std::memcpy(out, srcA, width * 2);
        break;
    case 1:
        std::memcpy(out, srcB, width * 2);
        break;
    default: {
        BlendCaptureLine16_5551(srcA, srcB, out, e.captureEva, e.captureEvb, width);
        break;
    }
    }
    u8* dst = mmu.vram + bank * VRAM_BANK_SIZE_ABCD + writeAt;
    std::memcpy(dst, out, width * 2);
    mmu.displayMemoryWritten = 1;
    Jit_ClearSpan(JIT_CODE_VRAM, bank * VRAM_BANK_SIZE_ABCD + writeAt, width * 2);
    u8* snapshot = e.captureSnapshot[bank].data() + writeAt;
    if (width == 256)
        CopyBlock512(snapshot, dst);
    else
        CopyBlock256(snapshot, dst);
    const u8 wasNative = e.vramLineIsNative[bank][vramLine];
    e.vramLineIsNative[bank][vramLine] = scaled ? 0 : 1;
    if (wasNative && scaled) --e.captureNativeLineCount[bank];
    if (!wasNative && !scaled) ++e.captureNativeLineCount[bank];
}

bool MainEngine2D::HasVramLineChangedSinceCapture(u32 bank, u32 line) {
    assert(bank < 4 && line < 256);
    if (vramLineIsNative[bank][line]) return false;
    const u8* now = mmu.vram + bank * VRAM_BANK_SIZE_ABCD + line * 512;
    u8* snap = captureSnapshot[bank].data() + line * 512;
    if (std::memcmp(now, snap, 512) == 0) return false;
    CopyBlock512(snap, now);
    if (gpuCore) gpuCore->WidenVramLineToScaled(bank, line);
    vramLineIsNative[bank][line] = 1;
    ++captureNativeLineCount[bank];
    return true;
}

namespace {
template <typename Pixel> const Pixel* ScaledVramLine(GpuCore& g, u32 address, u64 offset) {
    const u32 page = mmu.vramPageMap[(address >> 14) & 0x1FF];
    const u32 h = ((page << 14) + (address & 0x3FFF)) >> 1;
    if (h >= 0x40000 || g.mainEngine.scaledVramBanks[h >> 16].empty())
        return reinterpret_cast<const Pixel*>(g.blankLine.data());
    const u32 bank = h >> 16, line = (h >> 8) & 0xFF, x = h & 0xFF;
    const ScaledLineInfo& info = g.scaledLineInfo[line];
    const Pixel* base = reinterpret_cast<const Pixel*>(g.mainEngine.scaledVramBanks[bank].data());
    return base + offset + info.scaledLineIndex * info.scaledWidth + ScaledPixelIndexTable[x];
}
} // namespace

const u16* GpuCore::GetScaledVramLine_5551(u32 address, u64 offset) {
    return ScaledVramLine<u16>(*this, address, offset);
}
const u16* GpuCore::GetScaledVramLine_6665(u32 address, u64 offset) {
    return ScaledVramLine<u16>(*this, address, offset);
}
const u32* GpuCore::GetScaledVramLine_8888(u32 address, u64 offset) {
    return ScaledVramLine<u32>(*this, address, offset);
}

void ScaledLineInfo::WidenLine32(const ScaledLineInfo& info, const u32* src, u32* dst) {
    LineExpandTemplate<LINE_HINT_TABLE, 4, true>(dst, src, info.scaledWidth, info.scaledLineCount);
}
