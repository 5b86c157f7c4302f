// Cost of each video filter on the picture of both screens (256 x 384 at 1x), and of texture
// upscaling and deposterizing a 256 x 256 texture.
#include <benchmark/benchmark.h>
#include <png.h>

#include <string>
#include <vector>

#include "filters/deposterize.h"
#include "filters/frame_filter.h"
#include "filters/xbrz.h"

namespace {

// Screens-like content: 8 x 8 tiles of a few colours, a diagonal band, a gradient and flat areas.
void FillPicture(u32* px, s32 w, s32 h) {
    static const u32 COLORS[6] = {0xFF000000, 0xFFFFFFFF, 0xFF2040C0, 0xFFE08020, 0xFF30A050, 0xFF808080};
    u32 seed = 1;
    for (s32 ty = 0; ty < h; ty += 8)
        for (s32 tx = 0; tx < w; tx += 8) {
            seed = seed * 1103515245 + 12345;
            const u32 a = COLORS[(seed >> 16) % 6], b = COLORS[(seed >> 20) % 6];
            for (s32 y = ty; y < ty + 8 && y < h; ++y)
                for (s32 x = tx; x < tx + 8 && x < w; ++x) {
                    u32 c = ((x - tx) > (y - ty)) ? a : b;
                    if (y > h / 2 && y < h / 2 + 40) c = 0xFF000000 | (u32)(x & 0xFF) << 16 | (u32)(y & 0xFF);
                    if (x > 200) c = COLORS[1];
                    px[(s64)y * w + x] = c;
                }
        }
}

// Both screens of a homebrew program as the emulator showed them (a baseline picture of the
// integration tests): 0 the matrix text (edges everywhere), 1 a raycasting scene (flat areas).
bool LoadScreens(int which, u32* px) {
    const char* names[2] = {"matrix", "raycasting_example_1"};
    const std::string path =
        std::string(VL_SOURCE_DIR) + "/tests/integration/baselines/" + names[which] + ".png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB words on this little-endian host
    const bool ok = image.width == 256 && image.height == 384 &&
                    png_image_finish_read(&image, nullptr, px, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

void BM_VideoFilter(benchmark::State& state) {
    const u32 type = (u32)state.range(0);
    const int picture = (int)state.range(1);
    FrameFilter f;
    f.SetFilterType(type);
    std::string error;
    if (!f.AllocateBuffers(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!LoadScreens(picture, f.srcPixels)) {
        state.SkipWithError("the baseline picture cannot be read");
        return;
    }
    f.ApplyFilter(); // the xBRZ distance table is built on first use
    for (auto _ : state) {
        f.ApplyFilter();
        benchmark::DoNotOptimize(f.dstPixels[1000]);
    }
    state.SetLabel(std::string(FilterType_Info(type).menuText) + (picture == 0 ? ", text" : ", 3D scene"));
}
BENCHMARK(BM_VideoFilter)
    ->ArgsProduct({benchmark::CreateDenseRange(1, FILTER_TYPE_COUNT - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Texture upscaling at 2x and 4x, on the helper threads (0) or one thread (1).
void BM_TextureUpscale(benchmark::State& state) {
    const s32 factor = (s32)state.range(0);
    const int threads = (int)state.range(1);
    std::vector<u32> src(256 * 256), dst(src.size() * factor * factor);
    FillPicture(src.data(), 256, 256);
    for (size_t i = 0; i < src.size(); i += 7)
        src[i] &= 0x00FFFFFF; // some transparent texels
    XbrzScaleImageThreaded(XBRZ_ALPHA_BINARY, factor, src.data(), dst.data(), 256, 256, XbrzConfig(),
                           threads);
    for (auto _ : state) {
        XbrzScaleImageThreaded(XBRZ_ALPHA_BINARY, factor, src.data(), dst.data(), 256, 256, XbrzConfig(),
                               threads);
        benchmark::DoNotOptimize(dst[1000]);
    }
    state.SetLabel(threads == 1 ? "one thread" : "helper threads");
}
BENCHMARK(BM_TextureUpscale)
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TextureDeposterize(benchmark::State& state) {
    std::vector<u32> src(256 * 256), dst(src.size()), work(src.size());
    FillPicture(src.data(), 256, 256);
    for (auto _ : state) {
        DeposterizeTexture({src.data(), 512, 256, 256, nullptr}, {dst.data(), 512, 256, 256, work.data()});
        benchmark::DoNotOptimize(dst[1000]);
    }
}
BENCHMARK(BM_TextureDeposterize)->Unit(benchmark::kMillisecond);

} // namespace
