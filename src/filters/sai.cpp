// The 2xSaI family: every source pixel becomes a 2 x 2 block chosen by comparing it with up to
// fifteen neighbours, mixing two or four colours where the pattern asks for it.
#include "filters/clamped_image.h"
#include "filters/scalers.h"

namespace {

constexpr u32 COLOR_MASK = 0x00FEFEFE;
constexpr u32 LOW_PIXEL_MASK = 0x00010101;
constexpr u32 QCOLOR_MASK = 0x00FCFCFC;
constexpr u32 QLOW_PIXEL_MASK = 0x00030303;

// The 4 x 4 neighbourhood of A at (x, y): columns x - 1 to x + 2, rows y - 1 to y + 2.
struct Neighbours {
    u32 I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P;
};

// Calls rule(neighbours, TL, TR, BL, BR) for every source pixel and stores the block.
template <class Rule>
void Walk(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height, Rule rule) {
    const ClampedImage im{src, (s64)(srcRowBytes / 4), width, height};
    const s64 dp = dstRowBytes / 4;
    for (s32 y = 0; y < height; ++y) {
        const u32* r0 = im.Row(y - 1);
        const u32* r1 = im.Row(y);
        const u32* r2 = im.Row(y + 1);
        const u32* r3 = im.Row(y + 2);
        u32* d0 = dst + (s64)(2 * y) * dp;
        u32* d1 = d0 + dp;
        for (s32 x = 0; x < width; ++x) {
            const s32 xm = x > 0 ? x - 1 : 0, x1 = x + 1 < width ? x + 1 : width - 1,
                      x2 = x + 2 < width ? x + 2 : width - 1;
            const Neighbours n{r0[xm], r0[x], r0[x1], r0[x2], r1[xm], r1[x], r1[x1], r1[x2],
                               r2[xm], r2[x], r2[x1], r2[x2], r3[xm], r3[x], r3[x1], r3[x2]};
            u32 tl, tr, bl, br;
            rule(n, tl, tr, bl, br);
            d0[2 * x] = tl;
            d0[2 * x + 1] = tr;
            d1[2 * x] = bl;
            d1[2 * x + 1] = br;
        }
    }
}

} // namespace

u32 SaiMix(u32 a, u32 b) {
    if (a == b) return a;
    return ((a >> 1) & (COLOR_MASK >> 1)) + ((b >> 1) & (COLOR_MASK >> 1)) + (a & b & LOW_PIXEL_MASK);
}

u32 SaiQuadMix(u32 a, u32 b, u32 c, u32 d) {
    const u32 x = ((a >> 2) & (QCOLOR_MASK >> 2)) + ((b >> 2) & (QCOLOR_MASK >> 2)) +
                  ((c >> 2) & (QCOLOR_MASK >> 2)) + ((d >> 2) & (QCOLOR_MASK >> 2));
    const u32 q = QLOW_PIXEL_MASK;
    const u32 y = (((a & q) + (b & q) + (c & q) + (d & q)) >> 2) & q;
    return x + y;
}

int SaiVote(u32 a, u32 b, u32 c, u32 d) {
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

void Scale2xSaI(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height) {
    Walk(src, srcRowBytes, dst, dstRowBytes, width, height,
         [](const Neighbours& n, u32& tl, u32& tr, u32& bl, u32& br) {
             const u32 I = n.I, E = n.E, F = n.F, J = n.J, G = n.G, A = n.A, B = n.B, K = n.K, H = n.H,
                       C = n.C, D = n.D, L = n.L, M = n.M, N = n.N, O = n.O;
             tl = A;
             if (A == D && B != C) {
                 tr = ((A == E && B == L) || (A == C && A == F && B != E && B == J)) ? A : SaiMix(A, B);
                 bl = ((A == G && C == O) || (A == B && A == H && G != C && C == M)) ? A : SaiMix(A, C);
                 br = A;
             } else if (B == C && A != D) {
                 tr = ((B == F && A == H) || (B == E && B == D && A != F && A == I)) ? B : SaiMix(A, B);
                 bl = ((C == H && A == F) || (C == G && C == D && A != H && A == I)) ? C : SaiMix(A, C);
                 br = B;
             } else if (A == D && B == C) {
                 if (A == B) {
                     tr = bl = br = A;
                     return;
                 }
                 tr = SaiMix(A, B);
                 bl = SaiMix(A, C);
                 const int r =
                     SaiVote(A, B, G, E) - SaiVote(B, A, K, F) - SaiVote(B, A, H, N) + SaiVote(A, B, L, O);
                 br = r > 0 ? A : r < 0 ? B : SaiQuadMix(A, B, C, D);
             } else {
                 br = SaiQuadMix(A, B, C, D);
                 if (A == C && A == F && B != E && B == J)
                     tr = A;
                 else if (B == E && B == D && A != F && A == I)
                     tr = B;
                 else
                     tr = SaiMix(A, B);
                 if (A == B && A == H && G != C && C == M)
                     bl = A;
                 else if (C == G && C == D && A != H && A == I)
                     bl = C;
                 else
                     bl = SaiMix(A, C);
             }
         });
}

void ScaleSuperEagle(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height) {
    Walk(src, srcRowBytes, dst, dstRowBytes, width, height,
         [](const Neighbours& n, u32& tl, u32& tr, u32& bl, u32& br) {
             const u32 E = n.E, F = n.F, G = n.G, A = n.A, B = n.B, K = n.K, H = n.H, C = n.C, D = n.D,
                       L = n.L, N = n.N, O = n.O;
             if (C == B && A != D) {
                 tr = bl = C;
                 tl = (H == C || B == F) ? SaiMix(C, SaiMix(C, A)) : SaiMix(A, B);
                 br = (B == K || C == N) ? SaiMix(C, SaiMix(C, D)) : SaiMix(C, D);
             } else if (A == D && C != B) {
                 tl = br = A;
                 tr = (E == A || D == L) ? SaiMix(A, SaiMix(A, B)) : SaiMix(A, B);
                 bl = (D == O || G == A) ? SaiMix(A, SaiMix(A, C)) : SaiMix(C, D);
             } else if (A == D && C == B) {
                 const int r =
                     SaiVote(B, A, H, N) + SaiVote(B, A, G, E) + SaiVote(B, A, O, L) + SaiVote(B, A, F, K);
                 if (r > 0) {
                     tr = bl = C;
                     tl = br = SaiMix(A, B);
                 } else if (r < 0) {
                     tl = br = A;
                     tr = bl = SaiMix(A, B);
                 } else {
                     tl = br = A;
                     tr = bl = C;
                 }
             } else {
                 const u32 m1 = SaiMix(C, B), m2 = SaiMix(A, D);
                 tl = SaiQuadMix(A, A, A, m1);
                 br = SaiQuadMix(D, D, D, m1);
                 bl = SaiQuadMix(C, C, C, m2);
                 tr = SaiQuadMix(B, B, B, m2);
             }
         });
}

void ScaleSuper2xSaI(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height) {
    Walk(src, srcRowBytes, dst, dstRowBytes, width, height,
         [](const Neighbours& n, u32& tl, u32& tr, u32& bl, u32& br) {
             const u32 I = n.I, E = n.E, F = n.F, J = n.J, G = n.G, A = n.A, B = n.B, K = n.K, H = n.H,
                       C = n.C, D = n.D, L = n.L, M = n.M, N = n.N, O = n.O, P = n.P;
             if (C == B && A != D) {
                 tr = br = C;
             } else if (A == D && C != B) {
                 tr = br = A;
             } else if (A == D && C == B) {
                 const int r =
                     SaiVote(B, A, H, N) + SaiVote(B, A, G, E) + SaiVote(B, A, O, L) + SaiVote(B, A, F, K);
                 tr = br = r > 0 ? B : r < 0 ? A : SaiMix(A, B);
             } else {
                 if (B == D && D == N && C != O && D != M)
                     br = SaiQuadMix(D, D, D, C);
                 else if (A == C && C == O && N != D && C != P)
                     br = SaiQuadMix(C, C, C, D);
                 else
                     br = SaiMix(C, D);
                 if (B == D && B == E && A != F && B != I)
                     tr = SaiQuadMix(B, B, B, A);
                 else if (A == C && A == F && E != B && A != J)
                     tr = SaiQuadMix(B, A, A, A);
                 else
                     tr = SaiMix(A, B);
             }
             bl = ((A == D && C != B && G == A && A != O) || (A == H && B == A && G != C && A != M))
                      ? SaiMix(C, A)
                      : C;
             tl = ((C == B && A != D && H == C && C != F) || (G == C && D == C && H != A && C != I))
                      ? SaiMix(C, A)
                      : A;
         });
}
