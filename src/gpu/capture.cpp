// Display capture, the main-memory display FIFO and the scaled VRAM lines.
#include "core/MMU.h"
#include "core/gxfifo.h"
#include "gpu/capture_blend.h"
#include "gpu/color_tables.h"
#include "gpu/gpu.h"
#include "gpu/line_copy.h"
#include "gpu/line_expand.h"
#include "gpu/render3d.h"

#include <cassert>
#include <cstring>

namespace {
constexpr u32 CAPTURE_HEIGHTS[4] = {128, 64, 128, 192};
} // namespace

void GpuCore::ReadDisplayFifoLine(u16* dst) {
    u32 words[GPU_SCREEN_WIDTH / 2];
    DispFifoRecvLine(words);
    for (u32 i = 0; i < GPU_SCREEN_WIDTH / 2; ++i) {
        dst[2 * i] = static_cast<u16>(words[i]);
        dst[2 * i + 1] = static_cast<u16>(words[i] >> 16);
    }
}

// One line of the 3D frame as 15-bit colours, bit 15 where something was drawn; a scaled frame is
// sampled at the first scaled pixel of each native pixel.
void GpuCore::Capture3DLine(u32 line, u16* dst) {
    Renderer3D* r = currentRenderer3D;
    if (r && r->renderStarted) {
        r->WaitForFrame();
        r->FlushFrame(true, false);
        r->renderStarted = false;
        eventHandler->On3DRenderFinished();
    }
    const u32* frame = r ? r->GetReadBuffer32() : nullptr;
    if (!frame) {
        std::memset(dst, 0, 512);
        return;
    }
    const u64 w = r->width, row = (line * r->height) / GPU_SCREEN_HEIGHT;
    const u32 drop = r->outputFormat == PIXEL_FORMAT_RGBA8888 ? 3 : 1; // channel bits above 5
    for (u32 x = 0; x < GPU_SCREEN_WIDTH; ++x) {
        const u32 p = frame[row * w + (x * w) / GPU_SCREEN_WIDTH];
        u32 c = 0;
        for (u32 ch = 0; ch < 3; ++ch)
            c |= (((p >> (8 * ch)) & 0xFF) >> drop & 0x1F) << (5 * ch);
        dst[x] = static_cast<u16>(c | ((p >> 24) ? 0x8000 : 0));
    }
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
            if (st.displayMode != 1) {
                e.screenNativeBuffer = nullptr;
                e.BeginLine(line);
                e.ComposeLine(st, outputFormat);
            }
            if (e.lineIsNative[line]) {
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
        }
    }

    const u32 bank = DISPCAPCNT_WRITE_BLOCK.Get(cnt);
    const u32 writeAt = (DISPCAPCNT_WRITE_OFFSET.Get(cnt) * 0x8000 + line * width * 2) & 0x1FFFF;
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
    u8* snapshot = e.captureSnapshot[bank].data() + writeAt;
    if (width == 256)
        CopyBlock512(snapshot, dst);
    else
        CopyBlock256(snapshot, dst);
    // Captures are kept at native size, so the line's data is the native one.
    e.vramLineIsNative[bank][writeAt >> 9] = 1;
}

bool MainEngine2D::HasVramLineChangedSinceCapture(u32 bank, u32 line) {
    assert(bank < 4 && line < 256);
    if (vramLineIsNative[bank][line]) return false;
    const u8* now = mmu.vram + bank * VRAM_BANK_SIZE_ABCD + line * 512;
    u8* snap = captureSnapshot[bank].data() + line * 512;
    if (std::memcmp(now, snap, 512) == 0) return false;
    CopyBlock512(snap, now);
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
