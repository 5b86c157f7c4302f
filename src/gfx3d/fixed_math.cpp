/*
 * Works in place on flat arrays of 16 values with 12 fraction bits. A product of two such values
 * has 24 fraction bits, so each sum is formed in 64 bits and shifted down by 12 once at the end.
 */
#include "gfx3d/fixed_math.h"

namespace {
// Sums of up to four 62-bit products may exceed 63 bits in extreme cases; unsigned arithmetic
// gives the two's-complement wrap-around the hardware shows without undefined behaviour.
VL_FORCEINLINE s64 WrapSum(s64 a, s64 b) {
    return (s64)((u64)a + (u64)b);
}
} // namespace

void Matrix_SetIdentity(s32* m) {
    // Multiples of 5 (0, 5, 10, 15) are the diagonal.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? FX_ONE : 0;
}

void Matrix_Copy(s32* dst, const s32* src) {
    for (int i = 0; i < 16; ++i)
        dst[i] = src[i];
}

void Matrix_Multiply4x4(s32* m, const s32* n) {
    // m is both factor and result, so the old values are needed throughout; n must not overlap m,
    // which is overwritten while n is read.
    s32 old[16];
    Matrix_Copy(old, m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            s64 sum = 0;
            for (int k = 0; k < 4; ++k)
                sum = WrapSum(sum, (s64)n[4 * i + k] * old[4 * k + j]);
            // Keeps the low 32 bits: a sum of 2^43 gives -2^31 here, where Fx_SaturateShift12
            // would give 0x7FFFFFFF.
            m[4 * i + j] = (s32)(sum >> 12);
        }
}

void Matrix_Scale(s32* m, s32 x, s32 y, s32 z) {
    for (int c = 0; c < 4; ++c) {
        // For example 8192 (2.0) times 6144 (1.5) gives 12288 (3.0). Row 3, the translation, stays
        // as it is.
        m[c] = Fx_SaturateShift12((s64)x * m[c]);
        m[4 + c] = Fx_SaturateShift12((s64)y * m[4 + c]);
        m[8 + c] = Fx_SaturateShift12((s64)z * m[8 + c]);
    }
}

void Matrix_Translate(s32* m, s32 x, s32 y, s32 z) {
    for (int c = 0; c < 4; ++c) {
        // The factor 4096 lifts the old translation to the 24 fraction bits of the products.
        s64 s = WrapSum(WrapSum((s64)x * m[c], (s64)y * m[4 + c]),
                        WrapSum((s64)z * m[8 + c], (s64)m[12 + c] * 4096));
        m[12 + c] = Fx_SaturateShift12(s);
    }
}

void Matrix_MultVec4x4(const s32* m, s32* v) {
    // Read out first, because the loop overwrites v.
    const s64 x = v[0], y = v[1], z = v[2], w = v[3];
    for (int j = 0; j < 4; ++j) {
        s64 s = WrapSum(WrapSum(x * m[j], y * m[4 + j]), WrapSum(z * m[8 + j], w * m[12 + j]));
        v[j] = Fx_SaturateShift12(s);
    }
}

void Matrix_MultVec3x3(const s32* m, s32* v) {
    const s64 x = v[0], y = v[1], z = v[2];
    for (int j = 0; j < 3; ++j) {
        s64 s = WrapSum(WrapSum(x * m[j], y * m[4 + j]), z * m[8 + j]);
        v[j] = Fx_SaturateShift12(s);
    }
}

void Matrix_ToFloat(const s32* m, float* out) {
    for (int i = 0; i < 16; ++i)
        out[i] = (float)m[i] * (1.0f / 4096.0f);
}
