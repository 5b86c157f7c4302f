// A public suite of rasterised polygons (fill rules, slope ends, line polygons, edge marking,
// anti-aliasing, clipping, translucency, limits), each captured with display capture and compared
// pixel by pixel with the picture recorded on the console: release 1.0.2 (77 tests) and the newest
// build (100, of which the first 37 have their own recordings).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "opengl/gl_context.h"
#include "opengl/gl_renderer.h"
#include "rom_runner.h"
#include "support/shader_cache.h"
#include "test_images.h"

namespace {

// The program marks each pixel of its capture in VRAM A after comparing it with the recording.
constexpr u16 MISSING = 0x001F, OVERDRAWN = 0x7C1F, WRONG_COLOUR = 0x7C00;

// The columns of a row of the marked capture in one marking, as runs ("59-61 70").
std::string MarkedColumns(const u16* row, u16 mark) {
    std::ostringstream out;
    for (int x = 0; x < 256;) {
        if ((row[x] & 0x7FFF) != mark) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < 256 && (row[x] & 0x7FFF) == mark)
            ++x;
        out << (out.tellp() > 0 ? " " : "") << start;
        if (x - 1 > start) out << '-' << x - 1;
    }
    return out.str();
}

std::string DescribeMarks(const u16* marked) {
    std::ostringstream out;
    for (int y = 0; y < 192; ++y) {
        const u16* row = marked + y * 256;
        const std::string missing = MarkedColumns(row, MISSING), over = MarkedColumns(row, OVERDRAWN),
                          wrong = MarkedColumns(row, WRONG_COLOUR);
        if (missing.empty() && over.empty() && wrong.empty()) continue;
        out << "\n    row " << y << ":";
        if (!missing.empty()) out << " missing " << missing;
        if (!over.empty()) out << " overdrawn " << over;
        if (!wrong.empty()) out << " wrong colour " << wrong;
    }
    return out.str();
}

// Where a build of the suite keeps its test table and recordings, and how much of it can match.
struct SuiteImage {
    const char* name;
    const char* file;
    size_t tableOffset, tableEntry, testCount;
    size_t recordingOffset, recordingBytes; // a 2-byte version first
    // The newest build reads its recordings as one bit stream, each test's part in the form its
    // table entry gives (colour bits, one span or several per row). Up to test 37 the stream holds
    // the image's own polygons; from test 38 on it holds the pictures of release 1.0.2 (its first
    // colour test reads cleanly as 10-bit colours where the table asks for 15, a triangle mirrored
    // against the table's, a second span in rows of a test the table gives one; read as the table
    // says, the stream runs out before test 100), so those tests compare with pictures of other
    // polygons and would fail on the console as well. The 1.0.2 image has its own recordings.
    int lastMatching;
    // The newest build copies the reference it read into VRAM B: its reading must be the one
    // computed here.
    bool copiesReference;
};
constexpr SuiteImage NEWEST{"newest", "polyrastertest.nds", 0xDCCC, 140, 100, 0x11384, 43651, 37, true};
constexpr SuiteImage RELEASE_1_0_2{"1_0_2", "polyrastertest-1.0.2.nds", 0xC6EC, 132, 77, 0xEEA8, 43663, 77,
                                   false};

// Reads the recordings one test at a time as the program does, into the picture it copies to
// VRAM B: a recorded colour inside the spans (white when the test records none), black outside.
class RecordingReader {
  public:
    RecordingReader(const SuiteImage& suite, const std::vector<u8>& image) : count(suite.testCount) {
        if (image.size() < suite.recordingOffset + suite.recordingBytes) return;
        for (size_t t = 0; t < count; ++t) {
            const u8* entry = image.data() + suite.tableOffset + t * suite.tableEntry;
            u32 attr;
            std::memcpy(&attr, entry + 24, 4);
            const u16 extended = (u16)(entry[130] | entry[131] << 8);
            tests.push_back({(attr & (31u << 16)) == 0 || extended != 0, entry[128]});
        }
        data.assign(image.begin() + (long)suite.recordingOffset + 2,
                    image.begin() + (long)(suite.recordingOffset + suite.recordingBytes));
        buffer = Read(0, 4);
    }
    bool Valid() const { return tests.size() == count; }
    // The reference of the next test (1, 2, ...), 256 x 192.
    std::vector<u16> Next() {
        std::vector<u16> picture(256 * 192, 0);
        const auto [multispan, colourMode] = tests[next++];
        const u8 bits = colourMode == 0 ? 0 : colourMode == 1 ? 5 : colourMode == 2 ? 10 : 15;
        const u32 mask = (1u << bits) - 1;
        for (int y = 0; y < 192; ++y) {
            Refill(8);
            if (!Bit()) continue;
            int start = Byte(), end = Byte();
            bool done = false;
            for (int x = 0;; ++x) {
                if (multispan && x > end && !done) {
                    while (17 + shift > 32)
                        Refill();
                    if (Bit()) {
                        start = Byte();
                        end = Byte();
                    } else {
                        done = true;
                    }
                }
                if (x >= 256) break;
                if (x < start || x > end) continue;
                u16 colour = 0x7FFF;
                if (bits) {
                    while (bits + shift > 32)
                        Refill();
                    colour = (u16)((buffer >> (32 - bits - shift)) & mask);
                    shift += bits;
                }
                picture[(size_t)y * 256 + (size_t)x] = colour;
            }
        }
        return picture;
    }

  private:
    u32 Read(u32 into, int bytes) {
        for (int i = 0; i < bytes; ++i)
            into = into << 8 | (at < data.size() ? data[at++] : 0);
        return into;
    }
    void Refill(int below = 0) {
        if (below == 0) {
            buffer = Read(buffer, 1);
            shift -= 8;
            return;
        }
        while (shift >= below) {
            buffer = Read(buffer, 1);
            shift -= 8;
        }
    }
    bool Bit() { return (buffer >> (31 - shift++)) & 1; }
    int Byte() {
        const int value = (int)((buffer >> (24 - shift)) & 0xFF);
        shift += 8;
        return value;
    }

    std::vector<std::pair<bool, u8>> tests; // per test: several spans a row, colour mode
    std::vector<u8> data;
    size_t count, at = 0, next = 0;
    u32 buffer = 0;
    int shift = 0;
};

struct Outcome {
    int passed = 0, run = 0;
    bool complete = false;
    std::set<int> failed;
    std::string failures;          // per failing test, where its capture differs from the recording
    std::set<int> misread;         // tests whose reference in VRAM B is not the recording's reading
    std::map<int, u64> markHashes; // per test, a hash of the marked capture in VRAM A
};

u64 HashPicture(const u16* picture) {
    u64 hash = 1469598103934665603ull;
    for (int i = 0; i < 256 * 192; ++i)
        hash = (hash ^ picture[i]) * 1099511628211ull;
    return hash;
}

std::string ImagePath(const SuiteImage& suite) {
    return std::string(VL_TESTROMS_DIR) + "/hardware/" + suite.file;
}

// Runs every test; after each, the program prints "Tests Passed: N/M" with its marks still in
// VRAM A until the next test's capture.
Outcome RunSuite(const SuiteImage& suite, int renderer, u32 multiplier) {
    Outcome o;
    std::ifstream file(ImagePath(suite), std::ios::binary);
    RecordingReader recordings(suite, std::vector<u8>(std::istreambuf_iterator<char>(file), {}));
    if (!recordings.Valid()) {
        o.failures = "image too short for its recordings";
        return o;
    }
    RomRunner runner;
    std::string error;
    if (!runner.Load(ImagePath(suite), &error)) {
        o.failures = error;
        return o;
    }
    if (renderer == RENDERER3D_SOFT) {
        gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
    } else if (!gpuCore->Change3DRendererNow(renderer)) {
        o.failures = "no OpenGL renderer on this machine";
        return o;
    }
    gpuCore->SetFramebufferSize(256u * multiplier, 192u * multiplier);
    const std::regex score("Tests Passed: (\\d+)/(\\d+)");
    size_t seen = 0;
    std::ostringstream failures;
    for (int frame = 0; frame < 1400 && !o.complete; ++frame) {
        runner.Run(1);
        const std::string& printed = runner.Printed();
        for (std::sregex_iterator it(printed.begin() + (long)seen, printed.end(), score), end; it != end;
             ++it) {
            const int passed = std::stoi((*it)[1]), run = std::stoi((*it)[2]);
            if (run > o.run && run <= (int)suite.testCount) {
                const std::vector<u16> reference = recordings.Next();
                if (suite.copiesReference &&
                    std::memcmp(reference.data(), runner.VramBank(1), reference.size() * 2) != 0)
                    o.misread.insert(run);
                o.markHashes[run] = HashPicture(runner.VramBank(0));
            }
            if (run > o.run && passed == o.passed) {
                o.failed.insert(run);
                if (run <= suite.lastMatching)
                    failures << "\n  test " << run << ":" << DescribeMarks(runner.VramBank(0));
            }
            o.passed = passed;
            o.run = run;
            seen = (size_t)(it->position() + it->length()) + seen;
        }
        o.complete = printed.find("Testing complete!") != std::string::npos;
    }
    gpuCore->SetFramebufferSize(256, 192);
    o.failures = failures.str();
    return o;
}

struct SuiteRun {
    const SuiteImage* suite;
    int renderer;
    u32 multiplier;
};

// The tests of the 1.0.2 image that still differ from the console, by renderer. Test 56 (an
// anti-aliased polygon whose chains cross, cut at the picture's left edge) needs the console's
// anti-aliasing coverage: the far pixel of its rising right edge's run is left out in 3 rows and
// in the top vertex's row. Every renderer draws edge marking's edges over edges (tests 38, 39, 43).
std::set<int> StillDiffering(const SuiteRun& r) {
    if (r.suite != &RELEASE_1_0_2) return {};
    return {56};
}
const char* RendererName(int renderer) {
    return renderer == RENDERER3D_SOFT ? "SW" : renderer == RENDERER3D_OPENGL_32 ? "GL32" : "Legacy";
}
void PrintTo(const SuiteRun& r, std::ostream* os) {
    *os << r.suite->name << ' ' << RendererName(r.renderer) << ' ' << r.multiplier << 'x';
}

// The native run of an image and renderer, shared by the multipliers' runs that compare with it.
const Outcome& NativeOutcome(const SuiteImage& suite, int renderer) {
    static std::map<std::pair<const SuiteImage*, int>, Outcome> native;
    const auto key = std::make_pair(&suite, renderer);
    if (const auto at = native.find(key); at != native.end()) return at->second;
    Outcome o = RunSuite(suite, renderer, 1);
    Renderer3D_Switch(RENDERER3D_NONE);
    return native.emplace(key, std::move(o)).first->second;
}

class Polyrastertest : public testing::TestWithParam<SuiteRun> {
  protected:
    void SetUp() override {
        if (GetParam().renderer == RENDERER3D_SOFT) return;
        UseSharedShaderCache();
        EglContext_InstallHooks();
    }
};

TEST_P(Polyrastertest, PolygonsMatchTheConsoleRecordings) {
    const SuiteImage& suite = *GetParam().suite;
    const int renderer = GetParam().renderer;
    const u32 multiplier = GetParam().multiplier;
    VL_REQUIRE_TEST_IMAGE(ImagePath(suite));
    const Outcome o =
        multiplier == 1 ? NativeOutcome(suite, renderer) : RunSuite(suite, renderer, multiplier);
    Renderer3D_Switch(RENDERER3D_NONE);
    ASSERT_TRUE(o.complete) << "ran " << o.run << " tests " << o.failures;
    EXPECT_EQ(o.run, (int)suite.testCount);
    std::ostringstream differing;
    std::set<int> failed;
    for (int t : o.failed)
        if (t <= suite.lastMatching) failed.insert(t);
    for (int t : failed)
        differing << ' ' << t;
    EXPECT_EQ(failed, StillDiffering(GetParam()))
        << "tests that differ from the console:" << differing.str() << o.failures;
    std::ostringstream misread;
    for (int t : o.misread)
        misread << ' ' << t;
    EXPECT_TRUE(misread.str().empty()) << "tests whose reference in VRAM B is not the recording read "
                                          "as the image's table gives:"
                                       << misread.str();
    if (multiplier != 1) {
        // Above 1x the capture reads the 256x192 picture: every mark as at 1x, the tests that
        // compare with other polygons' pictures included.
        const Outcome& native = NativeOutcome(suite, renderer);
        std::ostringstream changed;
        for (const auto& [t, hash] : o.markHashes) {
            const auto at = native.markHashes.find(t);
            if (at == native.markHashes.end() || at->second != hash) changed << ' ' << t;
        }
        EXPECT_TRUE(changed.str().empty())
            << "tests whose marks differ from the native run's:" << changed.str();
        EXPECT_EQ(o.passed, native.passed);
    }
    std::printf("polyrastertest %s, %s at %ux: %d of %zu pass\n", suite.name, RendererName(renderer),
                multiplier, o.passed, suite.testCount);
}

std::vector<SuiteRun> Runs() {
    std::vector<SuiteRun> runs;
    for (const SuiteImage* suite : {&RELEASE_1_0_2, &NEWEST})
        for (int renderer : {RENDERER3D_SOFT, RENDERER3D_OPENGL_32, RENDERER3D_OPENGL_OLD})
            for (u32 multiplier : {1u, 2u, 4u})
                runs.push_back({suite, renderer, multiplier});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Runs, Polyrastertest, testing::ValuesIn(Runs()),
                         [](const testing::TestParamInfo<SuiteRun>& info) {
                             return std::string(info.param.suite->name) + "_" +
                                    RendererName(info.param.renderer) + "_" +
                                    std::to_string(info.param.multiplier) + "x";
                         });

} // namespace
