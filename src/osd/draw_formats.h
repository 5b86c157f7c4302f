#pragma once
// The drawing layer's two pixel formats as AGG pixel formats: the plain, premultiplied and
// compositing forms over 32-bit B, G, R, A pixels, and the packed 15-bit word with red low.
#include <agg_pixfmt_rgb_packed.h>
#include <agg_pixfmt_rgba.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "osd/draw_layer.h"

namespace draw_blend {

using Color = agg::rgba8;

// The compositing operations by blend mode 0-27. This AGG numbers them without minus (13),
// contrast, invert and invert-rgb (25-27); those four are computed here.
constexpr int AGG_OP[28] = {agg::comp_op_clear,
                            agg::comp_op_src,
                            agg::comp_op_dst,
                            agg::comp_op_src_over,
                            agg::comp_op_dst_over,
                            agg::comp_op_src_in,
                            agg::comp_op_dst_in,
                            agg::comp_op_src_out,
                            agg::comp_op_dst_out,
                            agg::comp_op_src_atop,
                            agg::comp_op_dst_atop,
                            agg::comp_op_xor,
                            agg::comp_op_plus,
                            -1,
                            agg::comp_op_multiply,
                            agg::comp_op_screen,
                            agg::comp_op_overlay,
                            agg::comp_op_darken,
                            agg::comp_op_lighten,
                            agg::comp_op_color_dodge,
                            agg::comp_op_color_burn,
                            agg::comp_op_hard_light,
                            agg::comp_op_soft_light,
                            agg::comp_op_difference,
                            agg::comp_op_exclusion,
                            -1,
                            -1,
                            -1};
constexpr int OP_MINUS = 13, OP_CONTRAST = 25, OP_INVERT = 26, OP_INVERT_RGB = 27;

// Premultiplied source (r, g, b, a) at coverage cover onto the premultiplied pixel p (B, G, R, A),
// by the four operations this AGG lacks, in their SVG forms on 0-1 values.
inline void CompositeMissing(int op, u8* p, u8 r, u8 g, u8 b, u8 a, unsigned cover) {
    const double k = cover / 255.0;
    const double s[4] = {r / 255.0 * k, g / 255.0 * k, b / 255.0 * k, a / 255.0 * k}; // r, g, b, a
    u8* const d8[4] = {p + 2, p + 1, p + 0, p + 3};
    double d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = *d8[i] / 255.0;
    const double sa = s[3], da = d[3];
    double out[4];
    switch (op) {
    case OP_MINUS:
        for (int i = 0; i < 3; ++i)
            out[i] = d[i] - s[i];
        out[3] = 1 - (1 - sa) * (1 - da);
        break;
    case OP_CONTRAST:
        for (int i = 0; i < 3; ++i)
            out[i] = std::min(da, (d[i] - da / 2) * ((s[i] - sa / 2) * 2 + 1) + da / 2);
        out[3] = da;
        break;
    case OP_INVERT:
        for (int i = 0; i < 3; ++i)
            out[i] = (da - d[i]) * sa + d[i] * (1 - sa);
        out[3] = sa + da - sa * da;
        break;
    default: // invert-rgb
        for (int i = 0; i < 3; ++i)
            out[i] = (da - d[i]) * s[i] + d[i] * (1 - sa);
        out[3] = sa + da - sa * da;
        break;
    }
    for (int i = 0; i < 4; ++i)
        *d8[i] = (u8)std::lround(std::clamp(out[i], 0.0, 1.0) * 255.0);
}

// The compositing blender: blend modes 0-27 on B, G, R, A pixels; PRE takes the source as already
// multiplied by its alpha, otherwise its channels are first multiplied, (c a + 255) >> 8.
template <bool PRE> struct CompositeBlender {
    using color_type = Color;
    using order_type = agg::order_bgra;
    using value_type = agg::int8u;
    using calc_type = Color::calc_type;

    static void blend_pix(unsigned op, value_type* p, value_type r, value_type g, value_type b, value_type a,
                          agg::cover_type cover) {
        if (!PRE) {
            r = (value_type)((r * a + 255) >> 8);
            g = (value_type)((g * a + 255) >> 8);
            b = (value_type)((b * a + 255) >> 8);
        }
        const int aggOp = op < 28 ? AGG_OP[op] : agg::comp_op_src_over;
        if (aggOp >= 0)
            agg::comp_op_table_rgba<Color, order_type>::g_comp_op_func[aggOp](p, r, g, b, a, cover);
        else
            CompositeMissing((int)op, p, r, g, b, a, cover);
    }
};

// The 16-bit word: red in bits 0-4, green 5-9, blue 10-14, bit 15 set by every write; PRE as above.
template <bool PRE> struct Blender15 {
    using color_type = Color;
    using value_type = Color::value_type;
    using calc_type = Color::calc_type;
    using pixel_type = agg::int16u;

    static AGG_INLINE void blend_pix(pixel_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha,
                                     unsigned cover) {
        const pixel_type v = *p;
        const calc_type r = (v << 3) & 0xF8, g = (v >> 2) & 0xF8, b = (v >> 7) & 0xF8;
        calc_type nr, ng, nb;
        if (PRE) {
            alpha = Color::base_mask - alpha;
            cover = (cover + 1) << (Color::base_shift - 8);
            nr = (r * alpha + cr * cover) >> 8;
            ng = (g * alpha + cg * cover) >> 8;
            nb = (b * alpha + cb * cover) >> 8;
        } else {
            nr = ((cr - r) * alpha + (r << 8)) >> 8;
            ng = ((cg - g) * alpha + (g << 8)) >> 8;
            nb = ((cb - b) * alpha + (b << 8)) >> 8;
        }
        *p = make_pix(nr & 0xFF, ng & 0xFF, nb & 0xFF);
    }
    static AGG_INLINE pixel_type make_pix(unsigned r, unsigned g, unsigned b) {
        return (pixel_type)(((b & 0xF8) << 7) | ((g & 0xF8) << 2) | (r >> 3) | 0x8000);
    }
    static AGG_INLINE color_type make_color(pixel_type p) {
        return color_type((p << 3) & 0xF8, (p >> 2) & 0xF8, (p >> 7) & 0xF8);
    }
};

} // namespace draw_blend

struct DrawFormat32 {
    using Plain = agg::pixfmt_bgra32;
    using Pre = agg::pixfmt_bgra32_pre;
    using Composite =
        agg::pixfmt_custom_blend_rgba<draw_blend::CompositeBlender<false>, agg::rendering_buffer>;
    using CompositePre =
        agg::pixfmt_custom_blend_rgba<draw_blend::CompositeBlender<true>, agg::rendering_buffer>;
    static constexpr bool COMPOSITES = true;
    static void Fill(u8* row, u32 width, DrawColor c) {
        const u8 px[4] = {c.b, c.g, c.r, c.a};
        for (u32 x = 0; x < width; ++x)
            std::memcpy(row + 4 * x, px, 4);
    }
};

// No compositing pixel format of its own: blend modes 0-27 draw as plain alpha blending.
struct DrawFormat16 {
    using Plain = agg::pixfmt_alpha_blend_rgb_packed<draw_blend::Blender15<false>, agg::rendering_buffer>;
    using Pre = agg::pixfmt_alpha_blend_rgb_packed<draw_blend::Blender15<true>, agg::rendering_buffer>;
    using Composite = Plain;
    using CompositePre = Pre;
    static constexpr bool COMPOSITES = false;
    static void Fill(u8* row, u32 width, DrawColor c) {
        const u16 v = (u16)(0x8000 | (c.b >> 3) << 10 | (c.g >> 3) << 5 | (c.r >> 3));
        for (u32 x = 0; x < width; ++x)
            std::memcpy(row + 2 * x, &v, 2);
    }
};
