#pragma once
// 20.12 fixed-point scalar, vector and matrix arithmetic of the geometry engine. Products are
// 64-bit; matrix-by-matrix products wrap, scale, translate and matrix-by-vector products saturate.
#include "types.h"

constexpr s32 FX_ONE = 4096;

// Narrows a sum of 20.12 x 20.12 products to 20.12, saturating at the 32-bit range.
VL_FORCEINLINE s32 Fx_SaturateShift12(s64 s) {
    if (s > 0x7FFFFFFFFFFLL) return 0x7FFFFFFF;
    if (s < -0x80000000000LL) return (s32)0x80000000u;
    return (s32)(s >> 12);
}
VL_FORCEINLINE s64 Fx_Mul64(s32 a, s32 b) {
    return (s64)a * b;
}
VL_FORCEINLINE s64 Fx_Mul(s32 a, s32 b) {
    return ((s64)a * b) >> 12;
}

// Row-major 4x4 matrix, element [r][c] at 4r + c; vectors are rows (v x M).
struct Matrix4x4 {
    s32 m[16];
};

void Matrix_SetIdentity(s32* m);
void Matrix_Copy(s32* dst, const s32* src);
// M = N x M, 64-bit sums, low 32 bits kept (sums of products wrap modulo 2^64, then shift).
void Matrix_Multiply4x4(s32* m, const s32* n);
void Matrix_Scale(s32* m, s32 x, s32 y, s32 z);
void Matrix_Translate(s32* m, s32 x, s32 y, s32 z);
// v = v x M, saturated.
void Matrix_MultVec4x4(const s32* m, s32* v);
// The upper 3x3 only; v[3] unchanged.
void Matrix_MultVec3x3(const s32* m, s32* v);
// The 3D matrices as plain numbers for the viewers and scripts.
void Matrix_ToFloat(const s32* m, float* out);
