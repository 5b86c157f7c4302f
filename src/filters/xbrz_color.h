#pragma once
// The xBRZ colour modes: each a distance and a mix of a fraction M/N of a front colour into a
// back colour (truncating integer arithmetic, M and N constants of each instance).
#include "filters/xbrz.h"

template <u32 M, u32 N> VL_FORCEINLINE u32 XbrzMixChannel(u32 front, u32 back) {
    return (front * M + back * (N - M)) / N;
}

VL_FORCEINLINE u32 XbrzChannel(u32 p, int shift) {
    return (p >> shift) & 0xFF;
}

struct XbrzColorPolicyRgb {
    static double Dist(u32 a, u32 b) { return XbrzColorDistanceRgb(a, b); }
    template <u32 M, u32 N> static u32 Mix(u32 f, u32 b) {
        return XbrzMixChannel<M, N>(XbrzChannel(f, 16), XbrzChannel(b, 16)) << 16 |
               XbrzMixChannel<M, N>(XbrzChannel(f, 8), XbrzChannel(b, 8)) << 8 |
               XbrzMixChannel<M, N>(XbrzChannel(f, 0), XbrzChannel(b, 0));
    }
};

// Any non-zero alpha counts as opaque; a transparent pixel never colours a mix.
struct XbrzColorPolicyBinaryAlpha {
    static double Dist(u32 a, u32 b) { return XbrzColorDistanceAlpha(a, b); }
    template <u32 M, u32 N> static u32 Mix(u32 f, u32 b) {
        const u32 af = f >> 24, ab = b >> 24;
        if (af * M + ab * (N - M) == 0) return f;
        if (af == 0) return b;
        if (ab == 0) return f;
        return 0xFF000000u | XbrzColorPolicyRgb::Mix<M, N>(f, b);
    }
};

// Colours weighted by the fraction and each pixel's alpha; alpha the weighted mean.
struct XbrzColorPolicyArgb {
    static double Dist(u32 a, u32 b) { return XbrzColorDistanceAlphaFull(a, b); }
    template <u32 M, u32 N> static u32 Mix(u32 f, u32 b) {
        const u32 wf = (f >> 24) * M, wb = (b >> 24) * (N - M), ws = wf + wb;
        if (ws == 0) return 0;
        const auto ch = [&](int s) { return (XbrzChannel(f, s) * wf + XbrzChannel(b, s) * wb) / ws; };
        return (ws / N) << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
    }
};
