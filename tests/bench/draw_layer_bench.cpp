// Cost of the drawing layer's main operations on a 256 x 384 surface of each pixel format, and of
// laying the overlay over a presented frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "osd/draw_target.h"
#include "osd/osd.h"

namespace {

template <class Target, class Pixel> void Shapes(benchmark::State& state) {
    std::vector<Pixel> px(256 * 384);
    Target t(px.data(), 256, 384, 256 * (int)sizeof(Pixel));
    t.setFont("verdana12");
    const int kind = (int)state.range(0);
    for (auto _ : state) {
        switch (kind) {
        case 0: // a filled and outlined 100 x 100 rectangle
            t.fillColor(255, 0, 0, 128);
            t.lineColor(0, 255, 0, 255);
            t.rectangle(10.5, 10.5, 110.5, 110.5);
            break;
        case 1: // a linear gradient fill
            t.linearGradientFill(0, 0, 100, 100, {255, 0, 0, 255}, {0, 0, 255, 128}, 1.0);
            t.noLine();
            t.rectangle(10, 10, 110, 110);
            break;
        case 2: // an ellipse of radius 40
            t.fillColor(0, 0, 255, 200);
            t.lineColor(255, 255, 255, 255);
            t.ellipse(128, 192, 40, 40);
            break;
        default: // a line of outlined text
            t.lineColor(255, 255, 255, 255);
            t.textOutlined(5, 100, "Frame 12345 Lag 67");
            break;
        }
        benchmark::DoNotOptimize(px[1000]);
    }
    static const char* const NAMES[] = {"rectangle", "gradient", "ellipse", "outlined text"};
    state.SetLabel(NAMES[kind]);
}
BENCHMARK_TEMPLATE(Shapes, DrawTargetRgba32, u32)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Shapes, DrawTargetRgb16, u16)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The overlay (mostly transparent, a box drawn) scaled onto a 512 x 768 frame by nearest pixel.
void BM_OverlayPresentation(benchmark::State& state) {
    std::vector<u32> overlay(256 * 384), frame(512 * 768, 0xFF204060);
    DrawTargetRgba32 o(overlay.data(), 256, 384, 1024);
    o.fillColor(255, 0, 0, 128);
    o.rectangle(20, 20, 120, 90);
    DrawTargetRgba32 f(frame.data(), 512, 768, 2048);
    const DrawBuffer& image = static_cast<DrawLayer*>(o.layer())->Buffer();
    const double p[6] = {0, 0, 512, 0, 512, 768};
    for (auto _ : state) {
        DrawLayer& l = f.Impl();
        l.BeginPath();
        l.MoveTo(0, 0);
        l.LineTo(512, 0);
        l.LineTo(512, 768);
        l.LineTo(0, 768);
        l.ClosePath();
        l.RenderImage(image, 256, 384, p);
        benchmark::DoNotOptimize(frame[1000]);
    }
}
BENCHMARK(BM_OverlayPresentation)->Unit(benchmark::kMicrosecond);

// The display's frame-rate line as drawn each frame: 0 running (it fits in the overlay's font),
// 1 paused (too wide for it: the font that holds it is looked for first).
void BM_FrameRateLine(benchmark::State& state) {
    DrawTarget& t = HudDrawTarget();
    t.setFont("verdana18_bold");
    hudLayout.Reset();
    const OsdDisplayFlags saved = osdDisplay;
    osdDisplay = OsdDisplayFlags{};
    osdDisplay.fps = true;
    hudLayout.fps = hudLayout.fps3d = 60;
    hudLayout.cpuLoad[0] = hudLayout.cpuLoad[1] = 100;
    osdValues.paused = state.range(0) != 0;
    for (auto _ : state) {
        Osd_DrawTextAt(hudLayout.elements[HUD_FPS].x, hudLayout.elements[HUD_FPS].y,
                       "Fps:%02d/%02d (%02d%%/%02d%%)%s", hudLayout.fps, hudLayout.fps3d,
                       hudLayout.cpuLoad[0], hudLayout.cpuLoad[1], osdValues.paused ? " (paused)" : "");
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) ? "paused (fitted)" : "running");
    t.clearSurface(DrawColor{0, 0, 0, 0});
    osdDisplay = saved;
    osdValues.paused = false;
}
BENCHMARK(BM_FrameRateLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
