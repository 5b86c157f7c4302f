#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "utils/log.h"
#include "utils/log_ring.h"

// Allocations made by this thread, to see that a push allocates nothing.
namespace {
thread_local u64 allocations = 0;
}
void* operator new(size_t n) {
    allocations++;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

LogRing* ringUnderTest = nullptr;
void ToRing(const char* text) {
    ringUnderTest->Push(text);
}

std::vector<std::string> Drain(LogRing& ring) {
    std::vector<std::string> out;
    char line[LOG_BUFFER_SIZE];
    while (ring.Pop(line))
        out.push_back(line);
    return out;
}

TEST(LogRingTest, TheSinkSeesEveryChannelAndPrintInOrder) {
    static LogRing ring;
    ringUnderTest = &ring;
    Log_SetSink(ToRing);
    Log_Message(21, "f.cpp", 3, "first %d\n", 1);
    Log_Print("second %s\n", "two");
    Log_Message(-5, nullptr, 0, "third\n"); // a channel out of range still goes out
    Log_SetSink(nullptr);
    Log_Print("not seen\n");
    EXPECT_EQ(Drain(ring), (std::vector<std::string>{"first 1\n", "second two\n", "third\n"}));
}

TEST(LogRingTest, ABurstLargerThanTheRingKeepsTheNewestAndNeverWaits) {
    static LogRing ring;
    const u32 total = LogRing::SLOTS * 10;
    // Nobody reads while the burst runs: the writer must still finish.
    std::thread writer([&] {
        char text[32];
        for (u32 i = 0; i < total; i++) {
            std::snprintf(text, sizeof(text), "%u", i);
            ring.Push(text);
        }
    });
    writer.join();
    const std::vector<std::string> got = Drain(ring);
    ASSERT_EQ(got.size(), LogRing::SLOTS);
    for (u32 i = 0; i < LogRing::SLOTS; i++)
        EXPECT_EQ(got[i], std::to_string(total - LogRing::SLOTS + i));
    EXPECT_EQ(ring.TakeDropped(), total - LogRing::SLOTS);
    EXPECT_EQ(ring.TakeDropped(), 0u);
}

TEST(LogRingTest, AReaderBesideTheWriterSeesLinesInOrderAndLosesNoneUncounted) {
    static LogRing ring;
    const u32 total = 200000;
    std::thread writer([&] {
        char text[32];
        for (u32 i = 0; i < total; i++) {
            std::snprintf(text, sizeof(text), "%u", i);
            ring.Push(text);
        }
    });
    u64 seen = 0;
    long last = -1;
    bool ordered = true;
    char line[LOG_BUFFER_SIZE];
    while (last != (long)total - 1) {
        if (!ring.Pop(line)) continue;
        const long n = std::strtol(line, nullptr, 10);
        ordered = ordered && n > last;
        last = n;
        seen++;
    }
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(seen + ring.TakeDropped(), total);
}

TEST(LogRingTest, APushAllocatesNothingAndCutsALongText) {
    static LogRing ring;
    const std::string longText(3000, 'x');
    const u64 before = allocations;
    for (int i = 0; i < 1000; i++)
        ring.Push(longText.c_str());
    EXPECT_EQ(allocations, before);
    char line[LOG_BUFFER_SIZE];
    ASSERT_TRUE(ring.Pop(line));
    EXPECT_EQ(std::string(line), std::string(LOG_BUFFER_SIZE - 1, 'x'));
}

} // namespace
