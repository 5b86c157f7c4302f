// A public suite of 100 rasterised polygons (fill rules, slope ends, line polygons, edge marking,
// anti-aliasing, clipping, translucency, limits), each captured with display capture and compared
// pixel by pixel with the picture recorded on the console.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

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

// The program reads its recordings as one bit stream, each test's part in the form the test's
// entry gives. Up to test 37 the stream decodes into the console's pictures; from test 38 on (the
// first that records colours) it does not: the recorded colours are 10 bits wide where the image's
// table asks for 15, so every later test compares with pictures read out of step.
constexpr int LAST_DECODED = 37;

struct Outcome {
    int passed = 0, run = 0;
    bool complete = false;
    std::set<int> failed;
    std::string failures; // per failing test, where its capture differs from the recording
};

// Runs every test; after each, the program prints "Tests Passed: N/M" with its marks still in
// VRAM A until the next test's capture.
Outcome RunSuite(const std::string& image, u32 multiplier) {
    Outcome o;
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

class Polyrastertest : public testing::TestWithParam<int> {};

TEST_P(Polyrastertest, PolygonsMatchTheConsoleRecordings) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/hardware/polyrastertest.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const Outcome o = RunSuite(image, (u32)GetParam());
    Renderer3D_Switch(RENDERER3D_NONE);
    ASSERT_TRUE(o.complete) << "ran " << o.run << " tests";
    EXPECT_EQ(o.run, 100);
    std::ostringstream differing;
    for (int t : o.failed)
        if (t <= LAST_DECODED) differing << ' ' << t;
    EXPECT_TRUE(differing.str().empty())
        << "tests that differ from the console:" << differing.str() << o.failures;
    std::printf("polyrastertest at %dx: %d of 100 pass\n", GetParam(), o.passed);
}

INSTANTIATE_TEST_SUITE_P(Multipliers, Polyrastertest, testing::Values(1, 2, 4),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "x";
                         });

} // namespace
