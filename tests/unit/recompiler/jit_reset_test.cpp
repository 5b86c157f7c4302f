// The recompiler's reset: what it prints.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "recompiler/jit.h"

namespace {

// The mode line unless quiet; the block size whenever the recompiler is switched on, quiet or not.
TEST(JitReset, PrintsTheModeUnlessQuietAndTheBlockSizeWhenOn) {
    struct Case {
        bool enable, quiet;
        const char* printed;
    };
    const Case cases[] = {
        {true, false, "CPU mode: JIT\nJIT: max block size 12 instruction(s)\n"},
        {true, true, "JIT: max block size 12 instruction(s)\n"},
        {false, false, "CPU mode: Interpreter\n"},
        {false, true, ""},
    };
    SetDefaultSettings();
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        Jit_Reset(c.enable, c.quiet);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.enable << c.quiet;
    }
}

} // namespace
