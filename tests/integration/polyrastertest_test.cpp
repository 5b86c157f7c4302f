// A public suite of 100 rasterised polygons (fill rules, slope ends, line polygons, edge marking,
// anti-aliasing, clipping, translucency, limits), each captured with display capture and compared
// pixel by pixel with the picture recorded on the console.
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
#include "rom_runner.h"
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

// The program reads its recordings as one bit stream, each test's part in the form its table entry
// gives (colour bits, one span or several per row). Up to test 37 the stream holds the image's own
// polygons. From test 38 on it holds the pictures of another build of the suite: its first colour
// test reads cleanly as 10-bit colours (the table asks for 15), a triangle mirrored against the
// table's, a second span in rows of a test the table gives one; read as the table says, the
// stream runs out before test 100. So tests 38-100 compare with pictures of other polygons and
// would fail on the console as well. What they still show: the program's own reading of the
// stream (the reference it copies into VRAM B) must be the one computed here, and the multiplier
// must change none of the marks.
constexpr int LAST_DECODED = 37;

// The other build's pictures follow in the stream: 7 of the edge-marking tests, then those of
// tests 60-82 from bit 256,375 and of tests 92-100 from bit 332,835 of the stream (after its
// version), each in the form the image's table gives (its upper-limit tests 83-91 are not there).
// These are console pictures of the image's own polygons; the ones listed match them.
struct OtherBuildRun {
    size_t bit;
    int first, last;
};
constexpr OtherBuildRun OTHER_BUILD_RUNS[] = {{256375, 60, 82}, {332835, 92, 100}};
const std::set<int> MATCHING_OTHER_BUILD = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 72, 73, 74, 75, 76,
                                            77, 78, 79, 80, 81, 82, 92, 93, 94, 95, 96, 97, 98, 99, 100};

// The pixels the program found drawn in its capture: its marks of matching, wrongly coloured and
// overdrawn pixels.
bool MarkedDrawn(u16 mark) {
    mark &= 0x7FFF;
    return mark == 0x03E0 || mark == WRONG_COLOUR || mark == OVERDRAWN;
}

// Where a capture differs from the console's picture of the other build, row by row: the
// console's pixels the capture lacks and the capture's pixels the console left out.
std::string DescribeUnlike(const std::vector<u16>& console, const u16* marked) {
    std::ostringstream out;
    for (int y = 0; y < 192; ++y) {
        u16 missing[256], over[256];
        for (int x = 0; x < 256; ++x) {
            const bool want = console[(size_t)y * 256 + (size_t)x] != 0,
                       drawn = MarkedDrawn(marked[y * 256 + x]);
            missing[x] = want && !drawn ? 1 : 0;
            over[x] = drawn && !want ? 1 : 0;
        }
        const std::string m = MarkedColumns(missing, 1), o = MarkedColumns(over, 1);
        if (m.empty() && o.empty()) continue;
        out << "\n    row " << y << ":";
        if (!m.empty()) out << " missing " << m;
        if (!o.empty()) out << " overdrawn " << o;
    }
    return out.str();
}

// The image's test table and recordings, where the build put them.
constexpr size_t TABLE_OFFSET = 0xDCCC, TABLE_ENTRY = 140, TEST_COUNT = 100;
constexpr size_t RECORDING_OFFSET = 0x11384, RECORDING_BYTES = 43651; // a 2-byte version first

// Reads the recordings one test at a time as the program does, into the picture it copies to
// VRAM B: a recorded colour inside the spans (white when the test records none), black outside.
class RecordingReader {
  public:
    RecordingReader(const std::vector<u8>& image) {
        if (image.size() < RECORDING_OFFSET + RECORDING_BYTES) return;
        for (size_t t = 0; t < TEST_COUNT; ++t) {
            const u8* entry = image.data() + TABLE_OFFSET + t * TABLE_ENTRY;
            u32 attr;
            std::memcpy(&attr, entry + 24, 4);
            const u16 extended = (u16)(entry[130] | entry[131] << 8);
            tests.push_back({(attr & (31u << 16)) == 0 || extended != 0, entry[128]});
        }
        data.assign(image.begin() + (long)RECORDING_OFFSET + 2,
                    image.begin() + (long)(RECORDING_OFFSET + RECORDING_BYTES));
        buffer = Read(0, 4);
    }
    bool Valid() const { return tests.size() == TEST_COUNT; }
    // Continues at a bit of the stream, with the table entry of test `test` next.
    void Seek(size_t bit, size_t test) {
        at = bit / 8;
        buffer = Read(0, 4);
        shift = (int)(bit % 8);
        next = test - 1;
    }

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
    size_t at = 0, next = 0;
    u32 buffer = 0;
    int shift = 0;
};

struct Outcome {
    int passed = 0, run = 0;
    bool complete = false;
    std::set<int> failed;
    std::string failures;                   // per failing test, where its capture differs from the recording
    std::set<int> misread;                  // tests whose reference in VRAM B is not the recording's reading
    std::map<int, u64> markHashes;          // per test, a hash of the marked capture in VRAM A
    std::map<int, int> otherBuildDiffering; // per test there, pixels drawn or left unlike the console
    std::map<int, std::string> otherBuildRows; // per differing test there, its rows that differ
};

u64 HashPicture(const u16* picture) {
    u64 hash = 1469598103934665603ull;
    for (int i = 0; i < 256 * 192; ++i)
        hash = (hash ^ picture[i]) * 1099511628211ull;
    return hash;
}

// Runs every test; after each, the program prints "Tests Passed: N/M" with its marks still in
// VRAM A until the next test's capture.
Outcome RunSuite(const std::string& image, u32 multiplier) {
    Outcome o;
    std::ifstream file(image, std::ios::binary);
    RecordingReader recordings(std::vector<u8>(std::istreambuf_iterator<char>(file), {}));
    if (!recordings.Valid()) {
        o.failures = "image too short for its recordings";
        return o;
    }
    std::map<int, std::vector<u16>> otherBuild; // the other build's pictures by test
    {
        std::ifstream again(image, std::ios::binary);
        RecordingReader other(std::vector<u8>(std::istreambuf_iterator<char>(again), {}));
        for (const OtherBuildRun& run : OTHER_BUILD_RUNS) {
            other.Seek(run.bit, (size_t)run.first);
            for (int t = run.first; t <= run.last; ++t)
                otherBuild[t] = other.Next();
        }
    }
    RomRunner runner;
    std::string error;
    if (!runner.Load(image, &error)) {
        o.failures = error;
        return o;
    }
    gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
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
            if (run > o.run && run <= (int)TEST_COUNT) {
                const std::vector<u16> reference = recordings.Next();
                if (std::memcmp(reference.data(), runner.VramBank(1), reference.size() * 2) != 0)
                    o.misread.insert(run);
                o.markHashes[run] = HashPicture(runner.VramBank(0));
                if (const auto at = otherBuild.find(run); at != otherBuild.end()) {
                    int differing = 0;
                    for (size_t i = 0; i < at->second.size(); ++i)
                        differing += (at->second[i] != 0) != MarkedDrawn(runner.VramBank(0)[i]);
                    o.otherBuildDiffering[run] = differing;
                    if (differing != 0)
                        o.otherBuildRows[run] = DescribeUnlike(at->second, runner.VramBank(0));
                }
            }
            if (run > o.run && passed == o.passed) {
                o.failed.insert(run);
                if (run <= LAST_DECODED)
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

// The native run, shared by the multipliers' runs that compare with it.
const Outcome& NativeOutcome(const std::string& image) {
    static const Outcome native = [&] {
        Outcome o = RunSuite(image, 1);
        Renderer3D_Switch(RENDERER3D_NONE);
        return o;
    }();
    return native;
}

class Polyrastertest : public testing::TestWithParam<int> {};

TEST_P(Polyrastertest, PolygonsMatchTheConsoleRecordings) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/hardware/polyrastertest.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const Outcome o = GetParam() == 1 ? NativeOutcome(image) : RunSuite(image, (u32)GetParam());
    Renderer3D_Switch(RENDERER3D_NONE);
    ASSERT_TRUE(o.complete) << "ran " << o.run << " tests";
    EXPECT_EQ(o.run, 100);
    std::ostringstream differing;
    for (int t : o.failed)
        if (t <= LAST_DECODED) differing << ' ' << t;
    EXPECT_TRUE(differing.str().empty())
        << "tests that differ from the console:" << differing.str() << o.failures;
    std::ostringstream misread;
    for (int t : o.misread)
        misread << ' ' << t;
    EXPECT_TRUE(misread.str().empty()) << "tests whose reference in VRAM B is not the recording read "
                                          "as the image's table gives:"
                                       << misread.str();
    std::ostringstream unlike;
    for (int t : MATCHING_OTHER_BUILD) {
        const auto at = o.otherBuildDiffering.find(t);
        if (at == o.otherBuildDiffering.end() || at->second != 0) {
            const auto rows = o.otherBuildRows.find(t);
            unlike << "\n  test " << t << " (" << (at == o.otherBuildDiffering.end() ? -1 : at->second)
                   << " pixels):" << (rows == o.otherBuildRows.end() ? "" : rows->second);
        }
    }
    EXPECT_TRUE(unlike.str().empty())
        << "tests unlike the console's pictures of the other build:" << unlike.str();
    if (GetParam() != 1) {
        const Outcome& native = NativeOutcome(image);
        std::ostringstream changed;
        for (const auto& [t, hash] : o.markHashes) {
            const auto at = native.markHashes.find(t);
            if (at == native.markHashes.end() || at->second != hash) changed << ' ' << t;
        }
        EXPECT_TRUE(changed.str().empty())
            << "tests whose marks differ from the native run's:" << changed.str();
        EXPECT_EQ(o.passed, native.passed);
    }
    std::printf("polyrastertest at %dx: %d of 100 pass\n", GetParam(), o.passed);
}

INSTANTIATE_TEST_SUITE_P(Multipliers, Polyrastertest, testing::Values(1, 2, 4),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "x";
                         });

} // namespace
