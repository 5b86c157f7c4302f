// Sprite line renderer: decodes the 128 OAM entries for one line into the engine's sprite planes
// (colour, alpha, mode, priority, OAM index, OBJ window) and the per-priority column lists.
#include "gpu/gpu.h"
#include "gpu/layer_hooks.h"
#include "gpu/line_expand.h"
#include "gpu/vram_fetch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <emmintrin.h>

namespace {

constexpr u8 SPRITE_SIZES[3][4][2] = {
    {{8, 8}, {16, 16}, {32, 32}, {64, 64}},
    {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
    {{8, 16}, {8, 32}, {16, 32}, {32, 64}},
};

// Drawn box height by attribute 0 bits 8-9 (rotation, double size or hidden), shape and size; 0
// where nothing is drawn (hidden sprites, shape 3).
struct SpriteBoxHeights {
    u8 h[4][4][4];
    constexpr SpriteBoxHeights() : h{} {
        for (u32 flags = 0; flags < 4; ++flags)
            for (u32 shape = 0; shape < 3; ++shape)
                for (u32 size = 0; size < 4; ++size)
                    h[flags][shape][size] = flags == 2   ? 0
                                            : flags == 3 ? static_cast<u8>(SPRITE_SIZES[shape][size][1] * 2)
                                                         : SPRITE_SIZES[shape][size][1];
    }
    constexpr const u8 (&operator[](u32 flags) const)[4][4] { return h[flags]; }
};
constexpr SpriteBoxHeights SPRITE_BOX_HEIGHTS;

constexpr std::array<u8, 128> ALL_SPRITES = [] {
    std::array<u8, 128> a{};
    for (u32 i = 0; i < 128; ++i)
        a[i] = static_cast<u8>(i);
    return a;
}();

// OAM attribute fields.
constexpr IoField OBJ_Y{0, 8};
constexpr IoField OBJ_AFFINE{8, 1};
constexpr IoField OBJ_DOUBLE_OR_HIDDEN{9, 1}; // affine: double-size box; else: not drawn
constexpr IoField OBJ_MODE{10, 2};
constexpr IoField OBJ_MOSAIC{12, 1};
constexpr IoField OBJ_COLORS_256{13, 1};
constexpr IoField OBJ_SHAPE{14, 2};
constexpr IoField OBJ_X{0, 9};
constexpr IoField OBJ_AFFINE_GROUP{9, 5};
constexpr IoField OBJ_HFLIP{12, 1};
constexpr IoField OBJ_VFLIP{13, 1};
constexpr IoField OBJ_SIZE{14, 2};
constexpr IoField OBJ_TILE{0, 10};
constexpr IoField OBJ_PRIORITY{10, 2};
constexpr IoField OBJ_PALETTE{12, 4}; // bitmap sprites: alpha

constexpr u32 OBJ_MODE_WINDOW = 2, OBJ_MODE_BITMAP = 3; // 0 normal, 1 semi-transparent

struct SpriteShape {
    u32 index;
    u16 attr0, attr1, attr2;
    s32 x;
    u32 w, h;       // texture size
    u32 boxW, boxH; // drawn area
    u32 mode;
    bool affine;
    u8 priority;
};

enum SpriteKind : u32 { KIND_TILE4, KIND_TILE8, KIND_BITMAP };

// Where one sprite's texels are: decoded once per sprite and line.
struct SpriteSource {
    u32 objBase, tile;
    u32 base = 0, stride = 0; // bitmaps
    u32 tileStep = 32;        // 1D: bytes per tile (depth), 2D: 32
    const u16* palette = nullptr;
};

SpriteSource DecodeSource(const Engine2D& e, const LineCompositeSettings& s, const SpriteShape& sp,
                          u32 kind) {
    SpriteSource src{e.vramObjBase, OBJ_TILE.Get(sp.attr2)};
    if (kind == KIND_BITMAP) {
        if (DISPCNT_OBJ_BITMAP_1D.Get(e.dispCnt)) {
            src.base = src.objBase + (src.tile << s.objBitmapBoundaryShift);
            src.stride = sp.w * 2;
        } else {
            // 2D: the tile number splits into an 8-dot column and an 8-line row of a 128- or
            // 256-dot wide bitmap.
            const u32 maskX = DISPCNT_OBJ_BITMAP_2D_256.Get(e.dispCnt) ? 0x1F : 0x0F;
            src.base = src.objBase + (src.tile & maskX) * 0x10 + (src.tile & ~maskX) * 0x80;
            src.stride = (maskX + 1) * 16;
        }
        return src;
    }
    src.base = src.objBase + (s.objTileMapping2D ? 0 : (src.tile << s.objTileBoundaryShift));
    src.tileStep = kind == KIND_TILE8 ? 64 : 32;
    const u32 pal = OBJ_PALETTE.Get(sp.attr2);
    if (kind == KIND_TILE8) {
        const u8* slot = mmu.objExtPaletteSlots[e.EngineId()][0];
        const bool ext = DISPCNT_OBJ_EXT_PALETTE.Get(e.dispCnt) && slot;
        src.palette = ext ? reinterpret_cast<const u16*>(slot) + pal * 256 : e.objPalette;
    } else {
        src.palette = e.objPalette + pal * 16;
    }
    return src;
}

// Texel (tx, ty) of a w-wide sprite: false where transparent.
template <u32 KIND, bool MAP1D>
VL_FORCEINLINE bool Fetch(const SpriteSource& src, u32 w, u32 tx, u32 ty, u16& color) {
    if constexpr (KIND == KIND_BITMAP) {
        color = VramRead16(src.base + ty * src.stride + tx * 2);
        return (color & 0x8000) != 0;
    } else {
        u32 addr;
        if constexpr (MAP1D) {
            addr = src.base + ((ty >> 3) * (w >> 3) + (tx >> 3)) * src.tileStep;
        } else {
            // 2D: a grid 32 units of 32 bytes wide; an 8-bit tile takes two units.
            const u32 units = (ty >> 3) * 32 + (tx >> 3) * (KIND == KIND_TILE8 ? 2 : 1);
            addr = src.objBase + ((src.tile + units) & 0x3FF) * 32;
        }
        u32 idx;
        if constexpr (KIND == KIND_TILE8) {
            idx = VramRead8(addr + (ty & 7) * 8 + (tx & 7));
        } else {
            const u8 b = VramRead8(addr + (ty & 7) * 4 + ((tx & 7) >> 1));
            idx = (tx & 1) ? b >> 4 : b & 0xF;
        }
        if (idx == 0) return false;
        color = src.palette[idx];
        return true;
    }
}

// The planes of the line being drawn.
struct SpritePlanes {
    u16* color;
    u8 *alpha, *mode, *priority, *oamIndex, *objWindow;
};

struct SpriteLineArgs {
    const SpriteShape& sp;
    const SpriteSource& src;
    const SpritePlanes& planes;
    u32 row;                      // line within the box (after vertical mosaic)
    const MosaicRow* mosaicWidth; // null without sprite mosaic
    s16 pa, pb, pc, pd;
    u8 alpha;
};

template <u32 KIND, bool MAP1D, bool AFFINE, bool WINDOW> void DrawSpritePixels(const SpriteLineArgs& a) {
    const SpriteShape& sp = a.sp;
    const bool hflip = !AFFINE && OBJ_HFLIP.Get(sp.attr1);
    const bool vflip = !AFFINE && OBJ_VFLIP.Get(sp.attr1);
    const s32 dy = static_cast<s32>(a.row) - static_cast<s32>(sp.boxH / 2);
    const u32 ty0 = vflip ? sp.h - 1 - a.row : a.row;
    const s32 first = std::max(0, -sp.x), last = std::min<s32>(static_cast<s32>(sp.boxW), 256 - sp.x);
    for (s32 bx = first; bx < last; ++bx) {
        const u32 col = static_cast<u32>(sp.x + bx);
        u32 srcBx = static_cast<u32>(bx);
        if (a.mosaicWidth)
            srcBx = static_cast<u32>(std::max<s32>(a.mosaicWidth->sourceColumn[col], sp.x) - sp.x);
        u32 tx, ty;
        if constexpr (AFFINE) {
            const s32 dx = static_cast<s32>(srcBx) - static_cast<s32>(sp.boxW / 2);
            const s32 u = ((a.pa * dx + a.pb * dy) >> 8) + static_cast<s32>(sp.w / 2);
            const s32 v = ((a.pc * dx + a.pd * dy) >> 8) + static_cast<s32>(sp.h / 2);
            if (static_cast<u32>(u) >= sp.w || static_cast<u32>(v) >= sp.h) continue;
            tx = static_cast<u32>(u);
            ty = static_cast<u32>(v);
        } else {
            tx = hflip ? sp.w - 1 - srcBx : srcBx;
            ty = ty0;
        }
        u16 color;
        if (!Fetch<KIND, MAP1D>(a.src, sp.w, tx, ty, color)) continue;
        if constexpr (WINDOW) {
            a.planes.objWindow[col] = 1;
        } else {
            if (sp.priority >= a.planes.priority[col]) continue;
            a.planes.color[col] = color;
            a.planes.alpha[col] = a.alpha;
            a.planes.mode[col] = static_cast<u8>(sp.mode);
            a.planes.priority[col] = sp.priority;
            a.planes.oamIndex[col] = static_cast<u8>(sp.index);
        }
    }
}

// One texel of a sprite into the planes, where it beats what is there.
VL_FORCEINLINE void PutSpriteTexel(const SpriteLineArgs& a, u32 col, u16 color) {
    if (a.sp.priority >= a.planes.priority[col]) return;
    a.planes.color[col] = color;
    a.planes.alpha[col] = a.alpha;
    a.planes.mode[col] = static_cast<u8>(a.sp.mode);
    a.planes.priority[col] = a.sp.priority;
    a.planes.oamIndex[col] = static_cast<u8>(a.sp.index);
}

// Eight palette indices (byte i for column col + i, 0 clear) into the planes at once; col <= 248.
VL_FORCEINLINE void PutSpriteTexels8(const SpriteLineArgs& a, u32 col, u64 indices, const u16* palette) {
    const SpriteShape& sp = a.sp;
    const __m128i idx = _mm_cvtsi64_si128(static_cast<long long>(indices));
    u8* prioAt = a.planes.priority + col;
    const __m128i prio = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(prioAt));
    // priority < plane, unsigned: max(priority + 1, plane) == plane.
    const __m128i beats =
        _mm_cmpeq_epi8(_mm_max_epu8(_mm_set1_epi8(static_cast<char>(sp.priority + 1)), prio), prio);
    const __m128i m = _mm_andnot_si128(_mm_cmpeq_epi8(idx, _mm_setzero_si128()), beats);
    if ((_mm_movemask_epi8(m) & 0xFF) == 0) return;
    auto put8 = [&m](u8* at, u8 v) {
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
        const __m128i out =
            _mm_or_si128(_mm_andnot_si128(m, old), _mm_and_si128(m, _mm_set1_epi8(static_cast<char>(v))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), out);
    };
    put8(prioAt, sp.priority);
    put8(a.planes.alpha + col, a.alpha);
    put8(a.planes.mode + col, static_cast<u8>(sp.mode));
    put8(a.planes.oamIndex + col, static_cast<u8>(sp.index));
    alignas(16) u16 colors[8];
    for (u32 i = 0; i < 8; ++i)
        colors[i] = palette[(indices >> (8 * i)) & 0xFF];
    const __m128i m16 = _mm_unpacklo_epi8(m, m);
    __m128i* colorAt = reinterpret_cast<__m128i*>(a.planes.color + col);
    const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(colors));
    _mm_storeu_si128(colorAt,
                     _mm_or_si128(_mm_andnot_si128(m16, _mm_loadu_si128(colorAt)), _mm_and_si128(m16, c)));
}

// A plain tiled sprite row (no rotation or mosaic), a tile at a time: the tile's 8 texels come from
// one 4- or 8-byte read (rows are aligned, so never split over two VRAM pages), become 8 index
// bytes in column order, and an all-clear tile row is skipped whole.
template <u32 KIND, bool MAP1D, bool WINDOW> void DrawTiledSpriteRow(const SpriteLineArgs& a) {
    constexpr u32 BITS = KIND == KIND_TILE8 ? 8 : 4;
    const SpriteShape& sp = a.sp;
    const SpriteSource& src = a.src;
    const bool hflip = OBJ_HFLIP.Get(sp.attr1);
    const u32 ty = OBJ_VFLIP.Get(sp.attr1) ? sp.h - 1 - a.row : a.row;
    const u32 rowOffset = (ty & 7) * BITS;
    const s32 first = std::max(0, -sp.x), last = std::min<s32>(static_cast<s32>(sp.boxW), 256 - sp.x);
    for (s32 bx = first; bx < last;) {
        const u32 tx = hflip ? sp.w - 1 - static_cast<u32>(bx) : static_cast<u32>(bx);
        const u32 inTile = tx & 7;
        const u32 n =
            static_cast<u32>(std::min<s32>(last - bx, static_cast<s32>(hflip ? inTile + 1 : 8 - inTile)));
        const u32 col = static_cast<u32>(sp.x + bx);
        bx += static_cast<s32>(n);
        u32 addr;
        if constexpr (MAP1D) {
            addr = src.base + ((ty >> 3) * (sp.w >> 3) + (tx >> 3)) * src.tileStep;
        } else {
            const u32 units = (ty >> 3) * 32 + (tx >> 3) * (KIND == KIND_TILE8 ? 2 : 1);
            addr = src.objBase + ((src.tile + units) & 0x3FF) * 32;
        }
        u64 indices = 0;
        std::memcpy(&indices, VramPointer(addr + rowOffset), BITS);
        if (indices == 0) continue;
        if constexpr (BITS == 4) { // nibble t to byte t
            indices = (indices | (indices << 16)) & 0x0000FFFF0000FFFFull;
            indices = (indices | (indices << 8)) & 0x00FF00FF00FF00FFull;
            indices = (indices | (indices << 4)) & 0x0F0F0F0F0F0F0F0Full;
        }
        if (hflip) indices = __builtin_bswap64(indices);
        indices >>= 8 * (hflip ? 7 - inTile : inTile);
        if (n < 8) indices &= (u64{1} << (8 * n)) - 1;
        if constexpr (!WINDOW) {
            if (col <= 248) {
                PutSpriteTexels8(a, col, indices, src.palette);
                continue;
            }
        }
        for (u32 i = 0; i < n; ++i) {
            const u32 idx = static_cast<u32>(indices >> (8 * i)) & 0xFF;
            if (idx == 0) continue;
            if constexpr (WINDOW)
                a.planes.objWindow[col + i] = 1;
            else
                PutSpriteTexel(a, col + i, src.palette[idx]);
        }
    }
}

using SpritePixelsFn = void (*)(const SpriteLineArgs&);
template <u32 KIND, bool MAP1D>
constexpr SpritePixelsFn SPRITE_MEMBERS[2][2] = {
    {DrawSpritePixels<KIND, MAP1D, false, false>, DrawSpritePixels<KIND, MAP1D, false, true>},
    {DrawSpritePixels<KIND, MAP1D, true, false>, DrawSpritePixels<KIND, MAP1D, true, true>},
};
// [kind][1D][affine][window]
constexpr const SpritePixelsFn (*SPRITE_KINDS[3][2])[2] = {
    {SPRITE_MEMBERS<KIND_TILE4, false>, SPRITE_MEMBERS<KIND_TILE4, true>},
    {SPRITE_MEMBERS<KIND_TILE8, false>, SPRITE_MEMBERS<KIND_TILE8, true>},
    {SPRITE_MEMBERS<KIND_BITMAP, false>, SPRITE_MEMBERS<KIND_BITMAP, false>},
};

// [kind][1D][window]
constexpr SpritePixelsFn TILED_ROWS[2][2][2] = {
    {{DrawTiledSpriteRow<KIND_TILE4, false, false>, DrawTiledSpriteRow<KIND_TILE4, false, true>},
     {DrawTiledSpriteRow<KIND_TILE4, true, false>, DrawTiledSpriteRow<KIND_TILE4, true, true>}},
    {{DrawTiledSpriteRow<KIND_TILE8, false, false>, DrawTiledSpriteRow<KIND_TILE8, false, true>},
     {DrawTiledSpriteRow<KIND_TILE8, true, false>, DrawTiledSpriteRow<KIND_TILE8, true, true>}},
};

// A plain bitmap sprite row (no rotation, flip or mosaic): the vector span body draws what it can
// when the row lies in one VRAM page, the pixel loop the rest.
bool DrawBitmapRowBySpan(const SpriteLineArgs& a) {
    const SpriteShape& sp = a.sp;
    const s32 first = std::max(0, -sp.x), last = std::min<s32>(static_cast<s32>(sp.boxW), 256 - sp.x);
    if (last <= first) return true;
    const u32 n = static_cast<u32>(last - first);
    const u32 rowAddr = a.src.base + a.row * a.src.stride + static_cast<u32>(first) * 2;
    if ((rowAddr & 0x3FFF) + n * 2 > 0x4000 || (rowAddr & 1)) return false;
    const u32 col = static_cast<u32>(sp.x + first);
    u8 before[64];
    std::memcpy(before, a.planes.priority + col, n);
    const BitmapSpriteSpan span{col,
                                0,
                                a.alpha,
                                sp.priority,
                                static_cast<u8>(sp.index),
                                a.planes.color,
                                a.planes.alpha,
                                a.planes.mode,
                                a.planes.priority};
    const u16* src = reinterpret_cast<const u16*>(VramPointer(rowAddr));
    const u32 done = DrawBitmapSpriteSpan(src, n, span);
    for (u32 i = 0; i < done; ++i)
        if (a.planes.priority[col + i] != before[i]) a.planes.oamIndex[col + i] = static_cast<u8>(sp.index);
    for (u32 i = done; i < n; ++i) {
        const u16 c = src[i];
        if (!(c & 0x8000) || sp.priority >= a.planes.priority[col + i]) continue;
        a.planes.color[col + i] = c;
        a.planes.alpha[col + i] = a.alpha;
        a.planes.mode[col + i] = static_cast<u8>(sp.mode);
        a.planes.priority[col + i] = sp.priority;
        a.planes.oamIndex[col + i] = static_cast<u8>(sp.index);
    }
    return true;
}

// A plain bitmap sprite whose row, counted from screen column 0, starts a VRAM line (or its second
// half, the rows of a 128-dot layout) that a display capture left at the scaled resolution: the
// compositor takes that line's scaled copy for the line's bitmap-sprite columns in it.
void NoteCapturedSpriteRow(Engine2D& e, const SpriteLineArgs& a) {
    const u32 addr = a.src.base + a.row * a.src.stride - static_cast<u32>(a.sp.x) * 2;
    if ((addr & 0xFF) != 0 || !e.gpuCore) return;
    const u32 offset = mmu.vramPageMap[(addr >> 14) & 0x1FF] * VRAM_PAGE_SIZE + (addr & (VRAM_PAGE_SIZE - 1));
    if (offset >= 4 * VRAM_BANK_SIZE_ABCD) return;
    if (e.gpuCore->mainEngine.vramLineIsNative[offset >> 17][(offset >> 9) & 0xFF]) return;
    e.bitmapSpriteCaptureAddr = addr;
}

} // namespace

void Engine2D::BuildSpriteLines() {
    std::memset(spriteLineCount, 0, sizeof spriteLineCount);
    for (u32 i = 0; i < 128; ++i) {
        const u16 attr0 = ReadLE16(spriteOamCopy, i * 8), attr1 = ReadLE16(spriteOamCopy, i * 8 + 2);
        const u32 height = SPRITE_BOX_HEIGHTS[(attr0 >> 8) & 3][attr0 >> 14][attr1 >> 14];
        // Line l is covered when (l - y) & 0xFF < height: the lines y, y + 1, ... wrapping at 256.
        for (u32 r = 0; r < height; ++r) {
            const u32 l = (OBJ_Y.Get(attr0) + r) & 0xFF;
            if (l < 192) spriteLineIndex[l][spriteLineCount[l]++] = static_cast<u8>(i);
        }
    }
    spriteLinesValid = true;
}

namespace {
// The sprites of a line into planes. The viewer's form looks at all 128 entries and leaves the
// engine's line lists, OAM copy and capture note alone, so that it changes nothing the frame uses.
template <bool VIEWER>
void DrawSpritesOfLine(Engine2D& e, LineCompositeState& s, const SpritePlanes& planes) {
    const u32 line = static_cast<u32>(s.nativeLine);
    const u8* oam = e.oam;
    // OAM as the copy holds it: only the sprites listed for the line (the lists built on the first
    // such line). Otherwise every sprite is looked at, and the copy taken for the lines after.
    const u8* order = ALL_SPRITES.data();
    u32 count = 128;
    if constexpr (!VIEWER) {
        if (std::memcmp(e.spriteOamCopy, oam, sizeof e.spriteOamCopy) == 0) {
            if (!e.spriteLinesValid) e.BuildSpriteLines();
            order = e.spriteLineIndex[line];
            count = e.spriteLineCount[line];
        } else {
            std::memcpy(e.spriteOamCopy, oam, sizeof e.spriteOamCopy);
            e.spriteLinesValid = false;
        }
    }
    for (u32 n = 0; n < count; ++n) {
        const u32 i = order[n];
        // Off this line (or hidden, or of the unused shape): two attribute reads and one table look-up.
        const u16 attr0 = ReadLE16(oam, i * 8), attr1 = ReadLE16(oam, i * 8 + 2);
        if (((line - OBJ_Y.Get(attr0)) & 0xFF) >=
            SPRITE_BOX_HEIGHTS[(attr0 >> 8) & 3][attr0 >> 14][attr1 >> 14])
            continue;
        SpriteShape sp{};
        sp.index = i;
        sp.attr0 = attr0;
        sp.attr1 = attr1;
        sp.attr2 = ReadLE16(oam, i * 8 + 4);
        sp.affine = OBJ_AFFINE.Get(sp.attr0);
        const bool doubleSize = sp.affine && OBJ_DOUBLE_OR_HIDDEN.Get(sp.attr0);
        if (!sp.affine && OBJ_DOUBLE_OR_HIDDEN.Get(sp.attr0)) continue; // hidden
        const u32 shape = OBJ_SHAPE.Get(sp.attr0);
        if (shape == 3) continue;
        sp.mode = OBJ_MODE.Get(sp.attr0);
        if (sp.mode == OBJ_MODE_BITMAP && OBJ_PALETTE.Get(sp.attr2) == 0) continue; // alpha 0 draws nothing
        const u32 size = OBJ_SIZE.Get(sp.attr1);
        sp.w = SPRITE_SIZES[shape][size][0];
        sp.h = SPRITE_SIZES[shape][size][1];
        sp.boxW = doubleSize ? sp.w * 2 : sp.w;
        sp.boxH = doubleSize ? sp.h * 2 : sp.h;
        // The 8-bit Y wraps, so a sprite crossing line 255 shows at the top as well.
        u32 row = (line - OBJ_Y.Get(sp.attr0)) & 0xFF;
        if (row >= sp.boxH) continue;
        const bool mosaic = OBJ_MOSAIC.Get(sp.attr0) && s.objMosaicActive;
        if (mosaic) row = s.objMosaicHeightRow->sourceColumn[row];
        sp.x = static_cast<s32>(OBJ_X.Get(sp.attr1));
        if (sp.x >= 256) sp.x -= 512;
        sp.priority = static_cast<u8>(OBJ_PRIORITY.Get(sp.attr2));

        if constexpr (!VIEWER) e.spritePlanesDirty[line] = 1;
        const u32 kind = sp.mode == OBJ_MODE_BITMAP     ? KIND_BITMAP
                         : OBJ_COLORS_256.Get(sp.attr0) ? KIND_TILE8
                                                        : KIND_TILE4;
        const SpriteSource src = DecodeSource(e, s, sp, kind);
        SpriteLineArgs args{sp,    src, planes, row,   mosaic ? s.objMosaicWidthRow : nullptr,
                            0x100, 0,   0,      0x100, 0xFF};
        if (kind == KIND_BITMAP)
            args.alpha = static_cast<u8>(OBJ_PALETTE.Get(sp.attr2) + (sp.affine ? 0 : 1));
        if (sp.affine) {
            const u32 g = OBJ_AFFINE_GROUP.Get(sp.attr1) * 32;
            args.pa = static_cast<s16>(ReadLE16(oam, g + 6));
            args.pb = static_cast<s16>(ReadLE16(oam, g + 14));
            args.pc = static_cast<s16>(ReadLE16(oam, g + 22));
            args.pd = static_cast<s16>(ReadLE16(oam, g + 30));
        }
        const bool window = sp.mode == OBJ_MODE_WINDOW;
        const bool plainBitmap = kind == KIND_BITMAP && !sp.affine && !window && !mosaic &&
                                 !OBJ_HFLIP.Get(sp.attr1) && !OBJ_VFLIP.Get(sp.attr1);
        if (plainBitmap && !VIEWER) NoteCapturedSpriteRow(e, args);
        if (plainBitmap && DrawBitmapRowBySpan(args)) continue;
        if (kind != KIND_BITMAP && !sp.affine && !mosaic) {
            TILED_ROWS[kind][!s.objTileMapping2D][window](args);
            continue;
        }
        SPRITE_KINDS[kind][!s.objTileMapping2D][sp.affine][window](args);
    }
}

} // namespace

void Engine2D::DrawSpriteLine(LineCompositeState& s) {
    const u32 line = static_cast<u32>(s.nativeLine);
    const SpritePlanes planes{spriteColorLine,           spriteAlphaLines[line], spriteModeLines[line],
                              spritePriorityLines[line], spriteOamIndexLine,     objWindowLines[line]};
    DrawSpritesOfLine<false>(*this, s, planes);
}

void Engine2D::RenderSpritesForViewer(u32 line, u16* out, u8* priority) {
    if (line >= 192) return;
    LineCompositeState s{};
    static_cast<LineCompositeSettings&>(s) = latched;
    s.nativeLine = line;
    s.engine = this;
    alignas(16) u8 alpha[256], mode[256], oamIndex[256], window[256];
    std::memset(window, 0, sizeof window);
    const SpritePlanes planes{out, alpha, mode, priority, oamIndex, window};
    DrawSpritesOfLine<true>(*this, s, planes);
}

void Engine2D::RenderSpriteLine(LineCompositeState& s) {
    const u32 line = static_cast<u32>(s.nativeLine);
    scaledSpriteLineStale = 0;
    std::fill_n(spriteColorLine, 256, s.backdropColor16);
    DrawSpriteLine(s);
    const u8* prio = spritePriorityLines[line];
    for (PriorityLayerList& l : priorityLists)
        l.spritePixelCount = 0;
    if (!spritePlanesDirty[line]) return; // no sprite on the line: every priority is still 127
    for (u32 x = 0; x < 256; ++x) {
        if (prio[x] > 3) continue;
        PriorityLayerList& l = priorityLists[prio[x]];
        l.spritePixelX[l.spritePixelCount++] = static_cast<u8>(x);
    }
    const bool needScaled =
        s.scaledWidth > 256 || (gpuCore && gpuCore->outputFormat != PIXEL_FORMAT_RGBA5551);
    if (!needScaled) return;
    for (const PriorityLayerList& l : priorityLists)
        if (l.spritePixelCount == 256) {
            scaledSpriteLineStale = 1;
            for (u32 x = 0; x < 256; ++x) {
                std::memset(scaledSpriteAlphaLine.data() + ScaledPixelIndexTable[x],
                            spriteAlphaLines[line][x], ScaledPixelCountTable[x]);
                std::memset(scaledSpriteModeLine.data() + ScaledPixelIndexTable[x], spriteModeLines[line][x],
                            ScaledPixelCountTable[x]);
            }
            break;
        }
}
