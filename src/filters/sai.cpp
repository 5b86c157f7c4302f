// The 2xSaI family: every source pixel becomes a 2 x 2 block chosen by comparing it with up to
// fifteen neighbours, mixing two or four colours where the pattern asks for it.
#include "filters/clamped_image.h"
#include "filters/scalers.h"

// Doubles a picture in both directions by one of three pattern rules, or stretches a 16-bit
// picture to a given size by a fourth. Walk gathers the neighbourhood of each source pixel in row
// order and hands it to a rule, which returns the 2 x 2 block; the Run templates supply the rules
// on top of Mix, QuadMix and Vote. The 32-bit entry points pass constant masks, while the 16-bit
// ones depend on the globals below. Those start with the 32-bit mixing masks, so SaiInitMasks must
// be called with depth 16 before the 16-bit doublers run.
u32 SaiColorMask = 0x00FEFEFE;
u32 SaiLowPixelMask = 0x00010101;
u32 SaiQColorMask = 0x00FCFCFC;
u32 SaiQLowPixelMask = 0x00030303;
// The 16-bit blends read this pair afresh on each call, so it must not change while
// Scale2xSaIToSize runs. It starts as the 565 layout, and SaiInitMasks with depth 32 leaves it as
// it was.
u32 SaiGreenMask = 0x07E0;
u32 SaiRedBlueMask = 0xF81F;

namespace {

// The masks that mix all channels of a pixel at once.
struct Masks {
    // Each pair splits the channels without gap or overlap: color and low into upper bits and the
    // lowest bit, qcolor and qlow into upper bits and the lowest two. In 565 form 0xF7DE and
    // 0x0821 add up to 0xFFFF. The initialisers rely on this field order.
    u32 color, low, qcolor, qlow;
};
constexpr Masks MASKS_32 = {0x00FEFEFE, 0x00010101, 0x00FCFCFC, 0x00030303};

// The 16-bit scalers follow whatever SaiInitMasks chose; read once per picture.
Masks Masks16() {
    return {SaiColorMask, SaiLowPixelMask, SaiQColorMask, SaiQLowPixelMask};
}

VL_FORCEINLINE u32 Mix(const Masks& m, u32 a, u32 b) {
    // Equal pixels come back whole, byte 3 included; any other mix with the 32-bit masks clears
    // byte 3.
    if (a == b) return a;
    // Halves first and adds after, so no channel carries into the next. The mask drops the bit
    // that the shift would push into the channel below, and the last term restores the 1 lost when
    // both values are odd: 5 and 7 give 2 + 3 + 1 = 6. The result rounds down.
    return ((a >> 1) & (m.color >> 1)) + ((b >> 1) & (m.color >> 1)) + (a & b & m.low);
}

VL_FORCEINLINE u32 QuadMix(const Masks& m, u32 a, u32 b, u32 c, u32 d) {
    // A quarter of each pixel's upper bits; four of them cannot overflow a channel.
    const u32 x = ((a >> 2) & (m.qcolor >> 2)) + ((b >> 2) & (m.qcolor >> 2)) + ((c >> 2) & (m.qcolor >> 2)) +
                  ((d >> 2) & (m.qcolor >> 2));
    // The low two bits are summed before dividing, so the result is the exact average rounded
    // down. For 7, 6, 5 and 5 the quarters give 4 and the low bits 3 + 2 + 1 + 1 = 7, a further 1,
    // so 5 in all (23 / 4).
    const u32 y = (((a & m.qlow) + (b & m.qlow) + (c & m.qlow) + (d & m.qlow)) >> 2) & m.qlow;
    return x + y;
}

// The 4 x 4 neighbourhood of A at (x, y): columns x - 1 to x + 2, rows y - 1 to y + 2.
struct Neighbours {
    // Row by row this is I E F J, G A B K, H C D L, M N O P, so B lies right of A, C below it and
    // D diagonally opposite. At fills the struct by position, so the two orders must stay the
    // same.
    u32 I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P;
};

// The neighbourhood of A at (x, y) in pixels of type Px, edges repeated beyond the picture.
template <class Px> struct Neighbourhood {
    const Px* pixels;
    s64 rowPixels;
    s32 width, height;

    // The 64-bit product keeps the offset from overflowing on large pictures.
    const Px* Row(s32 y) const { return pixels + (s64)ClampCoordinate(y, height) * rowPixels; }
    // The four rows y - 1 to y + 2.
    struct Rows {
        const Px *r0, *r1, *r2, *r3;
    };
    Rows RowsAround(s32 y) const { return {Row(y - 1), Row(y), Row(y + 1), Row(y + 2)}; }
    // The rows are already clamped by RowsAround, so only the four columns are clamped here for
    // each pixel.
    Neighbours At(const Rows& r, s32 x) const {
        const s32 xm = ClampCoordinate(x - 1, width), x0 = ClampCoordinate(x, width),
                  x1 = ClampCoordinate(x + 1, width), x2 = ClampCoordinate(x + 2, width);
        return Neighbours{r.r0[xm], r.r0[x0], r.r0[x1], r.r0[x2], r.r1[xm], r.r1[x0], r.r1[x1], r.r1[x2],
                          r.r2[xm], r.r2[x0], r.r2[x1], r.r2[x2], r.r3[xm], r.r3[x0], r.r3[x1], r.r3[x2]};
    }
};

// Calls rule(neighbours, TL, TR, BL, BR) for every source pixel and stores the block; Px is u32
// or u16 (a 16-bit pair is one 32-bit word, the left pixel in its low half).
template <class Px, class Rule>
void Walk(const Px* src, u32 srcRowBytes, Px* dst, u32 dstRowBytes, s32 width, s32 height, Rule rule) {
    // Row sizes arrive in bytes and are stepped in whole pixels, so they should be multiples of
    // the pixel size.
    const Neighbourhood<Px> im{src, (s64)(srcRowBytes / sizeof(Px)), width, height};
    const s64 dp = dstRowBytes / sizeof(Px);
    for (s32 y = 0; y < height; ++y) {
        const auto rows = im.RowsAround(y);
        // Source row y fills output rows 2y and 2y + 1, so dst needs room for twice the width and
        // height. It must not overlap src, whose rows are read again for the following y.
        Px* d0 = dst + (s64)(2 * y) * dp;
        Px* d1 = d0 + dp;
        for (s32 x = 0; x < width; ++x) {
            u32 tl, tr, bl, br;
            // The rule has to set all four outputs on every path, as they start uninitialised.
            rule(im.At(rows, x), tl, tr, bl, br);
            d0[2 * x] = (Px)tl;
            d0[2 * x + 1] = (Px)tr;
            d1[2 * x] = (Px)bl;
            d1[2 * x + 1] = (Px)br;
        }
    }
}

// Compares c and d with the two candidates: 1 when both equal b, -1 when both equal a, and 0 for
// any split or stranger. With c = d = b, x is 0 and y is 2, giving 1 - 0. a is tested first, so if
// a equals b a match counts for a.
int Vote(u32 a, u32 b, u32 c, u32 d) {
    int x = 0, y = 0;
    if (c == a)
        x++;
    else if (c == b)
        y++;
    if (d == a)
        x++;
    else if (d == b)
        y++;
    return (x <= 1 ? 1 : 0) - (y <= 1 ? 1 : 0);
}

// Keeps A at the top left and decides the other three outputs by which diagonal of the square A B
// C D has equal ends. A mixed edge pixel becomes a plain copy where the outer neighbours show a
// line continuing through it.
template <class Px>
void Run2xSaI(const Masks& m, const Px* src, u32 srcRowBytes, Px* dst, u32 dstRowBytes, s32 width,
              s32 height) {
    Walk(src, srcRowBytes, dst, dstRowBytes, width, height,
         [&m](const Neighbours& n, u32& tl, u32& tr, u32& bl, u32& br) {
             const u32 I = n.I, E = n.E, F = n.F, J = n.J, G = n.G, A = n.A, B = n.B, K = n.K, H = n.H,
                       C = n.C, D = n.D, L = n.L, M = n.M, N = n.N, O = n.O;
             tl = A;
             if (A == D && B != C) {
                 tr = ((A == E && B == L) || (A == C && A == F && B != E && B == J)) ? A : Mix(m, A, B);
                 bl = ((A == G && C == O) || (A == B && A == H && G != C && C == M)) ? A : Mix(m, A, C);
                 br = A;
             } else if (B == C && A != D) {
                 tr = ((B == F && A == H) || (B == E && B == D && A != F && A == I)) ? B : Mix(m, A, B);
                 bl = ((C == H && A == F) || (C == G && C == D && A != H && A == I)) ? C : Mix(m, A, C);
                 br = B;
             } else if (A == D && B == C) {
                 // Both diagonals match, so the square is either flat or a two-colour checker.
                 if (A == B) {
                     tr = bl = br = A;
                     return;
                 }
                 tr = Mix(m, A, B);
                 bl = Mix(m, A, C);
                 // The signs are arranged so that each outer pair made up of B adds 1 and each
                 // made up of A takes 1 away. A positive sum means B dominates the surroundings,
                 // and the corner goes to A, the rarer colour, which keeps thin lines joined. If
                 // only G and E are both B, r is 1 and br is A; a tie mixes all four.
                 const int r = Vote(A, B, G, E) - Vote(B, A, K, F) - Vote(B, A, H, N) + Vote(A, B, L, O);
                 br = r > 0 ? A : r < 0 ? B : QuadMix(m, A, B, C, D);
             } else {
                 br = QuadMix(m, A, B, C, D);
                 if (A == C && A == F && B != E && B == J)
                     tr = A;
                 else if (B == E && B == D && A != F && A == I)
                     tr = B;
                 else
                     tr = Mix(m, A, B);
                 if (A == B && A == H && G != C && C == M)
                     bl = A;
                 else if (C == G && C == D && A != H && A == I)
                     bl = C;
                 else
                     bl = Mix(m, A, C);
             }
         });
}

// Unlike Run2xSaI, this rule may change the top-left output too: the block is treated as the
// square A B C D itself, with tl nearest A and br nearest D.
template <class Px>
void RunSuperEagle(const Masks& m, const Px* src, u32 srcRowBytes, Px* dst, u32 dstRowBytes, s32 width,
                   s32 height) {
    Walk(src, srcRowBytes, dst, dstRowBytes, width, height,
         [&m](const Neighbours& n, u32& tl, u32& tr, u32& bl, u32& br) {
             const u32 E = n.E, F = n.F, G = n.G, A = n.A, B = n.B, K = n.K, H = n.H, C = n.C, D = n.D,
                       L = n.L, N = n.N, O = n.O;
             if (C == B && A != D) {
                 tr = bl = C;
                 // The nested mix weighs C about three to one: C = 100 and A = 20 give 60 inside
                 // and 80 outside, against 60 for the plain mix. B equals C in this branch, so
                 // either name gives the same result.
                 tl = (H == C || B == F) ? Mix(m, C, Mix(m, C, A)) : Mix(m, A, B);
                 br = (B == K || C == N) ? Mix(m, C, Mix(m, C, D)) : Mix(m, C, D);
             } else if (A == D && C != B) {
                 tl = br = A;
                 tr = (E == A || D == L) ? Mix(m, A, Mix(m, A, B)) : Mix(m, A, B);
                 bl = (D == O || G == A) ? Mix(m, A, Mix(m, A, C)) : Mix(m, C, D);
             } else if (A == D && C == B) {
                 // Here the arguments are swapped, so a pair of A counts 1 and a pair of B -1. The
                 // rarer colour keeps its diagonal whole and the other diagonal is mixed. A flat
                 // square needs no special case, since every outcome is then A.
                 const int r = Vote(B, A, H, N) + Vote(B, A, G, E) + Vote(B, A, O, L) + Vote(B, A, F, K);
                 if (r > 0) {
                     tr = bl = C;
                     tl = br = Mix(m, A, B);
                 } else if (r < 0) {
                     tl = br = A;
                     tr = bl = Mix(m, A, B);
                 } else {
                     tl = br = A;
                     tr = bl = C;
                 }
             } else {
                 // Without a matching diagonal each output is three parts its own corner and one
                 // part the mix of the two adjacent corners. A = 80, B = 40 and C = 0 give m1 = 20
                 // and tl = (240 + 20) / 4 = 65.
                 const u32 m1 = Mix(m, C, B), m2 = Mix(m, A, D);
                 tl = QuadMix(m, A, A, A, m1);
                 br = QuadMix(m, D, D, D, m1);
                 bl = QuadMix(m, C, C, C, m2);
                 tr = QuadMix(m, B, B, B, m2);
             }
         });
}

// The right column is chosen from the diagonals as in the other rules. The left column is settled
// separately afterwards and only ever holds A, C or their mix.
template <class Px>
void RunSuper2xSaI(const Masks& m, const Px* src, u32 srcRowBytes, Px* dst, u32 dstRowBytes, s32 width,
                   s32 height) {
    Walk(src, srcRowBytes, dst, dstRowBytes, width, height,
         [&m](const Neighbours& n, u32& tl, u32& tr, u32& bl, u32& br) {
             const u32 I = n.I, E = n.E, F = n.F, J = n.J, G = n.G, A = n.A, B = n.B, K = n.K, H = n.H,
                       C = n.C, D = n.D, L = n.L, M = n.M, N = n.N, O = n.O, P = n.P;
             if (C == B && A != D) {
                 tr = br = C;
             } else if (A == D && C != B) {
                 tr = br = A;
             } else if (A == D && C == B) {
                 // As in RunSuperEagle, a positive sum means A dominates outside, so the right
                 // column takes B; a tie mixes the two.
                 const int r = Vote(B, A, H, N) + Vote(B, A, G, E) + Vote(B, A, O, L) + Vote(B, A, F, K);
                 tr = br = r > 0 ? B : r < 0 ? A : Mix(m, A, B);
             } else {
                 // A vertical run of one colour that the far neighbours show to be an edge gets
                 // three quarters of the weight; otherwise the output is an even mix.
                 if (B == D && D == N && C != O && D != M)
                     br = QuadMix(m, D, D, D, C);
                 else if (A == C && C == O && N != D && C != P)
                     br = QuadMix(m, C, C, C, D);
                 else
                     br = Mix(m, C, D);
                 if (B == D && B == E && A != F && B != I)
                     tr = QuadMix(m, B, B, B, A);
                 else if (A == C && A == F && E != B && A != J)
                     tr = QuadMix(m, B, A, A, A);
                 else
                     tr = Mix(m, A, B);
             }
             bl = ((A == D && C != B && G == A && A != O) || (A == H && B == A && G != C && A != M))
                      ? Mix(m, C, A)
                      : C;
             tl = ((C == B && A != D && H == C && C != F) || (G == C && D == C && H != A && C != I))
                      ? Mix(m, C, A)
                      : A;
         });
}

// A 16-bit colour spread so that green sits in the high half, away from red and blue.
VL_FORCEINLINE u32 Spread16(u32 v, u32 green, u32 redBlue) {
    // The gaps left between the fields give each channel five spare bits, so one multiplication by
    // weights totalling 32 scales all three without a carry. In 565 form green starts at bit 21
    // and its product still ends at bit 31.
    return ((v & green) << 16) | (v & redBlue);
}
VL_FORCEINLINE u32 Fold16(u32 s, u32 green, u32 redBlue) {
    // Expects the sum already shifted down by 5; the masks then discard the fraction bits left
    // between the fields.
    return ((s >> 16) & green) | (s & redBlue);
}

} // namespace

// Returns 1 on success. Format is ignored for depth 32, and an unsupported combination returns 0
// with every mask unchanged.
int SaiInitMasks(u32 format, u32 depth) {
    if (depth == 32) {
        SaiColorMask = MASKS_32.color;
        SaiLowPixelMask = MASKS_32.low;
        SaiQColorMask = MASKS_32.qcolor;
        SaiQLowPixelMask = MASKS_32.qlow;
        return 1;
    }
    if (depth != 16 || (format != 565 && format != 555)) return 0;
    const bool f565 = format == 565;
    // The mixing masks hold the 16-bit pattern twice, once per half word; a single pixel widened
    // to 32 bits uses just the lower half.
    SaiColorMask = f565 ? 0xF7DEF7DE : 0x7BDE7BDE;
    SaiLowPixelMask = f565 ? 0x08210821 : 0x04210421;
    SaiQColorMask = f565 ? 0xE79CE79C : 0x739C739C;
    SaiQLowPixelMask = f565 ? 0x18631863 : 0x0C630C63;
    SaiGreenMask = f565 ? 0x07E0 : 0x03E0;
    SaiRedBlueMask = f565 ? 0xF81F : 0x7C1F;
    return 1;
}

u32 SaiMix(u32 a, u32 b) {
    return Mix(MASKS_32, a, b);
}

u32 SaiQuadMix(u32 a, u32 b, u32 c, u32 d) {
    return QuadMix(MASKS_32, a, b, c, d);
}

int SaiVote(u32 a, u32 b, u32 c, u32 d) {
    return Vote(a, b, c, d);
}

// Goes from a towards b by a 16-bit fraction, of which only the top five bits count. A weight of
// 0x8000 gives f = 16, an even blend, and 0xFFFF gives 31, so b never quite takes over.
u16 SaiBlend16(u16 a, u16 b, u32 weight) {
    if (a == b) return a;
    const u32 g = SaiGreenMask, rb = SaiRedBlueMask, f = (weight >> 11) & 31;
    return (u16)Fold16((Spread16(a, g, rb) * (32 - f) + Spread16(b, g, rb) * f) >> 5, g, rb);
}

u16 SaiBlend4_16(u16 a, u16 b, u16 c, u16 d, u32 xWeight, u32 yWeight) {
    const u32 g = SaiGreenMask, rb = SaiRedBlueMask;
    const u32 xw = (xWeight >> 11) & 31, yw = (yWeight >> 11) & 31, w = (xw * yw) >> 5;
    // Bilinear weights that always total 32 and never go negative. With xw = yw = 16, w is 8 and
    // each pixel counts 8; with both at 31, w is 30 and the weights are 0, 1, 1 and 30.
    const u32 s = Spread16(a, g, rb) * (w - xw - yw + 32) + Spread16(b, g, rb) * (xw - w) +
                  Spread16(c, g, rb) * (yw - w) + Spread16(d, g, rb) * w;
    return (u16)Fold16(s >> 5, g, rb);
}

void Scale2xSaI(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height) {
    Run2xSaI(MASKS_32, src, srcRowBytes, dst, dstRowBytes, width, height);
}
void ScaleSuper2xSaI(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height) {
    RunSuper2xSaI(MASKS_32, src, srcRowBytes, dst, dstRowBytes, width, height);
}
void ScaleSuperEagle(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height) {
    RunSuperEagle(MASKS_32, src, srcRowBytes, dst, dstRowBytes, width, height);
}

void Scale2xSaISurface(const FilterSurface& src, const FilterSurface& dst) {
    // The pitch counts 16-bit units although the pixels are 32 bits wide: a pitch of 640 makes
    // 1280 bytes, or 320 pixels. Only the source size is passed on, so dst must hold twice that in
    // each direction.
    Scale2xSaI(src.pixels, (u32)src.pitch * 2, dst.pixels, (u32)dst.pitch * 2, src.width, src.height);
}
void ScaleSuper2xSaISurface(const FilterSurface& src, const FilterSurface& dst) {
    ScaleSuper2xSaI(src.pixels, (u32)src.pitch * 2, dst.pixels, (u32)dst.pitch * 2, src.width, src.height);
}
void ScaleSuperEagleSurface(const FilterSurface& src, const FilterSurface& dst) {
    ScaleSuperEagle(src.pixels, (u32)src.pitch * 2, dst.pixels, (u32)dst.pitch * 2, src.width, src.height);
}

void Scale2xSaI16(const u16* src, u32 srcRowBytes, u16* dst, u32 dstRowBytes, s32 width, s32 height) {
    Run2xSaI(Masks16(), src, srcRowBytes, dst, dstRowBytes, width, height);
}
void ScaleSuper2xSaI16(const u16* src, u32 srcRowBytes, u16* dst, u32 dstRowBytes, s32 width, s32 height) {
    RunSuper2xSaI(Masks16(), src, srcRowBytes, dst, dstRowBytes, width, height);
}
void ScaleSuperEagle16(const u16* src, u32 srcRowBytes, u16* dst, u32 dstRowBytes, s32 width, s32 height) {
    RunSuperEagle(Masks16(), src, srcRowBytes, dst, dstRowBytes, width, height);
}

void Scale2xSaIToSize(const u16* src, u32 srcRowBytes, u16* dst, u32 dstRowBytes, s32 dstWidth, s32 dstHeight,
                      s32 width, s32 height) {
    // The steps divide by the output size less one; a source of one row or column has no
    // pixel pair to interpolate between.
    if (dstWidth < 2 || dstHeight < 2 || width < 2 || height < 2) return;
    // Positions are 16.16 fixed point: the upper half selects the source pixel and the lower half
    // is the fraction towards the next one. Going from 3 columns to 5 gives a step of 0x20000 / 4
    // = 0x8000, half a pixel.
    const u32 ystep = ((u32)(height - 1) << 16) / (u32)(dstHeight - 1);
    const u32 xstep = ((u32)(width - 1) << 16) / (u32)(dstWidth - 1);
    const u32 yEnd = (u32)(height - 1) << 16, xEnd = (u32)(width - 1) << 16;
    const Neighbourhood<u16> im{src, (s64)(srcRowBytes / 2), width, height};
    const s64 dp = dstRowBytes / 2;
    // One output row or pixel per step, and never more than the destination holds.
    s32 row = 0;
    for (u32 y = 0; y < yEnd && row < dstHeight; y += ystep, ++row) {
        u16* d = dst + row * dp;
        const auto rows = im.RowsAround((s32)(y >> 16));
        s32 col = 0;
        // Stopping below xEnd keeps the column at width - 2 or less, so B and D are real pixels
        // and not repeated edges.
        for (u32 x = 0; x < xEnd && col < dstWidth; x += xstep, ++col) {
            const Neighbours n = im.At(rows, (s32)(x >> 16));
            const u16 A = (u16)n.A, B = (u16)n.B, C = (u16)n.C, D = (u16)n.D, E = (u16)n.E, F = (u16)n.F,
                      G = (u16)n.G, H = (u16)n.H, K = (u16)n.K, L = (u16)n.L, N = (u16)n.N, O = (u16)n.O;
            const u32 xf = x & 0xFFFF, yf = y & 0xFFFF;
            // f1 and f2 describe lines of half slope through the centre of the square, running
            // from 0x4000 to just under 0xC000. Comparing them with the other fraction tells on
            // which side of a shallow or steep edge the point lies.
            const u32 f1 = xf / 2 + 0x4000, f2 = yf / 2 + 0x4000;
            // Each use follows a test that a is at least b, so this is the distance from the edge,
            // used as the blend weight. With xf = 0x8000 and yf = 0x2000, f1 is 0x8000 and the
            // distance 0x6000, which makes 12 parts of 32.
            const auto diff = [](u32 a, u32 b) { return (a - b) & 0xFFFF; };
            u16 out;
            if (A == B && C == D && A == C) {
                out = A;
            } else if (A == D && B != C) {
                if (f1 >= yf && A == L && A != E)
                    out = SaiBlend16(A, B, diff(f1, yf));
                else if (yf >= f1 && A == G && A != O)
                    out = SaiBlend16(A, C, diff(yf, f1));
                else if (xf >= f2 && A == E && A != L)
                    out = SaiBlend16(A, B, diff(xf, f2));
                else if (f2 >= xf && A == O && A != G)
                    out = SaiBlend16(A, C, diff(f2, xf));
                else if (yf < xf)
                    out = SaiBlend16(A, B, diff(xf, yf));
                else
                    out = SaiBlend16(A, C, diff(yf, xf));
            } else if (B == C && A != D) {
                // The fractions measured from the opposite sides mirror the tests above for an
                // edge along the B-C diagonal; iy below xf means the point lies on D's side of it.
                const u32 iy = 0x10000 - yf, ix = 0x10000 - xf;
                if (iy >= f1 && B == H && B != F)
                    out = SaiBlend16(B, A, diff(iy, f1));
                else if (f1 >= iy && B == K && B != N)
                    out = SaiBlend16(B, D, diff(f1, iy));
                else if (ix >= f2 && B == F && B != H)
                    out = SaiBlend16(B, A, diff(ix, f2));
                else if (f2 >= ix && B == N && B != K)
                    out = SaiBlend16(B, D, diff(f2, ix));
                else if (iy < xf)
                    out = SaiBlend16(B, D, diff(xf, iy));
                else
                    out = SaiBlend16(B, A, diff(iy, xf));
            } else {
                // Reached when neither diagonal matches or when both do with different colours; no
                // edge direction is preferred, so the four pixels are blended by position.
                out = SaiBlend4_16(A, B, C, D, xf, yf);
            }
            d[col] = out;
        }
    }
}
