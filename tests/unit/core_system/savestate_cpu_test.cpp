// Savestates whose processor chunks are damaged: a state a processor could never be in is refused
// with its reason and the running machine kept; every other one loads and runs. The console runs
// the ARM9 in ARM state and the ARM7 in Thumb state, so both instruction sets are in the state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/MMU.h"
#include "core/corestate.h"
#include "cpu/armcpu.h"
#include "cpu/cpu_control.h"
#include "cpu_states.h"
#include "savestate/savestate.h"
#include "system_fixture.h"
#include "utils/emufile.h"

namespace {

using namespace systest;

constexpr u32 CHUNK_ARM9 = 1, CHUNK_ARM7 = 2;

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

} // namespace
