// Savestates whose processor chunks are damaged: a state a processor could never be in is refused
// with its reason and the running machine kept; every other one loads and runs. The console runs
// the ARM9 in ARM state and the ARM7 in Thumb state, so both instruction sets are in the state.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MMU.h"
#include "core/corestate.h"
#include "cpu/armcpu.h"
#include "cpu/cpu_control.h"
#include "headless_run.h"
#include "savestate/savestate.h"
#include "system_fixture.h"
#include "utils/emufile.h"
#include "utils/files.h"

namespace {

using namespace systest;
namespace fs = std::filesystem;

constexpr u32 CHUNK_ARM9 = 1, CHUNK_ARM7 = 2;

// ARM9: add r1, r1, #1; b .-4. ARM7: add r0, pc, #1; bx r0; then in Thumb: add r1, #1; b .-2.
ImageSpec BothStatesSpec() {
    ImageSpec s;
    s.arm9Code = {0xE2811001, 0xEAFFFFFD};
    s.arm7Code = {0xE28F0001, 0xE12FFF10, 0xE7FD3101};
    return s;
}

std::vector<u8> SaveNow() {
    std::vector<u8> bytes;
    EMUFILE_MEMORY ms(&bytes);
    EXPECT_TRUE(Savestate_SaveStream(ms, 0));
    return bytes;
}
// Read in place: a copy of several megabytes a load would cost the flip loop more than the load.
bool LoadBytes(std::vector<u8>& bytes, std::string& error) {
    EMUFILE_MEMORY ms(&bytes);
    return Savestate_LoadStream(ms, error);
}

struct Span {
    u32 begin = 0, end = 0;
};
// The bytes of a chunk of a stored state, its id and size included.
Span ChunkSpan(const std::vector<u8>& state, u32 id) {
    for (u32 p = SAVESTATE_HEADER_SIZE; p + 8 <= state.size();) {
        const u32 at = ReadLE32(state.data(), p), size = ReadLE32(state.data(), p + 4);
        if (at == SAVESTATE_TERMINATOR) break;
        if (at == id) return {p, p + 8 + size};
        p += 8 + size;
    }
    ADD_FAILURE() << "no chunk " << id;
    return {};
}
// Where a field's data lies in a state or its body ("7CPS"): behind its tag, size and count.
u32 FieldData(const std::vector<u8>& state, const char* tag) {
    for (u32 p = 0; p + 12 <= state.size(); p++)
        if (std::memcmp(state.data() + p, tag, 4) == 0) return p + 12;
    ADD_FAILURE() << "no field " << tag;
    return 0;
}

class DamagedCpuState : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureSystem();
        ASSERT_EQ(LoadImage("cpu_states.nds", BothStatesSpec()), 1);
        for (int i = 0; i < 3; i++)
            ExecuteCoreFrame();
        ASSERT_EQ(arm9Cpu.CPSR & CPSR_T, 0u);
        ASSERT_NE(arm7Cpu.CPSR & CPSR_T, 0u) << "the ARM7 program switched to Thumb";
        good = SaveNow();
    }
    void TearDown() override { ResumeCpus(); }

    // Loads a damaged state; a refusal must leave the running machine as it was.
    void ExpectRefused(std::vector<u8>& bad, const std::string& reason, const char* what) {
        const u32 counter9 = arm9Cpu.R[1], counter7 = arm7Cpu.R[1];
        std::string error;
        EXPECT_FALSE(LoadBytes(bad, error)) << what;
        EXPECT_NE(error.find(reason), std::string::npos) << what << ": " << error;
        EXPECT_EQ(arm9Cpu.R[1], counter9) << what;
        EXPECT_EQ(arm7Cpu.R[1], counter7) << what;
    }

    std::vector<u8> good;
};

TEST_F(DamagedCpuState, ImpossibleModesAndPipelinesAreRefusedWithTheReason) {
    const u32 cpsr9 = FieldData(good, "9CPS"), cpsr7 = FieldData(good, "7CPS");
    const u32 insn7 = FieldData(good, "7INS"), r15of9 = FieldData(good, "9REG") + 60;
    const struct {
        const char* name;
        u32 at;
        u8 value;
        const char* reason;
    } cases[] = {
        // The damage the probe found: T with I and F set and mode 0, in a Thumb state.
        {"ARM7 mode 0", cpsr7, 0xE0, "ARM7 processor is in no mode it has (CPSR 000000E0)"},
        {"ARM9 mode 0x15", cpsr9, 0x15, "ARM9 processor is in no mode it has"},
        {"ARM9 T bit set on an ARM pipeline", cpsr9, (u8)(good[cpsr9] | CPSR_T),
         "ARM9 processor is in Thumb state"},
        {"ARM7 T bit cleared on a Thumb pipeline", cpsr7, (u8)(good[cpsr7] & ~CPSR_T),
         "ARM7 processor is in ARM state"},
        {"ARM7 Thumb instruction of 32 bits", insn7 + 2, 0x12, "ARM7 processor is in Thumb state"},
        {"ARM9 R15 off its instruction", r15of9, (u8)(good[r15of9] + 4), "ARM9 processor is in ARM state"},
    };
    for (const auto& c : cases) {
        std::vector<u8> bad = good;
        bad[c.at] = c.value;
        ExpectRefused(bad, c.reason, c.name);
    }
    ExecuteCoreFrame();
}

// One byte of either processor chunk flipped at a time, its framing included: each state is
// refused, or it loads, saves and runs a few frames. Nothing crashes or hangs. A load resets the
// whole machine, so the bytes are dealt out to shards that run side by side.
constexpr u32 FLIP_SHARDS = 8;
class FlippedCpuState : public DamagedCpuState, public ::testing::WithParamInterface<u32> {};

TEST_P(FlippedCpuState, IsRefusedOrRuns) {
    std::vector<u8> bad = good, saved;
    for (const u32 id : {CHUNK_ARM9, CHUNK_ARM7}) {
        const Span span = ChunkSpan(good, id);
        ASSERT_GT(span.end, span.begin);
        for (u32 at = span.begin + GetParam(); at < span.end; at += FLIP_SHARDS) {
            bad[at] ^= 0xFF;
            std::string error;
            const bool loaded = LoadBytes(bad, error);
            bad[at] ^= 0xFF;
            if (!loaded) {
                ASSERT_FALSE(error.empty()) << "byte " << at;
                continue;
            }
            saved.clear();
            EMUFILE_MEMORY ms(&saved);
            ASSERT_TRUE(Savestate_SaveStream(ms, 0)) << "byte " << at;
            for (int f = 0; f < 2 && executeEnabled.load(); f++)
                ExecuteCoreFrame();
            ResumeCpus(); // the next load resets the machine before it reads the state
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Shards, FlippedCpuState, ::testing::Range(0u, FLIP_SHARDS));

// A state file as the runner writes it (compressed), with one byte of its body set.
void PatchStateFile(const std::string& path, const char* tag, u8 value) {
    std::vector<u8> file;
    std::string why;
    ASSERT_TRUE(ReadFileToVector(path, file, SAVESTATE_MAX_BODY, &why)) << why;
    ASSERT_GT(file.size(), SAVESTATE_HEADER_SIZE);
    uLongf size = ReadLE32(file.data(), 24);
    std::vector<u8> body(size);
    ASSERT_EQ(uncompress(body.data(), &size, file.data() + SAVESTATE_HEADER_SIZE,
                         (uLong)(file.size() - SAVESTATE_HEADER_SIZE)),
              Z_OK);
    body[FieldData(body, tag)] = value;
    uLongf packed = compressBound((uLong)body.size());
    file.resize(SAVESTATE_HEADER_SIZE + packed);
    ASSERT_EQ(compress2(file.data() + SAVESTATE_HEADER_SIZE, &packed, body.data(), (uLong)body.size(), 1),
              Z_OK);
    file.resize(SAVESTATE_HEADER_SIZE + packed);
    WriteLE32(file.data(), 28, (u32)packed);
    WriteBytesTo(path, file);
}

// The damage the probe found (T, I and F with mode 0 in the ARM7's CPSR) is refused with its
// reason however the state comes in: as a file, as a slot, as the state a movie starts from.
TEST_F(HeadlessRunnerTest, ADamagedProcessorIsRefusedAsFileSlotAndMovieState) {
    const std::string img = WriteTempFile("cpu_paths.nds", MakeImage(BothStatesSpec()));
    const std::string data = TempPath("cpu_paths_data"), plain = TempPath("cpu_paths.vls"),
                      movie = TempPath("cpu_paths.vlm"), movieState = TempPath("cpu_paths.vlt");
    fs::remove_all(data);
    const fs::path slot = fs::path(data) / "vexlora" / "States" / (fs::path(img).stem().string() + ".vl1");
    fs::create_directories(slot.parent_path());
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    ASSERT_EQ(RunHeadless(Quote(img) + " --frames 4 --save-state " + Quote(plain)).code, 0);
    ASSERT_EQ(
        RunHeadless(Quote(img) + " --frames 4 --record-movie " + Quote(movie) + " --movie-from-state").code,
        0);
    const Result played = RunHeadless(Quote(img) + " --frames 4 --play-movie " + Quote(movie));
    ASSERT_EQ(played.code, 0) << played.output;

    PatchStateFile(plain, "7CPS", 0xE0);
    fs::copy_file(plain, slot, fs::copy_options::overwrite_existing);
    PatchStateFile(movieState, "7CPS", 0xE0);
    const std::string reason = "the savestate's ARM7 processor is in no mode it has (CPSR 000000E0)";
    for (const std::string& args :
         {"--load-state " + Quote(plain), std::string("--load-slot 1"), "--play-movie " + Quote(movie)}) {
        const Result r = RunHeadless(Quote(img) + " --frames 4 " + args);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find(reason), std::string::npos) << args << "\n" << r.output;
    }
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(data);
}

} // namespace
