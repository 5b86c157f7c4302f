#pragma once
// The frame filter record: the video filter chosen for the presented screens (both stacked, 256 x
// 384 times the 2D engine's resolution factor), its source and destination buffers and surfaces,
// and the presentation fields the front end keeps beside it. The presenter converts the screens
// into the source buffer (0xAARRGGBB), calls ApplyFilter and shows the destination (filter on) or
// the source (filter off). Scripts without a draw target of their own draw into the source.
#include <string>

#include "filters/filter_surface.h"

enum FilterType : u32 {
    FILTER_NONE = 0,
    FILTER_HQ2X = 1,
    FILTER_2XSAI = 2,
    FILTER_SUPER2XSAI = 3,
    FILTER_SUPEREAGLE = 4,
    FILTER_SCANLINE = 5,
    FILTER_BILINEAR = 6,
    FILTER_NEAREST2X = 7,
    FILTER_HQ2XS = 8,
    FILTER_LQ2X = 9,
    FILTER_LQ2XS = 10,
    FILTER_EPX = 11,
    FILTER_NEARESTPLUS1_5X = 12,
    FILTER_NEAREST1_5X = 13,
    FILTER_EPXPLUS = 14,
    FILTER_EPX1_5X = 15,
    FILTER_EPXPLUS1_5X = 16,
    FILTER_HQ4X = 17,
    FILTER_2XBRZ = 18,
    FILTER_3XBRZ = 19,
    FILTER_4XBRZ = 20,
    FILTER_5XBRZ = 21,
    FILTER_TYPE_COUNT = 22,
};

struct FilterTypeInfo {
    const char* menuText; // the filter submenu's text
    u32 menuCommand;      // the main menu's command id
    s32 scaleTimes2;      // the scale doubled (3 for x1.5)
};
// The entries by type; type 0 is "なし" (none).
const FilterTypeInfo& FilterType_Info(u32 type);
// The submenu's order of types.
extern const u32 FILTER_MENU_ORDER[FILTER_TYPE_COUNT];
// A type from its menu text without spaces in any case ("hq4x", "2xsai", "nearest2x", "4xbrz",
// "nearest+1.5x"), "none" for type 0, or its number; false for anything else.
bool FilterType_FromName(const std::string& name, u32& type);
// The names FilterType_FromName takes, for messages ("none, hq2x, 2xsai, ...").
std::string FilterType_NameList();

// The scanline filter's fade intensities in sixteenths, per pixel of each 2 x 2 block.
struct ScanlineIntensities {
    s32 topLeft = 0, topRight = 2, bottomLeft = 2, bottomRight = 4;
};
extern ScanlineIntensities scanlineIntensities;

using FilterBlockAllocator = void* (*)(size_t bytes);

class FrameFilter final {
  public:
    FrameFilter();
    ~FrameFilter();
    FrameFilter(const FrameFilter&) = delete;
    FrameFilter& operator=(const FrameFilter&) = delete;

    // Stores the type (above 21: 0) and sets the destination size from the source size. The
    // buffers follow only at AllocateBuffers.
    void SetFilterType(u32 type);
    // The source becomes factor x 256 by factor x 384 and the destination follows; nothing
    // happens when the factor is the one applied already.
    void SetResolutionFactor(s32 factor);
    // (Re)creates and zeroes both buffers for the current sizes. When a block cannot be had the
    // previous buffers, sizes and type stay (filter off if there were none), the reason is in
    // error and the result is false.
    bool AllocateBuffers(std::string& error);
    void ClearBuffers();
    // True when the buffers exist and were made for the present sizes and type.
    bool BuffersMatch() const {
        return srcBlock && allocSrcWidth == srcWidth && allocSrcHeight == srcHeight &&
               allocDstWidth == dstWidth && allocDstHeight == dstHeight && allocType == filterType;
    }
    // Runs the current type's scaler from the source into the destination surface. False (and
    // nothing written) for type 0 or without buffers.
    bool ApplyFilter();

    s32 DisplayWidth() const;
    s32 DisplayHeight() const;
    s64 PixelCount() const { return (s64)dstWidth * dstHeight; }
    s32 ScaledScreenGap() const { return screenGap * dstHeight / 384; }
    // The picture the presenter shows: the destination with a filter on, else the source.
    const u32* ShownPixels() const { return filterType != FILTER_NONE ? dstPixels : srcPixels; }
    s32 ShownWidth() const { return filterType != FILTER_NONE ? dstWidth : srcWidth; }
    s32 ShownHeight() const { return filterType != FILTER_NONE ? dstHeight : srcHeight; }

    s32 dstWidth = 256, dstHeight = 384;
    s32 srcWidth = 256, srcHeight = 384;
    s32 rotation = 0, rotationSet = 0;
    s32 screenGap = 0;
    s32 layout = 0, layoutCopy = 0, swap = 0;
    u32 filterType = FILTER_NONE;
    s32 resolutionFactor = 1, factorApplied = 0, factorCopy = 1;
    u64 dstBytes = 0, srcBytes = 0;
    const void* framePixels = nullptr;
    u64 frameBytes = 0;
    u32* srcPixels = nullptr;
    u32* srcBlock = nullptr;
    u32* dstPixels = nullptr;
    FilterSurface srcSurface, dstSurface;
    // Where AllocateBuffers takes its page-aligned blocks (released with FreeAligned); tests
    // set one that fails.
    FilterBlockAllocator allocate;

  private:
    // The sizes and type the present buffers were made for.
    s32 allocSrcWidth = 0, allocSrcHeight = 0, allocDstWidth = 0, allocDstHeight = 0;
    u32 allocType = FILTER_NONE;
    s32 allocFactor = 1;
};

extern FrameFilter frameFilter;

// Pixel helpers of the display code; c is 0x00RRGGBB.
struct FilterRect {
    s32 left, top, right, bottom;
};
inline bool RectsEqual(const FilterRect& a, const FilterRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline u8* PackColor24(u8* out, u32 c) {
    out[0] = (u8)c;
    out[1] = (u8)(c >> 8);
    out[2] = (u8)(c >> 16);
    return out;
}
inline u16* PackColor565(u16* out, u32 c) {
    *out = (u16)(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
    return out;
}
inline u16* PackColor555(u16* out, u32 c) {
    *out = (u16)(((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
    return out;
}
