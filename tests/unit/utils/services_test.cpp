/*
 * Checks the aligned allocator, the base host interface, the console message functions and the
 * version strings. The tests reach code with process-wide state: the allocator's count of live
 * blocks, the hostInterface pointer and the sink for on-screen lines. So the allocator test
 * compares with a count taken at its start, and the host test takes its sink and its local
 * interface out again before it ends. OsdSink and CountingHook record what the interface does with
 * them, for the checks that follow.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <string>

#include "host/host_interface.h"
#include "utils/aligned_alloc.h"
#include "utils/version.h"

namespace {

TEST(AlignedAlloc, AlignmentRegistryAndRelease) {
    // The count covers the whole process, so the checks are made against this starting value and
    // not against zero.
    const size_t before = AlignedAlloc_LiveBlockCount();
    void* a = AllocAligned64(100);
    void* p = AllocAlignedPage(5000);
    void* t = AllocAligned64OrThrow(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 64, 0u);
    // Filling the full requested sizes shows that the blocks are usable to their last byte, not
    // just aligned at the start.
    std::memset(a, 1, 100);
    std::memset(p, 2, 5000);
    EXPECT_EQ(AlignedAlloc_LiveBlockCount(), before + 3);
    FreeAligned(a);
    FreeAligned(p);
    FreeAligned(t);
    FreeAligned(nullptr);
    int notOurs;
    FreeAligned(&notOurs); // unknown blocks are ignored
    EXPECT_EQ(AlignedAlloc_LiveBlockCount(), before);
    // Rounded up to a multiple of 64 this size would wrap to 0, so a plain round-up would ask for
    // a tiny block; the call has to fail instead.
    EXPECT_EQ(AllocAligned64(SIZE_MAX - 10), nullptr);
    EXPECT_THROW(AllocAligned64OrThrow(SIZE_MAX - 10), std::bad_alloc);
}

struct CountingHook final : Host3DSnapshotHook {
    static int destroyed;
    ~CountingHook() override { destroyed++; }
    bool WantsSnapshot() override { return true; }
};
int CountingHook::destroyed = 0;

std::string lastOsdLine;
u8 lastOsdColour[4];
void OsdSink(const char* text, u8 r, u8 g, u8 b, u8 a) {
    // The text is copied, so the checks do not depend on the pointer staying valid after the call.
    lastOsdLine = text;
    lastOsdColour[0] = r, lastOsdColour[1] = g, lastOsdColour[2] = b, lastOsdColour[3] = a;
}

TEST(HostInterfaceBase, DefaultAnswersSubObjectAndMessages) {
    ASSERT_NE(hostInterface, nullptr);
    HostInterface& h = *hostInterface;
    EXPECT_FALSE(h.IsAviRecording());
    EXPECT_FALSE(h.IsWavRecording());
    EXPECT_EQ(h.EmulateFrameForScript(true, true, -1, false, false), -1);
    EXPECT_FALSE(h.IsPaused());
    EXPECT_FALSE(h.IsFastForward());
    EXPECT_TRUE(h.IsRomLoaded());
    EXPECT_TRUE(h.IsAtFrameBoundary());
    EXPECT_FALSE(h.GetSnapshotHook()->WantsSnapshot());

    HostInterface own;
    own.SetSnapshotHook(std::make_unique<CountingHook>());
    EXPECT_TRUE(own.GetSnapshotHook()->WantsSnapshot());
    // Resetting destroys the installed hook and puts a default one back, so GetSnapshotHook can
    // still be dereferenced afterwards.
    own.ResetSubObject();
    EXPECT_EQ(CountingHook::destroyed, 1);
    EXPECT_FALSE(own.GetSnapshotHook()->WantsSnapshot());

    own.ShowFormattedMessage("nothing %d", 1); // no queue yet: dropped quietly
    HostInterface_SetOsdLineSink(OsdSink);
    own.SetMessageColour(10, 20, 30);
    own.ShowFormattedMessage("slot %d saved", 3);
    EXPECT_EQ(lastOsdLine, "slot 3 saved");
    EXPECT_EQ(lastOsdColour[0], 10);
    // SetMessageColour takes three components; the fourth reaches the sink as 255.
    EXPECT_EQ(lastOsdColour[3], 255);
    const std::string longLine(3000, 'q');
    own.ShowFormattedMessage("%s", longLine.c_str());
    // The 3000 characters arrive cut to 1023 rather than being dropped.
    EXPECT_EQ(lastOsdLine.size(), 1023u);
    HostInterface_SetOsdLineSink(nullptr);

    HostInterface_Set(&own);
    EXPECT_EQ(hostInterface, &own);
    // The global must let go of own before this local object is destroyed at the end of the test.
    HostInterface_Set(nullptr);
    EXPECT_NE(hostInterface, &own);
}

TEST(UserMessages, ConsoleDefaultsPrefixTheirLines) {
    ASSERT_EQ(userMessages, &consoleUserMessages);
    testing::internal::CaptureStdout();
    userMessages->info("i %d", 1);
    const bool yes = userMessages->confirm("overwrite %s?", "x");
    userMessages->error("e");
    userMessages->warning("w %s", "2");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[INFO] i 1\n[CONF] overwrite x?\n[ERR] e\n[WARN] w 2\n");
    EXPECT_FALSE(yes);
}

TEST(Version, Strings) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(Version_GetVersionString()).rfind("VexLora ", 0), 0u);
    EXPECT_NE(std::string(Version_GetCompilerString()), "");
    EXPECT_NE(std::string(Version_GetRevisionString()), "");
}

} // namespace
