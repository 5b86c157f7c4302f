// The frame filter record: types, sizes, buffers and the dispatch to the scalers.
#include "filters/frame_filter.h"

#include <cctype>
#include <cstring>

#include "filters/scalers.h"
#include "filters/xbrz.h"
#include "utils/aligned_alloc.h"

FrameFilter frameFilter;
ScanlineIntensities scanlineIntensities;

namespace {

// Indexed by type, so the order must follow FilterType. NameOf builds the accepted names from the
// menu texts, so changing a text also changes the name that selects the filter. A missing entry
// would leave a null text for NameOf to read.
const FilterTypeInfo FILTER_INFO[FILTER_TYPE_COUNT] = {
    {"なし", 551, 2},          {"HQ2x", 552, 4},         {"2XSaI", 553, 4},    {"Super2XSaI", 554, 4},
    {"SuperEagle", 555, 4},    {"Scanline", 556, 4},     {"Bilinear", 557, 4}, {"Nearest 2X", 558, 4},
    {"HQ2xS", 60081, 4},       {"LQ2x", 60082, 4},       {"LQ2xS", 60083, 4},  {"EPX", 559, 4},
    {"Nearest+ 1.5X", 564, 3}, {"Nearest 1.5X", 563, 3}, {"EPX+", 560, 4},     {"EPX 1.5X", 561, 3},
    {"EPX+ 1.5X", 562, 3},     {"HQ4x", 40089, 8},       {"2xBRZ", 40119, 4},  {"3xBRZ", 40123, 6},
    {"4xBRZ", 40124, 8},       {"5xBRZ", 40125, 10},
};

// The menu text in lower case without spaces: "Nearest+ 1.5X" becomes "nearest+1.5x". Type 0 has a
// fixed name because its text is not ASCII. The type is not checked here and must be below
// FILTER_TYPE_COUNT.
std::string NameOf(u32 type) {
    if (type == FILTER_NONE) return "none";
    std::string n;
    for (const char* p = FILTER_INFO[type].menuText; *p; ++p)
        if (*p != ' ') n += (char)std::tolower((unsigned char)*p);
    return n;
}

} // namespace

// Holds each type once. FilterType_NameList walks it too, so a type left out would be missing from
// the messages, and its empty place would count as type 0.
const u32 FILTER_MENU_ORDER[FILTER_TYPE_COUNT] = {
    FILTER_NONE,        FILTER_LQ2X,
    FILTER_LQ2XS,       FILTER_HQ2X,
    FILTER_HQ4X,        FILTER_HQ2XS,
    FILTER_2XSAI,       FILTER_SUPER2XSAI,
    FILTER_SUPEREAGLE,  FILTER_SCANLINE,
    FILTER_BILINEAR,    FILTER_NEAREST2X,
    FILTER_NEAREST1_5X, FILTER_NEARESTPLUS1_5X,
    FILTER_EPX,         FILTER_EPXPLUS,
    FILTER_EPX1_5X,     FILTER_EPXPLUS1_5X,
    FILTER_2XBRZ,       FILTER_3XBRZ,
    FILTER_4XBRZ,       FILTER_5XBRZ,
};

// An unknown type gets the entry of type 0, so the reference is valid for any argument.
const FilterTypeInfo& FilterType_Info(u32 type) {
    return FILTER_INFO[type < FILTER_TYPE_COUNT ? type : 0];
}

bool FilterType_FromName(const std::string& name, u32& type) {
    // At most two characters, all digits, so stoul can neither throw nor overflow. "17" gives HQ4x
    // and "22" is refused, while "2xsai" contains letters and goes on to the name search. On every
    // false return type is left as it was.
    if (!name.empty() && name.size() <= 2 && name.find_first_not_of("0123456789") == std::string::npos) {
        const u32 n = (u32)std::stoul(name);
        if (n >= FILTER_TYPE_COUNT) return false;
        type = n;
        return true;
    }
    std::string lower;
    for (char c : name)
        lower += (char)std::tolower((unsigned char)c);
    for (u32 t = 0; t < FILTER_TYPE_COUNT; ++t)
        if (lower == NameOf(t)) {
            type = t;
            return true;
        }
    return false;
}

std::string FilterType_NameList() {
    std::string list;
    for (u32 t : FILTER_MENU_ORDER)
        list += (list.empty() ? "" : ", ") + NameOf(t);
    return list;
}

FrameFilter::FrameFilter() : allocate(AllocAlignedPage) {}

FrameFilter::~FrameFilter() {
    // srcPixels points inside srcBlock, so only the block itself may be released.
    FreeAligned(srcBlock);
    FreeAligned(dstPixels);
}

// Changes sizes only, so BuffersMatch can turn false until AllocateBuffers runs.
void FrameFilter::SetFilterType(u32 type) {
    filterType = type < FILTER_TYPE_COUNT ? type : FILTER_NONE;
    const s32 times2 = FILTER_INFO[filterType].scaleTimes2;
    // Multiplying before halving keeps x1.5 exact: 256 * 3 / 2 = 384.
    dstWidth = srcWidth * times2 / 2;
    dstHeight = srcHeight * times2 / 2;
}

void FrameFilter::SetResolutionFactor(s32 factor) {
    // factorApplied starts at 0, so the first call does its work even for factor 1, which
    // resolutionFactor already holds.
    if (factor == resolutionFactor && factorApplied == 1) return;
    resolutionFactor = factorCopy = factor;
    srcWidth = factor * 256;
    srcHeight = factor * 384;
    factorApplied = 1;
    // Setting the same type again recomputes the destination size from the new source size.
    SetFilterType(filterType);
}

// Both new blocks are obtained before the old ones are released, so a failure can fall back on the
// old pair. For a moment both pairs take up memory.
bool FrameFilter::AllocateBuffers(std::string& error) {
    // The extra 8 rows and 8 columns add 8 * width + 8 * height + 64 pixels, which must cover the
    // offset where the picture starts. At 256 x 384 that is 5184 pixels against an offset of 264 *
    // 16 + 16 = 4240.
    const u64 newSrcBytes = (u64)(srcWidth + 8) * (u64)(srcHeight + 8) * 4;
    const u64 newDstBytes = (u64)(dstWidth + 8) * (u64)(dstHeight + 8) * 4;
    u32* newSrc = srcWidth > 0 && srcHeight > 0 ? static_cast<u32*>(allocate(newSrcBytes)) : nullptr;
    // The destination is tried only once the source block is there, so on failure newSrc is the
    // only block that can need releasing.
    u32* newDst =
        newSrc && dstWidth > 0 && dstHeight > 0 ? static_cast<u32*>(allocate(newDstBytes)) : nullptr;
    if (!newSrc || !newDst) {
        // A presenter must never filter into buffers of another size: the kept buffers keep
        // the sizes and the type they were made for.
        FreeAligned(newSrc);
        error = "cannot allocate the video filter's buffers (" + std::to_string(newSrcBytes + newDstBytes) +
                " bytes); the filter stays " + (srcBlock ? NameOf(allocType) : std::string("off"));
        filterType = srcBlock ? allocType : FILTER_NONE;
        if (srcBlock) {
            // With the old factor restored, a later SetResolutionFactor call with the failed one
            // is not mistaken for one already applied.
            resolutionFactor = factorCopy = allocFactor;
            srcWidth = allocSrcWidth;
            srcHeight = allocSrcHeight;
            dstWidth = allocDstWidth;
            dstHeight = allocDstHeight;
        } else {
            // Without buffers the filter is off, and an unfiltered picture has the source's size.
            dstWidth = srcWidth;
            dstHeight = srcHeight;
        }
        return false;
    }
    FreeAligned(srcBlock);
    FreeAligned(dstPixels);
    srcBlock = newSrc;
    dstPixels = newDst;
    srcBytes = newSrcBytes;
    dstBytes = newDstBytes;
    // The picture starts 16 rows and 16 pixels into its block, inside a zeroed margin.
    srcPixels = srcBlock + (u64)(srcWidth + 8) * 16 + 16;
    // The pitch counts 16-bit units, hence twice the width. Rows are packed, so the margin lies
    // before and after the whole picture and not between its rows.
    srcSurface = {srcPixels, 2 * srcWidth, srcWidth, srcHeight, nullptr};
    dstSurface = {dstPixels, 2 * dstWidth, dstWidth, dstHeight, nullptr};
    // These copies are what BuffersMatch compares and what a later failed allocation returns to.
    allocSrcWidth = srcWidth;
    allocSrcHeight = srcHeight;
    allocDstWidth = dstWidth;
    allocDstHeight = dstHeight;
    allocType = filterType;
    allocFactor = resolutionFactor;
    ClearBuffers();
    return true;
}

// Clears from srcBlock, not srcPixels, so the margin is zeroed along with the picture.
void FrameFilter::ClearBuffers() {
    if (srcBlock) std::memset(srcBlock, 0, srcBytes);
    if (dstPixels) std::memset(dstPixels, 0, dstBytes);
}

namespace {

using RowKernel2 = void (*)(u32*, u32*, const u32*, const u32*, const u32*, u32);

// Row lengths in pixels.
void WalkRows2(RowKernel2 kernel, const u32* src, s64 sp, u32* dst, s64 dp, s32 width, s32 height) {
    // The first and last rows stand in for their own missing neighbour, so a kernel never reads
    // above or below the picture. Source row 3 fills destination rows 6 and 7.
    for (s32 y = 0; y < height; ++y) {
        const u32* cur = src + y * sp;
        const u32* prev = y > 0 ? cur - sp : cur;
        const u32* next = y + 1 < height ? cur + sp : cur;
        u32* d0 = dst + 2 * y * dp;
        kernel(d0, d0 + dp, prev, cur, next, (u32)width);
    }
}

// As WalkRows2, but each source row fills four destination rows, so row 3 starts at row 12.
void WalkRows4(const u32* src, s64 sp, u32* dst, s64 dp, s32 width, s32 height, bool sVariant) {
    for (s32 y = 0; y < height; ++y) {
        const u32* cur = src + y * sp;
        const u32* prev = y > 0 ? cur - sp : cur;
        const u32* next = y + 1 < height ? cur + sp : cur;
        u32* d0 = dst + 4 * y * dp;
        (sVariant ? ScaleHq4xS : ScaleHq4x)(d0, d0 + dp, d0 + 2 * dp, d0 + 3 * dp, prev, cur, next,
                                            (u32)width);
    }
}

void WalkRows2(RowKernel2 kernel, const FilterSurface& s, const FilterSurface& d) {
    WalkRows2(kernel, s.pixels, s.RowPixels(), d.pixels, d.RowPixels(), s.width, s.height);
}

void WalkRows4(const FilterSurface& s, const FilterSurface& d, bool sVariant) {
    WalkRows4(s.pixels, s.RowPixels(), d.pixels, d.RowPixels(), s.width, s.height, sVariant);
}

} // namespace

void ScaleHq2xSurfaces(const FilterSurface& src, const FilterSurface& dst) {
    WalkRows2(ScaleHq2x, src, dst);
}
void ScaleHq2xSSurfaces(const FilterSurface& src, const FilterSurface& dst) {
    WalkRows2(ScaleHq2xS, src, dst);
}
void ScaleLq2xSurfaces(const FilterSurface& src, const FilterSurface& dst) {
    WalkRows2(ScaleLq2x, src, dst);
}
void ScaleLq2xSSurfaces(const FilterSurface& src, const FilterSurface& dst) {
    WalkRows2(ScaleLq2xS, src, dst);
}
void ScaleHq4xSurfaces(const FilterSurface& src, const FilterSurface& dst) {
    WalkRows4(src, dst, false);
}
void ScaleHq4xSSurfaces(const FilterSurface& src, const FilterSurface& dst) {
    WalkRows4(src, dst, true);
}

// The pitched versions differ in units, and the division brings each to pixels. Here the
// destination pitch is in 16-bit units, while the 4x versions take bytes: a row of 512 pixels is
// 1024 in the first and 2048 in the second.
void ScaleHq2xPitched(const u32* src, s32 srcPitchPixels, u32* dst, s32 dstPitchUnits, s32 width,
                      s32 height) {
    WalkRows2(ScaleHq2x, src, srcPitchPixels, dst, dstPitchUnits / 2, width, height);
}
void ScaleHq2xSPitched(const u32* src, s32 srcPitchPixels, u32* dst, s32 dstPitchUnits, s32 width,
                       s32 height) {
    WalkRows2(ScaleHq2xS, src, srcPitchPixels, dst, dstPitchUnits / 2, width, height);
}
void ScaleHq4xPitched(const u32* src, s32 srcPitchPixels, u32* dst, s32 dstPitchBytes, s32 width,
                      s32 height) {
    WalkRows4(src, srcPitchPixels, dst, dstPitchBytes / 4, width, height, false);
}
void ScaleHq4xSPitched(const u32* src, s32 srcPitchPixels, u32* dst, s32 dstPitchBytes, s32 width,
                       s32 height) {
    WalkRows4(src, srcPitchPixels, dst, dstPitchBytes / 4, width, height, true);
}
// Both pitches are in bytes here, the source's too, unlike in the HQ versions.
void ScaleLq2xPitched(const u32* src, s32 srcPitchBytes, u32* dst, s32 dstPitchBytes, s32 width, s32 height) {
    WalkRows2(ScaleLq2x, src, srcPitchBytes / 4, dst, dstPitchBytes / 4, width, height);
}
void ScaleLq2xSPitched(const u32* src, s32 srcPitchBytes, u32* dst, s32 dstPitchBytes, s32 width,
                       s32 height) {
    WalkRows2(ScaleLq2xS, src, srcPitchBytes / 4, dst, dstPitchBytes / 4, width, height);
}

// The surfaces keep the sizes of the last AllocateBuffers while the type is read at each call.
// After a change of type or factor the buffers therefore have to be made again first; BuffersMatch
// tells whether they fit.
bool FrameFilter::ApplyFilter() {
    if (filterType == FILTER_NONE || filterType >= FILTER_TYPE_COUNT || !srcBlock || !dstPixels) return false;
    const FilterSurface& s = srcSurface;
    const FilterSurface& d = dstSurface;
    // Row lengths in bytes for the scalers that take raw pointers: the pitch is in 16-bit units,
    // so it is doubled.
    const u32 sRow = (u32)s.pitch * 2, dRow = (u32)d.pitch * 2;
    switch (filterType) {
    case FILTER_HQ2X:
        WalkRows2(ScaleHq2x, s, d);
        break;
    case FILTER_2XSAI:
        Scale2xSaI(s.pixels, sRow, d.pixels, dRow, s.width, s.height);
        break;
    case FILTER_SUPER2XSAI:
        ScaleSuper2xSaI(s.pixels, sRow, d.pixels, dRow, s.width, s.height);
        break;
    case FILTER_SUPEREAGLE:
        ScaleSuperEagle(s.pixels, sRow, d.pixels, dRow, s.width, s.height);
        break;
    case FILTER_SCANLINE:
        ScaleScanline(s, d);
        break;
    case FILTER_BILINEAR:
        ScaleBilinear(s.pixels, sRow, d.pixels, dRow, s.width, s.height);
        break;
    case FILTER_NEAREST2X:
        ScaleNearest2x(s, d);
        break;
    case FILTER_HQ2XS:
        WalkRows2(ScaleHq2xS, s, d);
        break;
    case FILTER_LQ2X:
        WalkRows2(ScaleLq2x, s, d);
        break;
    case FILTER_LQ2XS:
        WalkRows2(ScaleLq2xS, s, d);
        break;
    case FILTER_EPX:
        ScaleEpx(s, d);
        break;
    case FILTER_NEARESTPLUS1_5X:
        ScaleNearestPlus1_5x(s, d);
        break;
    case FILTER_NEAREST1_5X:
        ScaleNearest1_5x(s, d);
        break;
    case FILTER_EPXPLUS:
        ScaleEpxPlus(s, d);
        break;
    case FILTER_EPX1_5X:
        ScaleEpx1_5x(s, d);
        break;
    case FILTER_EPXPLUS1_5X:
        ScaleEpxPlus1_5x(s, d);
        break;
    case FILTER_HQ4X:
        WalkRows4(s, d, false);
        break;
    default: {
        // Types 18-21: xBRZ at 2x-5x in the RGB mode, in bands on worker threads.
        const XbrzConfig cfg;
        // The scale follows from the type: FILTER_4XBRZ gives 20 - 18 + 2 = 4. No pitch is passed,
        // which works because both surfaces have packed rows. A new type without a case of its own
        // would end up here with a scale above 5.
        XbrzScaleImageThreaded(XBRZ_RGB, (s32)filterType - FILTER_2XBRZ + 2, s.pixels, d.pixels, s.width,
                               s.height, cfg);
        break;
    }
    }
    return true;
}

// A quarter turn swaps the sides: a 512 x 768 destination is 768 wide at 90 or 270 degrees. Any
// angle other than the four handled gives 0, and DisplayHeight does the same.
s32 FrameFilter::DisplayWidth() const {
    if (rotation == 0 || rotation == 180) return dstWidth;
    if (rotation == 90 || rotation == 270) return dstHeight;
    return 0;
}

s32 FrameFilter::DisplayHeight() const {
    if (rotation == 0 || rotation == 180) return dstHeight;
    if (rotation == 90 || rotation == 270) return dstWidth;
    return 0;
}
