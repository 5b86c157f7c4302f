// Texture decoding: the seven texture formats into RGBA8888 and RGBA6665 texels.
#include "gfx3d/texture_cache.h"

namespace {
// Indexed by the 3-bit alpha of format 1. The two tables cover the same eight steps, one for an
// 8-bit alpha byte and one for a 5-bit one.
constexpr u8 ALPHA3_TO_8[8] = {0, 36, 73, 109, 146, 182, 219, 255};
constexpr u8 ALPHA3_TO_5[8] = {0, 4, 8, 13, 17, 22, 26, 31};

// Repeats the top three bits of a 5-bit value at the bottom, so 31 gives 248 | 7 = 255 and 16
// gives 132. The caller must mask v to five bits first.
VL_FORCEINLINE u32 E8(u32 v) {
    return (v << 3) | (v >> 2);
}
// Palette colours widen to six bits as 2v + 1 with 0 kept at 0, so 1 becomes 3 and 31 becomes 63.
VL_FORCEINLINE u32 E6(u32 v) {
    return v == 0 ? 0 : 2 * v + 1;
}
// Direct colours widen by repeating the top bit instead, so 1 becomes 2 here but 3 through E6,
// while 31 is 63 in both.
VL_FORCEINLINE u32 D6(u32 v) {
    return (v << 1) | (v >> 4);
}

// Layout traits: channel expansion, the opaque alpha and the 5-bit alpha conversion.
struct Rgba8888 {
    // Bit 15 of p is ignored. The alpha is shifted in unmasked, so it must already fit the layout.
    static u32 Color(u32 p, u32 a) {
        return E8(p & 0x1F) | E8((p >> 5) & 0x1F) << 8 | E8((p >> 10) & 0x1F) << 16 | a << 24;
    }
    static constexpr u32 OPAQUE = 255;
    static u32 Alpha3(u32 a) { return ALPHA3_TO_8[a]; }
    static u32 Alpha5(u32 a) { return E8(a); }
    static u32 Direct(u32 t) { return Color(t, 255); }
    static u32 FromRgba8888(u32 c) { return c; }
};
struct Rgba6665 {
    static u32 Color(u32 p, u32 a) {
        return E6(p & 0x1F) | E6((p >> 5) & 0x1F) << 8 | E6((p >> 10) & 0x1F) << 16 | a << 24;
    }
    static constexpr u32 OPAQUE = 31;
    static u32 Alpha3(u32 a) { return ALPHA3_TO_5[a]; }
    static u32 Alpha5(u32 a) { return a; }
    static u32 Direct(u32 t) {
        return D6(t & 0x1F) | D6((t >> 5) & 0x1F) << 8 | D6((t >> 10) & 0x1F) << 16 | 31u << 24;
    }
    // One shift serves all three channels, and the mask removes the bits that slide in from the
    // neighbouring byte. Alpha 255 becomes 31, and a zero word stays zero.
    static u32 FromRgba8888(u32 c) { return ((c >> 2) & 0x003F3F3F) | ((c >> 27) << 24); }
};

VL_FORCEINLINE u16 Pal(const u8* palette, u32 i) {
    return ReadLE16(palette, 2 * i);
}

// Expands packedSize bytes into four, two or one texels each, depending on the format, so out must
// have room for that many words.
template <class L> void DecodePalette(const CachedTexture& t, u32* out) {
    const u8* src = t.packedData;
    const u8* pal = t.paletteData;
    const bool c0 = t.isColor0Transparent != 0;
    const u32 n = t.packedSize;
    switch (t.format) {
    // The low five bits pick the colour and the top three the alpha: 0xE3 is colour 3 with alpha
    // step 7. The colour 0 flag plays no part here.
    case 1:
        for (u32 i = 0; i < n; ++i) {
            const u8 b = src[i];
            *out++ = L::Color(Pal(pal, b & 31), L::Alpha3(b >> 5));
        }
        break;
    // The lowest bits are the leftmost texel: 0xE4 yields the indices 0, 1, 2, 3.
    case 2:
        for (u32 i = 0; i < n; ++i)
            for (u32 k = 0; k < 4; ++k) {
                const u32 idx = (src[i] >> (2 * k)) & 3;
                *out++ = (c0 && idx == 0) ? 0 : L::Color(Pal(pal, idx), L::OPAQUE);
            }
        break;
    case 3:
        for (u32 i = 0; i < n; ++i)
            for (u32 k = 0; k < 2; ++k) {
                const u32 idx = (src[i] >> (4 * k)) & 15;
                *out++ = (c0 && idx == 0) ? 0 : L::Color(Pal(pal, idx), L::OPAQUE);
            }
        break;
    case 4:
        for (u32 i = 0; i < n; ++i) {
            const u32 idx = src[i];
            *out++ = (c0 && idx == 0) ? 0 : L::Color(Pal(pal, idx), L::OPAQUE);
        }
        break;
    // The split is reversed from format 1: 0xFA is colour 2 with alpha 31.
    case 6:
        for (u32 i = 0; i < n; ++i) {
            const u8 b = src[i];
            *out++ = L::Color(Pal(pal, b & 7), L::Alpha5(b >> 3));
        }
        break;
    default:
        break;
    }
}

template <class L> void DecodeDirect(const CachedTexture& t, u32* out) {
    const u32 n = t.packedSize / 2;
    for (u32 i = 0; i < n; ++i) {
        const u16 v = ReadLE16(t.packedData, 2 * i);
        out[i] = (v & 0x8000) ? L::Direct(v) : 0;
    }
}

// The weights must sum to 8. Shifting by 6 divides by 8 and also drops to five bits, which Color
// widens again: 255 and 0 mixed 5:3 give 1275 >> 6 = 19, stored as 156.
u32 Mix8888(u32 c0, u32 c1, u32 w0, u32 w1) {
    u32 rgb555 = 0;
    for (int c = 0; c < 3; ++c) {
        const u32 a = (c0 >> (8 * c)) & 0xFF, b = (c1 >> (8 * c)) & 0xFF;
        rgb555 |= ((w0 * a + w1 * b) >> 6) << (5 * c);
    }
    return Rgba8888::Color(rgb555, 255);
}

template <class L> void Decode4x4(const CachedTexture& t, u32* out) {
    const u32 blocksX = t.width / 4, blocksY = t.height / 4;
    const u64 liveBlocks = 4ull * t.firstSlotBytes;
    for (u32 by = 0; by < blocksY; ++by)
        for (u32 bx = 0; bx < blocksX; ++bx) {
            const u32 n = by * blocksX + bx;
            u32 c[4] = {0, 0, 0, 0};
            u32 w = 0;
            if (n < liveBlocks) {
                w = ReadLE32(t.packedData, 4 * n);
                const u16 k = ReadLE16(t.indexData, 2 * n);
                // The low 14 bits count in steps of two colours: k = 0x8003 starts 12 bytes past
                // paletteAddress and selects case 2. This format reads palette space itself and
                // does not use t.paletteData.
                const u32 a = t.paletteAddress + (k & 0x3FFF) * 4;
                const u16 p0 = Gfx3D_ReadPaletteColor(a), p1 = Gfx3D_ReadPaletteColor(a + 2);
                c[0] = Rgba8888::Color(p0, 255);
                c[1] = Rgba8888::Color(p1, 255);
                // Cases 0 and 1 leave c[3] at zero, which makes index 3 transparent.
                switch (k >> 14) {
                case 0:
                    c[2] = Rgba8888::Color(Gfx3D_ReadPaletteColor(a + 4), 255);
                    break;
                case 1: {
                    // Each channel is averaged separately so that no carry reaches its neighbour;
                    // the alpha is preset to opaque.
                    u32 avg = 0xFF000000u;
                    for (int ch = 0; ch < 3; ++ch)
                        avg |= ((((c[0] >> (8 * ch)) & 0xFF) + ((c[1] >> (8 * ch)) & 0xFF)) >> 1) << (8 * ch);
                    c[2] = avg;
                    break;
                }
                case 2:
                    c[2] = Rgba8888::Color(Gfx3D_ReadPaletteColor(a + 4), 255);
                    c[3] = Rgba8888::Color(Gfx3D_ReadPaletteColor(a + 6), 255);
                    break;
                default:
                    c[2] = Mix8888(c[0], c[1], 5, 3);
                    c[3] = Mix8888(c[0], c[1], 3, 5);
                    break;
                }
                // Conversion comes last, so both layouts blend from the same 8-bit values.
                for (auto& v : c)
                    v = L::FromRgba8888(v);
            }
            for (u32 y = 0; y < 4; ++y)
                for (u32 x = 0; x < 4; ++x)
                    out[(4 * by + y) * t.width + 4 * bx + x] =
                        n < liveBlocks ? c[(w >> (8 * y + 2 * x)) & 3] : 0;
        }
}

template <class L> void Unpack(const CachedTexture& t, u32* out) {
    // Without texel data, out is left untouched, as it is for format 0.
    if (!t.packedData) return;
    switch (t.format) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
        DecodePalette<L>(t, out);
        break;
    case 5:
        Decode4x4<L>(t, out);
        break;
    case 7:
        DecodeDirect<L>(t, out);
        break;
    default:
        break;
    }
}
} // namespace

void CachedTexture_UnpackRgba8888(const CachedTexture& t, u32* out) {
    Unpack<Rgba8888>(t, out);
}

void CachedTexture_UnpackRgba6665(const CachedTexture& t, u32* out) {
    Unpack<Rgba6665>(t, out);
}
