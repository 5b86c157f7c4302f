// The OpenGL renderers on a surfaceless context (llvmpipe in CI) against the software renderer
// on the same small scenes: the same pixels (the software renderer's edge walk gives them), colours
// within two steps. And the GL renderer's own parts: clears, the clear image at 512x384, fog and
// edge colours, the runs drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../rasterizer/raster_fixture.h"
#include "core/vram.h"
#include "filters/deposterize.h"
#include "filters/xbrz.h"
#include "opengl/gl_context.h"
#include "opengl/gl_renderer.h"
#include "opengl/gl_version.h"
#include "support/shader_cache.h"

namespace {

constexpr u16 RED = 0x001F, GREEN = 0x03E0, WHITE = 0x7FFF;

// The legacy renderer on the compatibility context reported as a 1.4 one without shaders: the
// fixed-function path.
constexpr int FIXED_FUNCTION = 100;
const std::set<std::string> SHADER_EXTENSIONS = {"GL_ARB_shader_objects", "GL_ARB_vertex_shader",
                                                 "GL_ARB_fragment_shader", "GL_ARB_vertex_program"};
// The same without buffer objects: indices from host memory, the frame read back at once.
constexpr int FIXED_FUNCTION_NO_BUFFERS = 101;
const std::set<std::string> BUFFER_EXTENSIONS = {"GL_ARB_vertex_buffer_object", "GL_ARB_pixel_buffer_object",
                                                 "GL_EXT_pixel_buffer_object"};
std::string PathLabel(const testing::TestParamInfo<int>& info);
auto AllPaths() {
    return testing::Values(RENDERER3D_OPENGL_32, RENDERER3D_OPENGL_OLD, FIXED_FUNCTION,
                           FIXED_FUNCTION_NO_BUFFERS);
}
std::set<std::string> Joined(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

const char* PathName(int path) {
    return path == RENDERER3D_OPENGL_32        ? "GL32"
           : path == FIXED_FUNCTION            ? "FixedFunction"
           : path == FIXED_FUNCTION_NO_BUFFERS ? "FixedFunctionWithoutBuffers"
                                               : "Legacy";
}
std::string PathLabel(const testing::TestParamInfo<int>& info) {
    return PathName(info.param);
}

struct Scene {
    const char* name;
    std::function<void(RasterTest&)> draw;
    // Pixels allowed to differ with multisampling: about the length of the scene's edges, which
    // the samples smooth (edge marks and overlaps move with them). Without it none differ.
    int differing = 160;
};

int Channel(u32 p, int c) {
    return (int)((p >> (8 * c)) & 0xFF);
}

class GLSceneTest : public RasterTest, public testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        UseSharedShaderCache();
        EglContext_InstallHooks();
        OpenGL_Install();
        RasterTest::SetUp();
    }
    // Renders with the software renderer, then with the OpenGL path of the parameter.
    bool SwitchToGL() { return SwitchTo(GetParam()); }
    // The messages of the last switch.
    std::string said;
    bool SwitchTo(int path, const char* version = "1.4", std::set<std::string> hidden = SHADER_EXTENSIONS) {
        Renderer3D_Switch(RENDERER3D_NONE);
        if (path == FIXED_FUNCTION_NO_BUFFERS) hidden = Joined(hidden, BUFFER_EXTENSIONS);
        const bool old = path == FIXED_FUNCTION || path == FIXED_FUNCTION_NO_BUFFERS;
        if (old) glCapabilityOverride = {version, std::move(hidden)};
        testing::internal::CaptureStdout();
        const bool ok = Renderer3D_Switch(old ? RENDERER3D_OPENGL_OLD : path);
        said = testing::internal::GetCapturedStdout();
        glCapabilityOverride = {};
        return ok;
    }
    void Begin(bool fogAndEdgeMarks = true) {
        Gfx3D_Reset();
        Cmd(0x60, 0xFFFF0000);
        SetDisp3dControl(0);
        liveRenderState = Gfx3DRenderState{};
        liveRenderState.clearColor = 0;
        render3DSettings.edgeMark = render3DSettings.fog = fogAndEdgeMarks;
    }
    GLRenderer& GL() { return *static_cast<GLRenderer*>(currentRenderer3D); }
    static const std::vector<Scene>& Scenes();
    // Each scene's picture from the current renderer (none after the first that is not drawn).
    std::vector<std::vector<u32>> ScenePictures(bool fogAndEdgeMarks = true) {
        std::vector<std::vector<u32>> pictures;
        for (const Scene& s : Scenes()) {
            Begin(fogAndEdgeMarks);
            s.draw(*this);
            const u32* pic = Render();
            if (!pic) break;
            pictures.emplace_back(pic, pic + 256 * 192);
        }
        return pictures;
    }
};

const std::vector<Scene>& GLSceneTest::Scenes() {
    static const std::vector<Scene> scenes = {
        {"triangle",
         [](RasterTest&) {
             Polygon(Attr(31, 1), RED, {{10, 10}, {60, 12}, {20, 70}});
         }},
        {"depth and the equal test",
         [](RasterTest&) {
             using T = GLSceneTest;
             T::Polygon(T::Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 0);
             T::Polygon(T::Attr(31, 2), GREEN, {{0, 0}, {10, 0}, {10, 20}, {0, 20}}, 0x100);
             T::Polygon(T::Attr(31, 2), GREEN, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, -0x100);
             T::Polygon(T::Attr(31, 3, 0, 1u << 14), 0x7C00, {{0, 10}, {10, 10}, {10, 20}, {0, 20}}, 0);
             T::Polygon(T::Attr(31, 3, 0, 1u << 14), 0x7C00, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0x20);
         }},
        {"translucent once per id",
         [](RasterTest&) {
             using T = GLSceneTest;
             T::SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
             T::Polygon(T::Attr(31, 1), RED, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 0);
             T::Polygon(T::Attr(8, 5), GREEN, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, -0x100);
             T::Polygon(T::Attr(8, 5), GREEN, {{10, 0}, {30, 0}, {30, 20}, {10, 20}}, -0x100);
         }},
        {"translucent over the empty rear plane",
         [](RasterTest&) {
             using T = GLSceneTest;
             T::SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
             T::Polygon(T::Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 40}, {0, 40}}, 0);
             T::Polygon(T::Attr(12, 5), GREEN, {{10, 5}, {40, 5}, {40, 30}, {10, 30}}, -0x100);
         }},
        {"shadow volume",
         [](RasterTest&) {
             using T = GLSceneTest;
             T::SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
             liveRenderState.clearColor = 0x001F0000;
             T::Polygon(T::Attr(31, 1), WHITE, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 0);
             T::Polygon(T::Attr(16, 0, 3), 0, {{0, 0}, {20, 0}, {20, 40}, {0, 40}}, 0x400);
             T::Polygon(T::Attr(16, 7, 3), 0, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, -0x400);
         }},
        {"alpha test and wireframe",
         [](RasterTest&) {
             using T = GLSceneTest;
             T::SetDisp3dControl(DISP3DCNT_ALPHA_TEST | DISP3DCNT_ALPHA_BLEND);
             liveRenderState.alphaTestRef = 10;
             T::Polygon(T::Attr(9, 1), RED, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
             T::Polygon(T::Attr(10, 2), RED, {{10, 0}, {20, 0}, {20, 10}, {10, 10}});
             T::Polygon(T::Attr(0, 3), RED, {{30, 30}, {60, 30}, {60, 60}, {30, 60}});
         },
         // The wire frame's four lines as well.
         220},
        {"edge marking",
         [](RasterTest&) {
             using T = GLSceneTest;
             T::SetDisp3dControl(DISP3DCNT_EDGE_MARK);
             liveRenderState.clearColor = 63u << 24;
             liveRenderState.edgeColors[1] = 0x03E0;
             T::Polygon(T::Attr(31, 8), RED, {{10, 10}, {20, 10}, {20, 20}, {10, 20}});
         }},
        {"edge colours with anti-aliasing at the border",
         [](RasterTest&) {
             using T = GLSceneTest;
             T::SetDisp3dControl(DISP3DCNT_EDGE_MARK | DISP3DCNT_ANTI_ALIAS);
             liveRenderState.clearColor = 63u << 24;
             liveRenderState.edgeColors[0] = 0x001F;
             T::Polygon(T::Attr(31, 3), WHITE, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
         }},
        {"fog",
         [](RasterTest&) {
             using T = GLSceneTest;
             T::SetDisp3dControl(DISP3DCNT_FOG);
             liveRenderState.fogColor = 0x7FFF | 31u << 16;
             for (int i = 0; i < 32; ++i)
                 liveRenderState.fogTable[i] = (u8)(i < 16 ? 64 : 127);
             liveRenderState.fogOffset = 0;
             T::Polygon(T::Attr(31, 1, 0, 1u << 15), RED, {{0, 0}, {40, 0}, {40, 40}, {0, 40}});
             T::Polygon(T::Attr(31, 2), RED, {{40, 0}, {80, 0}, {80, 40}, {40, 40}});
         }},
        {"toon",
         [](RasterTest&) {
             using T = GLSceneTest;
             liveRenderState.toonTable[31] = 0x001F;
             T::Polygon(T::Attr(31, 1, 2), WHITE, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
         }},
        {"highlight",
         [](RasterTest&) {
             using T = GLSceneTest;
             T::SetDisp3dControl(DISP3DCNT_HIGHLIGHT);
             liveRenderState.toonTable[0] = 0x0010;
             T::Polygon(T::Attr(31, 1, 2), 0x7FE0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
         }},
        {"a busy scene",
         [](RasterTest&) {
             using T = GLSceneTest;
             T::SetDisp3dControl(DISP3DCNT_ALPHA_BLEND | DISP3DCNT_EDGE_MARK | DISP3DCNT_FOG);
             liveRenderState.fogColor = 0x1234 | 20u << 16;
             for (int i = 0; i < 32; ++i)
                 liveRenderState.fogTable[i] = (u8)(i * 3);
             for (int i = 0; i < 60; ++i) {
                 const s32 x = (i * 37) % 220, y = (i * 53) % 160, s = 10 + i % 30;
                 T::Polygon(T::Attr(i % 3 ? 31 : 12, (u32)(i % 60), 0, 1u << 15), (u16)(i * 977),
                            {{x, y}, {x + s, y + 3}, {x + s / 2, y + s}}, (s16)((i * 91) % 2000 - 1000));
             }
         },
         4000},
    };
    return scenes;
}

// Pixels of the busy scene where, with edge marking, a polygon's edge is drawn over another's
// whatever their depths; the fixed-function path has no edge marking and draws them by depth.
constexpr int EDGES_OVER_EDGES_IN_BUSY_SCENE = 39;

// Pixels whose colour differs by more than two steps of a channel, and the largest difference.
struct Difference {
    int pixels = 0, largest = 0;
};
Difference Compare(const std::vector<u32>& a, const std::vector<u32>& b) {
    Difference d;
    for (size_t i = 0; i < a.size(); ++i) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(Channel(a[i], c) - Channel(b[i], c)));
        if (worst > 2) ++d.pixels;
        d.largest = std::max(d.largest, worst);
    }
    return d;
}

TEST_P(GLSceneTest, ScenesMatchTheSoftwareRenderer) {
    const std::vector<std::vector<u32>> soft = ScenePictures();
    ASSERT_EQ(soft.size(), Scenes().size());
    ASSERT_TRUE(SwitchToGL()) << "no OpenGL renderer on this machine";
    for (size_t i = 0; i < Scenes().size(); ++i) {
        const Scene& s = Scenes()[i];
        Begin();
        s.draw(*this);
        const u32* pic = Render();
        ASSERT_NE(pic, nullptr) << s.name;
        const Difference d = Compare(soft[i], std::vector<u32>(pic, pic + 256 * 192));
        // The console's pixels, each with the software renderer's attributes (edge marking's
        // edges drawn over other polygons' edges whatever the depths included).
        EXPECT_EQ(d.pixels, 0) << s.name << " (largest channel difference " << d.largest << ")";
    }
}

// Edge marking: a farther square's left edge drawn over a nearer one's right edge, and a square
// of the equal test, far from every stored depth, drawn only where its top edge lies on the near
// square's bottom edge; the OpenGL paths give the software renderer's pixels.
TEST_P(GLSceneTest, EdgesOverEdgesWithTheEqualTestMatchTheSoftwareRenderer) {
    auto draw = [] {
        SetDisp3dControl(DISP3DCNT_EDGE_MARK);
        Polygon(Attr(31, 1), RED, {{10, 10}, {40, 10}, {40, 40}, {10, 40}}, 0);
        Polygon(Attr(31, 2), GREEN, {{39, 10}, {70, 10}, {70, 40}, {39, 40}}, 0x100);
        Polygon(Attr(31, 3, 0, 1u << 14), 0x7C00, {{10, 39}, {40, 39}, {40, 70}, {10, 70}}, 0x800);
    };
    Begin();
    draw();
    const u32* soft = Render();
    ASSERT_NE(soft, nullptr);
    const std::vector<u32> softPicture(soft, soft + 256 * 192);
    // The near square's right edge (column 39) shows the farther square's edge.
    EXPECT_EQ(Channel(softPicture[20 * 256 + 39], 1), 63);
    EXPECT_EQ(Channel(softPicture[20 * 256 + 39], 0), 0);
    // The near square's bottom edge (row 39) shows the equal test's top edge instead of red,
    // and below it that square, failing its test, leaves the rear plane.
    EXPECT_EQ(Channel(softPicture[39 * 256 + 20], 0), 0);
    EXPECT_EQ(Channel(softPicture[39 * 256 + 20], 3), 31);
    EXPECT_EQ(softPicture[41 * 256 + 20], 0u);
    ASSERT_TRUE(SwitchToGL()) << "no OpenGL renderer on this machine";
    Begin();
    draw();
    const u32* pic = Render();
    ASSERT_NE(pic, nullptr);
    const Difference d = Compare(softPicture, std::vector<u32>(pic, pic + 256 * 192));
    EXPECT_EQ(d.pixels, 0) << "largest channel difference " << d.largest;
}

// With 4 samples the same scenes keep their insides: only edge pixels take steps between the
// polygon and what lies behind it. The 3.2 path runs edge marking and fog once per sample on the
// multisampled buffers (sample shading: looked at, its edge marks are the software renderer's
// lines, smoothed); the legacy path on the resolved frame, whose averaged polygon IDs mark more
// and thicker edges.
TEST_P(GLSceneTest, MultisampledScenesDifferOnlyAlongEdges) {
    const std::vector<std::vector<u32>> soft = ScenePictures();
    ASSERT_EQ(soft.size(), Scenes().size());
    // The setting is read again before every frame.
    glRenderSettings.multisampleSize = 4;
    struct Restore {
        ~Restore() { glRenderSettings.multisampleSize = 0; }
    } restore;
    ASSERT_TRUE(SwitchToGL());
    EXPECT_TRUE(GL().multisamplingActive);
    EXPECT_EQ(GL().multisampleShading, GetParam() == RENDERER3D_OPENGL_32);
    for (size_t i = 0; i < Scenes().size(); ++i) {
        const Scene& s = Scenes()[i];
        Begin();
        s.draw(*this);
        const u32* pic = Render();
        ASSERT_NE(pic, nullptr) << s.name;
        const Difference d = Compare(soft[i], std::vector<u32>(pic, pic + 256 * 192));
        EXPECT_LE(d.pixels, s.differing) << s.name << " (largest channel difference " << d.largest << ")";
    }
}

// The tests every path passes alike, the fixed-function one too.
class GLAllPathsTest : public GLSceneTest {};

TEST_P(GLAllPathsTest, ClearColourAndAlpha) {
    ASSERT_TRUE(SwitchToGL());
    for (const u32 clear : {0x00000000u, 0x001F7FFFu, 0x000A2A4Bu, 0x3F101234u}) {
        Begin();
        liveRenderState.clearColor = clear;
        const u32* pic = Render();
        ASSERT_NE(pic, nullptr);
        const u32 c = clear & 0x7FFF, a = (clear >> 16) & 0x1F;
        auto six = [](u32 v) { return v == 0 ? 0u : 2 * v + 1; };
        const u32 want = Rgba6665(six(c & 31), six((c >> 5) & 31), six((c >> 10) & 31), a);
        for (int c2 = 0; c2 < 4; ++c2)
            EXPECT_LE(std::abs(Channel(pic[100 * 256 + 100], c2) - Channel(want, c2)), 1)
                << std::hex << clear << " channel " << c2 << " got " << pic[100 * 256 + 100];
        // The fixed-function path has no zero-alpha pass to switch.
        if (!GL().FixedFunction()) {
            EXPECT_EQ(GL().needsZeroDstAlphaPass, a == 0) << std::hex << clear;
        }
    }
}

// Each run of pixels the console's edge walk gives a row becomes one quad (six vertices), so the
// drawn pixels are the software renderer's exactly: a translucent quad, a wire frame, a thin
// sliver, a one-pixel line, a triangle with a long flat edge. The programs that read the runs
// from the row table draw a polygon of one run a row as the fan of its runs' convex outline (a
// rectangle's is one quad), a wire frame still a quad a run; the pixels are the same.
TEST_P(GLAllPathsTest, RunsOfTheEdgeWalkAreThePixelsDrawn) {
    auto scene = [](RasterTest&) {
        using T = GLSceneTest;
        T::SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
        T::Polygon(T::Attr(5, 1), RED, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        T::Polygon(T::Attr(0, 2), RED, {{20, 0}, {30, 0}, {30, 10}, {20, 10}});
        T::Polygon(T::Attr(31, 3), RED, {{40, 0}, {41, 0}, {60, 30}});
        T::Polygon(T::Attr(31, 4), GREEN, {{70, 5}, {90, 5}, {80, 5}});
        T::Polygon(T::Attr(31, 5), WHITE, {{100, 0}, {180, 7}, {110, 40}});
    };
    Begin();
    scene(*this);
    const u32* soft = Render();
    ASSERT_NE(soft, nullptr);
    const std::vector<u32> want(soft, soft + 256 * 192);
    ASSERT_TRUE(SwitchToGL());
    Begin();
    scene(*this);
    const u32* pic = Render();
    ASSERT_NE(pic, nullptr);
    GLRenderer& r = GL();
    ASSERT_EQ(r.clippedPolygonCount, 5u);
    const bool rows = r.DrawsFromRowTable();
    EXPECT_EQ(rows, GetParam() == RENDERER3D_OPENGL_32 || GetParam() == RENDERER3D_OPENGL_OLD);
    for (u64 i = 0; i < 5; ++i) {
        const u32 first = r.tracer.firstSpan[i], runs = r.tracer.firstSpan[i + 1] - first;
        bool oneRunPerRow = true;
        for (u32 k = 1; k < runs; ++k)
            oneRunPerRow = oneRunPerRow && r.tracer.spans[first + k].y == r.tracer.spans[first + k - 1].y + 1;
        if (!rows || !oneRunPerRow) {
            EXPECT_EQ(r.polygonVertexCount[i], 6 * runs) << i;
        } else {
            EXPECT_EQ(r.polygonVertexCount[i] % 3, 0u) << i;
            EXPECT_LE(r.polygonVertexCount[i], std::max(6u, 2 * runs)) << i;
        }
        // The square's rows are one rectangle: two triangles.
        if (rows && runs == 10 && r.tracer.spans[first].count == 10) {
            EXPECT_EQ(r.polygonVertexCount[i], 6u);
        }
    }
    int wrong = 0;
    for (int k = 0; k < 256 * 192; ++k)
        if ((pic[k] >> 24 != 0) != (want[k] >> 24 != 0) && ++wrong <= 8)
            ADD_FAILURE() << "pixel (" << k % 256 << "," << k / 256 << ") drawn " << (pic[k] >> 24 != 0);
    EXPECT_EQ(wrong, 0);
}

// Creation builds every geometry program; frames with new flags (translucency, alpha test,
// highlight, fog with other offsets) build none, and only a changed switch of the program texts
// builds them all again.
TEST_P(GLSceneTest, GeometryProgramsAreAllBuiltBeforeTheFirstFrame) {
    ASSERT_TRUE(SwitchToGL());
    GLRenderer& r = GL();
    EXPECT_EQ(r.geometryBuildCount, GEOMETRY_PROGRAM_VARIANTS);
    for (int frame = 0; frame < 4; ++frame) {
        Begin();
        SetDisp3dControl(DISP3DCNT_ALPHA_BLEND | (frame & 1 ? DISP3DCNT_ALPHA_TEST | DISP3DCNT_FOG : 0) |
                         (frame & 2 ? DISP3DCNT_HIGHLIGHT | DISP3DCNT_EDGE_MARK : 0));
        liveRenderState.fogOffset = (u16)(frame * 0x1000);
        liveRenderState.fogShift = (u8)frame;
        Polygon(Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
        Polygon(Attr(12, 2), GREEN, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, -0x100);
        const u32* pic = Render();
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic[5 * 256 + 5], Rgba6665(63, 0, 0, 31)) << frame;
        EXPECT_EQ(r.geometryBuildCount, GEOMETRY_PROGRAM_VARIANTS) << "frame " << frame;
    }
    render3DSettings.textureSmooth = true;
    Begin();
    Polygon(Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    ASSERT_NE(Render(), nullptr);
    render3DSettings.textureSmooth = false;
    EXPECT_EQ(r.geometryBuildCount, 2 * GEOMETRY_PROGRAM_VARIANTS) << "a changed header builds them again";
}

// A renderer made again in the same context (another renderer chosen and this one again) finds
// its programs kept: it compiles nothing and draws as the first did.
TEST_P(GLSceneTest, ARendererMadeAgainCompilesNothing) {
    ASSERT_TRUE(SwitchToGL());
    Begin();
    Polygon(Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    const u32* first = Render();
    ASSERT_NE(first, nullptr);
    const u32 firstPixel = first[5 * 256 + 5];
    const u32 compiled = shaderCompileCount;
    ASSERT_TRUE(SwitchTo(RENDERER3D_NONE));
    ASSERT_TRUE(SwitchToGL());
    EXPECT_EQ(shaderCompileCount, compiled);
    EXPECT_EQ(GL().geometryBuildCount, GEOMETRY_PROGRAM_VARIANTS);
    Begin();
    Polygon(Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    const u32* again = Render();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[5 * 256 + 5], firstPixel);
    EXPECT_EQ(firstPixel, Rgba6665(63, 0, 0, 31));
}

// Where the 3.2 context offers conservative depth (llvmpipe has both forms; the AMD one is
// taken), the geometry variants that write the console's depth declare it never above the
// rasterised one and still build; the legacy path's GLSL 1.10 has no such declaration.
TEST_P(GLSceneTest, ConservativeDepthWhereTheContextHasIt) {
    ASSERT_TRUE(SwitchToGL());
    GLRenderer& r = GL();
    EXPECT_EQ(r.caps.conservativeDepth,
              GetParam() == RENDERER3D_OPENGL_32 ? CONSERVATIVE_DEPTH_AMD : CONSERVATIVE_DEPTH_NONE);
    ASSERT_TRUE(BEGINGL());
    for (u32 flags : {0x04u, 0x05u, 0x01u, 0x09u}) // opaque, opaque with fog, fog, fog with W depth
        EXPECT_EQ(r.BuildGeometryProgram(flags), 0u) << flags;
    ENDGL();
}

// The OpenGL ES entry opens an ES 3 context beside the desktop ones (llvmpipe: "OpenGL ES 3.2")
// and checks its version; no renderer draws through ES, so it gives none, without a message.
// The desktop paths draw as before afterwards.
TEST_P(GLSceneTest, EsEntryChecksItsContextAndLeavesTheDesktopContextsWorking) {
    testing::internal::CaptureStdout();
    const std::unique_ptr<Renderer3D> es = OpenGL_CreateEs30();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(es, nullptr);
    EXPECT_EQ(openglVersionMajor, 3u);
    EXPECT_EQ(openglVersionMinor, 2u);
    EXPECT_EQ(said.find("Disabling"), std::string::npos) << said;
    ASSERT_TRUE(SwitchToGL());
    Begin();
    Polygon(Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    const u32* pic = Render();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic[5 * 256 + 5], Rgba6665(63, 0, 0, 31));
}

// The 256x192 twin made for a scaled frame says nothing of what the renderer said it made: the
// "Successfully created" lines appear once, at the switch, however often the size changes.
TEST_P(GLAllPathsTest, SizeChangesLogTheCreationOnce) {
    ASSERT_TRUE(SwitchToGL());
    EXPECT_NE(said.find("Successfully created FBOs"), std::string::npos) << said;
    testing::internal::CaptureStdout();
    for (const u64 scale : {2, 1, 2, 3})
        ASSERT_EQ(GL().ResizeTargets(256 * scale, 192 * scale), 0u);
    const std::string resized = testing::internal::GetCapturedStdout();
    EXPECT_NE(GL().nativeTwin, nullptr);
    EXPECT_EQ(resized.find("Successfully created"), std::string::npos) << resized;
    EXPECT_EQ(resized.find("Disabling shaders"), std::string::npos) << resized;
}

TEST_P(GLAllPathsTest, ClearImageAt512x384) {
    ASSERT_TRUE(SwitchToGL());
    GLRenderer& r = GL();
    ASSERT_EQ(r.ResizeTargets(512, 384), 0u);
    static u16 color[256 * 192];
    static u32 depth[256 * 192];
    static u8 fog[256 * 192];
    for (u32 i = 0; i < 256 * 192; ++i) {
        const u32 x = i % 256, y = i / 256;
        color[i] = (u16)((x & 31) | ((y & 31) << 5) | (((x + y) & 31) << 10) | (x < 128 ? 0x8000 : 0));
        depth[i] = 0xFFFFFF;
        fog[i] = 0;
    }
    static GeometryLists3D lists{};
    Gfx3DRenderState state;
    ASSERT_EQ(r.ApplyRenderOptions(state), 0u);
    u32 uploadsAfterFirst = 0;
    for (int frame = 0; frame < 2; ++frame) {
        const u32 before = r.uploadCount;
        ASSERT_EQ(r.StartFrame(state, lists), 0u);
        ASSERT_EQ(r.ClearFromImage(color, depth, fog, 0), 0u);
        r.DrawPolygonLists();
        r.PostProcess();
        r.CloseFrame();
        if (frame == 0) {
            EXPECT_GE(r.uploadCount, before + 2) << "colour and depth uploaded";
            uploadsAfterFirst = r.uploadCount;
        }
    }
    EXPECT_EQ(r.uploadCount, uploadsAfterFirst) << "the same image again uploads nothing";
    ASSERT_TRUE(r.FlushFrame(true, false) == 0);
    r.frameOutput->AcquireRead32();
    const u32* pic = r.GetReadBuffer32();
    ASSERT_NE(pic, nullptr);
    auto six = [](u32 v) { return v == 0 ? 0u : 2 * v + 1; };
    int wrong = 0;
    for (u32 y = 0; y < 384; ++y)
        for (u32 x = 0; x < 512; ++x) {
            const u16 c = color[(y / 2) * 256 + x / 2];
            const u32 got = pic[y * 512 + x];
            const u32 want =
                Rgba6665(six(c & 31), six((c >> 5) & 31), six((c >> 10) & 31), (c & 0x8000) ? 31 : 0);
            for (int ch = 0; ch < 4; ++ch)
                if (std::abs(Channel(got, ch) - Channel(want, ch)) > 1 && ++wrong <= 5)
                    ADD_FAILURE() << x << "," << y << " " << std::hex << got << " want " << want;
        }
    EXPECT_EQ(wrong, 0) << "each clear-image pixel covers 2 x 2";
}

// The rear-plane image (display control bit 14) from texture slots 2 and 3, at 512x384: its
// colours (a band without the opaque bit), depths nearer than the polygon on the left half, fog
// flags on the upper half, against the software renderer at the same size.
TEST_P(GLSceneTest, RearPlaneImageAt512x384MatchesTheSoftwareRenderer) {
    auto draw = [this]() -> std::vector<u32> {
        Begin();
        Vram_WriteBankControl(2, 0x80);
        Vram_WriteBankControl(3, 0x80);
        for (u32 y = 0; y < 256; ++y)
            for (u32 x = 0; x < 256; ++x) {
                const u32 i = y * 256 + x;
                const u16 color =
                    (u16)((x & 31) | ((y & 31) << 5) | (((x + y) & 31) << 10) | (x >= 224 ? 0 : 0x8000));
                const u16 depth = (u16)((x < 128 ? 0x2000 : 0x7FFF) | (y < 96 ? 0x8000 : 0));
                Mmu_Write16_Arm9(0x06840000u + 2 * i, color);
                Mmu_Write16_Arm9(0x06860000u + 2 * i, depth);
            }
        Vram_WriteBankControl(2, 0x80 | 3 | 2 << 3);
        Vram_WriteBankControl(3, 0x80 | 3 | 3 << 3);
        SetDisp3dControl(DISP3DCNT_CLEAR_IMAGE | DISP3DCNT_FOG);
        liveRenderState.fogColor = 0x7FFF | 31u << 16;
        for (int i = 0; i < 32; ++i)
            liveRenderState.fogTable[i] = (u8)(i * 4);
        liveRenderState.fogOffset = 0x4000;
        liveRenderState.fogShift = 4;
        Polygon(Attr(31, 1), RED, {{64, 32}, {192, 32}, {192, 160}, {64, 160}});
        EXPECT_EQ(currentRenderer3D->ResizeTargets(512, 384), 0u);
        const u32* pic = Render();
        return pic ? std::vector<u32>(pic, pic + 512 * 384) : std::vector<u32>();
    };
    const std::vector<u32> soft = draw();
    ASSERT_EQ(soft.size(), 512u * 384u);
    for (const u32 samples : {0u, 4u}) {
        glRenderSettings.multisampleSize = samples;
        const bool made = SwitchToGL();
        glRenderSettings.multisampleSize = 0;
        ASSERT_TRUE(made);
        EXPECT_EQ(GL().multisamplingActive, samples != 0);
        // The 3.2 path draws the image into the multisampled buffers with its program, the legacy
        // path blits it there through the render framebuffer.
        EXPECT_EQ(GL().fboMsaaClearImage != 0, samples != 0 && GetParam() == RENDERER3D_OPENGL_32);
        const std::vector<u32> got = draw();
        ASSERT_EQ(got.size(), 512u * 384u);
        // The nearer left half of the rear plane hides the polygon's left half; over the far right
        // half it shows. (The rear plane's 5-bit colours reach GL as 8-bit ones: a 6-bit step
        // apart at most.)
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(Channel(got[200 * 512 + 200], c) - Channel(soft[200 * 512 + 200], c)), 1) << c;
        EXPECT_EQ(Channel(got[200 * 512 + 300], 0), 63) << "the polygon over the far right half";
        // The polygon's edges lie on whole console pixels: both renderers fill the same ones.
        const Difference d = Compare(soft, got);
        EXPECT_LE(d.pixels, 64) << samples << " samples, largest channel difference " << d.largest;
    }
}

// Each of the switches the 3D dialog saves changes the picture it is about, read again before
// every frame. Expected pixels from the console's rules: a shadow (black, alpha 16) halves the
// white under it; a translucent polygon over the empty rear plane is written as it is, not
// blended with the transparent black; a depth-equal polygon 32 units (of 2^24) off the stored
// depth passes within the console's tolerance; a front face over a back face of equal depth wins.
TEST_P(GLSceneTest, TheDialogsSwitchesChangeTheirPictures) {
    // z 1/64 of x, y and w: one z unit is 32 units of the 24-bit depth.
    auto fineDepth = [] {
        Cmd(0x10, 0);
        const s32 m[16] = {64 << 12, 0, 0, 0, 0, 64 << 12, 0, 0, 0, 0, 1 << 12, 0, 0, 0, 0, 64 << 12};
        for (s32 v : m)
            Cmd(0x16, (u32)v);
        Cmd(0x10, 1);
    };
    struct Case {
        const char* name;
        bool GLRenderSettings::*setting;
        std::function<void()> draw;
        int x, y, channel;   // the pixel and the channel that tells
        int onLow, onHigh;   // its range with the switch on
        int offLow, offHigh; // and off
    } cases[] = {
        {"EnableShadowPolygon", &GLRenderSettings::enableShadowPolygon,
         [] {
             SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
             Polygon(Attr(31, 1), WHITE, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 0);
             Polygon(Attr(16, 0, 3), 0, {{0, 0}, {20, 0}, {20, 40}, {0, 40}}, 0x400);
             Polygon(Attr(16, 7, 3), 0, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, -0x400);
         },
         10, 20, 0, 24, 40, 63, 63},
        {"EnableSpecialZeroAlphaBlending", &GLRenderSettings::enableSpecialZeroAlphaBlending,
         [] {
             SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
             Polygon(Attr(12, 5), GREEN, {{10, 5}, {40, 5}, {40, 30}, {10, 30}}, -0x100);
         },
         30, 20, 1, 60, 63, 18, 30},
        {"EnableNDSDepthCalculation", &GLRenderSettings::enableNDSDepthCalculation,
         [&] {
             fineDepth();
             Polygon(Attr(31, 1), RED, {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 0x100);
             Polygon(Attr(31, 2, 0, 1u << 14), 0x7C00, {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 0x101);
         },
         30, 30, 2, 60, 63, 0, 3},
        {"EnableDepthLEqualPolygonFacing", &GLRenderSettings::enableDepthLEqualPolygonFacing,
         [] {
             Polygon(Attr(31, 1), RED, {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 0x100);
             Polygon(Attr(31, 2), GREEN, {{10, 50}, {50, 50}, {50, 10}, {10, 10}}, 0x100);
         },
         30, 30, 1, 60, 63, 0, 3},
    };
    // The console's picture, as the software renderer draws it, is the one with the switch on.
    for (const Case& c : cases) {
        Begin(false);
        c.draw();
        const u32* pic = Render();
        ASSERT_NE(pic, nullptr) << c.name;
        const int v = Channel(pic[c.y * 256 + c.x], c.channel);
        EXPECT_GE(v, c.onLow) << c.name << " software";
        EXPECT_LE(v, c.onHigh) << c.name << " software";
    }
    ASSERT_TRUE(SwitchToGL());
    for (const Case& c : cases) {
        const bool saved = glRenderSettings.*c.setting;
        for (const bool on : {true, false, true}) {
            glRenderSettings.*c.setting = on;
            Begin(false);
            c.draw();
            const u32* pic = Render();
            ASSERT_NE(pic, nullptr) << c.name;
            const int v = Channel(pic[c.y * 256 + c.x], c.channel);
            EXPECT_GE(v, on ? c.onLow : c.offLow) << c.name << (on ? " on" : " off");
            EXPECT_LE(v, on ? c.onHigh : c.offHigh) << c.name << (on ? " on" : " off");
        }
        glRenderSettings.*c.setting = saved;
    }
}

// Multisampled frames draw the polygons' outlines, others from the row table: a renderer made
// with multisampling builds its programs once, for the outlines, and again when it is switched.
TEST_P(GLSceneTest, ProgramsFollowMultisampling) {
    glRenderSettings.multisampleSize = 4;
    struct Restore {
        ~Restore() { glRenderSettings.multisampleSize = 0; }
    } restore;
    ASSERT_TRUE(SwitchToGL());
    EXPECT_FALSE(GL().DrawsFromRowTable());
    EXPECT_EQ(GL().geometryBuildCount, GEOMETRY_PROGRAM_VARIANTS);
    glRenderSettings.multisampleSize = 0;
    Begin();
    Polygon(Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    const u32* pic = Render();
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(GL().DrawsFromRowTable());
    EXPECT_EQ(GL().geometryBuildCount, 2 * GEOMETRY_PROGRAM_VARIANTS);
    EXPECT_EQ(pic[10 * 256 + 10], Rgba6665(63, 0, 0, 31));
    // The 256x192 twin of a multisampled scaled frame draws without samples, from the row table.
    glRenderSettings.multisampleSize = 4;
    ASSERT_TRUE(SwitchToGL());
    ASSERT_EQ(GL().ResizeTargets(512, 384), 0u);
    ASSERT_NE(GL().nativeTwin, nullptr);
    EXPECT_NE(GL().usedSamples, 0u);
    EXPECT_EQ(GL().nativeTwin->usedSamples, 0u);
    EXPECT_TRUE(GL().nativeTwin->DrawsFromRowTable());
}

// A frame of more runs than the driver's largest row table holds draws the polygons whose runs
// fit and leaves the others out, rather than reading past the table.
TEST_P(GLSceneTest, RunsPastTheLargestRowTableAreLeftOut) {
    ASSERT_TRUE(SwitchToGL());
    ASSERT_TRUE(GL().DrawsFromRowTable());
    const u64 saved = GL().caps.maxRowTableRuns;
    GL().caps.maxRowTableRuns = 30;
    Begin();
    Polygon(Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    Polygon(Attr(31, 2), GREEN, {{40, 0}, {60, 0}, {60, 20}, {40, 20}});
    const u32* pic = Render();
    GL().caps.maxRowTableRuns = saved;
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic[10 * 256 + 10], Rgba6665(63, 0, 0, 31));
    EXPECT_EQ(pic[10 * 256 + 50], 0u);
    Begin();
    Polygon(Attr(31, 2), GREEN, {{40, 0}, {60, 0}, {60, 20}, {40, 20}});
    pic = Render();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic[10 * 256 + 50], Rgba6665(0, 63, 0, 31));
}

INSTANTIATE_TEST_SUITE_P(Paths, GLSceneTest, testing::Values(RENDERER3D_OPENGL_32, RENDERER3D_OPENGL_OLD),
                         PathLabel);

} // namespace

namespace {

// Counts a restored state could hold beyond the lists' capacities, and polygon and vertex indices
// outside the lists, are bounded: the frame is drawn from what the lists hold.
TEST_P(GLAllPathsTest, CountsBeyondTheListsAreBounded) {
    ASSERT_TRUE(SwitchToGL());
    GLRenderer& r = GL();
    static GeometryLists3D lists{};
    lists.vertexListCount = ~u64(0);
    lists.polygonListCount = 2;
    lists.clippedPolygonCount = ~u64(0);
    lists.opaquePolygonCount = ~u64(0) - 5;
    for (u32 i = 0; i < 2; ++i) {
        Polygon3D& p = lists.polygonList[i];
        p.vertexCount = 4;
        p.primitive = PRIMITIVE_QUADS;
        p.vertexIndices[0] = 0xFFFF;
        p.vertexIndices[1] = 1;
        p.vertexIndices[2] = 2;
        p.vertexIndices[3] = 3;
        p.polygonAttributes = 0xC0 | 31u << 16;
    }
    for (u32 i = 0; i < CLIPPED_POLYGON_CAPACITY; ++i)
        lists.clippedPolygons[i].polygonIndex = (u16)(i * 7919); // mostly outside the polygon list
    Gfx3DRenderState state;
    ASSERT_EQ(r.ApplyRenderOptions(state), 0u);
    ASSERT_EQ(r.Render(state, lists), 0u);
    EXPECT_EQ(r.clippedPolygonCount, CLIPPED_POLYGON_CAPACITY);
    EXPECT_EQ(r.opaquePolygonCount, CLIPPED_POLYGON_CAPACITY);
    r.FlushFrame(true, false);
    EXPECT_NE(r.GetReadBuffer32(), nullptr);
}

// A frame restored from a savestate (the console's 256x192 RGBA8888 picture) is what the readers
// get at once, at the scaled size too; the caller's pixels stay as they were.
TEST_P(GLAllPathsTest, RestoredFrameIsShownAtOnce) {
    ASSERT_TRUE(SwitchToGL());
    GLRenderer& r = GL();
    ASSERT_EQ(r.ResizeTargets(512, 384), 0u);
    static u32 source[256 * 192];
    for (u32 i = 0; i < 256 * 192; ++i)
        source[i] = 0xFF000000u | (i & 0xFF) << 16 | ((i >> 8) & 0xFF);
    const u32 first = source[1];
    ASSERT_EQ(r.LoadFramebuffer(source, true), 0u);
    EXPECT_EQ(source[1], first);
    const u32* pic = r.GetReadBuffer32();
    const u32* native = r.GetNativeReadBuffer32();
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(native, nullptr);
    for (u32 i : {0u, 1u, 300u, 256u * 100 + 7}) {
        const u32 want = ((source[i] >> 2) & 0x003F3F3Fu) | (source[i] >> 27) << 24; // RGBA6665
        EXPECT_EQ(native[i], want) << i;
        const u32 x = i % 256, y = i / 256;
        EXPECT_EQ(pic[(2 * y + 1) * 512 + 2 * x + 1], want) << i;
    }
}

// Above 1x the 256x192 picture (display capture and savestates read it) is drawn when something
// first reads it, once a frame, and frames nothing reads draw none. Its pixels are those of the
// frame at 1x, also when the next frame's lists were swapped in before the read (a frame the game
// flushed but that was not drawn yet), and when the frame drew the rear-plane image or a texture
// from VRAM that changed before the read.
TEST_P(GLAllPathsTest, TheNativePictureIsDrawnWhenFirstRead) {
    auto sceneA = [] { Polygon(Attr(31, 1), RED, {{10, 10}, {100, 30}, {20, 90}}); };
    auto sceneB = [] { Polygon(Attr(31, 2), GREEN, {{120, 40}, {250, 60}, {140, 180}, {110, 170}}); };
    // The rear-plane image: colour c in bank C (slot 2), the rear depth in bank D (slot 3).
    auto rearPlane = [](u16 c) {
        Vram_WriteBankControl(2, 0x80);
        Vram_WriteBankControl(3, 0x80);
        for (u32 i = 0; i < 256 * 256; ++i) {
            Mmu_Write16_Arm9(0x06840000u + 2 * i, (u16)(c | 0x8000));
            Mmu_Write16_Arm9(0x06860000u + 2 * i, 0x7FFF);
        }
        Vram_WriteBankControl(2, 0x80 | 3 | 2 << 3);
        Vram_WriteBankControl(3, 0x80 | 3 | 3 << 3);
    };
    // 8 x 8 texels of one colour into bank A, mapped as texture slot 0 again (a new mapping,
    // which the next frame's renderer finds when it checks the cached textures).
    auto texture = [](u16 c) {
        Vram_WriteBankControl(0, 0x80);
        for (int i = 0; i < 64; ++i)
            Mmu_Write16_Arm9(0x06800000u + 2 * i, (u16)(c | 0x8000));
        Vram_WriteBankControl(0, 0x83);
    };
    ASSERT_TRUE(SwitchToGL());
    std::vector<std::vector<u32>> want;
    for (int scene = 0; scene < 4; ++scene) {
        Begin();
        if (scene == 2) {
            rearPlane(0x1234);
            SetDisp3dControl(DISP3DCNT_CLEAR_IMAGE);
        }
        if (scene == 3) texture(0x03FF);
        const u32* pic = scene == 3 ? DrawTexturedQuad() : (scene == 1 ? sceneB() : sceneA(), Render());
        ASSERT_NE(pic, nullptr);
        want.emplace_back(pic, pic + 256 * 192);
    }
    ASSERT_NE(want[0], want[1]);
    ASSERT_NE(want[0], want[2]);
    ASSERT_EQ(GL().ResizeTargets(512, 384), 0u);
    GLRenderer& r = GL();
    ASSERT_NE(r.nativeTwin, nullptr);
    auto native = [&r] {
        const u32* pic = r.GetNativeReadBuffer32();
        return pic ? std::vector<u32>(pic, pic + 256 * 192) : std::vector<u32>();
    };
    Begin();
    const u32 drawn = r.twinDrawCount;
    for (int frame = 0; frame < 3; ++frame) {
        sceneB();
        ASSERT_NE(Render(), nullptr);
    }
    EXPECT_EQ(r.twinDrawCount, drawn) << "frames nothing read drew the 256x192 picture";
    EXPECT_TRUE(native() == want[1]);
    EXPECT_TRUE(native() == want[1]);
    EXPECT_EQ(r.twinDrawCount, drawn + 1) << "drawn once for two reads";

    sceneA();
    ASSERT_NE(Render(), nullptr);
    sceneB();
    Cmd(0x50);
    Gfx3D_FlushLists(); // the next frame's lists in, before anything read this one
    EXPECT_TRUE(native() == want[0]) << "read after the lists were swapped";

    Begin();
    rearPlane(0x1234);
    SetDisp3dControl(DISP3DCNT_CLEAR_IMAGE);
    sceneA();
    ASSERT_NE(Render(), nullptr);
    rearPlane(0x7C00);
    EXPECT_TRUE(native() == want[2]) << "read after the rear-plane image changed in VRAM";

    Begin();
    texture(0x03FF);
    ASSERT_NE(DrawTexturedQuad(), nullptr);
    texture(0x7C00);
    EXPECT_TRUE(native() == want[3]) << "read after the texture changed in VRAM";
    EXPECT_EQ(r.twinDrawCount, drawn + 4);
}

// With multisampling the inside of a polygon keeps its colour and its edges take steps between
// it and the background.
TEST_P(GLAllPathsTest, MultisampledEdgesBlendWithTheBackground) {
    glRenderSettings.multisampleSize = 4;
    ASSERT_TRUE(SwitchToGL());
    Begin();
    Polygon(Attr(31, 1), RED, {{10, 10}, {100, 30}, {20, 90}});
    const u32* pic = Render();
    const bool active = GL().multisamplingActive;
    glRenderSettings.multisampleSize = 0;
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(active);
    EXPECT_EQ(pic[40 * 256 + 40], Rgba6665(63, 0, 0, 31));
    int between = 0;
    for (u32 i = 0; i < 256 * 192; ++i) {
        const int red = Channel(pic[i], 0);
        if (red > 4 && red < 59) ++between;
    }
    EXPECT_GT(between, 50) << "edge pixels partly covered";
}

INSTANTIATE_TEST_SUITE_P(Paths, GLAllPathsTest, AllPaths(), PathLabel);

} // namespace

namespace {

class GLTextureTest : public GLSceneTest {
  protected:
    void TearDown() override {
        render3DSettings.textureScalingFactor = 1;
        render3DSettings.textureDeposterize = false;
        GLSceneTest::TearDown();
    }
    // Pixels of the 32 x 32 quad that differ from the texels; GL samples at pixel centres,
    // which fall inside the same texels the console's walk reads.
    static int Wrong(const u32* pic, const std::vector<u32>& texels, u32 side) {
        int wrong = 0;
        for (u32 y = 0; y < 31; ++y)
            for (u32 x = 0; x < 31; ++x)
                wrong += pic[y * 256 + x] != To6665(texels[(y * side / 32) * side + x * side / 32]);
        return wrong;
    }
};

// The xBRZ-scaled texels are the texture's top level and what is sampled.
TEST_P(GLTextureTest, UpscaledTexturesAreSampledAtTheirSize) {
    ASSERT_TRUE(SwitchToGL());
    u16 texels[64];
    std::vector<u32> decoded(64);
    for (int i = 0; i < 64; ++i) {
        texels[i] = (i % 8) > (i / 8) ? WHITE : RED;
        decoded[i] = Decoded(texels[i]);
    }
    LoadTexture(texels);
    for (u32 factor : {2u, 4u}) {
        render3DSettings.textureScalingFactor = factor;
        std::vector<u32> scaled(64 * factor * factor);
        (factor == 2 ? XbrzScaleImage_BinaryAlpha2x : XbrzScaleImage_BinaryAlpha4x)(
            decoded.data(), scaled.data(), 8, 8, XbrzConfig(), 0, 0x7FFFFFFF);
        const u32* pic = DrawTexturedQuad();
        ASSERT_NE(pic, nullptr);
        const GLTexture* t = GL().TextureOf(0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->loadedScale, factor);
        EXPECT_EQ(Wrong(pic, scaled, 8 * factor), 0) << factor << "x";
        EXPECT_GT(Wrong(pic, decoded, 8), 0) << "the diagonal is smoothed at " << factor << "x";
    }
}

// Texture coordinates from -8 to 24 texels across a 32-pixel quad under each wrap mode of S and
// T (clamp, repeat, mirrored repeat): pixel x takes texel x - 8 folded as the mode folds it.
TEST_P(GLTextureTest, WrapModesFoldTheTexelsAsTheConsoleDoes) {
    ASSERT_TRUE(SwitchToGL());
    u16 texels[64];
    for (int i = 0; i < 64; ++i)
        texels[i] = (u16)((i % 8) * 4 | (i / 8) * 4 << 5 | 0x7C00);
    LoadTexture(texels);
    auto fold = [](int i, u32 repeat, u32 flip) {
        if (!repeat) return std::clamp(i, 0, 7);
        const int m = ((i % 16) + 16) % 16;
        return flip ? (m < 8 ? m : 15 - m) : m % 8;
    };
    for (const u32 wrap : {0x0u, 0x3u, 0xFu, 0x1u, 0x6u, 0x9u}) {
        Begin();
        SetDisp3dControl(DISP3DCNT_TEXTURE);
        Cmd(0x29, Attr(31, 1));
        Cmd(0x2A, 7u << 26 | wrap << 16);
        Cmd(0x40, PRIMITIVE_QUADS);
        Cmd(0x20, 0x7FFF);
        const s32 corners[4][2] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
        for (const auto& c : corners) {
            Cmd(0x22, (u32)(u16)((c[0] - 8) * 16) | (u32)(u16)((c[1] - 8) * 16) << 16);
            Vtx(c[0], c[1]);
        }
        Cmd(0x41);
        const u32* pic = Render();
        ASSERT_NE(pic, nullptr);
        int wrong = 0;
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 31; ++x) {
                const int s = fold(x - 8, wrap & 1, wrap & 4), t = fold(y - 8, wrap & 2, wrap & 8);
                wrong += pic[y * 256 + x] != To6665(Decoded(texels[t * 8 + s]));
            }
        EXPECT_EQ(wrong, 0) << "wrap bits " << wrap;
    }
}

TEST_P(GLTextureTest, DeposterizedTexturesSampleTheFilteredTexels) {
    ASSERT_TRUE(SwitchToGL());
    u16 texels[64];
    std::vector<u32> decoded(64), filtered(64), work(64);
    for (int i = 0; i < 64; ++i) {
        texels[i] = (u16)(((i / 8 + i) % 2 ? 10 : 12) | ((i % 8) < 4 ? 0x7C00 : 0));
        decoded[i] = Decoded(texels[i]);
    }
    DeposterizeTexture({decoded.data(), 16, 8, 8, nullptr}, {filtered.data(), 16, 8, 8, work.data()});
    ASSERT_NE(filtered, decoded);
    LoadTexture(texels);
    render3DSettings.textureDeposterize = true;
    const u32* pic = DrawTexturedQuad();
    EXPECT_EQ(Wrong(pic, filtered, 8), 0) << "deposterized";
    render3DSettings.textureDeposterize = false;
    pic = DrawTexturedQuad();
    EXPECT_EQ(Wrong(pic, decoded, 8), 0) << "switched off again";
}

INSTANTIATE_TEST_SUITE_P(Paths, GLTextureTest, AllPaths(), PathLabel);

} // namespace

namespace {

// The legacy renderer's fixed-function path, chosen for a 1.x context without shaders.
class GLFixedFunctionTest : public GLSceneTest {};

// What the capability test makes of a context by its version and extensions.
class GLCapabilityTest : public GLSceneTest {};

TEST_P(GLCapabilityTest, ContextsChooseTheirPath) {
    struct Case {
        const char* version;
        std::set<std::string> hidden;
        bool made, shaders;
        const char* says;
    };
    const Case cases[] = {
        {"1.4", SHADER_EXTENSIONS, true, false, "using fixed-function pipeline"},
        {"1.4", {}, true, true, "Successfully created geometry shaders"},
        // A 2.0 context must have working shaders.
        {"2.0", SHADER_EXTENSIONS, false, false, "Shaders are not working"},
        {"1.4", {"GL_ARB_multitexture"}, false, false, "minimum feature set"},
        {"1.1", {}, false, false, "does not support OpenGL v1.2.0"},
        // Buffer objects are needed from 1.5 on (no message below it), pixel buffers from 2.1;
        // before that the indices come from host memory and the frame is read at once.
        {"1.4", Joined(SHADER_EXTENSIONS, BUFFER_EXTENSIONS), true, false, "using fixed-function pipeline"},
        {"1.5", Joined(SHADER_EXTENSIONS, BUFFER_EXTENSIONS), false, false, ""},
        {"2.0",
         {"GL_ARB_pixel_buffer_object", "GL_EXT_pixel_buffer_object"},
         true,
         true,
         "Successfully created geometry shaders"},
        {"2.1",
         {"GL_ARB_pixel_buffer_object", "GL_EXT_pixel_buffer_object"},
         false,
         false,
         "PBOs are not available"},
    };
    for (const Case& c : cases) {
        const bool made = SwitchTo(FIXED_FUNCTION, c.version, c.hidden);
        EXPECT_EQ(made, c.made) << c.version << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.version << ": " << said;
        if (!made) continue;
        GLRenderer& r = GL();
        EXPECT_EQ(r.caps.versionWord, c.version[0] == '2' ? GL_VERSION_WORD_20 : GL_VERSION_WORD_12);
        EXPECT_EQ(r.caps.shaders, c.shaders) << c.version;
        EXPECT_EQ(r.caps.vertexBuffers, !c.hidden.count("GL_ARB_vertex_buffer_object")) << c.version;
        EXPECT_EQ(r.caps.pixelBuffers, !c.hidden.count("GL_ARB_pixel_buffer_object")) << c.version;
        EXPECT_EQ(r.vertexBuffers[0] == 0, c.hidden.count("GL_ARB_vertex_buffer_object") != 0)
            << "vertices from host memory";
        EXPECT_EQ(r.geometryBuildCount, c.shaders ? GEOMETRY_PROGRAM_VARIANTS : 0u);
    }
    // Before 1.4 the mirrored wrap and separate blend functions come from extensions only.
    ASSERT_TRUE(SwitchTo(FIXED_FUNCTION, "1.3",
                         {"GL_ARB_shader_objects", "GL_ARB_texture_mirrored_repeat",
                          "GL_IBM_texture_mirrored_repeat", "GL_EXT_blend_func_separate"}));
    EXPECT_EQ(GL().caps.mirroredRepeat, GL_REPEAT);
    EXPECT_FALSE(GL().caps.separateBlendFunctions);
    ASSERT_TRUE(SwitchTo(FIXED_FUNCTION, "1.4"));
    EXPECT_EQ(GL().caps.mirroredRepeat, GL_MIRRORED_REPEAT);
    EXPECT_TRUE(GL().caps.separateBlendFunctions);
}

// The scenes against the software renderer with fog and edge marks off (the fixed-function path
// has neither). Where the path draws differently by design, the pixel it draws is checked.
TEST_P(GLFixedFunctionTest, ScenesMatchTheSoftwareRendererWithoutFogAndEdgeMarks) {
    struct Expectation {
        const char* scene;
        int differing; // pixels that differ by the path's rule
        int x, y;      // a pixel whose colour the path's own rule gives (none at -1)
        u32 want;      // RGBA6665
    };
    const Expectation special[] = {
        // The equal test without the console's depth tolerance: the polygon 0x20 behind fails it.
        {"depth and the equal test", 0, 15, 15, Rgba6665(63, 0, 0, 31)},
        {"alpha test and wireframe", 0, 5, 5, 0},
        // Blended over the empty rear plane (alpha 12/31 of green over transparent black) where
        // the console writes the polygon unblended.
        {"translucent over the empty rear plane", 25 * 30, 30, 20, Rgba6665(0, 25, 0, 12)},
        // The same for the 11 x 10 pixels of the polygon of alpha 10 that passes the alpha test of
        // reference 10 (the one of alpha 9 fails it).
        {"alpha test and wireframe", 110, 15, 5, Rgba6665(20, 0, 0, 10)},
        // Its translucent polygons over the rear plane: a darker picture there.
        {"a busy scene", 2700, -1, -1, 0},
        // The software renderer's edges over edges under edge marking (the register bit).
        {"a busy scene", EDGES_OVER_EDGES_IN_BUSY_SCENE, -1, -1, 0},
        // Toon and highlight polygons are modulated: the vertex colour.
        {"toon", 100, 5, 5, Rgba6665(63, 63, 63, 31)},
        {"highlight", 100, 5, 5, Rgba6665(0, 63, 63, 31)},
    };
    const std::vector<std::vector<u32>> soft = ScenePictures(false);
    ASSERT_EQ(soft.size(), Scenes().size());
    ASSERT_TRUE(SwitchToGL());
    ASSERT_TRUE(GL().FixedFunction());
    for (size_t i = 0; i < Scenes().size(); ++i) {
        const Scene& sc = Scenes()[i];
        Begin();
        sc.draw(*this);
        const u32* pic = Render();
        ASSERT_NE(pic, nullptr) << sc.name;
        int allowed = 0;
        for (const Expectation& e : special) {
            if (std::string(e.scene) != sc.name) continue;
            allowed += e.differing;
            for (int c = 0; c < 4 && e.x >= 0; ++c)
                EXPECT_LE(std::abs(Channel(pic[e.y * 256 + e.x], c) - Channel(e.want, c)), 1)
                    << sc.name << " channel " << c << " got " << std::hex << pic[e.y * 256 + e.x];
        }
        const Difference d = Compare(soft[i], std::vector<u32>(pic, pic + 256 * 192));
        EXPECT_LE(d.pixels, allowed) << sc.name << " (largest channel difference " << d.largest << ")";
    }
}

// Modulate multiplies texel and vertex colour, decal shows an opaque texel as it is: a white and
// a green half under a red vertex colour.
TEST_P(GLFixedFunctionTest, TextureEnvironmentModes) {
    ASSERT_TRUE(SwitchToGL());
    u16 texels[64];
    for (int i = 0; i < 64; ++i)
        texels[i] = (i % 8) < 4 ? WHITE : GREEN;
    LoadTexture(texels);
    // The console's modulation of 6-bit channels.
    auto modulate = [](u32 t, u32 v) { return ((t + 1) * (v + 1) - 1) / 64; };
    for (const u32 mode : {0u, 1u}) {
        Begin();
        SetDisp3dControl(DISP3DCNT_TEXTURE);
        Cmd(0x29, Attr(31, 1, mode));
        Cmd(0x2A, 7u << 26);
        Cmd(0x40, PRIMITIVE_QUADS);
        Cmd(0x20, RED);
        const s32 corners[4][2] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
        for (const auto& c : corners) {
            Cmd(0x22, (u32)(c[0] / 4 * 16) | (u32)(c[1] / 4 * 16) << 16);
            Vtx(c[0], c[1]);
        }
        Cmd(0x41);
        const u32* pic = Render();
        ASSERT_NE(pic, nullptr);
        const u32 white = mode == 0 ? Rgba6665(modulate(63, 63), modulate(63, 0), modulate(63, 0), 31)
                                    : Rgba6665(63, 63, 63, 31);
        const u32 green =
            mode == 0 ? Rgba6665(modulate(0, 63), modulate(63, 0), 0, 31) : Rgba6665(0, 63, 0, 31);
        for (int c = 0; c < 4; ++c) {
            EXPECT_LE(std::abs(Channel(pic[10 * 256 + 5], c) - Channel(white, c)), 1) << "mode " << mode;
            EXPECT_LE(std::abs(Channel(pic[10 * 256 + 25], c) - Channel(green, c)), 1) << "mode " << mode;
        }
    }
}

// Programs that stop building (a rebuild for a changed switch): the legacy renderer goes on
// through the fixed-function pipeline, the 3.2 one draws nothing rather than something wrong.
TEST_P(GLCapabilityTest, AFailedRebuildGoesOnWithoutShaders) {
    for (const int path : {RENDERER3D_OPENGL_OLD, RENDERER3D_OPENGL_32}) {
        ASSERT_TRUE(SwitchTo(path));
        glCapabilityOverride.geometryProgramsFail = true;
        render3DSettings.textureSmooth = true; // another header: every variant is built again
        testing::internal::CaptureStdout();
        Begin();
        Polygon(Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
        const u32* pic = Render();
        const std::string out = testing::internal::GetCapturedStdout();
        glCapabilityOverride = {};
        render3DSettings.textureSmooth = false;
        const bool legacy = path == RENDERER3D_OPENGL_OLD;
        EXPECT_EQ(GL().FixedFunction(), legacy) << PathName(path);
        EXPECT_EQ(out.find("could not be rebuilt") != std::string::npos, legacy) << out;
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic[5 * 256 + 5], legacy ? Rgba6665(63, 0, 0, 31) : 0u) << PathName(path);
    }
}

INSTANTIATE_TEST_SUITE_P(Legacy, GLCapabilityTest, testing::Values(RENDERER3D_OPENGL_OLD));
INSTANTIATE_TEST_SUITE_P(Paths, GLFixedFunctionTest,
                         testing::Values(FIXED_FUNCTION, FIXED_FUNCTION_NO_BUFFERS), PathLabel);

} // namespace
