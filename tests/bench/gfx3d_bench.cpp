// The geometry command path and the software renderer: a busy scene of 2,000 textured polygons,
// a quarter translucent, with fog and edge marking, at 1x and 4x with 0 and 8 workers.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/gxfifo.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/spi.h"
#include "gfx3d/gfx3d.h"
#include "gfx3d/renderer.h"
#include "iomap/iomap.h"
#include "opengl/gl_context.h"
#include "opengl/gl_renderer.h"
#include "opengl/gl_version.h"
#include "rasterizer/soft_rasterizer.h"

namespace {
void Cmd(u8 id, u32 p = 0) {
    Gfx3D_ExecuteCommand(id, p);
}
void Vtx(s32 x, s32 y, s32 z) {
    Cmd(0x23, (u32)(u16)x | (u32)(u16)y << 16);
    Cmd(0x23, (u32)(u16)z);
}

void ResetEngine() {
    IoMap_Install();
    ResetMmu();
    scheduler.Reset();
    currentTime = 0;
    spi.power.renderEnable = spi.power.geometryEnable = 1;
    Gfx3D_Reset();
}

// `count` textured triangles of about 20 x 20 pixels spread over the screen; every fourth is
// translucent; a 32 x 32 direct-colour texture in bank A.
void BuildBusyScene(int count = 2000, bool postProcess = true) {
    Mmu_Write8_Arm9(0x04000240, 0x83);
    for (u32 i = 0; i < 32 * 32; ++i)
        WriteLE16(mmu.textureSlots[0], 2 * i, (u16)(0x8000 | (i * 2654435761u >> 17)));
    WriteLE16(mmu.arm9Io, 0x60,
              DISP3DCNT_TEXTURE | DISP3DCNT_ALPHA_BLEND |
                  (postProcess ? DISP3DCNT_EDGE_MARK | DISP3DCNT_FOG : 0));
    Gfx3D_LatchDisp3dControl();
    liveRenderState.fogColor = 0x4210 | 31u << 16;
    for (int i = 0; i < 32; ++i)
        liveRenderState.fogTable[i] = (u8)(i * 4);
    Cmd(0x2A, 7u << 26 | 2u << 20 | 2u << 23 | 3u << 16);
    for (int i = 0; i < count; ++i) {
        const s32 x = (s32)((i * 977u) % 7000) - 3500, y = (s32)((i * 613u) % 6000) - 3000;
        const s32 z = (s32)((i * 131u) % 6000) - 3000;
        Cmd(0x29, 0xC0 | (i % 4 == 0 ? 16u : 31u) << 16 | (u32)(i % 63) << 24 | 1u << 15);
        Cmd(0x40, PRIMITIVE_TRIANGLES);
        Cmd(0x20, (u32)(i * 1237) & 0x7FFF);
        Cmd(0x22, 0);
        Vtx(x, y, z);
        Cmd(0x22, 32 * 16);
        Vtx(x + 700, y + 100, z);
        Cmd(0x22, 32 * 16 << 16);
        Vtx(x + 200, y + 800, z);
        Cmd(0x41);
    }
    Cmd(0x50);
    Gfx3D_FlushLists();
}

// The renderers announce their threads and features on standard output, which the report uses.
bool SwitchQuietly(int index) {
    std::fflush(stdout);
    const int savedOut = dup(1), devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    const bool ok = Renderer3D_Switch(index);
    std::fflush(stdout);
    dup2(savedOut, 1);
    close(savedOut);
    close(devNull);
    return ok;
}

// One frame drawn and taken as the 2D engine takes it; with nativeRead also its 256x192 picture
// as display capture and savestates read it (above 1x the renderer draws that one when it is read).
void RenderFrame(Renderer3D* r, const GeometryLists3D& lists, bool nativeRead = false) {
    r->ApplyRenderOptions(latchedRenderState);
    r->renderStarted = true;
    r->Render(latchedRenderState, lists);
    r->WaitForFrame();
    r->renderStarted = false;
    r->FlushFrame(true, false);
    benchmark::DoNotOptimize(r->GetReadBuffer32());
    if (nativeRead) benchmark::DoNotOptimize(r->GetNativeReadBuffer32());
}

// CPU time of the calling thread (ms): what the emulation thread itself spends on a frame.
double CallingThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

void RenderFrames(benchmark::State& state, Renderer3D* r, const GeometryLists3D& lists,
                  bool nativeRead = false) {
    const double cpu0 = CallingThreadMs();
    for (auto _ : state)
        RenderFrame(r, lists, nativeRead);
    state.counters["calling_cpu_ms"] =
        (CallingThreadMs() - cpu0) / (double)std::max<benchmark::IterationCount>(1, state.iterations());
    state.counters["polygons"] = (double)lists.clippedPolygonCount;
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

// The frame of `count` triangles (the busy scene, or a small one of 16) at a scale with a number
// of workers.
void RenderScene(benchmark::State& state, int count, bool postProcess = true) {
    const u32 scale = (u32)state.range(0);
    const u32 saved = coreSettings.processorCount;
    coreSettings.processorCount = (u32)state.range(1);
    render3DSettings.edgeMark = render3DSettings.fog = render3DSettings.texture = true;
    ResetEngine();
    SoftRasterizer_Install();
    const bool ok = SwitchQuietly(RENDERER3D_SOFT);
    if (!ok) {
        state.SkipWithError("software renderer not available");
        return;
    }
    currentRenderer3D->ResizeTargets(256 * scale, 192 * scale);
    BuildBusyScene(count, postProcess);
    Renderer3D* r = currentRenderer3D;
    const GeometryLists3D& lists = Gfx3D_LatchedLists();
    RenderFrames(state, r, lists);
    Renderer3D_Switch(RENDERER3D_NONE);
    coreSettings.processorCount = saved;
}

void BM_SoftRasterizerBusyFrame(benchmark::State& state) {
    RenderScene(state, 2000);
}
BENCHMARK(BM_SoftRasterizerBusyFrame)
    ->ArgsProduct({{1, 4}, {0, 2, 4, 8}})
    ->ArgNames({"scale", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The busy frame without edge marking and fog: what a frame that does not mark edges pays for
// the edge flags other frames keep.
void BM_SoftRasterizerBusyFramePlain(benchmark::State& state) {
    RenderScene(state, 2000, false);
}
BENCHMARK(BM_SoftRasterizerBusyFramePlain)
    ->ArgsProduct({{1, 4}, {0}})
    ->ArgNames({"scale", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The legacy renderer on the context reported as a 1.4 one without shaders (fixed function).
constexpr int FIXED_FUNCTION = 100;
// The same without buffer objects: indices from host memory, the frame read back at once.
constexpr int FIXED_FUNCTION_NO_BUFFERS = 101;

// The OpenGL renderer of that index, the fixed-function ones on the context reported as 1.4.
bool MakeOpenGL(int index) {
    std::set<std::string> hidden = {"GL_ARB_shader_objects", "GL_ARB_vertex_shader",
                                    "GL_ARB_fragment_shader"};
    if (index == FIXED_FUNCTION_NO_BUFFERS)
        hidden.insert(
            {"GL_ARB_vertex_buffer_object", "GL_ARB_pixel_buffer_object", "GL_EXT_pixel_buffer_object"});
    const bool fixed = index == FIXED_FUNCTION || index == FIXED_FUNCTION_NO_BUFFERS;
    if (fixed) glCapabilityOverride = {"1.4", hidden};
    const bool made = SwitchQuietly(fixed ? RENDERER3D_OPENGL_OLD : index);
    glCapabilityOverride = {};
    return made;
}

// A fresh engine with the OpenGL renderer of that index on the surfaceless context.
bool StartOpenGL(benchmark::State& state, int index) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    render3DSettings.edgeMark = render3DSettings.fog = render3DSettings.texture = true;
    ResetEngine();
    EglContext_InstallHooks();
    OpenGL_Install();
    if (MakeOpenGL(index)) return true;
    state.SkipWithError("no OpenGL renderer on this machine");
    return false;
}

// The same busy frame through the OpenGL paths on the surfaceless context (llvmpipe here: the
// GPU is the host's cores), drawn and read back into the frame output as the 2D engine takes it;
// and an empty frame, which is the read-back alone (clear, convert, read into the pack buffer,
// map and copy). RGBA6665 output, converted on the GPU (on the CPU by the fixed-function path,
// renderer 100, which also converts the vertices on the CPU and draws without fog and edge marks;
// 101 the same without buffer objects, reading the frame at once). The busy frame above 1x also
// with its 256x192 picture read (native_read 1): the frame is then drawn twice, at both sizes.
void BM_OpenGLFrame(benchmark::State& state) {
    const int index = (int)state.range(0);
    const u32 scale = (u32)state.range(1);
    const bool busy = state.range(2) != 0;
    const bool nativeRead = state.range(3) != 0;
    if (!StartOpenGL(state, index)) return;
    Renderer3D* r = currentRenderer3D;
    r->SelectOutputFormat(PIXEL_FORMAT_RGBA6665);
    r->ResizeTargets(256 * scale, 192 * scale);
    if (busy) {
        BuildBusyScene();
    } else {
        Cmd(0x50);
        Gfx3D_FlushLists();
    }
    const GeometryLists3D& lists = Gfx3D_LatchedLists();
    RenderFrames(state, r, lists, nativeRead);
    Renderer3D_Switch(RENDERER3D_NONE);
}
BENCHMARK(BM_OpenGLFrame)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const int renderer :
             {RENDERER3D_OPENGL_32, RENDERER3D_OPENGL_OLD, FIXED_FUNCTION, FIXED_FUNCTION_NO_BUFFERS})
            for (const int scale : {1, 2, 4})
                for (const int busy : {0, 1})
                    for (const int nativeRead : {0, 1})
                        if (!nativeRead || (busy && scale > 1)) b->Args({renderer, scale, busy, nativeRead});
    })
    ->ArgNames({"renderer", "scale", "busy", "native_read"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The busy frame with 4 samples: the 3.2 path's edge marking and fog run once per sample on the
// multisampled buffers, the legacy path's on the frame resolved first.
void BM_OpenGLFrameMultisampled(benchmark::State& state) {
    glRenderSettings.multisampleSize = 4;
    if (StartOpenGL(state, (int)state.range(0))) {
        Renderer3D* r = currentRenderer3D;
        r->SelectOutputFormat(PIXEL_FORMAT_RGBA6665);
        r->ResizeTargets(256 * (u32)state.range(1), 192 * (u32)state.range(1));
        BuildBusyScene();
        RenderFrames(state, r, Gfx3D_LatchedLists());
        Renderer3D_Switch(RENDERER3D_NONE);
    }
    glRenderSettings.multisampleSize = 0;
}
BENCHMARK(BM_OpenGLFrameMultisampled)
    ->ArgsProduct({{RENDERER3D_OPENGL_32, RENDERER3D_OPENGL_OLD}, {1, 2}})
    ->ArgNames({"renderer", "scale"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Making an OpenGL renderer (the context exists already), with or without drawing its first
// busy frame (which builds the geometry programs that frame uses and lets the driver compile the
// state it draws with); then back to "None".
void BM_OpenGLRendererCreation(benchmark::State& state) {
    const int index = (int)state.range(0);
    const bool draw = state.range(1) != 0;
    if (!StartOpenGL(state, index)) return;
    BuildBusyScene();
    const GeometryLists3D& lists = Gfx3D_LatchedLists();
    for (auto _ : state) {
        SwitchQuietly(index);
        if (draw) RenderFrame(currentRenderer3D, lists);
        SwitchQuietly(RENDERER3D_NONE);
    }
    Renderer3D_Switch(RENDERER3D_NONE);
}
BENCHMARK(BM_OpenGLRendererCreation)
    ->ArgsProduct({{RENDERER3D_OPENGL_32, RENDERER3D_OPENGL_OLD}, {0, 1}})
    ->ArgNames({"renderer", "first_frame"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first frames of a fresh renderer against its steady frame: a program or driver state
// compiled in a frame shows as a first frame far slower than the rest. Counters: the renderer's
// creation (wall and CPU time of the calling thread, which compiles: the CPU time is the steadier
// figure on a loaded machine), the slowest of the first ten frames and the median of the twenty
// after them (ms). Programs are kept for the life of their context: the figures of a first
// creation are those of a process that runs one case (--benchmark_filter), later ones find them.
void BM_OpenGLFirstFrames(benchmark::State& state) {
    const int index = (int)state.range(0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    render3DSettings.edgeMark = render3DSettings.fog = render3DSettings.texture = true;
    ResetEngine();
    EglContext_InstallHooks();
    OpenGL_Install();
    BuildBusyScene();
    const GeometryLists3D& lists = Gfx3D_LatchedLists();
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    auto threadMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
    };
    double creation = 0, creationCpu = 0, slowestFirst = 0, steady = 0;
    for (auto _ : state) {
        SwitchQuietly(RENDERER3D_NONE);
        const auto t0 = Clock::now();
        const double c0 = threadMs();
        if (!MakeOpenGL(index)) {
            state.SkipWithError("no OpenGL renderer on this machine");
            return;
        }
        creation = ms(Clock::now() - t0);
        creationCpu = threadMs() - c0;
        // The scene as this renderer takes it (the OpenGL renderers walk the clipped polygons'
        // pixels, which the clipping for the renderer before does not give).
        Gfx3D_ClipAndSortLists(currentRenderer3D->QueryClipMode(), latchedRenderState, Gfx3D_LatchedLists());
        std::vector<double> frames;
        for (int i = 0; i < 30; ++i) {
            const auto t = Clock::now();
            RenderFrame(currentRenderer3D, lists);
            frames.push_back(ms(Clock::now() - t));
        }
        slowestFirst = *std::max_element(frames.begin(), frames.begin() + 10);
        std::vector<double> rest(frames.begin() + 10, frames.end());
        std::nth_element(rest.begin(), rest.begin() + 10, rest.end());
        steady = rest[10];
    }
    state.counters["creation_ms"] = creation;
    state.counters["creation_cpu_ms"] = creationCpu;
    state.counters["first10_max_ms"] = slowestFirst;
    state.counters["steady_ms"] = steady;
    state.counters["first_over_steady"] = slowestFirst / steady;
    Renderer3D_Switch(RENDERER3D_NONE);
}
BENCHMARK(BM_OpenGLFirstFrames)
    ->ArgsProduct({{RENDERER3D_OPENGL_32, RENDERER3D_OPENGL_OLD, FIXED_FUNCTION}})
    ->ArgNames({"renderer"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The CPU conversions of read-back pixels into the output format, a whole frame at 1x and 4x.
void BM_OpenGLReadBackConversion(benchmark::State& state) {
    const u64 count = 256 * 192 * (u64)(state.range(1) * state.range(1));
    std::vector<u32> src(count), dst(count);
    for (u64 i = 0; i < count; ++i)
        src[i] = (u32)(i * 2654435761u);
    void (*const convert[3])(const u32*, u32*, u64) = {
        OpenGL_ConvertRgba8888To6665, OpenGL_ConvertBgra8888To6665, OpenGL_ConvertBgra8888ToRgba8888};
    for (auto _ : state) {
        convert[state.range(0)](src.data(), dst.data(), count);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed((s64)(state.iterations() * count * 4));
}
BENCHMARK(BM_OpenGLReadBackConversion)
    ->ArgsProduct({{0, 1, 2}, {1, 4}})
    ->ArgNames({"rgba6665_bgra6665_bgra8888", "scale"})
    ->Unit(benchmark::kMicrosecond);

// Small scenes must not be slower with workers than without: 16 triangles, with edge marking and
// fog (post 1) or without (post 0).
void BM_SoftRasterizerSmallFrame(benchmark::State& state) {
    RenderScene(state, 16, state.range(2) != 0);
}
BENCHMARK(BM_SoftRasterizerSmallFrame)
    ->ArgsProduct({{1, 4}, {0, 8}, {0, 1}})
    ->ArgNames({"scale", "workers", "post"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One lit, textured vertex through the dispatcher: NORMAL, TEXCOORD and VTX_16 (two words), in
// triangle strips, the command mix of a typical model.
void BM_GeometryVertexCommands(benchmark::State& state) {
    ResetEngine();
    Cmd(0x29, 0xC0 | 0xF | 31u << 16);
    Cmd(0x30, 0x7FFF7FFF);
    for (u32 i = 0; i < 4; ++i) {
        Cmd(0x32, (i << 30) | (0x1FFu << 20));
        Cmd(0x33, (i << 30) | 0x7FFF);
    }
    Cmd(0x2A, 7u << 26 | 1u << 30);
    u32 n = 0;
    for (auto _ : state) {
        if ((n & 1023) == 0) {
            GeometryLists3D& l = Gfx3D_CurrentLists();
            l.vertexListCount = l.polygonListCount = 0;
            Cmd(0x40, PRIMITIVE_TRIANGLE_STRIP);
        }
        Cmd(0x21, (n * 37) & 0x3FFFFFFF);
        Cmd(0x22, n * 16);
        Vtx((s32)(n & 0x7FF), (s32)((n * 3) & 0x7FF), 0);
        ++n;
    }
    state.SetItemsProcessed((s64)state.iterations());
}
BENCHMARK(BM_GeometryVertexCommands);

// The FIFO round trip: queue a command through the ring and run it in the event's batch loop.
void BM_GeometryFifoRoundTrip(benchmark::State& state) {
    ResetEngine();
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i)
            GxFifoSend(0x20, (u32)i);
        scheduler.gxFifo.enabled = false;
        Gfx3D_ExecuteFifoCommands();
    }
    state.SetItemsProcessed((s64)state.iterations() * 64);
}
BENCHMARK(BM_GeometryFifoRoundTrip);

// Clipping and sorting of the busy scene at the flush.
void BM_ClipAndSortBusyScene(benchmark::State& state) {
    ResetEngine();
    BuildBusyScene();
    GeometryLists3D& lists = Gfx3D_LatchedLists();
    for (auto _ : state)
        Gfx3D_ClipAndSortLists(CLIP_MODE_FULL, latchedRenderState, lists);
    state.counters["polygons"] = (double)lists.polygonListCount;
}
BENCHMARK(BM_ClipAndSortBusyScene)->Unit(benchmark::kMicrosecond);
} // namespace
