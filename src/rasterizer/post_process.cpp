// Edge marking and fog over the finished frame, per band of lines.
#include "rasterizer/soft_rasterizer.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {
VL_FORCEINLINE u32 Channel(u32 c, int k) {
    return (c >> (8 * k)) & 0xFF;
}

// Alpha is 0 to 31 in the top byte. An opaque edge colour, or an empty pixel below it, gives the
// edge colour unchanged. Otherwise the weights 31 - a and a + 1 add up to 32: with a = 15,
// channels 40 and 20 give (640 + 320) >> 5 = 30. The larger alpha stays.
u32 BlendEdge(u32 pixel, u32 c) {
    const u32 a = c >> 24, pa = pixel >> 24;
    if (a == 31 || pa == 0) return c;
    u32 out = 0;
    for (int k = 0; k < 3; ++k)
        out |= ((Channel(pixel, k) * (31 - a) + Channel(c, k) * (a + 1)) >> 5) << (8 * k);
    return out | (a > pa ? a : pa) << 24;
}
} // namespace

// Fills one density per 512 depth units: the first fog entry up to the ramp, straight lines
// between the 32 entries, then the last entry to the end. FogPixel and the vector loop look it up
// by depth >> 9.
void SoftRasterizer::BuildFogDensityTable(const u8* fogTable) {
    const s64 offset = renderState->fogOffset;
    const u32 shift = renderState->fogShift;
    const s64 step = 0x400 >> shift;
    // 127 is raised to 128, so full fog leaves the pixel a weight of 128 - 128 = 0.
    auto M = [](u32 v) -> u8 { return v >= 127 ? 128 : (u8)v; };
    u8* t = fogDensityTable;
    // A shift above 10 leaves no ramp, only a jump behind the offset; the division by step below
    // must not be reached.
    if (step == 0) {
        for (s64 i = 0; i < 32768; ++i)
            t[i] = i <= offset ? M(fogTable[0]) : M(fogTable[31]);
        return;
    }
    auto clamp = [](s64 v) { return v < 0 ? 0 : v > 32768 ? 32768 : v; };
    // From start on q is at least 1, so fogTable[q - 1] exists, and before end q is at most 31.
    // Clamping keeps both inside the table for any offset.
    const s64 start = clamp(offset + step + 1), end = clamp(offset + 32 * step + 1);
    for (s64 i = 0; i < start; ++i)
        t[i] = M(fogTable[0]);
    for (s64 i = start; i < end; ++i) {
        const s64 r = i - offset - 1;
        const s64 q = r / step, m = r % step;
        // The two weights add up to step, which is what the final shift divides by. With shift 5
        // and offset 0, step is 32 and entry 49 has q = 1, m = 16: entries 0 and 64 give (17 * 64
        // + 15 * 0) >> 5 = 34.
        t[i] = M((u32)(((m + 1) * fogTable[q] + (step - 1 - m) * fogTable[q - 1]) >> (10 - shift)));
    }
    for (s64 i = end; i < 32768; ++i)
        t[i] = M(fogTable[31]);
}

namespace {
// What one band's pass reads, plus the page it changes. clearId and clearDepth stand for the
// neighbours outside the frame.
struct PostFrame {
    u32* page;
    const u32* depth;
    const u8* id;
    const u8* translucent;
    const u8* fogged;
    u64 width, height;
    const u32* edgeColors;
    const u8* fogDensity;
    u8 clearId;
    u32 clearDepth, fog;
    bool fogAlphaOnly;
};

// An opaque pixel is an edge where a neighbour of another id lies farther (the rear plane beyond
// the frame's border); it takes its own id's colour.
VL_FORCEINLINE void EdgePixel(const PostFrame& f, u64 p, u64 x, u64 y) {
    const u64 w = f.width, h = f.height;
    const u8 id = f.id[p];
    const u32 d = f.depth[p];
    auto edge = [&](bool exists, u64 q) {
        return exists ? id != f.id[q] && d < f.depth[q] : id != f.clearId && d < f.clearDepth;
    };
    // Eight consecutive ids share an edge colour: 16 to 23 take entry 2.
    if (edge(x + 1 < w, p + 1) || edge(y + 1 < h, p + w) || edge(x >= 1, p - 1) || edge(y >= 1, p - w))
        f.page[p] = BlendEdge(f.page[p], f.edgeColors[id >> 3]);
}

VL_FORCEINLINE void FogPixel(const PostFrame& f, u64 p) {
    // W buffering can store depths above 24 bits: they take the last entry.
    const u32 d = f.depth[p];
    // The largest 24-bit depth, 0xFFFFFF, gives 32767, the table's last index. Pixels without the
    // fog flag get density 0 and stay as they are.
    const u32 s = f.fogged[p] ? f.fogDensity[d >> 9 < 32767 ? d >> 9 : 32767] : 0;
    if (s == 0) return;
    const u32 px = f.page[p];
    u32 out = px & 0x00FFFFFF;
    if (!f.fogAlphaOnly) {
        out = 0;
        for (int k = 0; k < 3; ++k)
            out |= ((Channel(px, k) * (128 - s) + Channel(f.fog, k) * s) >> 7) << (8 * k);
    }
    // Alpha is fogged in both modes. At density 32, alpha 31 under fog alpha 0 becomes (31 * 96)
    // >> 7 = 23.
    out |= (((px >> 24) * (128 - s) + (f.fog >> 24) * s) >> 7) << 24;
    f.page[p] = out;
}

// Edge marking, then fog, per pixel.
template <bool EDGE, bool FOG> VL_FORCEINLINE void PostProcessPixel(const PostFrame& f, u64 p, u64 x, u64 y) {
    if constexpr (EDGE) {
        const u64 w = f.width;
        const u8 id = f.id[p];
        // Most pixels lie inside their polygon: all four neighbours of the same id.
        const bool same = y >= 1 && y + 1 < f.height && x >= 1 && x + 1 < w && f.id[p + 1] == id &&
                          f.id[p + w] == id && f.id[p - 1] == id && f.id[p - w] == id;
        // Translucent pixels are not marked. Pixels on the border fail the quick test and get the
        // full one, which knows the rear plane.
        if (!same && !f.translucent[p]) EdgePixel(f, p, x, y);
    }
    if constexpr (FOG) FogPixel(f, p);
}

// Edge marking reads only ids and depths and writes only the page, so a marked pixel does not
// influence its neighbours, and bands can run in any order.
template <bool EDGE, bool FOG> void PostProcessRows(const PostFrame& f, u64 first, u64 end) {
    const u64 w = f.width, h = f.height;
    for (u64 y = first; y < end && y < h; ++y)
        for (u64 x = 0; x < w; ++x)
            PostProcessPixel<EDGE, FOG>(f, y * w + x, x, y);
}

#if defined(__x86_64__) || defined(__i386__)
// The copy allows any alignment. The processor is little-endian, so byte j belongs to pixel p + j,
// as the bit masks expect.
VL_FORCEINLINE u64 Load8(const u8* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    return v;
}
// The bytes of eight that are zero, one bit each.
VL_FORCEINLINE u32 ZeroBytes(u64 v) {
    u32 m = 0;
    for (int j = 0; j < 8; ++j)
        m |= (((v >> (8 * j)) & 0xFF) == 0 ? 1u : 0u) << j;
    return m;
}

// The same, eight pixels at a time inside the frame's border: the pixels whose neighbours all
// share their id are told at once, and fog is blended in vector registers.
template <bool EDGE, bool FOG>
__attribute__((target("avx2"))) void PostProcessRowsVector(const PostFrame& f, u64 first, u64 end) {
    const u64 w = f.width, h = f.height;
    const __m256i fogColor = _mm256_set1_epi32((int)f.fog), byteMask = _mm256_set1_epi32(0xFF);
    const __m256i c128 = _mm256_set1_epi32(128);
    for (u64 y = first; y < end && y < h; ++y) {
        const u64 row = y * w;
        // The first and last rows lack a neighbour row to load, so they go pixel by pixel, as do
        // very narrow frames.
        if (y < 1 || y + 1 >= h || w < 10) {
            for (u64 x = 0; x < w; ++x)
                PostProcessPixel<EDGE, FOG>(f, row + x, x, y);
            continue;
        }
        PostProcessPixel<EDGE, FOG>(f, row, 0, y);
        u64 x = 1;
        // The load at p + 1 reaches column x + 8, which must still be in the row. At width 256 the
        // last block starts at 241, and columns 249 to 255 are left to the loop below.
        for (; x + 8 < w; x += 8) {
            const u64 p = row + x;
            if constexpr (EDGE) {
                const u64 id = Load8(f.id + p);
                const u64 differ = (id ^ Load8(f.id + p + 1)) | (id ^ Load8(f.id + p - 1)) |
                                   (id ^ Load8(f.id + p + w)) | (id ^ Load8(f.id + p - w));
                // One bit for each pixel that has a neighbour of another id and is not
                // translucent; only these need EdgePixel's depth test.
                u32 check = ~ZeroBytes(differ) & ZeroBytes(Load8(f.translucent + p)) & 0xFF;
                for (; check; check &= check - 1) {
                    const u32 j = (u32)__builtin_ctz(check);
                    EdgePixel(f, p + j, x + j, y);
                }
            }
            if constexpr (FOG) {
                const u32 fogged = ~ZeroBytes(Load8(f.fogged + p)) & 0xFF;
                if (!fogged) continue;
                alignas(32) u32 density[8];
                u32 any = 0;
                for (int j = 0; j < 8; ++j) {
                    const u32 d = f.depth[p + j];
                    density[j] = fogged >> j & 1 ? f.fogDensity[d >> 9 < 32767 ? d >> 9 : 32767] : 0;
                    any |= density[j];
                }
                // Edge colours are already in the page by now, so leaving the block early loses
                // nothing.
                if (!any) continue;
                const __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(density));
                const __m256i rest = _mm256_sub_epi32(c128, s);
                __m256i* const at = reinterpret_cast<__m256i*>(f.page + p);
                const __m256i px = _mm256_loadu_si256(at);
                __m256i out = _mm256_setzero_si256();
                for (int k = f.fogAlphaOnly ? 3 : 0; k < 4; ++k) {
                    const __m256i a = _mm256_and_si256(_mm256_srli_epi32(px, 8 * k), byteMask);
                    const __m256i b = _mm256_and_si256(_mm256_srli_epi32(fogColor, 8 * k), byteMask);
                    // 16-bit products are enough: a channel is at most 255 and a density at most
                    // 128, so even the sum stays within 32640 and the lanes' upper halves are
                    // zero.
                    const __m256i mixed = _mm256_srli_epi32(
                        _mm256_add_epi32(_mm256_mullo_epi16(a, rest), _mm256_mullo_epi16(b, s)), 7);
                    out = _mm256_or_si256(out, _mm256_slli_epi32(mixed, 8 * k));
                }
                if (f.fogAlphaOnly)
                    out = _mm256_or_si256(out, _mm256_and_si256(px, _mm256_set1_epi32(0x00FFFFFF)));
                const __m256i untouched = _mm256_cmpeq_epi32(s, _mm256_setzero_si256());
                _mm256_storeu_si256(at, _mm256_blendv_epi8(out, px, untouched));
            }
        }
        for (; x < w; ++x)
            PostProcessPixel<EDGE, FOG>(f, row + x, x, y);
    }
}
#endif

// vector may be true only on a processor with AVX2, because the vector rows are compiled for it
// whatever the build targets.
template <bool EDGE, bool FOG> void PostProcessBand(const PostFrame& f, u64 first, u64 end, bool vector) {
#if defined(__x86_64__) || defined(__i386__)
    if (vector) return PostProcessRowsVector<EDGE, FOG>(f, first, end);
#endif
    (void)vector;
    PostProcessRows<EDGE, FOG>(f, first, end);
}
} // namespace

void SoftRasterizer::PostProcessLines(const PostProcessRange& r) {
    u32* page = ColorPage();
    if (!page || !planes.depth) return;
    const u32 fc = r.fogColor;
    // The values are matched to PostFrame's fields by position, so the two orders must change
    // together. The fog colour's low 15 bits are its RGB, and bits 16 to 20 its alpha, moved up to
    // bit 24.
    const PostFrame f{page,
                      planes.depth,
                      planes.opaquePolyId,
                      planes.isTranslucentPoly,
                      planes.isFogged,
                      width,
                      height,
                      edgeMarkColors,
                      fogDensityTable,
                      clearAttributes.opaquePolyId,
                      clearAttributes.depth,
                      ((fc & 0x1F0000) << 8) | Gfx3D_Rgb555To6665(fc & 0x7FFF),
                      r.fogAlphaOnly != 0};
    if (r.doEdgeMark && r.doFog)
        PostProcessBand<true, true>(f, r.firstLine, r.endLine, vectorSpans);
    else if (r.doEdgeMark)
        PostProcessBand<true, false>(f, r.firstLine, r.endLine, vectorSpans);
    else if (r.doFog)
        PostProcessBand<false, true>(f, r.firstLine, r.endLine, vectorSpans);
}
